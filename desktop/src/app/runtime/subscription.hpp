#pragma once

#include "ui/core/event.hpp"
#include "ui/core/message.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace melvora::app {

using Clock = std::chrono::steady_clock;

/// Sources of messages besides widgets and tasks, declared from the state after every update.
class Subscription {
public:
    /// Sees every key press of the window with whether a widget used it; may give a message.
    using KeyFilter = std::function<std::optional<ui::AnyMessage>(const ui::event::KeyPressed&, ui::EventStatus)>;
    struct Timer {
        std::string id;  ///< a timer declared again with the same id keeps running
        Clock::duration period;
        std::function<ui::AnyMessage()> make;
    };

    [[nodiscard]] static Subscription none() { return {}; }
    /// `f(key_event, status)` returns an optional application message.
    template <typename F>
    [[nodiscard]] static Subscription keyboard(F f) {
        Subscription s;
        s.keys_.push_back([f = std::move(f)](const ui::event::KeyPressed& e, ui::EventStatus st) mutable
                              -> std::optional<ui::AnyMessage> {
            auto m = f(e, st);
            if (!m) return std::nullopt;
            return ui::AnyMessage(std::move(*m));
        });
        return s;
    }
    /// `f()` gives the message of each tick, every `period` from the first declaration on.
    template <typename F>
    [[nodiscard]] static Subscription every(std::string id, Clock::duration period, F f) {
        Subscription s;
        s.timers_.push_back({std::move(id), period, [f = std::move(f)]() mutable { return ui::to_any_message(f); }});
        return s;
    }
    [[nodiscard]] static Subscription batch(std::vector<Subscription> subs) {
        Subscription out;
        for (Subscription& s : subs) {
            for (auto& k : s.keys_) out.keys_.push_back(std::move(k));
            for (auto& t : s.timers_) out.timers_.push_back(std::move(t));
        }
        return out;
    }

    [[nodiscard]] const std::vector<KeyFilter>& keys() const { return keys_; }
    [[nodiscard]] const std::vector<Timer>& timers() const { return timers_; }

private:
    std::vector<KeyFilter> keys_;
    std::vector<Timer> timers_;
};

/// Keeps the declared subscriptions running between two declarations.
class Subscriptions {
public:
    /// Adopts a new declaration: timers keep their schedule when their id stays, new ones start now.
    void update(Subscription s, Clock::time_point now);
    [[nodiscard]] std::optional<Clock::time_point> next_deadline() const;
    /// Messages of the timers due at `now` (a late timer fires once, then keeps its rhythm).
    [[nodiscard]] std::vector<ui::AnyMessage> fire_due(Clock::time_point now);
    [[nodiscard]] std::vector<ui::AnyMessage> on_key(const ui::event::KeyPressed& e, ui::EventStatus status);
    [[nodiscard]] std::size_t timer_count() const { return timers_.size(); }

private:
    struct Running {
        Subscription::Timer timer;
        Clock::time_point next;
    };
    std::vector<Subscription::KeyFilter> keys_;
    std::vector<Running> timers_;
};

}  // namespace melvora::app
