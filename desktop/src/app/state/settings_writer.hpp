#pragma once
/// The settings file's writes, off the UI thread: the update step stages a copy, a job on the
/// runtime writes the latest staged copy. Writes never overlap and an older copy never lands
/// after a newer one, whatever order the jobs run in. A copy that could not be written stays
/// staged until a newer one replaces it or the next flush writes it.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "settings/client_settings.hpp"

namespace melvora::app {

class SettingsWriter {
public:
    /// Writes the file: none when written, else why not.
    using Save = std::function<std::optional<std::string>(const ClientSettings&)>;

    /// Replaces the copy waiting to be written.
    void stage(ClientSettings settings, Save save) {
        std::lock_guard lock(staged_mutex_);
        staged_ = Staged{std::move(settings), std::move(save)};
    }

    /// Writes the waiting copy, if any; a write under way elsewhere is waited for first. None when
    /// written or nothing waited, else why the copy was not written.
    std::optional<std::string> flush() {
        std::lock_guard writing(write_mutex_);
        std::optional<Staged> next;
        {
            std::lock_guard lock(staged_mutex_);
            next = std::exchange(staged_, std::nullopt);
        }
        if (!next || !next->save) return std::nullopt;
        std::optional<std::string> failed = next->save(next->settings);
        if (failed) {
            std::lock_guard lock(staged_mutex_);
            if (!staged_) staged_ = std::move(next);
        }
        return failed;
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
