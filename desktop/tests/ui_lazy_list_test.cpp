// The lazy list: only the rows near the view are built, the list keeps the height of all its
// rows, and scrolling, pressing, typing, the focus and Tab reach rows anywhere in it.
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace melvora::ui {
namespace {

using testing::Found;
using testing::ViewTester;

struct RowPicked {
    std::size_t row;
};
struct Typed {
    std::size_t row;
    std::string text;
};

std::string label(std::size_t i) { return "Ligne " + std::to_string(i); }

// A header and a scrolled list of `n` rows (a button and a field each), 24 px high or, without
// `fixed`, 20, 30 or 40 px by turns and measured.
Element list_view(std::size_t n, bool fixed = true) {
    return column(text("En-tête"),
                  scrollable(lazy_list(n, fixed ? std::optional<float>(24) : std::nullopt, [](std::size_t i) { return RowKey(i); },
                                       [](std::size_t i) {
                                           const float h = 20 + static_cast<float>(i % 3) * 10;
                                           return Element(
                                               container(row(button(text(label(i)).size(11)).on_press(RowPicked{i}).padding(2),
                                                             text_input("Code", "")
                                                                 .size(11)
                                                                 .padding(2)
                                                                 .width(Fixed(80))
                                                                 .on_input([i](std::string s) { return Typed{i, std::move(s)}; }))
                                                             .spacing(8))
                                                   .height(Fixed(h)));
                                       })
                                 .spacing(4))
                      .height(Fixed(300)));
}

Rect list_bounds(const ViewTester& t) { return t.find_all("lazy_list").at(0).bounds; }
// Whether the focus is on row `i`'s button.
bool focused_on(ViewTester& t, std::size_t i) {
    const auto f = t.focused();
    const auto b = t.find("button", label(i));
    return f && b && f->kind == "button" && f->bounds == b->bounds;
}
bool shown(const ViewTester& t, std::size_t i) {
    const auto b = t.find("button", label(i));
    return b && b->visible.height > 0;
}

TEST(LazyList, BuildsTheRowsNearTheViewWhateverItsLength) {
    for (const std::size_t n : {std::size_t{50}, std::size_t{50000}}) {
        SCOPED_TRACE(n);
        ViewTester t(list_view(n));
        EXPECT_EQ(list_bounds(t).height, static_cast<float>(n) * 28 - 4);  // every row's place
        EXPECT_LT(t.find_all("button").size(), 50u);
        EXPECT_TRUE(shown(t, 0));
        // To the end with the wheel: the last rows are built and shown, the first ones are gone.
        const Point inside = list_bounds(t).position() + Vector{10, 10};
        t.scroll(inside, 0, -1e6f);
        EXPECT_TRUE(shown(t, n - 1));
        EXPECT_FALSE(t.find("button", label(0)));
        EXPECT_LT(t.find_all("button").size(), 50u);
        const auto picked = ViewTester::of<RowPicked>(t.click(t.find("button", label(n - 2))->visible.center()));
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0].row, n - 2);
        // A press on the scroll bar's rail near its middle jumps there; the rows follow.
        const Rect area = t.find_all("scrollable").at(0).bounds;
        t.click({area.right() - 4, area.center().y});
        std::size_t seen = 0;
        for (const Found& b : t.find_all("button")) seen += b.visible.height > 0 ? 1 : 0;
        EXPECT_GE(seen, 8u);
    }
}

TEST(LazyList, RowsTakeTheirMeasuredHeights) {
    ViewTester t(list_view(300, false));
    const Point inside = list_bounds(t).position() + Vector{10, 10};
    // Scrolled through once, every row has been laid out: the list is as tall as its rows.
    for (int step = 0; step < 60; ++step) t.scroll(inside, 0, -300, ScrollUnit::Pixels);
    EXPECT_TRUE(shown(t, 299));
    const float expected = 100 * (20 + 30 + 40) + 299 * 4;
    EXPECT_EQ(list_bounds(t).height, expected);
    EXPECT_EQ(t.find("button", label(299))->bounds.y + 2, list_bounds(t).bottom() - 40 + 2);
    // Built rows follow each other at their own heights.
    const auto buttons = t.find_all("button");
    for (std::size_t k = 1; k < buttons.size(); ++k) EXPECT_LT(buttons[k - 1].bounds.bottom(), buttons[k].bounds.y);
}

TEST(LazyList, TheFocusedRowStaysBuiltAndTabWalksOnThroughTheRows) {
    ViewTester t(list_view(50000));
    const auto fields = t.find_all("text_input");
    t.click(fields.at(3).bounds.center());
    const Point inside = list_bounds(t).position() + Vector{10, 10};
    t.scroll(inside, 0, -1e6f);
    EXPECT_FALSE(shown(t, 3));
    ASSERT_TRUE(t.focused());
    // Typing brings the field back into view, and the text goes to its own row.
    const auto typed = ViewTester::of<Typed>(t.type("7"));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].row, 3u);
    EXPECT_TRUE(shown(t, 3));

    // Tab from row 3's field goes through the rows past the ones built at first.
    for (std::size_t row = 4; row < 60; ++row) {
        t.press_key(Key::Tab);
        ASSERT_TRUE(focused_on(t, row)) << row;
        EXPECT_TRUE(shown(t, row));
        t.press_key(Key::Tab);
    }
    for (int back = 0; back < 3; ++back) t.press_key(Key::Tab, {true, false, false, false});
    EXPECT_TRUE(focused_on(t, 58));
}

TEST(LazyList, ItemsSideBySideBuildNearTheViewToo) {
    constexpr std::size_t n = 50000;
    ViewTester t(scrollable(lazy_row(n, 60.0f, [](std::size_t i) { return RowKey(i); },
                                     [](std::size_t i) {
                                         return Element(button(text(label(i)).size(11)).on_press(RowPicked{i}).width(Fixed(60)));
                                     })
                                .spacing(4),
                            Scrollable::Direction::Horizontal)
                     .width(Fixed(400)));
    const Rect list = list_bounds(t);
    EXPECT_EQ(list.width, static_cast<float>(n) * 64 - 4);
    EXPECT_LT(t.find_all("button").size(), 50u);
    EXPECT_TRUE(shown(t, 0));
    EXPECT_EQ(t.find("button", label(1))->bounds.x, list.x + 64);
    t.scroll(list.position() + Vector{10, 5}, -1e6f, 0);
    EXPECT_TRUE(shown(t, n - 1));
    EXPECT_FALSE(t.find("button", label(0)));
    const auto picked = ViewTester::of<RowPicked>(t.click(t.find("button", label(n - 2))->visible.center()));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].row, n - 2);
}


namespace lazy_list_keys {

// Records named by id, each row a field typing into its own record.
struct Record {
    std::uint64_t id;
    std::string code;
};
struct Edited {
    std::uint64_t id;
    std::string text;
};

Element records_view(const std::vector<Record>& shown) {
    return scrollable(lazy_list(shown.size(), 30.0f, [shown](std::size_t i) { return RowKey(shown[i].id); },
                                [shown](std::size_t i) {
                                    const Record r = shown[i];
                                    return Element(text_input("Code", r.code)
                                                       .size(11)
                                                       .on_input([id = r.id](std::string s) { return Edited{id, std::move(s)}; }));
                                }))
        .height(Fixed(300));
}

}  // namespace lazy_list_keys

// A list filtered or reloaded under a focused field: the keystrokes go to the field's own record,
// wherever its row went, or nowhere once the record is no longer listed; never to another.
TEST(LazyList, TheFocusFollowsItsRecordAndNeverLandsOnAnother) {
    using lazy_list_keys::Edited;
    using lazy_list_keys::Record;
    const std::vector<Record> all = {{1, "S0"}, {2, "S01"}, {3, "S011"}};
    struct Case {
        const char* what;
        std::vector<Record> after;
        std::optional<std::uint64_t> typed_into;
    };
    const Case cases[] = {
        {"its record filtered out", {all[1], all[2]}, std::nullopt},
        {"a record inserted above it", {{9, "S09"}, all[0], all[1], all[2]}, 1},
        {"the rows reversed", {all[2], all[1], all[0]}, 1},
        {"nothing listed", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewTester t(lazy_list_keys::records_view(all));
        t.click(t.find_all("text_input").at(0).bounds.center());
        ASSERT_TRUE(t.focused());
        t.rebuild(lazy_list_keys::records_view(c.after));
        const auto typed = ViewTester::of<Edited>(t.type("5"));
        if (!c.typed_into) {
            EXPECT_TRUE(typed.empty()) << typed.at(0).id << " got " << typed.at(0).text;
            EXPECT_FALSE(t.focused());
        } else {
            ASSERT_EQ(typed.size(), 1u);
            EXPECT_EQ(typed[0].id, *c.typed_into);
            EXPECT_EQ(typed[0].text, "S05");
        }
    }
}

}  // namespace
}  // namespace melvora::ui
