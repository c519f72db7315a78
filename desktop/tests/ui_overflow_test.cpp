// Rows wider than their room: the fold row that moves what does not fit into a "…" menu, and the
// horizontal scroll area that follows its selected item and shows chevrons on its hidden edges.
// Texts longer than any screen shows, cut with "…".
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace melvora::ui {
namespace {

using testing::Found;
using testing::ViewTester;

struct Pressed {
    int index;
};

constexpr float kItem = 60;

std::vector<Element> items(int n) {
    std::vector<Element> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(button(text("B" + std::to_string(i))).width(Fixed(kItem)).on_press(Pressed{i}));
    }
    return v;
}

Element folding(float width, int n = 6) {
    return container(fold_row(items(n), text("…")).spacing(6)).width(Fixed(width));
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() + 0.01f &&
           inner.bottom() <= outer.bottom() + 0.01f;
}

std::vector<int> pressed(const std::vector<AnyMessage>& ms) {
    std::vector<int> out;
    for (const Pressed& p : ViewTester::of<Pressed>(ms)) out.push_back(p.index);
    return out;
}

/// `n` lines of "ligne", the last without its line break.
std::string lines(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i ? "\nligne" : "ligne";
    return out;
}

TEST(TextCut, ATextBeyondWhatAScreenShowsEndsWithAnEllipsis) {
    std::string accents;
    for (std::size_t i = 0; i < kTextShownChars + 5; ++i) accents += "é";
    struct Case {
        std::string content, shown;
    };
    const Case cases[] = {
        {std::string(kTextShownChars, 'x'), std::string(kTextShownChars, 'x')},
        {std::string(kTextShownChars + 1, 'x'), std::string(kTextShownChars, 'x') + "\u2026"},
        {std::string(300000, 'x'), std::string(kTextShownChars, 'x') + "\u2026"},
        // Characters, not bytes: 1005 two-byte letters keep 1000 of them whole.
        {accents, accents.substr(0, 2 * kTextShownChars) + "\u2026"},
        {std::string(600, 'x') + std::string(400, 'y'), std::string(600, 'x') + std::string(400, 'y')},
        {lines(kTextShownLines), lines(kTextShownLines)},
        {lines(kTextShownLines + 1), lines(kTextShownLines) + "\u2026"},
    };
    for (const Case& c : cases) {
        ViewTester t(Element(text(c.content)), {400, 300});
        const auto found = t.find_all("text");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].text, c.shown) << c.content.size() << " bytes";
    }
}

// A one-line text keeps inside the width it is given: whole when it fits, else its longest prefix
// of whole characters with "…", never wider than its box.
TEST(TextCut, AOneLineTextIsCutToItsWidth) {
    struct Case {
        std::string content;
        float width;
        bool whole;
    };
    const std::string long_word(400, 'W');
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "é";
    for (const Case& c : {Case{"S12", 80, true}, Case{long_word, 80, false}, Case{accents, 60, false},
                          Case{"Service du matin", 40, false}}) {
        testing::Drawn d(container(text(c.content).size(12).one_line()).width(Fixed(c.width)).height(Fixed(30)));
        ASSERT_EQ(d.rec.texts.size(), 1u);
        const auto& drawn = d.rec.texts[0];
        EXPECT_LE(drawn.bounds.width, c.width + 0.01f) << c.content.substr(0, 20);
        if (c.whole) {
            EXPECT_EQ(drawn.text, c.content);
            continue;
        }
        ASSERT_GE(drawn.text.size(), 3u);
        EXPECT_EQ(drawn.text.substr(drawn.text.size() - 3), "\u2026") << drawn.text;
        const std::string kept = drawn.text.substr(0, drawn.text.size() - 3);
        EXPECT_EQ(c.content.rfind(kept, 0), 0u) << "a prefix of whole characters: " << drawn.text;
        const float shown = d.tester.context().renderer().measure_text(drawn.text, 12, 12, kInfinity, Wrapping::None).width;
        EXPECT_LE(shown, c.width + 0.5f) << drawn.text;
    }
}

// A text of at most two lines wraps within its width, a word longer than the line included, and
// cuts its second line with "…".
TEST(TextCut, ATextOfTwoLinesAtMostIsCutOnItsLastLine) {
    const float lh = 12 * 1.3f;
    struct Case {
        std::string content;
        bool whole;
    };
    for (const Case& c : {Case{"Du 01/09/2025 au 31/08/2028", true}, Case{std::string(400, 'W'), false},
                          Case{"Très longue désignation " + std::string(300, 'x') + " fin", false}}) {
        testing::Drawn d(container(text(c.content).size(12).max_lines(2)).width(Fixed(200)).height(Shrink));
        ASSERT_EQ(d.rec.texts.size(), 1u);
        const auto& drawn = d.rec.texts[0];
        EXPECT_LE(drawn.bounds.height, 2 * lh + 0.01f);
        EXPECT_LE(drawn.bounds.width, 200.01f);
        const Size shown = d.tester.context().renderer().measure_text(drawn.text, 12, lh, 200.5f, Wrapping::WordOrGlyph);
        EXPECT_LE(shown.height, 2 * lh + 0.01f) << drawn.text;
        EXPECT_EQ(drawn.text == c.content, c.whole) << drawn.text;
        if (!c.whole) {
            EXPECT_EQ(drawn.text.substr(drawn.text.size() - 3), "\u2026") << drawn.text;
        }
    }
}

// A server's text of any length is cut in a few measures, not one a character: a label of a
// thousand characters in a narrow picker or a one-line text draws in a frame.
TEST(TextCut, ALongTextIsCutInAFewMeasures) {
    std::string long_name;
    for (int i = 0; i < 100; ++i) long_name += "Réseau ";
    const auto labelled = [](std::string s) { return s; };
    std::vector<Element> views;
    views.push_back(container(text(long_name).size(12).one_line()).width(Fixed(200)));
    views.push_back(container(text(long_name).size(12).max_lines(2)).width(Fixed(200)));
    views.push_back(container(pick_list(std::vector<std::string>{long_name}, long_name, labelled).text_size(12))
                        .width(Fixed(200)));
    for (Element& v : views) {
        testing::Drawn d(std::move(v));
        ASSERT_FALSE(d.rec.texts.empty());
        EXPECT_LT(d.rec.texts.back().text.size(), long_name.size()) << "not cut";
        EXPECT_LE(d.rec.measures, 40u) << d.rec.texts.back().text;
    }
}

TEST(FoldRow, KeepsWhatFitsInOrderAndFoldsTheRest) {
    struct Case {
        float width;
        std::size_t shown;
    };
    // Six items of 60 with 6 between: 390 in all; the "…" button needs its own room.
    for (const Case c : {Case{400, 6}, Case{390, 6}, Case{389, 5}, Case{200, 2}, Case{40, 0}}) {
        ViewTester t(folding(c.width), {800, 200});
        const Rect room{0, 0, c.width, 200};
        const auto buttons = t.find_all("button");
        std::size_t shown = 0;
        for (const Found& b : buttons) {
            if (b.visible.width == 0) continue;
            ++shown;
            EXPECT_TRUE(inside(b.bounds, room)) << c.width << " " << b.text;
        }
        EXPECT_EQ(shown, c.shown) << c.width;
        const Found fold = *t.find_text("…");
        EXPECT_EQ(fold.visible.width > 0, c.shown < 6) << c.width;
        if (c.shown < 6) {
            EXPECT_TRUE(inside(fold.bounds, room)) << c.width;
        }
    }
}

// Where the open menu puts the `k`-th folded item: under the fold button (its label padded 6),
// right edges aligned, 4 below it, padding 8, items 6 apart.
Point menu_item(const Rect& fold_label, const Rect& item, int k) {
    const float right = fold_label.right() + 6, top = fold_label.bottom() + 6 + 4 + 8;
    return {right - 8 - kItem / 2, top + static_cast<float>(k) * (item.height + 6) + item.height / 2};
}

// A wrap row of a filling text and two 60-wide buttons: on one line when they fit, the filling
// text taking what is left; else what does not fit goes under, at the end when asked, and stays
// pressable there.
TEST(WrapRow, WhatDoesNotFitGoesUnderAndFillersTakeTheLine) {
    struct Case {
        float width;
        float filler;      // the filling item's width on its line
        float b0_x, b1_x;  // where the buttons are placed
        std::size_t lines;
    };
    for (const Case c : {Case{400, 268, 274, 340, 1}, Case{150, 84, 90, 90, 2}, Case{100, 100, 40, 40, 3}}) {
        std::vector<Element> row_items;
        row_items.push_back(container(space(Fixed(50), Fixed(20))).width(Fill));
        for (Element& e : items(2)) row_items.push_back(std::move(e));
        ViewTester t(container(wrap_row(std::move(row_items)).spacing(6).line_spacing(4).wrapped_align_x(Alignment::End))
                         .width(Fixed(c.width)),
                     {500, 300});
        const auto buttons = t.find_all("button");
        ASSERT_EQ(buttons.size(), 2u);
        const Rect filler = t.layout().children[0].children[0].bounds;
        EXPECT_FLOAT_EQ(filler.width, c.filler) << c.width;
        EXPECT_FLOAT_EQ(buttons[0].bounds.x, c.b0_x) << c.width;
        EXPECT_FLOAT_EQ(buttons[1].bounds.x, c.b1_x) << c.width;
        std::vector<float> tops{filler.y};
        for (const Found& b : buttons)
            if (std::find(tops.begin(), tops.end(), b.bounds.y) == tops.end()) tops.push_back(b.bounds.y);
        EXPECT_EQ(tops.size(), c.lines) << c.width;
        EXPECT_EQ(pressed(t.click(buttons[1].bounds.center())), std::vector<int>{1}) << c.width;
    }
}

// A shrinking wrap row is as wide as its widest line: set at the end of a wider box, its buttons
// end there too, on one line or two.
TEST(WrapRow, ShrinkingRowIsItsWidestLine) {
    for (const float width : {300.0f, 100.0f}) {
        ViewTester t(container(wrap_row(items(2)).spacing(6).width(Shrink).wrapped_align_x(Alignment::End))
                         .width(Fixed(width))
                         .align_x(Alignment::End),
                     {500, 300});
        const auto buttons = t.find_all("button");
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_FLOAT_EQ(buttons[1].bounds.right(), width);
        EXPECT_FLOAT_EQ(buttons[0].bounds.right(), width > 126 ? width - 66 : width);
    }
}

TEST(FoldRow, MenuPressesAFoldedItemAndCloses) {
    ViewTester t(column(folding(200), button(text("Dessous")).width(Fill).height(Fixed(200)).on_press(Pressed{-1})),
                 {800, 400});
    const Rect fold = t.find_text("…")->bounds;
    const Rect item = t.find("button", "B0")->bounds;
    EXPECT_TRUE(t.click(fold.center()).empty());
    EXPECT_EQ(pressed(t.click(menu_item(fold, item, 1))), std::vector<int>{3});
    // Closed again: the same point now reaches what lies under the menu.
    EXPECT_EQ(pressed(t.click(menu_item(fold, item, 1))), std::vector<int>{-1});

    // Escape, a press outside and a second press on "…" close it without pressing anything.
    EXPECT_TRUE(t.click(fold.center()).empty());
    EXPECT_TRUE(t.press_key(Key::Escape).empty());
    EXPECT_EQ(pressed(t.click(menu_item(fold, item, 0))), std::vector<int>{-1});
    EXPECT_TRUE(t.click(fold.center()).empty());
    EXPECT_TRUE(t.click({700, 300}).empty());
    EXPECT_EQ(pressed(t.click(menu_item(fold, item, 0))), std::vector<int>{-1});
    EXPECT_TRUE(t.click(fold.center()).empty());
    EXPECT_TRUE(t.click(fold.center()).empty());
    EXPECT_EQ(pressed(t.click(menu_item(fold, item, 0))), std::vector<int>{-1});
    // The items still in the row answer as usual.
    EXPECT_EQ(pressed(t.click(item.center())), std::vector<int>{0});
}

TEST(FoldRow, FoldedItemsLeaveTheTabOrder) {
    ViewTester t(folding(200), {800, 300});
    const Rect b0 = t.find("button", "B0")->bounds, b1 = t.find("button", "B1")->bounds;
    std::vector<Rect> order;
    for (int i = 0; i < 4; ++i) {
        t.press_key(Key::Tab);
        order.push_back(t.focused() ? t.focused()->bounds : Rect{});
    }
    EXPECT_EQ(order, (std::vector<Rect>{b0, b1, b0, b1}));
}

// A scroll area 300 wide over ten tabs of 80: it follows the chosen tab and marks its hidden edges.
Element tabs(std::optional<std::size_t> chosen) {
    Row r = row().spacing(4);
    for (int i = 0; i < 10; ++i) r.push(button(text("T" + std::to_string(i))).width(Fixed(80)).on_press(Pressed{i}));
    return scrollable(std::move(r), Scrollable::Direction::Horizontal)
        .width(Fixed(300))
        .follow(chosen)
        .edge_cues(true);
}

TEST(ScrollFollow, ChosenItemComesIntoViewWhenItChanges) {
    ViewTester t(tabs(8), {800, 100});
    const Rect area{0, 0, 300, 100};
    const auto shown = [&](std::string_view label) { return t.find("button", label)->visible; };
    // Clear of the 18-wide chevron at the start edge.
    EXPECT_EQ(shown("T8").width, 80);
    EXPECT_TRUE(inside(shown("T8"), {18, 0, 300 - 18, 100}));
    EXPECT_TRUE(inside(shown("T8"), area));

    // The user scrolls away: the same choice does not pull the row back.
    t.scroll({150, 10}, 0, 10);
    EXPECT_EQ(Scrollable::offset_of(t.ui().state()).x, 0);
    t.rebuild(tabs(8));
    EXPECT_EQ(Scrollable::offset_of(t.ui().state()).x, 0);
    // A new choice does.
    t.rebuild(tabs(5));
    EXPECT_EQ(shown("T5").width, 80);
    // Already in view: nothing moves.
    const float before = Scrollable::offset_of(t.ui().state()).x;
    t.rebuild(tabs(4));
    EXPECT_EQ(Scrollable::offset_of(t.ui().state()).x, before);
    // No choice, or one past the end: nothing moves either.
    t.rebuild(tabs(std::nullopt));
    t.rebuild(tabs(40));
    EXPECT_EQ(Scrollable::offset_of(t.ui().state()).x, before);
}

TEST(ScrollFollow, EdgeCuesMarkTheHiddenEdgesOnly) {
    ViewTester t(tabs(0), {800, 100});
    const auto cues = [&] {
        const auto& area = static_cast<const Scrollable&>(t.ui().root().widget());
        return area.cues(t.layout(), Scrollable::offset_of(t.ui().state()));
    };
    EXPECT_FALSE(cues().before);
    ASSERT_TRUE(cues().after);
    EXPECT_FLOAT_EQ(cues().after->right(), 300);
    // The cue only marks the edge: a press there still reaches the tab under it.
    EXPECT_EQ(pressed(t.click({295, 10})), std::vector<int>{3});
    t.rebuild(tabs(5));
    EXPECT_TRUE(cues().before && cues().after);
    t.rebuild(tabs(9));
    EXPECT_TRUE(cues().before);
    EXPECT_FALSE(cues().after);
    // A row that fits has no cue.
    ViewTester fits(scrollable(row(button(text("Seul")).on_press(Pressed{0})), Scrollable::Direction::Horizontal)
                        .width(Fixed(300))
                        .edge_cues(true),
                    {800, 100});
    const auto& lone = static_cast<const Scrollable&>(fits.ui().root().widget());
    const Scrollable::Cues none = lone.cues(fits.layout(), {});
    EXPECT_FALSE(none.before || none.after);
}

// A column of ten items of 60 (64 apart) in an area `height` tall that shows the `shown`-th item by
// the least scroll from the top: item i ends at 64 i + 60.
Element listing(std::size_t shown, float height = 200) {
    Column c = column().spacing(4);
    for (int i = 0; i < 10; ++i) c.push(button(text("L" + std::to_string(i))).height(Fixed(60)).on_press(Pressed{i}));
    return scrollable(std::move(c)).height(Fixed(height)).show_from_start(shown);
}

TEST(ScrollFromStart, TheOffsetDependsOnTheItemAndTheRoomOnly) {
    struct Case {
        std::size_t shown;
        float offset;
    };
    const Case cases[] = {{0, 0}, {2, 0}, {3, 52}, {9, 436}, {5, 180}, {40, 0}};
    // Fresh each time, and one area taken through the same items in turn: the same offsets.
    ViewTester kept(listing(cases[0].shown), {300, 400});
    for (const Case c : cases) {
        kept.rebuild(listing(c.shown));
        EXPECT_EQ(Scrollable::offset_of(kept.ui().state()).y, c.offset) << c.shown;
        ViewTester fresh(listing(c.shown), {300, 400});
        EXPECT_EQ(Scrollable::offset_of(fresh.ui().state()).y, c.offset) << c.shown;
    }
    // The wheel scrolls freely while the item stays; a new item or a new room brings the rule back.
    kept.rebuild(listing(5));
    kept.scroll({10, 100}, 0, 1);
    kept.rebuild(listing(5));
    EXPECT_EQ(Scrollable::offset_of(kept.ui().state()).y, 180 - 60);
    kept.rebuild(listing(5, 300));
    EXPECT_EQ(Scrollable::offset_of(kept.ui().state()).y, 80);
    kept.scroll({10, 100}, 0, -1);
    kept.rebuild(listing(6, 300));
    EXPECT_EQ(Scrollable::offset_of(kept.ui().state()).y, 144);
}

// A filling horizontal area lays its content out at its own width when the content's narrowest
// width fits, so what fills the content (a name column, a space before right-hand buttons) fills
// the area; a narrower area keeps that width, scrolls and marks the hidden edge.
TEST(ScrollAcross, ContentFillsTheAreaWhenItFitsAndScrollsWhenNot) {
    const auto table = [](float room) {
        Element content = container(row(text("Nom").width(Fill), button(text("Fin")).width(Fixed(100)).on_press(Pressed{0})).width(Fill))
                              .width(Fixed(300));
        return container(scrollable(std::move(content), Scrollable::Direction::Horizontal).width(Fill).edge_cues(true))
            .width(Fixed(room));
    };
    struct Case {
        float room;
        float content;
        bool cue;
    };
    for (const Case c : {Case{500, 500, false}, Case{300, 300, false}, Case{200, 300, true}}) {
        ViewTester t(table(c.room), {800, 100});
        const Found end = *t.find("button", "Fin");
        EXPECT_FLOAT_EQ(end.bounds.right(), c.content) << c.room;
        EXPECT_FLOAT_EQ(t.find_text("Nom")->bounds.x, 0) << c.room;
        const auto& area = static_cast<const Scrollable&>(t.ui().root().widget().children()[0].widget());
        const Node& node = t.layout().children[0];
        const Scrollable::Cues cues = area.cues(node, Scrollable::offset_of(t.ui().state().children[0]));
        EXPECT_EQ(cues.after.has_value(), c.cue) << c.room;
        EXPECT_FALSE(cues.before) << c.room;
    }
    // Not filling, the area keeps to its content.
    ViewTester shrink(container(scrollable(container(text("Nom")).width(Fixed(120)), Scrollable::Direction::Horizontal))
                          .width(Fixed(500)),
                      {800, 100});
    EXPECT_FLOAT_EQ(shrink.layout().children[0].bounds.width, 120);
}

// A content far longer than its area keeps a scroller long enough to see and grab, and the rail
// still maps the whole offset: the scroller dragged half-way shows the middle, to the end the end.
TEST(ScrollBar, AVeryLongContentKeepsAScrollerToSeeAndGrab) {
    const auto area = [] {
        return column(scrollable(space(Fixed(100), Fixed(40000))).height(Fixed(200)).width(Fixed(100)).scrollbar({6, 1, 5}));
    };
    struct Case {
        float drag;  // how far the scroller is dragged down
        float offset;
    };
    // The scroller is 24 px long: a press 20 px down the rail holds it, and its 176 px of travel
    // span the 39 800 px of offset.
    for (const Case c : {Case{0, 0}, Case{88, 19900}, Case{400, 39800}}) {
        ViewTester t(area(), {300, 300});
        t.press_at({96, 20});
        t.move_to({96, 20 + c.drag});
        t.release_at({96, 20 + c.drag});
        EXPECT_NEAR(Scrollable::offset_of(t.ui().state().children[0]).y, c.offset, 1) << c.drag;
    }
}

}  // namespace
}  // namespace melvora::ui
