/*
 * Checks what pointer and key input makes the controls publish, from buttons and text inputs to
 * stacked layers, pick lists, checkboxes and mouse areas. Each test builds a view in a ViewTester,
 * sends it input and sorts the returned messages by type with ViewTester::of. The messages do not
 * change the view by themselves: a test that plays the application's part calls rebuild with the
 * new value. Focus, caret and open menus live in the tester between calls, so the order of the
 * calls within a test matters.
 */
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

namespace melvora::ui {
namespace {

using testing::ViewTester;

// The empty structs carry no data and are told apart by type alone, which is how a test knows
// which control answered.
struct InteractionSaved {};
struct NameChanged {
    std::string text;
};
struct InteractionSubmitted {};
struct Below {};

TEST(Button, PublishesItsMessageOncePerPress) {
    ViewTester t(column(button(text("Enregistrer")).on_press(InteractionSaved{}), button(text("Annuler"))));
    EXPECT_EQ(ViewTester::of<InteractionSaved>(t.press_button("Enregistrer")).size(), 1u);
    EXPECT_EQ(ViewTester::of<InteractionSaved>(t.press_button("Enregistrer")).size(), 1u);
    // Enabled state follows from the handler: this button has no on_press, so it publishes nothing
    // and reports itself disabled.
    EXPECT_TRUE(t.press_button("Annuler").empty());  // no message: disabled
    EXPECT_FALSE(t.find("button", "Annuler")->enabled);
}

TEST(Button, ReleasingOutsideCancelsThePress) {
    ViewTester t(column(button(text("Enregistrer")).on_press(InteractionSaved{}), space(Fixed(10), Fixed(100))));
    // The press alone publishes nothing, as the message waits for the release. The 100 pixel space
    // below the button keeps the release point, 50 pixels under its bottom edge, inside the view.
    const Rect b = t.find("button", "Enregistrer")->bounds;
    EXPECT_TRUE(t.press_at(b.center()).empty());
    EXPECT_TRUE(t.release_at({b.x, b.bottom() + 50}).empty());
}

TEST(TextInput, TypingPublishesTheWholeNewText) {
    ViewTester t(text_input("Nom", "caf").on_input([](std::string s) { return NameChanged{std::move(s)}; }));
    // The field is found by its current value, "caf", and the message carries the full text after
    // the edit, not just the typed letter.
    const auto msgs = ViewTester::of<NameChanged>(t.type_into("caf", "é"));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "café");
}

TEST(TextInput, EnterSubmitsAndKeepsTheFocus) {
    auto view = [](const std::string& v) {
        return text_input("Nom", v).on_input([](std::string s) { return NameChanged{std::move(s)}; }).on_submit(InteractionSubmitted{});
    };
    ViewTester t(view("a"));
    t.click(t.find("text_input", "a")->bounds.center());
    EXPECT_EQ(ViewTester::of<InteractionSubmitted>(t.press_key(Key::Enter)).size(), 1u);
    // No click comes between Enter and this typing, so getting "ab" proves that the field kept
    // both its focus and its text.
    const auto typed = ViewTester::of<NameChanged>(t.type("b"));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].text, "ab");
}

TEST(TextInput, AnEditTheApplicationRefusesIsUndone) {
    // The application keeps the value "12" whatever is typed.
    auto view = [] {
        return text_input("Code", "12").on_input([](std::string s) { return NameChanged{std::move(s)}; });
    };
    ViewTester t(view());
    EXPECT_EQ(ViewTester::of<NameChanged>(t.type_into("12", "x")).at(0).text, "12x");
    // Rebuilding with "12" is how the application refuses "12x". The field keeps the focus, so the
    // next key gives "12y"; "12xy" would mean that the refused edit had survived.
    t.rebuild(view());
    const auto next = ViewTester::of<NameChanged>(t.type("y"));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].text, "12y");
}

// A field the program filled (never typed into) edits from the first key: the keys go through
// the toolkit's event path, the program keeps each new text and rebuilds.
TEST(TextInput, AFilledFieldTakesItsEditingKeysAtOnce) {
    struct Case {
        const char* name;
        bool click_at_start;  // the press puts the caret before the first letter, else after the last
        std::vector<Key> keys;
        // A key that changes nothing adds no entry: Backspace then Delete at the start of "Dupont"
        // gives the single text "upont".
        std::vector<std::string> texts;  // the text after each key that changes it
        bool filled_while_focused = false;  // the program fills the field the user has clicked into
    };
    const Case cases[] = {
        {"BackSpace at the end", false, {Key::Backspace, Key::Backspace}, {"Dupon", "Dupo"}},
        {"Delete at the start", true, {Key::Delete}, {"upont"}},
        {"Home then Delete", false, {Key::Home, Key::Delete}, {"upont"}},
        {"End then BackSpace", true, {Key::End, Key::Backspace}, {"Dupon"}},
        {"BackSpace at the start changes nothing", true, {Key::Backspace, Key::Delete}, {"upont"}},
        {"filled while focused: End then BackSpace", false, {Key::End, Key::Backspace}, {"Dupon"}, true},
        {"filled while focused: Home then Delete", false, {Key::Home, Key::Delete}, {"upont"}, true},
    };
    auto view = [](const std::string& v) {
        return column(text_input("Nom", v).width(Fixed(300)).on_input([](std::string s) { return NameChanged{std::move(s)}; }),
                      space(Fixed(10), Fixed(100)));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTester t(view(""));
        // While empty, the field is found by its placeholder. The fixed width keeps these bounds
        // valid after the fill.
        const Rect field = t.find("text_input", "Nom")->bounds;
        // With a width of 300, the press lands 6 or 292 pixels from the left edge, which puts the
        // caret at one end of the text or the other.
        const Point press{c.click_at_start ? field.x + 6 : field.right() - 8, field.center().y};  // inside the text
        // Here the press reaches a field that is still empty, so the caret has no place in
        // "Dupont" yet; those cases start with Home or End to set it.
        if (c.filled_while_focused) t.click(press);
        t.rebuild(view("Dupont"));  // filled by the program
        if (!c.filled_while_focused) t.click(press);
        std::vector<std::string> texts;
        for (const Key k : c.keys) {
            for (const NameChanged& m : ViewTester::of<NameChanged>(t.press_key(k))) {
                texts.push_back(m.text);
                // The next key must edit the text just published: the second Backspace turns
                // "Dupon" into "Dupo".
                t.rebuild(view(m.text));
            }
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(TextInput, WithoutHandlerItIsDisabled) {
    ViewTester t(text_input("Nom", "lecture seule"));
    EXPECT_TRUE(t.type_into("lecture seule", "x").empty());
    EXPECT_FALSE(t.find("text_input", "lecture seule")->enabled);
}

TEST(Stack, AModalLayerStopsPressesBelowIt) {
    // Both layers fill the window, but "Confirmer" sits in the centre and "Dessous" in the corner,
    // so the first click meets only the empty part of the modal layer.
    ViewTester t(stack(container(button(text("Dessous")).on_press(Below{})).width(Fill).height(Fill))
                     .push_modal(container(button(text("Confirmer")).on_press(InteractionSaved{})).center())
                     .width(Fill)
                     .height(Fill),
                 {400, 300});
    const Rect below = t.find("button", "Dessous")->bounds;
    EXPECT_TRUE(t.click(below.center()).empty());
    EXPECT_EQ(ViewTester::of<InteractionSaved>(t.press_button("Confirmer")).size(), 1u);
}

TEST(Stack, WithoutModalLayerPressesFallThroughEmptyArea) {
    // Same layout with push instead of push_modal: the empty area around the note lets the press
    // through.
    ViewTester t(stack(container(button(text("Dessous")).on_press(Below{})).width(Fill).height(Fill))
                     .push(container(text("Note")).center()),
                 {400, 300});
    EXPECT_EQ(ViewTester::of<Below>(t.press_button("Dessous")).size(), 1u);
}

TEST(PickList, OpensAndPublishesTheChosenOption) {
    ViewTester t(column(pick_list(std::vector<std::string>{"Lundi", "Mardi", "Mercredi"}, std::string("Lundi"),
                                  [](const std::string& s) { return NameChanged{s}; }),
                        button(text("Sous la liste")).on_press(Below{})),
                 {400, 300});
    const Rect field = t.find("pick_list", "Lundi")->bounds;
    EXPECT_TRUE(t.click(field.center()).empty());
    // The second option lies one item below the field; the button under the menu must not fire.
    const auto chosen = t.click({field.center().x, field.bottom() + field.height * 1.5f});
    ASSERT_EQ(ViewTester::of<NameChanged>(chosen).size(), 1u);
    EXPECT_EQ(ViewTester::of<NameChanged>(chosen)[0].text, "Mardi");
    EXPECT_TRUE(ViewTester::of<Below>(chosen).empty());
}

TEST(Checkbox, PublishesTheToggledValue) {
    // The handler returns a plain bool, so the message type itself is bool.
    ViewTester t(checkbox("Afficher les arrêts", false).on_toggle([](bool v) { return v; }));
    const auto msgs = ViewTester::of<bool>(t.click(t.find("checkbox", "Afficher les arrêts")->bounds.center()));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0]);
}

TEST(MouseArea, PublishesEnterPressAndExit) {
    ViewTester t(column(mouse_area(space(Fixed(50), Fixed(50)))
                            .on_enter(std::string("enter"))
                            .on_press(std::string("press"))
                            .on_exit(std::string("exit"))
                            .interaction(MouseInteraction::Grab),
                        space(Fixed(50), Fixed(50))));
    // The area covers y from 0 to 50 and the space below it 50 to 100, so y = 10 is inside and y =
    // 80 outside. The click at the same point gives "press" alone, as the pointer had already
    // entered.
    EXPECT_EQ(ViewTester::of<std::string>(t.move_to({10, 10})), std::vector<std::string>{"enter"});
    EXPECT_EQ(t.interaction(), MouseInteraction::Grab);
    EXPECT_EQ(ViewTester::of<std::string>(t.click({10, 10})), std::vector<std::string>{"press"});
    EXPECT_EQ(ViewTester::of<std::string>(t.move_to({10, 80})), std::vector<std::string>{"exit"});
}

}  // namespace
}  // namespace melvora::ui
