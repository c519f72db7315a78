/*
 * Drives the panel divider with scripted mouse events and checks what each one reports: capture, a
 * width change, a reset or the end of a drag. Most tests go through Player, which keeps the
 * divider's state, the cursor and a hand-set clock between calls, so the order of presses, moves
 * and time steps is the test's input. The last test puts the divider in a row of views and reads
 * the messages it publishes.
 */
#include "views/chrome/panel_splitter.hpp"

#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace melvora::views {
namespace {

using namespace std::chrono_literals;
namespace ev = ui::event;

// Covers x from 100 up to but not including 108. Player's pointer starts at the centre, 104, so a
// first move to 114 is a change of 10.
constexpr ui::Rect kBounds{100, 0, 8, 400};

/// Plays events against one divider, the cursor following the moves.
struct Player {
    PanelSplitter splitter;
    PanelSplitterState state;
    // Advances only when a test adds to it, which makes the gap between two presses exact.
    SplitterClock::time_point now{};
    ui::Point pointer{104, 200};
    std::vector<float> resized;
    int resets = 0;
    int ends = 0;

    SplitterOutcome send(const ui::Event& e) {
        // Updated before the call so that the cursor passed in agrees with the event. Button
        // events carry no position and use the last one.
        if (const auto* m = std::get_if<ev::CursorMoved>(&e)) pointer = m->position;
        const SplitterOutcome out =
            update_panel_splitter(splitter, state, e, kBounds, ui::Cursor::at(pointer), now);
        if (out.resized) resized.push_back(*out.resized);
        if (out.reset) ++resets;
        if (out.ended) ++ends;
        return out;
    }
    SplitterOutcome press(ui::MouseButton b = ui::MouseButton::Left) { return send(ev::ButtonPressed{b}); }
    SplitterOutcome release() { return send(ev::ButtonReleased{ui::MouseButton::Left}); }
    SplitterOutcome move(float x) { return send(ev::CursorMoved{{x, pointer.y}}); }
};

TEST(PanelSplitter, DoublePressWindow) {
    struct Case {
        std::chrono::nanoseconds gap;
        int resets;
        bool dragging_after;
    };
    // The window excludes its end: one nanosecond under 360 ms still resets, 360 ms exactly starts
    // a new drag.
    const Case cases[] = {
        {300ms, 1, false},
        {359'999'999ns, 1, false},
        {360ms, 0, true},
        {400ms, 0, true},
    };
    for (const Case& c : cases) {
        Player p;
        EXPECT_TRUE(p.press().capture);
        p.release();
        p.now += c.gap;
        EXPECT_TRUE(p.press().capture);
        EXPECT_EQ(p.resets, c.resets) << c.gap.count();
        EXPECT_EQ(p.state.dragging, c.dragging_after) << c.gap.count();
        EXPECT_TRUE(p.resized.empty());
    }
}

TEST(PanelSplitter, ResetForgetsThePressAndCountsFromThePressNotTheRelease) {
    Player p;
    p.press();
    p.now += 200ms;
    p.move(130);  // a drag in between does not matter
    p.now += 100ms;
    p.release();
    // Back inside the bounds, since a press at 130 would miss the divider. The second press comes
    // 350 ms after the first, within the 360 ms window.
    p.move(104);
    p.now += 50ms;
    p.press();
    EXPECT_EQ(p.resets, 1);
    EXPECT_FALSE(p.state.last_press.has_value());
    // A third press right after the reset starts a drag again.
    p.now += 10ms;
    p.press();
    EXPECT_EQ(p.resets, 1);
    EXPECT_TRUE(p.state.dragging);
}

TEST(PanelSplitter, SubPixelMovesAccumulate) {
    Player p;
    p.press();
    // 0.6 px from the press is captured but too small to report. The next move stands 1.2 px from
    // the press and reports all of it.
    EXPECT_TRUE(p.move(104.6f).capture);
    EXPECT_TRUE(p.resized.empty());
    p.move(105.2f);
    ASSERT_EQ(p.resized.size(), 1u);
    EXPECT_NEAR(p.resized[0], 1.2f, 1e-4);
    // Measured from the last reported position.
    p.move(104.7f);
    EXPECT_EQ(p.resized.size(), 1u);
    // The move to 104.7 was only 0.5 px back from 105.2 and stayed silent, so this one reports
    // 103.0 − 105.2 = −2.2.
    p.move(103.0f);
    ASSERT_EQ(p.resized.size(), 2u);
    EXPECT_NEAR(p.resized[1], -2.2f, 1e-4);
}

TEST(PanelSplitter, ReversedDividerNegatesTheChange) {
    Player p;
    p.splitter.reversed = true;
    p.press();
    p.move(114);
    ASSERT_EQ(p.resized.size(), 1u);
    EXPECT_FLOAT_EQ(p.resized[0], -10);
}

TEST(PanelSplitter, ReleaseOutsideEndsTheDrag) {
    Player p;
    p.press();
    p.move(300);  // far outside the divider, still dragging
    ASSERT_EQ(p.resized.size(), 1u);
    EXPECT_FLOAT_EQ(p.resized[0], 196);
    p.release();
    EXPECT_FALSE(p.state.dragging);
    EXPECT_FALSE(p.move(350).capture);
    EXPECT_EQ(p.resized.size(), 1u);
}

TEST(PanelSplitter, OnlyTheReleaseOfADragEndsTheResize) {
    Player p;
    p.press();
    // Fifty moves of one pixel, 105 to 154, each large enough to be reported.
    for (float x = 105; x < 155; ++x) p.move(x);
    EXPECT_EQ(p.resized.size(), 50u);
    EXPECT_EQ(p.ends, 0);  // the steps only report
    p.release();
    EXPECT_EQ(p.ends, 1);
    // A release without a drag, and the second press of a reset, end nothing.
    p.release();
    p.move(104);
    // Past the double-press window, so this press starts a second drag and its release brings the
    // count to 2.
    p.now += 1s;
    p.press();
    p.release();
    EXPECT_EQ(p.ends, 2);
    p.now += 100ms;
    p.press();
    ASSERT_EQ(p.resets, 1);
    p.release();
    EXPECT_EQ(p.ends, 2);
}

TEST(PanelSplitter, IgnoredPresses) {
    Player right;
    EXPECT_FALSE(right.press(ui::MouseButton::Right).capture);
    EXPECT_FALSE(right.state.dragging);
    EXPECT_FALSE(right.state.last_press.has_value());

    Player outside;
    outside.move(108);  // the right edge is outside
    EXPECT_FALSE(outside.press().capture);
    EXPECT_FALSE(outside.state.dragging);

    Player unknown;
    // Called directly because send() always supplies a known cursor position.
    const SplitterOutcome out = update_panel_splitter(unknown.splitter, unknown.state, ev::ButtonPressed{},
                                                      kBounds, ui::Cursor::unavailable(), unknown.now);
    EXPECT_FALSE(out.capture);
    EXPECT_FALSE(unknown.state.dragging);
    EXPECT_EQ(panel_splitter_interaction(unknown.state, kBounds, ui::Cursor::unavailable()),
              ui::MouseInteraction::None);
}

TEST(PanelSplitter, HoverChangesAskForRedraw) {
    Player p;
    p.pointer = {10, 10};
    EXPECT_TRUE(p.move(50).redraw);  // first known hover state
    EXPECT_FALSE(p.move(60).redraw);
    EXPECT_TRUE(p.move(103).redraw);
    EXPECT_EQ(panel_splitter_interaction(p.state, kBounds, ui::Cursor::at(p.pointer)),
              ui::MouseInteraction::ResizeHorizontal);
    EXPECT_TRUE(p.move(160).redraw);
}

struct Resized {
    float delta;
};
struct Reset {};

TEST(PanelSplitter, InAViewTree) {
    // Shared with every divider that build() makes, so the first tree and the rebuilt one read the
    // same time.
    auto clock = std::make_shared<SplitterClock::time_point>();
    auto build = [&] {
        PanelSplitter s;
        s.palette = theme::dark_palette();
        s.on_resize = [](float d) { return ui::AnyMessage(Resized{d}); };
        s.on_reset = [] { return ui::AnyMessage(Reset{}); };
        s.clock = [clock] { return *clock; };
        // The fixed space of 100 px puts the divider at x = 100, where 104 hits it.
        return ui::row(ui::space(ui::Fixed(100), ui::Fill), panel_splitter_element(std::move(s)),
                       ui::space(ui::Fill, ui::Fill))
            .height(ui::Fill);
    };
    ui::testing::ViewTester t(build(), {400, 300});
    t.move_to({104, 150});
    t.press_at({104, 150});
    const auto moved = t.move_to({124, 150});
    ASSERT_EQ(ui::testing::ViewTester::of<Resized>(moved).size(), 1u);
    EXPECT_FLOAT_EQ(ui::testing::ViewTester::of<Resized>(moved)[0].delta, 20);
    t.release_at({300, 150});
    // The state survives a rebuild: a quick second press resets.
    t.rebuild(build());
    *clock += 100ms;
    t.move_to({104, 150});
    const auto pressed = t.press_at({104, 150});
    EXPECT_EQ(ui::testing::ViewTester::of<Reset>(pressed).size(), 1u);
}

}  // namespace
}  // namespace melvora::views
