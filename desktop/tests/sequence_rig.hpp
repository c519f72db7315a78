#pragma once
// What the seeded sequence tests share: a fresh client logged in on the demo server (which
// applies every write as it arrives), its replies held and handed over in any order, the seeds
// run with each failure shrunk to its shortest sequence.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app_test_support.hpp"
#include "demo_server.hpp"

namespace melvora::app::test {

/// One demo server for every run of a test program: each run checks what it changed.
inline demo::DemoServer& sequence_server() {
    static demo::DemoServer server(demo::ServerOptions{0, false, Date{2026, 3, 5}, nullptr, std::nullopt});
    return server;
}

/// A client on `screen` of the demo server whose tasks run at once and whose replies wait in
/// `pending` until handed over.
struct SequenceRig {
    demo::DemoServer& server;
    Screen screen;
    Harness h;
    std::vector<Message> pending;
    std::size_t changes_before = 0;

    SequenceRig(demo::DemoServer& s, Screen on) : server(s), screen(on), changes_before(s.accepted_changes().size()) {
        h.app.settings.server = server.url();
        h.app.enter_server(server.url());
        log_in();
    }
    /// The same, on `screen` already when the login loads it: the login's loads are the screen's.
    struct OnScreenAtLogin {};
    SequenceRig(demo::DemoServer& s, Screen on, OnScreenAtLogin)
        : server(s), screen(on), changes_before(s.accepted_changes().size()) {
        h.app.settings.server = server.url();
        h.app.enter_server(server.url());
        h.app.enter_screen(on);
        log_in();
    }
    /// Logs in as "demo" and opens the screen, every reply answered.
    void log_in() {
        h.app.login_username = "demo";
        h.app.login_password = "demo";
        h.send(Login{});
        h.send(Navigate{screen});
    }
    void relogin() {
        h.send(Logout{});
        log_in();
    }
    /// Runs `t` at once; its replies wait.
    void hold(Task t) {
        h.runtime.run(std::move(t));
        for (auto& any : h.runtime.take_finished()) pending.push_back(any.take<Message>());
    }
    /// Hands over the `i`th reply waiting, oldest first.
    void deliver(std::size_t i) {
        Message m = std::move(pending[i]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        hold(h.app.update(std::move(m)));
    }
    /// Runs `t` and hands over its replies and theirs at once, leaving the older ones waiting.
    void answer_now(Task t) {
        const std::size_t older = pending.size();
        hold(std::move(t));
        while (pending.size() > older) deliver(older);
    }
    /// Every reply handed over in the order they came.
    void deliver_all() {
        while (!pending.empty()) deliver(0);
    }
    /// The changes the server accepted during this run ("PUT /api/rosters/<id>").
    std::vector<std::string> changes() const {
        std::vector<std::string> all = server.accepted_changes();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(changes_before, all.size())), all.end()};
    }
};

/// The shortest sequence found by dropping steps one at a time while `run` still fails.
template <class Step, class Run>
std::vector<Step> shrink_sequence(std::vector<Step> steps, Run run) {
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::vector<Step> shorter = steps;
            shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
            if (!run(shorter).empty()) {
                steps = std::move(shorter);
                dropped = true;
                break;
            }
        }
    }
    return steps;
}

/// Runs the sequences `draw(seed)` of seeds 1 to `fixed` (MELVORA_SEQUENCE_SEEDS runs more by
/// hand); each failure is reported with its shortest sequence.
template <class Draw, class Run, class Describe>
void run_seeds(std::uint32_t fixed, Draw draw, Run run, Describe describe) {
    const char* more = std::getenv("MELVORA_SEQUENCE_SEEDS");
    const std::uint32_t seeds = more ? static_cast<std::uint32_t>(std::atoi(more)) : fixed;
    for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
        const auto steps = draw(seed);
        const std::string failure = run(steps);
        if (failure.empty()) continue;
        const auto shortest = shrink_sequence(steps, run);
        ADD_FAILURE() << "seed " << seed << ": " << failure << "\n  shortest: " << describe(shortest)
                      << "\n  fails with: " << run(shortest);
    }
}

}  // namespace melvora::app::test
