#pragma once
/// The clean-up, at start-up, of the files earlier updates and installs left beside the executable.

#include <filesystem>
#include <functional>
#include <string_view>

namespace melvora::updater {

/// The most deletion passes, and the pause after a pass that left something.
inline constexpr int kCleanupPasses = 8;

/// True when an entry name is a leftover: lower-cased, at least 12 bytes, beginning with
/// "melvora.old-" or "melvora.maj.".
[[nodiscard]] bool is_leftover_name(std::string_view name);

/// Deletes the leftovers of `folder` in up to 8 passes, `pause` called after every pass in which a
/// deletion failed; stops at a pass without failure or when the folder cannot be listed. Gives the
/// number of passes made.
int remove_leftovers(const std::filesystem::path& folder, const std::function<void()>& pause);

}  // namespace melvora::updater
