/*
 * Drives a pick list through simulated clicks, wheel turns, drags and keys, and checks how its
 * open menu scrolls, chooses and closes. The menu tests do not look entries up: they work out a
 * point from the closed field's bounds and the row height, click there, and read the entry's name
 * from the message that comes back. So a list has to be opened first, then scrolled, then clicked.
 * The last test covers the step before that, turning raw wheel offsets into lines or pixels.
 */
#include "ui/backend/context.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvora::ui {
namespace {

using testing::ViewTester;

struct Chosen {
    std::string text;
};
struct PickListBelow {};

std::vector<std::string> options(int n) {
    // Labels count from 1, so the entry at index i reads i + 1.
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("Conducteur " + std::to_string(i + 1));
    return v;
}

// The button comes right after the list in the column, so an open menu covers it and it can show
// whether the menu has closed.
Element long_list(int n, std::optional<std::string> selected) {
    return column(pick_list(options(n), selected, [](const std::string& s) { return Chosen{s}; }).placeholder("Choisir"),
                  button(text("Sous la liste")).on_press(PickListBelow{}));
}

// The menu of an open list at `field`: items start below it and run to the window's bottom.
struct Opened {
    Rect field;
    float item_h;
};

// `shown` is what the closed field displays: the chosen entry, or the placeholder when there is
// none. Opening must send no message.
Opened open_list(ViewTester& t, std::string_view shown) {
    const Rect field = t.find("pick_list", shown)->bounds;
    EXPECT_TRUE(t.click(field.center()).empty());
    return {field, field.height};  // the field and its items share padding and line height
}

TEST(PickListMenu, LongListScrollsToItsLastEntryWithTheWheel) {
    ViewTester t(long_list(200, std::nullopt), {400, 300});
    const Opened o = open_list(t, "Choisir");
    const Point inside{o.field.center().x, o.field.bottom() + 40};
    t.scroll(inside, 0, -1000);  // far past the end: the offset stops at the last entry
    const auto chosen = ViewTester::of<Chosen>(t.click({o.field.x + 20, 300 - o.item_h / 2}));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].text, "Conducteur 200");
}

TEST(PickListMenu, ScrollerDragScrollsTheMenu) {
    ViewTester t(long_list(200, std::nullopt), {400, 300});
    const Opened o = open_list(t, "Choisir");
    // The scroller sits at the menu's right edge; dragging it to the bottom shows the last entry.
    const Point grip{o.field.right() - 6, o.field.bottom() + 4};
    t.press_at(grip);
    // The drag ends 100 below the 300-high window, so the scroller has to stop at the end of its
    // travel.
    t.move_to({grip.x, 400});
    t.release_at({grip.x, 400});
    const auto chosen = ViewTester::of<Chosen>(t.click({o.field.x + 20, 300 - o.item_h / 2}));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].text, "Conducteur 200");
}

TEST(PickListMenu, WheelLinesAndPixelsScrollDifferentAmounts) {
    struct Case {
        float dy;
        ScrollUnit unit;
        float pixels;
    };
    // One line scrolls 60 pixels, while pixel amounts apply as they are; a negative dy moves down
    // the list.
    for (const Case c : {Case{-1, ScrollUnit::Lines, 60}, Case{-2, ScrollUnit::Lines, 120},
                         Case{-30, ScrollUnit::Pixels, 30}, Case{-90, ScrollUnit::Pixels, 90}}) {
        // A new tester for each case starts the offset from zero, so amounts do not add up.
        ViewTester t(long_list(200, std::nullopt), {400, 300});
        const Opened o = open_list(t, "Choisir");
        t.scroll({o.field.x + 20, o.field.bottom() + 40}, 0, c.dy, c.unit);
        // The entry one pixel below the menu's top lies `pixels` further down the list.
        const float y = o.field.bottom() + 1;
        // The division gives a zero-based row and the final 1 turns it into a label number. If
        // rows were 25 high, 120 pixels would give 121 / 25 = 4, hence "Conducteur 5".
        const int expected = static_cast<int>((c.pixels + 1) / o.item_h) + 1;
        const auto chosen = ViewTester::of<Chosen>(t.click({o.field.x + 20, y}));
        ASSERT_EQ(chosen.size(), 1u) << c.dy;
        EXPECT_EQ(chosen[0].text, "Conducteur " + std::to_string(expected)) << c.dy;
    }
}

TEST(PickListMenu, OpensWithTheChosenEntryInView) {
    // Entry 120 of 150 is not the last, so a menu simply scrolled to its end would fail here.
    ViewTester t(long_list(150, std::string("Conducteur 120")), {400, 300});
    const Opened o = open_list(t, "Conducteur 120");
    // The chosen entry is scrolled up to the menu's bottom edge.
    const auto chosen = ViewTester::of<Chosen>(t.click({o.field.x + 20, 300 - o.item_h / 2}));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].text, "Conducteur 120");
}

TEST(PickListMenu, ShortListKeepsItsFullHeightWithoutScrolling) {
    ViewTester t(long_list(3, std::nullopt), {400, 300});
    const Opened o = open_list(t, "Choisir");
    // Three entries fit below the field, so the wheel must leave the first one at the top.
    t.scroll({o.field.x + 20, o.field.bottom() + 10}, 0, -5);
    const auto chosen = ViewTester::of<Chosen>(t.click({o.field.x + 20, o.field.bottom() + o.item_h / 2}));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].text, "Conducteur 1");
}

TEST(PickListMenu, EscapeOrAPressOutsideClosesItWithoutChoosing) {
    ViewTester t(column(long_list(40, std::nullopt), space(Fixed(10), Fixed(400))), {400, 300});
    const Rect button = t.find("button", "Sous la liste")->bounds;
    // Both ways of closing run on the same tester, so the second pass also checks that the list
    // opens again.
    for (const bool escape : {true, false}) {
        const Opened o = open_list(t, "Choisir");
        const std::vector<AnyMessage> msgs =
            escape ? t.press_key(Key::Escape) : t.click({o.field.right() + 50, o.field.center().y});
        EXPECT_TRUE(msgs.empty()) << escape;
        // Closed: the button under where the menu was takes presses again.
        EXPECT_EQ(ViewTester::of<PickListBelow>(t.click(button.center())).size(), 1u) << escape;
    }
}

TEST(Wheel, WholeNotchesAreLinesAndFractionalOffsetsPixels) {
    struct Case {
        double dx, dy;
        float want_dx, want_dy;
        ScrollUnit unit;
    };
    // One fractional axis is enough to make the event pixels, at ten per notch: 0.25 becomes 2.5,
    // and -1.5 becomes -15.
    for (const Case c : {Case{0, 1, 0, 1, ScrollUnit::Lines}, Case{0, -3, 0, -3, ScrollUnit::Lines},
                         Case{-1, 0, -1, 0, ScrollUnit::Lines}, Case{0, 0.25, 0, 2.5f, ScrollUnit::Pixels},
                         Case{0.5, -1.5, 5, -15, ScrollUnit::Pixels}}) {
        const event::WheelScrolled w = backend::wheel_from_offsets(c.dx, c.dy);
        EXPECT_EQ(w.unit, c.unit) << c.dx << ' ' << c.dy;
        EXPECT_FLOAT_EQ(w.dx, c.want_dx);
        EXPECT_FLOAT_EQ(w.dy, c.want_dy);
    }
}

}  // namespace
}  // namespace melvora::ui
