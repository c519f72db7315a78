// Long tables: rows of plain texts are skipped by the event, pointer-look and overlay walks, and
// their widgets and boxes come from the pool; rows that take the pointer must still get it.

#include "ui/core/pool.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace melvora::ui {
namespace {

using testing::Found;
using testing::ViewTester;

bool hidden(const Rect& r) { return r.width <= 0 || r.height <= 0; }

struct RowOpened {
    int index = 0;
};

constexpr int kRows = 300;
constexpr int kEvery = 50;  // every 50th row ends with a pressable "Ouvrir"

// Texts first, the pressable part pushed last: a row stops being passive once it is pushed.
Element table() {
    Column body;
    for (int i = 0; i < kRows; ++i) {
        Row line;
        line.push(text("Course " + std::to_string(1000 + i)).size(12).width(Fixed(90)));
        line.push(text("Gare routière → Hôpital").size(12).width(Fill));
        if (i % kEvery == 0) {
            line.push(mouse_area(text("Ouvrir " + std::to_string(i)).size(12))
                          .on_press(RowOpened{i})
                          .interaction(MouseInteraction::Pointer));
        }
        body.push(std::move(line).spacing(10).width(Fill));
    }
    return scrollable(std::move(body).spacing(4).width(Fill)).width(Fill).height(Fill);
}

TEST(LongTable, PressableRowsAmongTextRowsGetThePointerAfterScrolling) {
    ViewTester t(table(), {600, 400});
    const std::optional<Found> far = t.find_text("Ouvrir 250");
    ASSERT_TRUE(far.has_value());
    EXPECT_TRUE(hidden(far->visible));  // below the fold at first

    // The wheel over rows of texts scrolls the table (the rows let the event through).
    const std::optional<Found> text_row = t.find_text("Course 1001");
    ASSERT_TRUE(text_row.has_value());
    while (hidden(t.find_text("Ouvrir 250")->visible)) {
        const float before = Scrollable::offset_of(t.ui().state()).y;
        t.scroll(text_row->bounds.center(), 0, -3);
        ASSERT_GT(Scrollable::offset_of(t.ui().state()).y, before) << "the wheel no longer scrolls";
        t.rebuild(table());
    }

    const Rect shown = t.find_text("Ouvrir 250")->visible;
    t.move_to(shown.center());
    EXPECT_EQ(t.interaction(), MouseInteraction::Pointer);
    const std::vector<RowOpened> opened = ViewTester::of<RowOpened>(t.click(shown.center()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].index, 250);

    // Over a row of texts beside it: no look asked, and a press publishes nothing.
    const std::optional<Found> plain = t.find_text("Course 1251");
    ASSERT_TRUE(plain.has_value());
    ASSERT_FALSE(hidden(plain->visible));
    t.move_to(plain->visible.center());
    EXPECT_EQ(t.interaction(), MouseInteraction::None);
    EXPECT_TRUE(t.click(plain->visible.center()).empty());
}

TEST(LongTable, AnIdenticalRebuildKeepsEveryBox) {
    ViewTester t(table(), {600, 400});
    const Node before = t.layout();
    t.rebuild(table());
    const Node& after = t.layout();
    ASSERT_EQ(after.children.size(), before.children.size());
    const Node& rows_before = before.children[0];  // the column inside the scrolled area
    const Node& rows_after = after.children[0];
    ASSERT_EQ(rows_after.children.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(rows_after.bounds, rows_before.bounds);  // the scroll extent
    for (std::size_t i = 0; i < rows_after.children.size(); ++i) {
        ASSERT_EQ(rows_after.children[i].bounds, rows_before.children[i].bounds) << "row " << i;
    }
}

// Rows of texts keep their layout from the last frame while their texts and room are the same.
struct Rows {
    int first = 0;  // the number on the first row
    std::optional<float> size = 12.0f;
    float column = 90;
    float spacing = 10;
    std::string fifth = "Gare routière";  // the second cell of the fifth row
    std::string last = "iiiiii";          // the last cell of every row, as wide as its text
};

Element rows(const Rows& r) {
    Column body;
    for (int i = 0; i < 40; ++i) {
        Text number = text("Course " + std::to_string(r.first + i)).width(Fixed(r.column));
        Text place = text(i == 5 ? r.fifth : std::string("Hôpital")).width(Fill);
        Text last = text(r.last);
        if (r.size) {
            number.size(*r.size);
            place.size(*r.size);
            last.size(*r.size);
        }
        body.push(row(std::move(number), std::move(place), std::move(last), space(Fixed(8), Fixed(2)))
                      .spacing(r.spacing)
                      .width(Fill));
    }
    return scrollable(std::move(body).spacing(4).width(Fill)).width(Fill).height(Fill);
}

void expect_same_boxes(const Node& kept, const Node& fresh, const std::string& where) {
    ASSERT_EQ(kept.bounds, fresh.bounds) << where;
    ASSERT_EQ(kept.children.size(), fresh.children.size()) << where;
    for (std::size_t i = 0; i < kept.children.size(); ++i) {
        expect_same_boxes(kept.children[i], fresh.children[i], where + "/" + std::to_string(i));
    }
}

TEST(LongTable, AKeptLayoutEqualsAFreshOneAfterEachChange) {
    const std::string wrapping = "Gare routière → Hôpital par le centre-ville et la zone d'activités des Pins";
    struct Case {
        const char* change;
        Rows after;
        std::function<void(backend::Context&)> setup;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"a text grows and wraps", {.column = 90, .fifth = wrapping}, {}},
        {"the column of numbers narrows and they wrap", {.column = 30}, {}},
        {"the texts' size", {.size = 16.0f}, {}},
        {"the spacing between cells", {.spacing = 2}, {}},
        {"rows added at the top", {.first = -3}, {}},
        {"a text of the same length in wider letters", {.last = "WWWWWW"}, {}},
        {"the default text size, for texts without a size",
         {.size = std::nullopt},
         [](backend::Context& c) { c.set_default_text_size(c.default_text_size() + 5); }},
        {"the scale", {}, [](backend::Context& c) { c.set_scale(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const Size window{600, 400};
        ViewTester t(rows(Rows{.size = c.after.size}), window);
        backend::Context& ctx = t.context();
        const float default_size = ctx.default_text_size();
        if (c.setup) c.setup(ctx);
        t.rebuild(rows(c.after));
        UserInterface fresh(rows(c.after));
        ctx.layout(fresh, window);
        expect_same_boxes(t.layout(), fresh.layout_root(), "root");
        ctx.set_default_text_size(default_size);
        ctx.set_scale(1);
    }
}

TEST(LongTable, ARowWhoseTextChangesWhileScrolledAwayComesBackAtItsNewHeight) {
    const std::string wrapping =
        "Gare routière → Hôpital par le centre-ville, la zone d'activités des Pins, le lycée et le stade, "
        "puis retour par les quais";
    ViewTester t(rows({}), {600, 120});
    const float extent = t.layout().children[0].bounds.height;
    t.scroll({300, 60}, 0, -20);  // to the end: the fifth row is out of sight
    ASSERT_TRUE(hidden(t.find_text("Gare routière")->visible));
    t.rebuild(rows({.column = 90, .fifth = wrapping}));
    const float grown = t.layout().children[0].bounds.height;
    EXPECT_GT(grown, extent);  // the scroll extent follows the taller row
    t.scroll({300, 60}, 0, 40);  // back to the top
    const std::optional<Found> fifth = t.find_text(wrapping);
    ASSERT_TRUE(fifth.has_value());
    EXPECT_FALSE(hidden(fifth->visible));
    EXPECT_GT(fifth->bounds.height, t.find_text("Hôpital")->bounds.height);  // two lines or more
}

TEST(Text, KeepsItsOwnCopyOfALongText) {
    std::string source = "Gare routière → Hôpital, quai 4, départ 06:10";  // longer than an in-place string
    Element e = text(source);
    source.assign(source.size(), 'x');
    ViewTester t(std::move(e));
    EXPECT_TRUE(t.find_text("Gare routière → Hôpital, quai 4, départ 06:10").has_value());
}

TEST(Pool, BlocksOfEverySizeKeepTheirBytesWhenReused) {
    constexpr std::size_t kTop = pool::kLargest + 64;  // past the largest kept size too
    auto fill = [](std::vector<unsigned char*>& blocks, std::uint8_t salt) {
        for (std::size_t n = 1; n <= kTop; ++n) {
            blocks[n - 1] = static_cast<unsigned char*>(pool::allocate(n));
            for (std::size_t i = 0; i < n; ++i) blocks[n - 1][i] = static_cast<unsigned char>(n + salt);
        }
    };
    auto check_and_release = [](std::vector<unsigned char*>& blocks, std::uint8_t salt) {
        for (std::size_t n = 1; n <= kTop; ++n) {
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(blocks[n - 1][i], static_cast<unsigned char>(n + salt)) << "block of " << n << " bytes";
            }
        }
        for (std::size_t n = kTop; n >= 1; --n) pool::release(blocks[n - 1], n);
    };
    std::vector<unsigned char*> blocks(kTop);
    fill(blocks, 0);
    check_and_release(blocks, 0);
    fill(blocks, 7);  // the kept blocks again, handed out in another order
    check_and_release(blocks, 7);
}

TEST(Pool, WidgetsBuiltOnOneThreadMayBeFreedOnAnother) {
    std::vector<Element> built;
    for (int i = 0; i < 100; ++i) built.emplace_back(row(text("Ligne " + std::to_string(i)), space(Fixed(4), Fixed(4))));
    std::thread([moved = std::move(built)]() mutable {
        moved.clear();  // into this thread's lists, given back to the heap when it ends
        ViewTester t(column(text("Course 1000")));
        EXPECT_TRUE(t.find_text("Course 1000").has_value());
    }).join();
    ViewTester t(column(text("Ligne 1")));
    EXPECT_TRUE(t.find_text("Ligne 1").has_value());
}

TEST(Row, IsPassiveOnlyWhileEveryChildIs) {
    EXPECT_TRUE(row(text("a"), space(Fixed(4), Fixed(4))).passive());
    EXPECT_TRUE(row().passive());
    EXPECT_FALSE(row(text("a"), button(text("b"))).passive());
    Row r = row(text("a"));
    r.push(mouse_area(text("b")));
    EXPECT_FALSE(r.passive());
    EXPECT_FALSE(column(row(text("a")), row(text_input("Nom", ""))).passive());
}

}  // namespace
}  // namespace melvora::ui
