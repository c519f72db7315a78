#include "settings/app_dirs.hpp"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

namespace melvora {

namespace {

#ifdef _WIN32
// The known folder behind a CSIDL (shell32 only, which every Windows program links).
std::optional<std::filesystem::path> known_folder(int csidl) {
    wchar_t buf[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) || buf[0] == L'\0')
        return std::nullopt;
    return std::filesystem::path(buf);
}
#else
std::optional<std::filesystem::path> env_path(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::filesystem::path(v);
}
#endif

}  // namespace

std::optional<std::filesystem::path> user_local_data_folder() {
#ifdef _WIN32
    auto local = known_folder(CSIDL_LOCAL_APPDATA);
    auto roaming = known_folder(CSIDL_APPDATA);
    if (!local || !roaming) return std::nullopt;
    return local;
#else
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (auto xdg = env_path("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return xdg;
    if (auto home = env_path("HOME")) return *home / ".local" / "share";
    return std::nullopt;
#endif
}

std::filesystem::path app_data_dir() {
    auto base = user_local_data_folder();
    if (!base) return std::filesystem::path(".");
    return *base / "Melvora" / "data";
}

}  // namespace melvora
