// The walks of every frame over a long list (the pointer's look, the overlays) ask only the rows
// that can answer, and answer as a walk of every row would.

#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvora::ui::pointer_walks_test {

using testing::ViewTester;

struct RowPressed {
    int row = 0;
};
struct Typed {};
struct Picked {};

// Counts how often the walks reach it.
struct Asked {
    int looks = 0;
    int overlays = 0;
};

class Probe final : public Widget {
public:
    explicit Probe(Asked& asked) : asked_(&asked) {}
    [[nodiscard]] bool passive() const override { return true; }
    [[nodiscard]] Node layout(StateNode&, const Limits&, LayoutContext&) override { return Node(Size{120, 18}); }
    void draw(const StateNode&, DrawContext&, const Node&, Cursor) const override {}
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode&, const Node&, Cursor) const override {
        ++asked_->looks;
        return MouseInteraction::None;
    }
    void collect_overlays(StateNode&, const Node&, Vector, std::vector<std::unique_ptr<Overlay>>&) override {
        ++asked_->overlays;
    }

private:
    Asked* asked_;
};

constexpr int kRows = 2000;

Element probed_list(Asked& asked) {
    Column rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push(button(Probe(asked)).on_press(RowPressed{i}).width(Fill));
    return scrollable(std::move(rows).spacing(2).width(Fill)).width(Fill).height(Fill);
}

TEST(PointerWalks, AFrameOverALongListAsksOnlyTheRowUnderThePointer) {
    Asked asked;
    ViewTester t(probed_list(asked), {400, 300});
    const Rect row = t.find_all("button").at(3).bounds;
    asked = {};
    t.move_to(row.center());
    EXPECT_EQ(t.interaction(), MouseInteraction::Pointer);
    // Each walk asks the row under the pointer alone (a few frames settle the move).
    EXPECT_GT(asked.looks, 0);
    EXPECT_LT(asked.looks, 20) << "the pointer's look asked rows it is not over";
    EXPECT_EQ(asked.overlays, 0) << "rows that open no overlay were walked for overlays";
    const auto pressed = ViewTester::of<RowPressed>(t.click(row.center()));
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].row, 3);
}

// A long list of rows mixing the widgets that answer the pointer, with a tooltip and a pick list
// among them: every place answers as before.
Element mixed_list() {
    Column rows;
    for (int i = 0; i < 400; ++i) {
        Row line;
        line.push(button(text("Ligne " + std::to_string(i))).on_press(RowPressed{i}));
        line.push(container(text("Note " + std::to_string(i))).padding(Padding(2, 4)));
        if (i == 6) {
            line.push(tooltip(text("Survol"), text("Bulle d'aide")));
        } else if (i == 7) {
            line.push(pick_list(std::vector<std::string>{"Dépôt nord", "Dépôt sud"}, std::nullopt,
                                [](const std::string&) { return Picked{}; })
                          .placeholder("Dépôt"));
        } else {
            line.push(text_input("Code " + std::to_string(i), "").on_input([](std::string) { return Typed{}; }).width(Fixed(120)));
        }
        rows.push(std::move(line).spacing(8));
    }
    return scrollable(std::move(rows).spacing(4).width(Fill)).width(Fill).height(Fill);
}

TEST(PointerWalks, EveryPlaceOfALongListAnswersThePointerAsBefore) {
    ViewTester t(mixed_list(), {600, 400});
    const Rect button_5 = t.find("button", "Ligne 5")->bounds;
    const Rect note_5 = t.find_text("Note 5")->bounds;
    const Rect field_5 = t.find("text_input", "Code 5")->bounds;
    struct Case {
        const char* where;
        Point at;
        MouseInteraction look;
    };
    const Case cases[] = {
        {"a row's button", button_5.center(), MouseInteraction::Pointer},
        {"a row's note", note_5.center(), MouseInteraction::None},
        {"a row's field", field_5.center(), MouseInteraction::Text},
        {"between two rows", {button_5.center().x, button_5.bottom() + 2}, MouseInteraction::None},
        {"right of a row", {500, button_5.center().y}, MouseInteraction::None},
        {"the list's scroll bar", {596, button_5.center().y}, MouseInteraction::Idle},
    };
    for (const Case& c : cases) {
        t.move_to(c.at);
        EXPECT_EQ(t.interaction(), c.look) << c.where;
    }
    const auto pressed = ViewTester::of<RowPressed>(t.press_button("Ligne 5"));
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].row, 5);
}

TEST(PointerWalks, APickListInALongListStillOpensItsMenu) {
    ViewTester t(mixed_list(), {600, 400});
    const Rect field = t.find("pick_list", "Dépôt")->bounds;
    EXPECT_TRUE(t.click(field.center()).empty());
    // Its menu opens below it, an entry as tall as the field: the first one is taken.
    EXPECT_EQ(ViewTester::of<Picked>(t.click({field.x + 20, field.bottom() + field.height / 2 + 2})).size(), 1u);
}

}  // namespace melvora::ui::pointer_walks_test
