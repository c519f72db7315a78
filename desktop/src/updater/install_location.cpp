/*
 * Works out the per-user install folder and tells whether an executable sits in it. The decisions
 * are made by functions that take the folders as arguments, and thin wrappers feed them the
 * platform's environment variables, so the rules can be exercised without changing the
 * environment. An absent folder travels as an empty optional, which makes the installed-copy test
 * false.
 */
#include "updater/install_location.hpp"

#include "platform/platform.hpp"

namespace melvora::updater {

namespace {

char install_location_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::filesystem::path> data_home(const std::optional<std::filesystem::path>& xdg_data_home,
                                               const std::optional<std::filesystem::path>& home) {
    // An empty path is not absolute either, so it falls through to home. "/data" is used as it
    // stands, while "data" with home "/home/u" gives "/home/u/.local/share".
    if (xdg_data_home && xdg_data_home->is_absolute()) return *xdg_data_home;
    if (!home) return std::nullopt;
    return *home / ".local" / "share";
}

}  // namespace

std::optional<std::filesystem::path> install_dir_from(const std::optional<std::filesystem::path>& local_app_data,
                                                      const std::optional<std::filesystem::path>& xdg_data_home,
                                                      const std::optional<std::filesystem::path>& home) {
#ifdef _WIN32
    (void)xdg_data_home;
    (void)home;
    if (!local_app_data) return std::nullopt;
    return *local_app_data / "Programs" / "Melvora";
#else
    (void)local_app_data;
    std::optional<std::filesystem::path> base = data_home(xdg_data_home, home);
    if (!base) return std::nullopt;
    return *base / "Melvora";
#endif
}

std::optional<std::filesystem::path> install_dir() {
#ifdef _WIN32
    return install_dir_from(platform::env_path("LOCALAPPDATA"), std::nullopt, std::nullopt);
#else
    return install_dir_from(std::nullopt, platform::env_path("XDG_DATA_HOME"), platform::env_path("HOME"));
#endif
}

std::optional<std::filesystem::path> linux_data_home() {
    // Shares data_home() with the install folder, so both follow the same base.
    return data_home(platform::env_path("XDG_DATA_HOME"), platform::env_path("HOME"));
}

std::string missing_install_root_message() {
#ifdef _WIN32
    return "Variable LOCALAPPDATA introuvable.";
#else
    return "Variable HOME introuvable.";
#endif
}

bool same_folder_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The equal lengths checked above keep both indexes in range. Bytes outside ASCII must match
    // exactly.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (install_location_ascii_lower(a[i]) != install_location_ascii_lower(b[i])) return false;
    return true;
}

bool is_installed_copy_in(const std::filesystem::path& executable, const std::optional<std::filesystem::path>& folder) {
    // A bare file name has no parent folder to compare, so it does not count as installed.
    if (!folder || !executable.has_parent_path()) return false;
    // Compares path texts without consulting the disk, so a link to the folder counts as a
    // different folder.
    return same_folder_text(platform::path_text(executable.parent_path()), platform::path_text(*folder));
}

bool is_installed_copy(const std::filesystem::path& executable) { return is_installed_copy_in(executable, install_dir()); }

int show_message_box(const std::string& text, std::uint32_t style) { return platform::message_box_styled(text, style); }

std::string install_launch_failed_message(std::string error) {
    return "Impossible d'ouvrir Melvora après installation : " + std::move(error);
}

}  // namespace melvora::updater
