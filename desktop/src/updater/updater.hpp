#pragma once
/// Self-install, uninstall and the self-updater's leftover cleanup, as `main` calls them.

#include <filesystem>

namespace melvora::updater {

/// Uninstalls the running copy; gives the process exit code (0 or 1).
[[nodiscard]] int run_uninstall(const std::filesystem::path& executable);

/// Installs the running installer copy for the user; gives the process exit code (0 or 1).
[[nodiscard]] int run_self_install(const std::filesystem::path& executable);

/// Removes the files the self-updater left beside `executable`; reports nothing.
void clean_update_leftovers(std::filesystem::path executable);

}  // namespace melvora::updater
