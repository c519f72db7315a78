#pragma once
/// The per-user install folder, the installed-copy test, and the message boxes of installation
/// and uninstallation.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace melvora::updater {

/// Windows message-box flags and button identifiers used by the install and uninstall flows.
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbYesNoWarning = 0x34;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr int kIdYes = 6;

/// The install folder from the given variables: Windows `LOCALAPPDATA`\Programs\Melvora;
/// Linux `XDG_DATA_HOME`/Melvora, else `HOME`/.local/share/Melvora (an unset, empty or relative
/// `XDG_DATA_HOME` is passed over). None when the variable it needs is unset.
[[nodiscard]] std::optional<std::filesystem::path> install_dir_from(const std::optional<std::filesystem::path>& local_app_data,
                                                                    const std::optional<std::filesystem::path>& xdg_data_home,
                                                                    const std::optional<std::filesystem::path>& home);

/// The per-user install folder (not created, not tested); none when the variable is unset.
[[nodiscard]] std::optional<std::filesystem::path> install_dir();

/// The per-user data folder of the desktop entries and icons on Linux (`XDG_DATA_HOME`, else
/// `HOME`/.local/share); none without `HOME`.
[[nodiscard]] std::optional<std::filesystem::path> linux_data_home();

/// The failure text of a self-install without an install folder.
[[nodiscard]] std::string missing_install_root_message();

/// True when two folder texts are equal, ASCII letters compared without regard to case: same
/// length in bytes, no other folding.
[[nodiscard]] bool same_folder_text(std::string_view a, std::string_view b);

/// True when the folder holding `executable` is `folder` by `same_folder_text`.
[[nodiscard]] bool is_installed_copy_in(const std::filesystem::path& executable,
                                        const std::optional<std::filesystem::path>& folder);

/// True when `executable` is the copy in the install folder.
[[nodiscard]] bool is_installed_copy(const std::filesystem::path& executable);

/// A modal box titled "Melvora" with the style flags; the button's identifier, 0 when not shown.
int show_message_box(const std::string& text, std::uint32_t style);

/// "Impossible d'ouvrir Melvora après installation : {}" with the error's text.
[[nodiscard]] std::string install_launch_failed_message(std::string error);

}  // namespace melvora::updater
