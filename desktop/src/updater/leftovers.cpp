/*
 * Deletes leftover update files beside the executable, retrying with pauses, then refreshes the
 * uninstall entry if that executable is the installed copy. The pause is passed in, so the retry
 * loop itself does not depend on real time.
 */
#include "updater/leftovers.hpp"

#include "updater/install_location.hpp"
#include "updater/uninstall_entry.hpp"
#include "updater/updater.hpp"

#include "text/case_map.hpp"
#include "platform/platform.hpp"

#include <chrono>
#include <thread>

namespace melvora::updater {

bool is_leftover_name(std::string_view name) {
    const std::string lower = text::lower_case(name);
    return lower.size() >= 12 && (lower.starts_with("melvora.old-") || lower.starts_with("melvora.maj."));
}

int remove_leftovers(const std::filesystem::path& folder, const std::function<void()>& pause) {
    int passes = 0;
    while (passes < kCleanupPasses) {
        // Listed afresh on each pass, so files already deleted are not tried again.
        const auto names = platform::folder_entry_names(folder);
        if (!names) break;
        ++passes;
        int failures = 0;
        for (const std::string& name : *names) {
            if (!is_leftover_name(name)) continue;
            // Going through u8string makes the name read as UTF-8, whatever the Windows code page.
            if (!platform::remove_file(folder / std::filesystem::path(std::u8string(name.begin(), name.end()))).ok) ++failures;
        }
        if (failures == 0) break;
        // Also runs after the last permitted pass if that one failed.
        pause();
    }
    return passes;
}

void clean_update_leftovers(std::filesystem::path executable) {
    if (executable.has_parent_path()) {
        remove_leftovers(executable.parent_path(), [] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
    }
    if (is_installed_copy(executable)) register_uninstall_entry(executable);
}

}  // namespace melvora::updater
