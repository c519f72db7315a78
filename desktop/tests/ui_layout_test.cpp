/*
 * Lays out small element trees in a window of a given size and compares the resulting rectangles
 * with pixels worked out by hand. Each test builds its own ViewTester, so none depends on another.
 * The children of a layout node come in the order in which the elements were given, which is how
 * the tests find a box by index. The last test goes further: it sends wheel events and reads the
 * offsets kept in the state tree, and since these add up, its steps must stay in order.
 */
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

namespace melvora::ui {
namespace {

using testing::ViewTester;

// An empty box has no content, so its size comes from the two lengths alone and the expected
// numbers do not depend on a font.
Element box(Length w, Length h) { return space(w, h); }

// The fixed box leaves 500 - 100 = 400, shared in 1 + 3 = 4 portions of 100: the filling boxes get
// 100 and 300 and start at 100 and 200.
TEST(Layout, RowSharesFreeWidthByPortions) {
    ViewTester t(row(box(Fixed(100), Fixed(10)), box(FillPortion(1), Fixed(10)), box(FillPortion(3), Fixed(10)))
                     .width(Fill),
                 {500, 100});
    const Node& r = t.layout();
    EXPECT_EQ(r.bounds, (Rect{0, 0, 500, 10}));
    EXPECT_EQ(r.children[0].bounds, (Rect{0, 0, 100, 10}));
    EXPECT_EQ(r.children[1].bounds, (Rect{100, 0, 100, 10}));
    EXPECT_EQ(r.children[2].bounds, (Rect{200, 0, 300, 10}));
}

// The padding is given as top, right, bottom, left. The filling box gets 200 - 4 - 2 = 194 in
// width and, in height, 300 - 1 - 3 of padding - 10 of spacing - 30 of fixed boxes = 256. The last
// box then starts at 26 + 256 + 5 = 287 and ends 3 above the bottom.
TEST(Layout, ColumnWithSpacingAndPaddingPerSide) {
    ViewTester t(column(box(Fixed(50), Fixed(20)), box(Fill, Fill), box(Fixed(30), Fixed(10)))
                     .spacing(5)
                     .padding({1, 2, 3, 4})
                     .width(Fixed(200))
                     .height(Fill),
                 {400, 300});
    const Node& c = t.layout();
    EXPECT_EQ(c.bounds, (Rect{0, 0, 200, 300}));
    EXPECT_EQ(c.children[0].bounds, (Rect{4, 1, 50, 20}));
    EXPECT_EQ(c.children[1].bounds, (Rect{4, 26, 194, 256}));
    EXPECT_EQ(c.children[2].bounds, (Rect{4, 287, 30, 10}));
}

// A row without a width takes that of its content, 40 + 20 = 60, and not the window's 500. The
// filling box is empty, so it adds nothing.
TEST(Layout, ShrinkingRowDoesNotLetAFillingChildGrow) {
    ViewTester t(row(box(Fixed(40), Fixed(10)), box(Fill, Fixed(10)), box(Fixed(20), Fixed(10))), {500, 100});
    const Node& r = t.layout();
    EXPECT_EQ(r.bounds, (Rect{0, 0, 60, 10}));
    EXPECT_EQ(r.children[1].bounds.width, 0);
    EXPECT_EQ(r.children[2].bounds.x, 40);
}

// With no free width to share, the portions 3 and 1 play no part: the columns keep their contents'
// 30 and 50, which makes 80.
TEST(Layout, FillingColumnsInAShrinkingRowTakeTheirContentWidth) {
    ViewTester t(row(column(box(Fixed(30), Fixed(10))).width(FillPortion(3)), column(box(Fixed(50), Fixed(10))).width(Fill)),
                 {500, 100});
    EXPECT_EQ(t.layout().bounds.width, 80);
    EXPECT_EQ(t.layout().children[1].bounds, (Rect{30, 0, 50, 10}));
}

// The fixed boxes need 600 of the 500 pixels. The filling box stops at 0 instead of going to -100,
// and the last box keeps its 300 and runs past the row's edge.
TEST(Layout, FixedChildrenOverflowingLeaveNothingToFill) {
    ViewTester t(row(box(Fixed(300), Fixed(10)), box(Fill, Fixed(10)), box(Fixed(300), Fixed(10))).width(Fill),
                 {500, 100});
    const Node& r = t.layout();
    EXPECT_EQ(r.children[1].bounds.width, 0);
    EXPECT_EQ(r.children[2].bounds.x, 300);
}

// The tallest box makes the row 40 high, which leaves the short one 30 to move in: 0, 15 or 30. In
// the column, which is 80 wide, the box of 20 ends at the right edge from x = 60.
TEST(Layout, CrossAxisAlignment) {
    struct Case {
        Alignment align;
        float y;
    };
    for (const Case& c : {Case{Alignment::Start, 0}, Case{Alignment::Center, 15}, Case{Alignment::End, 30}}) {
        ViewTester t(row(box(Fixed(10), Fixed(40)), box(Fixed(10), Fixed(10))).align_y(c.align), {200, 200});
        EXPECT_EQ(t.layout().children[1].bounds, (Rect{10, c.y, 10, 10}));
    }
    ViewTester t(column(box(Fixed(80), Fixed(10)), box(Fixed(20), Fixed(10))).align_x(Alignment::End), {200, 200});
    EXPECT_EQ(t.layout().children[1].bounds, (Rect{60, 10, 20, 10}));
}

// Alignment works within the padding. Across, 400 - 40 - 20 = 340 remain, so the box starts at 40
// + (340 - 100) / 2 = 160. Down, the inner area ends at 100 - 30 = 70, so a box of 20 starts at
// 50.
TEST(Layout, ContainerPaddingAlignmentAndMaxWidth) {
    ViewTester t(container(box(Fixed(100), Fixed(20)))
                     .width(Fill)
                     .height(Fixed(100))
                     .padding({10, 20, 30, 40})
                     .align_x(Alignment::Center)
                     .align_y(Alignment::End),
                 {400, 300});
    EXPECT_EQ(t.layout().bounds, (Rect{0, 0, 400, 100}));
    EXPECT_EQ(t.layout().children[0].bounds, (Rect{160, 50, 100, 20}));

    // The limit wins over Fill, and the child fills the limited width, not the window's 400.
    ViewTester capped(container(box(Fill, Fixed(10))).width(Fill).max_width(150), {400, 300});
    EXPECT_EQ(capped.layout().bounds, (Rect{0, 0, 150, 10}));
    EXPECT_EQ(capped.layout().children[0].bounds, (Rect{0, 0, 150, 10}));
}

// A side panel of 300 beside filling content that should keep 200: the panel narrows first, never
// below its floor of 120, and keeps its own width when there is room.
TEST(Layout, SidePanelGivesWayDownToItsFloor) {
    struct Case {
        float window;
        float panel;
        float content;
    };
    // The panel's width is the window less 200, kept between 120 and 300. At 400 it is 200; at 300
    // it would be 100, so the floor raises it to 120 and the content drops to 180.
    for (const Case c : {Case{800, 300, 500}, Case{500, 300, 200}, Case{400, 200, 200}, Case{300, 120, 180},
                         Case{200, 120, 80}}) {
        ViewTester t(row(box(Fill, Fixed(10)),
                         container(box(Fill, Fixed(10))).width(Fixed(300)).leave(200).min_width(120))
                         .width(Fill),
                     {c.window, 100});
        EXPECT_FLOAT_EQ(t.layout().children[1].bounds.width, c.panel) << c.window;
        EXPECT_FLOAT_EQ(t.layout().children[0].bounds.width, c.content) << c.window;
    }
}

TEST(Layout, PaddingShrinksWhenTheRoomIsTooSmall) {
    // The sides ask for 80 pixels out of 50 and get 25 each. The height is not fixed, so the top
    // padding keeps its 40.
    ViewTester t(container(box(Fixed(10), Fixed(10))).padding(40).width(Fixed(50)), {400, 300});
    EXPECT_EQ(t.layout().bounds.width, 50);
    // The content gets no width at all; the side paddings share the 50 pixels.
    EXPECT_EQ(t.layout().children[0].bounds, (Rect{25, 40, 0, 10}));
}

// The line height is a factor of the text size: 20 * 1.3 = 26 by default and 20 * 2 = 40 when set.
// The width depends on the font, hence only a lower bound.
TEST(Layout, TextLineHeightIsOnePointThreeTimesTheSize) {
    ViewTester t(column(text("Bonjour").size(20), text("Bonjour").size(20).line_height(2)), {400, 300});
    EXPECT_FLOAT_EQ(t.layout().children[0].bounds.height, 26);
    EXPECT_FLOAT_EQ(t.layout().children[1].bounds.height, 40);
    EXPECT_GT(t.layout().children[0].bounds.width, 40);
}

TEST(Layout, TextWrapsAtWordsWithinItsWidth) {
    const std::string words = "Sélectionnez un réseau dans la barre du haut";
    ViewTester t(column(text(words).size(10).width(Fixed(80)), text(words).size(10).wrapping(Wrapping::None)),
                 {400, 300});
    // A line of size 10 is 13 pixels high, so this is the number of lines. It must be whole, and
    // the exact count is left open because it depends on the font's widths.
    const float lines = t.layout().children[0].bounds.height / 13;
    EXPECT_GE(lines, 3);
    EXPECT_FLOAT_EQ(lines, std::round(lines));
    EXPECT_FLOAT_EQ(t.layout().children[1].bounds.height, 13);
}

// Heights are a line of text plus 5 above and below: 16 * 1.3 + 10 = 30.8. The button adds 10 on
// each side of its content and 5 above and below, so 30 by 10 becomes 50 by 20.
TEST(Layout, InputsAndButtonsSizeFromTextAndPadding) {
    ViewTester t(column(text_input("Nom", "").size(16), button(box(Fixed(30), Fixed(10))),
                        pick_list(std::vector<std::string>{"a", "b"}, std::nullopt, [](const std::string&) { return 0; }))
                     .width(Fixed(300)),
                 {400, 300});
    const Node& c = t.layout();
    EXPECT_FLOAT_EQ(c.children[0].bounds.width, 300);  // text inputs fill by default
    EXPECT_FLOAT_EQ(c.children[0].bounds.height, 16 * 1.3f + 10);
    EXPECT_EQ(c.children[1].bounds.size(), (Size{50, 20}));  // default padding 5, 10
    EXPECT_FLOAT_EQ(c.children[2].bounds.height, 16 * 1.3f + 10);
}

// The second layer is given the first one's 120 by 80 and centers its box there: (120 - 10) / 2 =
// 55 and (80 - 10) / 2 = 35.
TEST(Layout, StackTakesTheSizeOfItsFirstLayer) {
    ViewTester t(stack(box(Fixed(120), Fixed(80)), container(box(Fixed(10), Fixed(10))).center()), {400, 300});
    EXPECT_EQ(t.layout().bounds, (Rect{0, 0, 120, 80}));
    EXPECT_EQ(t.layout().children[1].bounds, (Rect{0, 0, 120, 80}));
    EXPECT_EQ(t.layout().children[1].children[0].bounds, (Rect{55, 35, 10, 10}));
}

// The content is 400 high in a view of 100, while its width stays bound to the view's 300. Height
// has no end here, so there is no free space for Fill to take.
TEST(Layout, ScrollableLaysOutContentUnboundedAlongItsAxis) {
    ViewTester t(scrollable(column(box(Fixed(50), Fixed(400)), box(Fixed(50), Fill)).width(Fill)).height(Fixed(100)).width(Fill),
                 {300, 300});
    const Node& s = t.layout();
    EXPECT_EQ(s.bounds, (Rect{0, 0, 300, 100}));
    EXPECT_EQ(s.children[0].bounds, (Rect{0, 0, 300, 400}));  // a filling child shrinks inside
}

// The content is 80 + 60 + 80 = 220 high in a view of 100, so the outer offset ends at 120; the
// inner one ends at 300 - 60 = 240.
TEST(Layout, NestedScrollablesScrollIndependently) {
    auto inner = scrollable(column(box(Fixed(50), Fixed(300)))).height(Fixed(60)).width(Fill);
    ViewTester t(scrollable(column(box(Fixed(50), Fixed(80)), std::move(inner), box(Fixed(50), Fixed(80))).width(Fill))
                     .height(Fixed(100))
                     .width(Fill),
                 {300, 300});
    const Node& outer = t.layout();
    EXPECT_EQ(outer.children[0].bounds.height, 220);
    EXPECT_EQ(outer.children[0].children[1].bounds, (Rect{0, 80, 300, 60}));
    // The state tree has the shape of the elements: the outer area, its column, then the column's
    // second child. The references are held across the scrolls, with no rebuild in between.
    StateNode& outer_state = t.ui().state();
    StateNode& inner_state = outer_state.children[0].children[1];

    // One wheel line moves the content by 60 pixels.
    t.scroll({10, 40}, 0, -1);  // over the first box: the outer area scrolls
    EXPECT_EQ(Scrollable::offset_of(outer_state), (Vector{0, 60}));
    EXPECT_EQ(Scrollable::offset_of(inner_state), (Vector{0, 0}));

    t.scroll({10, 30}, 0, -1);  // the inner area now lies under y 20..80 and takes the wheel
    EXPECT_EQ(Scrollable::offset_of(inner_state), (Vector{0, 60}));
    EXPECT_EQ(Scrollable::offset_of(outer_state), (Vector{0, 60}));

    t.scroll({10, 30}, 0, -100);  // offsets stop at the end of the content
    EXPECT_EQ(Scrollable::offset_of(inner_state), (Vector{0, 240}));
    // With the outer offset at 60, the inner area ends at y = 80, so 95 lies over the last box and
    // the outer area scrolls. In pixels the wheel asks for 60 + 100 = 160, which stops at 120.
    t.scroll({10, 95}, 0, -100, ScrollUnit::Pixels);
    EXPECT_EQ(Scrollable::offset_of(outer_state), (Vector{0, 120}));
}

}  // namespace
}  // namespace melvora::ui
