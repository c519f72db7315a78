#pragma once
/// The settings file's writes, off the UI thread: the update step stages a copy, a job on the
/// runtime writes the latest staged copy. Writes never overlap and an older copy never lands
/// after a newer one, whatever order the jobs run in.

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "settings/client_settings.hpp"

namespace melvora::app {

class SettingsWriter {
public:
    using Save = std::function<void(const ClientSettings&)>;

    /// Replaces the copy waiting to be written.
    void stage(ClientSettings settings, Save save) {
        std::lock_guard lock(staged_mutex_);
        staged_ = Staged{std::move(settings), std::move(save)};
    }

    /// Writes the waiting copy, if any; a write under way elsewhere is waited for first.
    void flush() {
        std::lock_guard writing(write_mutex_);
        std::optional<Staged> next;
        {
            std::lock_guard lock(staged_mutex_);
            next = std::exchange(staged_, std::nullopt);
        }
        if (next && next->save) next->save(next->settings);
    }

private:
    struct Staged {
        ClientSettings settings;
        Save save;
    };
    std::mutex write_mutex_;
    std::mutex staged_mutex_;
    std::optional<Staged> staged_;
};

}  // namespace melvora::app
