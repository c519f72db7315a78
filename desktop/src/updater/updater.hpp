#pragma once
/// Self-install, uninstall and the self-updater's leftover cleanup, as `main` calls them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace melvora::updater {

/// Uninstalls the running copy; gives the process exit code (0 or 1).
[[nodiscard]] int run_uninstall(const std::filesystem::path& executable);

/// Installs the running installer copy for the user; gives the process exit code (0 or 1).
[[nodiscard]] int run_self_install(const std::filesystem::path& executable);

/// Removes the files the self-updater left beside `executable`, then refreshes the uninstall
/// entry of the installed copy; reports nothing.
void clean_update_leftovers(std::filesystem::path executable);

/// A PowerShell single-quoted string: every apostrophe (U+0027, U+2018 to U+201B) doubled.
[[nodiscard]] std::string powershell_quoted(std::string_view text);

/// The PowerShell script that writes the two `Melvora.lnk` shortcuts (Windows).
[[nodiscard]] std::string shortcut_script(const std::string& target, const std::string& folder);

/// The PowerShell script that removes the shortcuts pointing at `target` (Windows).
[[nodiscard]] std::string shortcut_removal_script(const std::string& target);

/// The cmd command that removes the install folder after a pause; none when the folder text
/// holds "%" or a double quote, which cmd would not take literally.
[[nodiscard]] std::optional<std::string> folder_removal_command(const std::string& folder);

}  // namespace melvora::updater
