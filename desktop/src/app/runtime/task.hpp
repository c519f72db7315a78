#pragma once

#include "ui/core/message.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace melvora::app {

/// Follow-up work returned by an update: nothing, jobs whose results come back as messages,
/// detached jobs, or the end of the program.
class Task {
public:
    struct Item {
        enum class Kind : std::uint8_t { Job, Detached, Exit };
        Kind kind = Kind::Job;
        std::function<ui::AnyMessage()> job;
        std::function<void()> detached;
    };

    Task() = default;
    [[nodiscard]] static Task none() { return {}; }
    /// `f()` runs on the pool and returns exactly one message.
    template <typename F>
    [[nodiscard]] static Task perform(F f) {
        Task t;
        t.items_.push_back({Item::Kind::Job, [f = std::move(f)]() mutable { return ui::to_any_message(f); }, {}});
        return t;
    }
    /// A message delivered as if a job had returned it at once.
    template <typename M>
    [[nodiscard]] static Task done(M m) {
        return perform([m = std::move(m)]() { return m; });
    }
    /// `f()` runs on the pool; nothing comes back.
    template <typename F>
    [[nodiscard]] static Task detached(F f) {
        Task t;
        t.items_.push_back({Item::Kind::Detached, {}, std::function<void()>(std::move(f))});
        return t;
    }
    [[nodiscard]] static Task exit() {
        Task t;
        t.items_.push_back({Item::Kind::Exit, {}, {}});
        return t;
    }
    [[nodiscard]] static Task batch(std::vector<Task> tasks) {
        Task t;
        for (Task& x : tasks) {
            for (Item& i : x.items_) t.items_.push_back(std::move(i));
        }
        return t;
    }

    [[nodiscard]] bool is_none() const { return items_.empty(); }
    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] std::vector<Item>& items() { return items_; }
    [[nodiscard]] const std::vector<Item>& items() const { return items_; }

private:
    std::vector<Item> items_;
};

}  // namespace melvora::app
