/*
 * Carries timer deadlines over from one declaration to the next, and turns due timers and key
 * presses into messages.
 */
#include "app/runtime/subscription.hpp"

namespace melvora::app {

void Subscriptions::update(Subscription s, Clock::time_point now) {
    keys_ = s.keys();
    std::vector<Running> next;
    for (const Subscription::Timer& t : s.timers()) {
        Clock::time_point when = now + t.period;
        for (const Running& r : timers_) {
            // The period must match too: a timer redeclared with the same id but another period
            // starts afresh from `now`.
            if (r.timer.id == t.id && r.timer.period == t.period) when = r.next;
        }
        next.push_back({t, when});
    }
    // A timer missing from the new declaration ends here.
    timers_ = std::move(next);
}

std::optional<Clock::time_point> Subscriptions::next_deadline() const {
    std::optional<Clock::time_point> best;
    for (const Running& r : timers_) {
        // Stays empty when no timer is declared.
        if (!best || r.next < *best) best = r.next;
    }
    return best;
}

std::vector<ui::AnyMessage> Subscriptions::fire_due(Clock::time_point now) {
    std::vector<ui::AnyMessage> out;
    for (Running& r : timers_) {
        if (r.next > now) continue;
        // Due at 100 with period 10 and `now` 125: one message, then `next` steps to 130.
        out.push_back(r.timer.make());
        while (r.next <= now) r.next += r.timer.period;
    }
    return out;
}

std::vector<ui::AnyMessage> Subscriptions::on_key(const ui::event::KeyPressed& e, ui::EventStatus status) {
    std::vector<ui::AnyMessage> out;
    for (auto& k : keys_) {
        // A match doesn't stop the loop, so one key press can give several messages.
        if (auto m = k(e, status)) out.push_back(std::move(*m));
    }
    return out;
}

}  // namespace melvora::app
