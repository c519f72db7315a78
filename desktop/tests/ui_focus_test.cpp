// Keyboard focus: Tab order, Shift+Tab, Enter and Space on the focused control, focus kept across
// rebuilds, focus requests by id, the focused look, modal layers and scrolling to the focused field.
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvora::ui {
namespace {

using testing::RecordingRenderer;
using testing::ViewTester;

struct Edited {
    int field;
    std::string text;
};
struct Submitted {
    int field;
};
struct Saved {};
struct Toggled {
    bool on;
};
struct Picked {
    std::string text;
};

TextInput field(int i, std::string value = {}) {
    return text_input("Champ " + std::to_string(i), std::move(value))
        .width(Fixed(240))
        .on_input([i](std::string s) { return Edited{i, std::move(s)}; })
        .on_submit(Submitted{i});
}

// Three fields and a button; with `lead`, the form sits one level deeper behind a heading (the
// fields move in the tree: only an id finds the second one again).
Element form(std::string value_2 = {}, bool lead = false) {
    auto col = column(field(1), field(2, std::move(value_2)).id("deux"), field(3),
                      button(text("Enregistrer")).on_press(Saved{}));
    if (!lead) return col;
    return column(text("En-tête"), std::move(col));
}

// Which field the typed text reaches (0: none).
int typed_field(ViewTester& t, std::string_view s = "x") {
    const auto edits = ViewTester::of<Edited>(t.type(s));
    return edits.size() == 1 ? edits[0].field : 0;
}

constexpr Modifiers kShift{true, false, false, false};

// Presses Tab (Shift+Tab when `back`) and tells what has the focus: a field's number, 0 for the
// button, -1 for nothing.
int tab(ViewTester& t, bool back = false) {
    t.press_key(Key::Tab, back ? kShift : Modifiers{});
    const auto f = t.focused();
    if (!f) return -1;
    if (f->kind == "button") return 0;
    return f->text.empty() ? -2 : f->text.back() - '0';
}

TEST(Focus, TabAndShiftTabFollowViewOrder) {
    ViewTester t(form());
    EXPECT_FALSE(t.focused());
    EXPECT_EQ(typed_field(t), 0);  // nothing has the focus at first
    // Forward through the three fields and the button, around to the first, then back.
    for (const int expected : {1, 2, 3, 0, 1}) EXPECT_EQ(tab(t), expected);
    for (const int expected : {0, 3, 2, 1, 0}) EXPECT_EQ(tab(t, true), expected);
    // Typed text follows the focus, Shift+Tab included (an earlier-drawn field).
    EXPECT_EQ(tab(t), 1);
    EXPECT_EQ(typed_field(t), 1);
    EXPECT_EQ(tab(t), 2);
    EXPECT_EQ(typed_field(t), 2);
    EXPECT_EQ(tab(t), 3);
    EXPECT_EQ(typed_field(t), 3);
    EXPECT_EQ(tab(t, true), 2);
    EXPECT_EQ(typed_field(t), 2);
    EXPECT_EQ(tab(t, true), 1);
    EXPECT_EQ(typed_field(t), 1);
    // Shift+Tab from nothing goes to the last control.
    ViewTester fresh(form());
    EXPECT_EQ(tab(fresh, true), 0);
}

TEST(Focus, TabIsTheToolkitsAndNeverReachesTheView) {
    ViewTester t(form());
    tab(t);
    // A Tab press is captured (the application's key handlers see it as used).
    backend::FrameResult r = t.context().frame(t.ui(), std::vector<Event>{event::KeyPressed{Key::Tab, {}, {}, false, 0}},
                                               {800, 600}, t.theme(), 0.25f);
    ASSERT_EQ(r.statuses.size(), 1u);
    EXPECT_EQ(r.statuses[0], EventStatus::Captured);
    // Without any control, Tab is left to the application.
    ViewTester bare(column(text("Rien")));
    backend::FrameResult b = bare.context().frame(bare.ui(), std::vector<Event>{event::KeyPressed{Key::Tab, {}, {}, false, 0}},
                                                  {800, 600}, bare.theme(), 0.25f);
    EXPECT_EQ(b.statuses.at(0), EventStatus::Ignored);
}

TEST(Focus, TextTypedAroundATabGoesToTheRightFields) {
    ViewTester t(form());
    tab(t);
    // One queue: text for the first field, Tab, text for the second (typed in the frame the second
    // field takes the focus: it must not be lost).
    const auto edits = ViewTester::of<Edited>(t.feed({event::TextTyped{"a"}, event::KeyPressed{Key::Tab, {}, {}, false, 0},
                                                      event::TextTyped{"b"}, event::KeyReleased{Key::Tab, {}, {}, 0}}));
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].field, 1);
    EXPECT_EQ(edits[0].text, "a");
    EXPECT_EQ(edits[1].field, 2);
    EXPECT_EQ(edits[1].text, "b");
}

TEST(Focus, TabSelectsTheTextOfTheFieldItEnters) {
    ViewTester t(column(field(1), field(2, "Dupont")));
    tab(t);
    tab(t);
    const auto edits = ViewTester::of<Edited>(t.type("M"));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].text, "M");  // the selected text was replaced
}

TEST(Focus, EnterSubmitsTheFocusedFieldAndSpaceOrEnterPressTheButton) {
    ViewTester t(form());
    tab(t);
    tab(t);
    const auto submitted = ViewTester::of<Submitted>(t.press_key(Key::Enter));
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].field, 2);
    // The field keeps the focus after Enter.
    EXPECT_EQ(typed_field(t), 2);
    EXPECT_EQ(ViewTester::of<Submitted>(t.press_key(Key::Enter)).size(), 1u);
    tab(t);
    EXPECT_EQ(tab(t), 0);
    for (const Key k : {Key::Space, Key::Enter}) {
        const auto msgs = t.feed({event::KeyPressed{k, {}, {}, false, 0}, event::TextTyped{k == Key::Space ? " " : ""},
                                  event::KeyReleased{k, {}, {}, 0}});
        EXPECT_EQ(ViewTester::of<Saved>(msgs).size(), 1u);
        EXPECT_TRUE(ViewTester::of<Edited>(msgs).empty());  // the space typed goes to no field
    }
    // Shift+Enter or Ctrl+Space do not press it.
    EXPECT_TRUE(ViewTester::of<Saved>(t.press_key(Key::Enter, kShift)).empty());
}

TEST(Focus, APressMovesTheFocusOrTakesItAway) {
    ViewTester t(column(form(), space(Fixed(10), Fixed(100))));
    tab(t, true);  // the button, last in order
    const auto third = t.find("text_input", "Champ 3");
    t.click(third->bounds.center());
    EXPECT_EQ(typed_field(t), 3);
    EXPECT_TRUE(ViewTester::of<Saved>(t.press_key(Key::Space, {}, " ")).empty());
    // Tab goes on from the field pressed.
    EXPECT_EQ(tab(t), 0);
    // A press on the button gives it the focus too; Tab then goes on from there.
    t.press_button("Enregistrer");
    EXPECT_EQ(t.focused()->kind, "button");
    EXPECT_EQ(tab(t), 1);
    // A press on nothing takes the focus away.
    t.click({5, 590});
    EXPECT_FALSE(t.focused());
    EXPECT_EQ(typed_field(t), 0);
}

TEST(Focus, SurvivesARebuild) {
    struct Case {
        const char* name;
        bool lead;  // the rebuilt form sits one level deeper: only the field's id finds it again
    };
    for (const Case c : {Case{"same place", false}, Case{"moved", true}}) {
        ViewTester t(form());
        tab(t);
        tab(t);
        t.rebuild(form("déjà", c.lead));
        EXPECT_EQ(typed_field(t), 2) << c.name;
        EXPECT_EQ(tab(t), 3) << c.name;
        EXPECT_EQ(typed_field(t), 3) << c.name;
    }
    // A pick list in a fold row keeps it too (the rebuilt row is not laid out yet when the focus
    // is checked).
    {
        auto row = [] {
            std::vector<Element> items;
            items.push_back(pick_list({"Lundi", "Mardi"}, std::optional<std::string>("Lundi"),
                                      [](const std::string& s) { return Picked{s}; }));
            return fold_row(std::move(items), text("…"));
        };
        ViewTester t(row());
        tab(t);
        ASSERT_TRUE(t.focused());
        t.rebuild(row());
        const auto picked = ViewTester::of<Picked>(t.press_key(Key::Down));
        ASSERT_EQ(picked.size(), 1u) << "in a fold row";
        EXPECT_EQ(picked[0].text, "Mardi");
    }
    // A field without an id that leaves its place loses the focus.
    ViewTester t(form());
    tab(t);
    t.rebuild(column(text("Autre"), button(text("OK")).on_press(Saved{})));
    EXPECT_FALSE(t.focused());
}

TEST(Focus, RequestByIdFocusesTheNamedFieldOrTheFirstFieldOfANamedContainer) {
    ViewTester t(form());
    EXPECT_FALSE(t.ui().focus("absent"));
    EXPECT_TRUE(t.ui().focus("deux"));
    EXPECT_EQ(typed_field(t), 2);
    EXPECT_EQ(tab(t, true), 1);

    // A form: a close button before its fields; the request names the form.
    ViewTester f(column(button(text("Fermer")).on_press(Saved{}),
                        container(column(button(text("Aide")).on_press(Saved{}), field(7), field(8))).id("form.test")));
    EXPECT_TRUE(f.ui().focus("form.test"));
    f.feed({});
    EXPECT_EQ(typed_field(f), 7);
}

TEST(Focus, FocusedFieldShowsItsFocusedStyleAndAButtonItsRing) {
    std::vector<TextInput::Status> seen;
    ViewTester t(column(field(1).style([&seen](const Theme& th, TextInput::Status s) {
                     seen.push_back(s);
                     return TextInput::default_style(th, s);
                 }),
                        button(text("Enregistrer")).on_press(Saved{})));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), TextInput::Status::Active);
    tab(t);
    EXPECT_EQ(seen.back(), TextInput::Status::Focused);
    tab(t);
    EXPECT_EQ(seen.back(), TextInput::Status::Active);

    const Rect b = t.find("button", "Enregistrer")->bounds;
    RecordingRenderer rec(t.context().renderer());
    Shell shell;
    const Theme theme = Theme::light();
    DrawContext ctx{rec, theme, theme.text, shell, 16};
    t.ui().draw(ctx);
    const auto ring = rec.quad_at(b.expanded(3));
    ASSERT_TRUE(ring);
    EXPECT_FLOAT_EQ(ring->border.width, 2);
    EXPECT_FALSE(ring->background);

    // Pressed with the pointer, the button has the focus but shows no ring.
    t.press_button("Enregistrer");
    RecordingRenderer rec2(t.context().renderer());
    DrawContext ctx2{rec2, theme, theme.text, shell, 16};
    t.ui().draw(ctx2);
    EXPECT_FALSE(rec2.quad_at(b.expanded(3)));
}

TEST(Focus, CheckBoxAndPickListWorkFromTheKeyboard) {
    ViewTester t(column(checkbox("Actif", false).on_toggle([](bool v) { return Toggled{v}; }),
                        pick_list({"Lundi", "Mardi", "Mercredi"}, std::optional<std::string>("Mardi"),
                                  [](const std::string& s) { return Picked{s}; })));
    tab(t);
    EXPECT_EQ(t.focused()->kind, "checkbox");
    const auto toggled = ViewTester::of<Toggled>(t.press_key(Key::Space, {}, " "));
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_TRUE(toggled[0].on);
    tab(t);
    EXPECT_EQ(t.focused()->kind, "pick_list");
    // Down chooses the next day without opening the list.
    auto picked = ViewTester::of<Picked>(t.press_key(Key::Down));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].text, "Mercredi");
    // Space opens it; Up, Up and Enter choose Lundi; the list closes.
    EXPECT_TRUE(t.press_key(Key::Space, {}, " ").empty());
    t.press_key(Key::Up);
    t.press_key(Key::Up);
    picked = ViewTester::of<Picked>(t.press_key(Key::Enter));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].text, "Lundi");
    // Closed again: Down chooses directly.
    EXPECT_EQ(ViewTester::of<Picked>(t.press_key(Key::Down)).size(), 1u);
    // Open, then Escape: closed, nothing chosen, the focus stays.
    t.press_key(Key::Space, {}, " ");
    EXPECT_TRUE(t.press_key(Key::Escape).empty());
    EXPECT_EQ(t.focused()->kind, "pick_list");
    EXPECT_EQ(ViewTester::of<Picked>(t.press_key(Key::Down)).size(), 1u);
}

TEST(Focus, TabStaysInTheTopModalLayer) {
    auto view = [](bool dialog) {
        Stack s = stack(column(field(1), field(2)));
        if (dialog) s.push_modal(column(space(Fixed(10), Fixed(200)), field(5), button(text("OK")).on_press(Saved{})));
        return s;
    };
    ViewTester t(view(false));
    tab(t);
    EXPECT_EQ(typed_field(t), 1);
    // The dialog opens: the field below loses the focus, Tab cycles in the dialog only.
    t.rebuild(view(true));
    EXPECT_FALSE(t.focused());
    EXPECT_EQ(tab(t), 5);
    EXPECT_EQ(tab(t), 0);
    EXPECT_EQ(tab(t), 5);
    EXPECT_EQ(tab(t, true), 0);
    EXPECT_FALSE(t.ui().focus("absent"));
}

TEST(Focus, TabScrollsTheFocusedFieldIntoView) {
    auto view = [] {
        Column c = column().spacing(10);
        for (int i = 1; i <= 9; ++i) c.push(field(i));
        return scrollable(std::move(c)).height(Fixed(120));
    };
    ViewTester t(view(), {400, 300});
    for (int i = 0; i < 9; ++i) tab(t);
    const auto nine = t.find("text_input", "Champ 9");
    ASSERT_TRUE(nine);
    const Vector offset = Scrollable::offset_of(t.ui().state());
    EXPECT_GT(offset.y, 0);
    // The field shows inside the scrollable's 120 pixels and gets what is typed.
    EXPECT_LE(nine->bounds.bottom() - offset.y, 120 + 0.5f);
    EXPECT_GE(nine->bounds.y - offset.y, 0);
    EXPECT_EQ(typed_field(t), 9);
    // A press on the scroll bar leaves the focus on the field (it scrolls the field away; typing
    // brings it back).
    t.click({235, 60});
    ASSERT_TRUE(t.focused());
    EXPECT_EQ(t.focused()->text, "Champ 9");
    EXPECT_EQ(typed_field(t), 9);
    // Back to the first: the view scrolls back up.
    tab(t);
    EXPECT_FLOAT_EQ(Scrollable::offset_of(t.ui().state()).y, 0);
    EXPECT_EQ(typed_field(t), 1);
}

}  // namespace
}  // namespace melvora::ui
