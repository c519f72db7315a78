#pragma once
/// The entry that lists the installed program among the user's programs: on Windows the
/// uninstall key of the current user's registry hive, written value by value with "reg"; on
/// Linux the desktop entry and the icon under the user's data folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::updater {

inline constexpr std::string_view kUninstallKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Melvora";

/// One value of the uninstall key.
struct RegistryValue {
    std::string name;
    std::string type;  ///< "REG_SZ" or "REG_DWORD"
    std::string data;
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

/// The executable's size in KiB (the remainder dropped); 15000 when it could not be read.
[[nodiscard]] std::uint64_t estimated_size_kib(std::optional<std::uint64_t> bytes);

/// The nine values, in the order they are written, for the executable's path text, its folder
/// text ("." when none) and its size.
[[nodiscard]] std::vector<RegistryValue> uninstall_entry_values(const std::string& executable, const std::string& folder,
                                                                std::optional<std::uint64_t> size);

/// The arguments of "reg" that write one value: add, the key, /v, /t, /d, /f.
[[nodiscard]] std::vector<std::string> reg_add_args(const RegistryValue& value);

/// The desktop entry (freedesktop) that starts `executable` in `folder`.
[[nodiscard]] std::string desktop_entry_text(const std::string& executable, const std::string& folder);

/// Where the desktop entry and the icon live under the user's data folder.
[[nodiscard]] std::filesystem::path desktop_entry_path(const std::filesystem::path& data_home);
[[nodiscard]] std::filesystem::path desktop_icon_path(const std::filesystem::path& data_home);

/// Writes the entry for the installed executable; reports nothing.
void register_uninstall_entry(const std::filesystem::path& executable);

/// Removes the entry again (Linux: only a desktop entry that starts `executable`); reports nothing.
void remove_uninstall_entry(const std::filesystem::path& executable);

}  // namespace melvora::updater
