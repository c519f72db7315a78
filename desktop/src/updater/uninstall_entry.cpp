/*
 * Turns the executable's path into registry values on Windows, or into a desktop entry and an icon
 * on Linux, and takes them away again. The functions that build values, arguments and texts touch
 * nothing outside; register_uninstall_entry and remove_uninstall_entry pass their results to the
 * platform calls and report no failure. On Linux, removal rebuilds the Exec line with the helpers
 * that wrote it and looks for it in the stored file, so a change to the quoting also decides which
 * existing entries are recognised.
 */
#include "updater/uninstall_entry.hpp"

#include "updater/install_location.hpp"
#include "updater/self_update.hpp"

#include "platform/platform.hpp"
#include "theme/window_icon.hpp"
#include "version.hpp"

namespace melvora::updater {

namespace {

// Gives "." for a bare file name, so that the install location and the entry's Path are not empty.
std::string folder_text(const std::filesystem::path& executable) {
    return executable.has_parent_path() ? platform::path_text(executable.parent_path()) : std::string(".");
}

/// One argument of a desktop entry's Exec key, quoted by the entry's rules.
std::string exec_argument(std::string_view arg) {
    std::string out = "\"";
    for (const char c : arg) {
        // These four characters keep a special meaning inside the quotes and need a backslash:
        // /opt/a$b becomes "/opt/a\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        // A single percent sign would begin a field code such as %f; with the append below it
        // comes out doubled.
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

/// A value of a desktop entry: backslashes and line breaks escaped.
std::string entry_value(std::string_view text) {
    // A raw line break would end the value, and the rest would be read as a new line of the entry.
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// 20000000 bytes give 19531 and 1023 bytes give 0; only a missing size gives 15000.
std::uint64_t estimated_size_kib(std::optional<std::uint64_t> bytes) { return bytes ? *bytes / 1024 : 15000; }

std::vector<RegistryValue> uninstall_entry_values(const std::string& executable, const std::string& folder,
                                                  std::optional<std::uint64_t> size) {
    // In UninstallString the quotes enclose the path alone, so that spaces do not split it and the
    // option remains a separate argument. Numbers are held as decimal text because "reg" receives
    // them on its command line.
    return {
        {"DisplayName", "REG_SZ", "Melvora"},
        {"DisplayVersion", "REG_SZ", std::string(kClientVersion)},
        {"Publisher", "REG_SZ", "Melvora"},
        {"DisplayIcon", "REG_SZ", executable},
        {"InstallLocation", "REG_SZ", folder},
        {"UninstallString", "REG_SZ", "\"" + executable + "\" --desinstaller"},
        {"EstimatedSize", "REG_DWORD", std::to_string(estimated_size_kib(size))},
        {"NoModify", "REG_DWORD", "1"},
        {"NoRepair", "REG_DWORD", "1"},
    };
}

std::vector<std::string> reg_add_args(const RegistryValue& value) {
    // The /f switch overwrites an existing value without asking; the hidden child has nobody to
    // answer a prompt.
    return {"add", std::string(kUninstallKey), "/v", value.name, "/t", value.type, "/d", value.data, "/f"};
}

std::string desktop_entry_text(const std::string& executable, const std::string& folder) {
    std::string t = "[Desktop Entry]\n";
    t += "Type=Application\n";
    t += "Version=1.0\n";
    t += "Name=Melvora\n";
    t += "Comment=Melvora — Exploitation du transport de voyageurs\n";
    // The order matters: the argument is quoted first and the result is then escaped as a value,
    // so the "\$" made from a dollar sign is stored as "\\$". The reader undoes the two layers in
    // reverse.
    t += "Exec=" + entry_value(exec_argument(executable)) + "\n";
    // Path is a plain value and not a command line, so it is escaped but not quoted.
    t += "Path=" + entry_value(folder) + "\n";
    t += "Icon=melvora\n";
    t += "Terminal=false\n";
    t += "Categories=Office;\n";
    t += "X-Melvora-Version=" + std::string(kClientVersion) + "\n";
    return t;
}

std::filesystem::path desktop_entry_path(const std::filesystem::path& data_home) {
    return data_home / "applications" / "melvora.desktop";
}

// The file name without its extension must equal the Icon value in desktop_entry_text, which
// desktops look up in the icon theme.
std::filesystem::path desktop_icon_path(const std::filesystem::path& data_home) {
    return data_home / "icons" / "hicolor" / "64x64" / "apps" / "melvora.png";
}

void register_uninstall_entry(const std::filesystem::path& executable) {
    const std::string exe = platform::path_text(executable);
#ifdef _WIN32
    // Each value is a separate run of "reg" with its own 30-second limit, and one that fails does
    // not stop the next.
    for (const RegistryValue& v : uninstall_entry_values(exe, folder_text(executable), platform::file_size(executable))) {
        (void)platform::run_hidden_for("reg", reg_add_args(v), kChildLimit);
    }
#else
    const std::optional<std::filesystem::path> data = linux_data_home();
    if (!data) return;
    const std::filesystem::path entry = desktop_entry_path(*data);
    const std::filesystem::path icon = desktop_icon_path(*data);
    // The entry and the icon are written independently, so a folder that cannot be made for one
    // does not prevent the other.
    if (platform::make_folders(entry.parent_path()).ok) {
        (void)platform::write_file_atomically(entry, desktop_entry_text(exe, folder_text(executable)));
    }
    if (platform::make_folders(icon.parent_path()).ok) {
        // Held in a named variable because the view passed below only points at these bytes.
        const auto png = theme::window_icon_png();
        (void)platform::write_file_atomically(icon,
                                              std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
#endif
}

void remove_uninstall_entry(const std::filesystem::path& executable) {
#ifdef _WIN32
    (void)executable;
    (void)platform::run_hidden_for("reg", {"delete", std::string(kUninstallKey), "/f"}, kChildLimit);
#else
    const std::optional<std::filesystem::path> data = linux_data_home();
    if (!data) return;
    const std::filesystem::path entry = desktop_entry_path(*data);
    // An entry that starts another copy of the program is not ours to remove.
    const auto bytes = platform::read_whole_file(entry);
    // An entry that is absent or unreadable proves nothing about its owner, so the icon is left as
    // well.
    if (!bytes) return;
    const std::string text(bytes->begin(), bytes->end());
    // The line breaks at both ends force a match on the whole line, so a key that merely ends in
    // "Exec" does not count. The Exec line is never the first, as the group header precedes it.
    const std::string exec_line = "\nExec=" + entry_value(exec_argument(platform::path_text(executable))) + "\n";
    if (text.find(exec_line) == std::string::npos) return;
    (void)platform::remove_file(entry);
    (void)platform::remove_file(desktop_icon_path(*data));
#endif
}

}  // namespace melvora::updater
