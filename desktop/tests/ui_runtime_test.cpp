#include "app/runtime/runtime.hpp"
#include "app/runtime/subscription.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace melvora::app {
namespace {

using namespace std::chrono_literals;

TEST(InlineRuntime, RunsJobsBatchesAndExit) {
    InlineRuntime rt;
    rt.run(Task::batch([] {
        std::vector<Task> v;
        v.push_back(Task::perform([] { return 1; }));
        v.push_back(Task::none());
        v.push_back(Task::done(std::string("deux")));
        return v;
    }()));
    int side = 0;
    rt.run(Task::detached([&side] { side = 7; }));
    auto done = rt.take_finished();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(*done[0].get_if<int>(), 1);
    EXPECT_EQ(*done[1].get_if<std::string>(), "deux");
    EXPECT_EQ(side, 7);
    EXPECT_TRUE(rt.take_finished().empty());
    EXPECT_FALSE(rt.exit_requested());
    rt.run(Task::exit());
    EXPECT_TRUE(rt.exit_requested());
}

TEST(ThreadPoolRuntime, DeliversEveryMessageAndWakesTheLoop) {
    std::atomic<int> wakes{0};
    ThreadPoolRuntime rt(4, [&wakes] { ++wakes; });
    std::vector<Task> jobs;
    for (int i = 0; i < 50; ++i) jobs.push_back(Task::perform([i] { return i; }));
    rt.run(Task::batch(std::move(jobs)));
    std::vector<ui::AnyMessage> got;
    for (int spin = 0; spin < 2000 && got.size() < 50; ++spin) {
        for (auto& m : rt.take_finished()) got.push_back(std::move(m));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(got.size(), 50u);
    int sum = 0;
    for (auto& m : got) sum += *m.get_if<int>();
    EXPECT_EQ(sum, 49 * 50 / 2);
    EXPECT_EQ(wakes.load(), 50);
}

TEST(Subscriptions, ATimerKeepsItsRhythmWhileDeclaredAndStopsWhenDropped) {
    Subscriptions subs;
    const Clock::time_point t0{};
    auto tick = [] { return Subscription::every("tick", 8s, [] { return std::string("Tick"); }); };
    subs.update(tick(), t0);
    EXPECT_EQ(subs.next_deadline(), t0 + 8s);
    subs.update(tick(), t0 + 5s);  // declared again by an unrelated update: not restarted
    EXPECT_EQ(subs.next_deadline(), t0 + 8s);
    EXPECT_TRUE(subs.fire_due(t0 + 7s).empty());
    EXPECT_EQ(subs.fire_due(t0 + 8s).size(), 1u);
    EXPECT_EQ(subs.next_deadline(), t0 + 16s);
    EXPECT_EQ(subs.fire_due(t0 + 40s).size(), 1u);  // a late loop fires once
    EXPECT_EQ(subs.next_deadline(), t0 + 48s);
    subs.update(Subscription::none(), t0 + 41s);
    EXPECT_FALSE(subs.next_deadline());
}

TEST(Subscriptions, TheKeyboardListenerSeesKeysWithTheirStatus) {
    Subscriptions subs;
    subs.update(Subscription::batch([] {
                    std::vector<Subscription> v;
                    v.push_back(Subscription::keyboard([](const ui::event::KeyPressed& k, ui::EventStatus) -> std::optional<std::string> {
                        if (k.modifiers.control || k.key == ui::Key::Escape) return k.text.empty() ? "Escape" : k.text;
                        return std::nullopt;
                    }));
                    v.push_back(Subscription::every("t", 1s, [] { return 0; }));
                    return v;
                }()),
                Clock::time_point{});
    ui::event::KeyPressed ctrl_k{ui::Key::Character, "k", {false, true, false, false}, false, 0};
    ui::event::KeyPressed plain_k{ui::Key::Character, "k", {}, false, 0};
    ui::event::KeyPressed escape{ui::Key::Escape, "", {}, false, 0};
    // A key a text field used still reaches the listener.
    EXPECT_EQ(*subs.on_key(ctrl_k, ui::EventStatus::Captured).at(0).get_if<std::string>(), "k");
    EXPECT_TRUE(subs.on_key(plain_k, ui::EventStatus::Ignored).empty());
    EXPECT_EQ(*subs.on_key(escape, ui::EventStatus::Ignored).at(0).get_if<std::string>(), "Escape");
    EXPECT_EQ(subs.timer_count(), 1u);
}

}  // namespace
}  // namespace melvora::app
