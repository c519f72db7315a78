#pragma once
/// The reads of the screens' loads still out: a screen is loading while one of its own is, whatever
/// the others answered and whatever else lands meanwhile.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

#include "app/message/shell_types.hpp"

namespace melvora::app {

class ScreenReads {
public:
    /// The load of `screen` started `jobs` reads, whose replies carry the start `started`.
    void started(std::uint64_t started, Screen screen, std::size_t jobs) {
        if (jobs > 0) out_[started] = {screen, jobs};
    }
    /// A reply of the start `started` came, current, late or refused: that read is no longer out.
    void answered(std::uint64_t started) {
        const auto it = out_.find(started);
        if (it != out_.end() && --it->second.left == 0) out_.erase(it);
    }
    /// `screen` was left and let go of its lists: its reads still out are let go with them.
    void let_go(Screen screen) {
        for (auto& [started, read] : out_)
            if (read.screen == screen) read.let_go = true;
    }
    /// Whether the read of the start `started` was let go with its screen (its reply then holds
    /// nothing to keep).
    [[nodiscard]] bool was_let_go(std::uint64_t started) const {
        const auto it = out_.find(started);
        return it != out_.end() && it->second.let_go;
    }
    /// Whether a read of a load of `screen` is still out.
    [[nodiscard]] bool out(Screen screen) const {
        return std::any_of(out_.begin(), out_.end(), [screen](const auto& r) { return r.second.screen == screen; });
    }
    /// The session ended: what it left out no longer loads any screen.
    void clear() { out_.clear(); }

private:
    struct Out {
        Screen screen{};
        std::size_t left = 0;
        bool let_go = false;
    };
    std::map<std::uint64_t, Out> out_;
};

}  // namespace melvora::app
