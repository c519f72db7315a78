// State kept by key across rebuilds: a field keeps its focus, its edit and its editing keys, and a
// named list its scroll, when the tree around them changes shape (a line appears before them,
// they move one level deeper, a column beside them goes).
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvora::ui {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace keyed_state {

using testing::ViewTester;

struct Edited {
    std::string text;
};
struct Other {};

constexpr Modifiers kCtrl{false, true, false, false};

enum class Shape { Plain, LineBefore, Deeper, ColumnBeside };

// A form of one field "Nom" beside a long list named "clients", in one of the shapes.
Element view(Shape shape, std::string name = {}) {
    Column rows = column().spacing(4);
    for (int i = 1; i <= 40; ++i) rows.push(text("Client " + std::to_string(i)).size(14));
    Element form = column(text_input("Nom", std::move(name))
                              .width(Fixed(240))
                              .on_input([](std::string s) { return Edited{std::move(s)}; }),
                          scrollable(std::move(rows)).key("clients").width(Fixed(240)).height(Fixed(200)))
                       .spacing(8);
    switch (shape) {
        case Shape::Plain: return row(button(text("Menu")).on_press(Other{}), std::move(form));
        case Shape::LineBefore:
            return row(button(text("Menu")).on_press(Other{}), column(text("Annonce : coupure ce soir"), std::move(form)));
        case Shape::Deeper: return row(button(text("Menu")).on_press(Other{}), container(container(std::move(form))));
        case Shape::ColumnBeside: return row(std::move(form));
    }
    return form;
}

// The list's scroll: the offset of the one scrolling area of the state tree.
const StateNode* scroll_state(const StateNode& s) {
    if (s.tag == scrollable(space()).tag()) return &s;
    for (const StateNode& c : s.children)
        if (const StateNode* found = scroll_state(c)) return found;
    return nullptr;
}
float list_offset(ViewTester& t) {
    const StateNode* s = scroll_state(t.ui().state());
    return s ? Scrollable::offset_of(*s).y : -1;
}

// Ctrl+Z pressed and released: whether the tree took it (the application then does not see it).
EventStatus ctrl_z(ViewTester& t) {
    const backend::FrameResult r =
        t.context().frame(t.ui(), std::vector<Event>{event::KeyPressed{Key::Character, "z", kCtrl, false, 0}}, {800, 600},
                          t.theme(), 0.25f);
    t.feed({event::KeyReleased{Key::Character, "z", {}, 0}});
    return r.statuses.size() == 1 ? r.statuses[0] : EventStatus::Ignored;
}

TEST(KeyedState, AFieldAndAListKeepTheirStateWhenTheTreeChangesShapeAroundThem) {
    struct Case {
        const char* name;
        Shape before, after;
    };
    const Case cases[] = {
        {"a line appears before the form", Shape::Plain, Shape::LineBefore},
        {"the line goes", Shape::LineBefore, Shape::Plain},
        {"the form moves two levels deeper", Shape::Plain, Shape::Deeper},
        {"the column beside it goes", Shape::Plain, Shape::ColumnBeside},
        {"and comes back", Shape::ColumnBeside, Shape::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTester t(view(c.before));
        (void)ViewTester::of<Edited>(t.type_into("Nom", "Du"));
        ASSERT_TRUE(t.focused());
        const auto list = t.find_text("Client 1");
        ASSERT_TRUE(list);
        t.scroll({list->bounds.x + 20, list->bounds.y + 20}, 0, -4);
        const float scrolled = list_offset(t);
        ASSERT_GT(scrolled, 0);

        t.rebuild(view(c.after, "Du"));
        // The focus stays on the field, the next keys reach it and its edit goes on from "Du".
        const auto focused = t.focused();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->kind, "text_input");
        const auto edits = ViewTester::of<Edited>(t.type("pont"));
        ASSERT_FALSE(edits.empty());
        EXPECT_EQ(edits.back().text, "Dupont");
        // Ctrl+Z is the field's, not the application's.
        EXPECT_EQ(ctrl_z(t), EventStatus::Captured);
        // The list shows the same rows.
        EXPECT_FLOAT_EQ(list_offset(t), scrolled);
    }
}

TEST(KeyedState, AKeyIsTheWidgetsNameNotItsPlace) {
    // Two fields swap places: each keeps its own edit and the focus follows the one typed in.
    auto pair = [](bool swapped) {
        Element a = text_input("Prénom", "").width(Fixed(240)).on_input([](std::string s) { return Edited{"prénom:" + s}; });
        Element b = text_input("Nom", "").width(Fixed(240)).on_input([](std::string s) { return Edited{"nom:" + s}; });
        return swapped ? column(std::move(b), std::move(a)) : column(std::move(a), std::move(b));
    };
    ViewTester t(pair(false));
    (void)ViewTester::of<Edited>(t.type_into("Nom", "D"));
    t.rebuild(pair(true));
    ASSERT_TRUE(t.focused());
    EXPECT_EQ(t.focused()->text, "Nom");
    const auto edits = ViewTester::of<Edited>(t.type("u"));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].text, "nom:u");
    // A field of another name at the focused one's place is another field: the focus goes.
    t.rebuild(column(text_input("Ville", "").width(Fixed(240)).on_input([](std::string s) { return Edited{"ville:" + s}; })));
    EXPECT_FALSE(t.focused());
    EXPECT_TRUE(ViewTester::of<Edited>(t.type("x")).empty());
}

}  // namespace keyed_state
}  // namespace melvora::ui
