// GLFW's keys read by the character of the keyboard layout, and the modifier set after a modifier
// key, without a window: the layouts are tables.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <map>
#include <optional>
#include <string>

#include "ui/backend/keys.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

namespace melvora::ui::keys_test {

using backend::key_of;
using backend::modifiers_after;

/// What a layout gives each key without modifiers, GLFW numbering keys by their US place.
using Layout = std::map<int, std::string>;

// The returned function keeps a reference to the table, so the layout has to outlive it. A key
// absent from the table gives an empty string, which stands for a layout with no character there;
// the second argument is ignored.
backend::LayoutLookup lookup(const Layout& layout) {
    return [&layout](int key, int) {
        const auto it = layout.find(key);
        return it == layout.end() ? std::string() : it->second;
    };
}

// The French AZERTY keyboard.
const Layout kAzerty{
    {GLFW_KEY_GRAVE_ACCENT, "\u00B2"}, {GLFW_KEY_1, "&"}, {GLFW_KEY_2, "\u00E9"}, {GLFW_KEY_3, "\""},
    {GLFW_KEY_6, "-"}, {GLFW_KEY_8, "_"}, {GLFW_KEY_0, "\u00E0"}, {GLFW_KEY_MINUS, ")"}, {GLFW_KEY_EQUAL, "="},
    {GLFW_KEY_Q, "a"}, {GLFW_KEY_W, "z"}, {GLFW_KEY_E, "e"}, {GLFW_KEY_K, "k"}, {GLFW_KEY_Y, "y"},
    {GLFW_KEY_A, "q"}, {GLFW_KEY_SEMICOLON, "m"}, {GLFW_KEY_APOSTROPHE, "\u00F9"}, {GLFW_KEY_F, "f"},
    {GLFW_KEY_Z, "w"}, {GLFW_KEY_X, "x"}, {GLFW_KEY_C, "c"}, {GLFW_KEY_V, "v"}, {GLFW_KEY_M, ","},
    {GLFW_KEY_KP_SUBTRACT, "-"}, {GLFW_KEY_KP_ADD, "+"},
};
// A Russian keyboard: its letters are no shortcut letters.
const Layout kRussian{{GLFW_KEY_Z, "\u044F"}, {GLFW_KEY_K, "\u043B"}, {GLFW_KEY_0, "0"}, {GLFW_KEY_MINUS, "-"}};

// A key gives the layout's own character where that is usable for shortcuts, as the US Q key
// giving "a" on AZERTY. The exceptions are the point of the table: the à and é keys give the
// digits 0 and 2, and a Cyrillic letter gives the letter of its US place, while ù and ² stay as
// they are.
TEST(Keys, CharacterKeysReadTheLayoutsCharacter) {
    struct Case {
        const char* name;
        // A reference, not a copy: the function made by lookup() then points at a table that lives
        // longer than the loop.
        const Layout& layout;
        int key;
        std::string text;
    };
    // With an empty table each lookup gives "", so the expected "k" and "0" can come only from the
    // key's US place. It is declared before the cases because they refer to it.
    const Layout none;
    const Case cases[] = {
        {"AZERTY: the A key", kAzerty, GLFW_KEY_Q, "a"},
        {"AZERTY: the Z key", kAzerty, GLFW_KEY_W, "z"},
        {"AZERTY: the Q key", kAzerty, GLFW_KEY_A, "q"},
        {"AZERTY: the W key", kAzerty, GLFW_KEY_Z, "w"},
        {"AZERTY: the M key", kAzerty, GLFW_KEY_SEMICOLON, "m"},
        {"AZERTY: the comma key", kAzerty, GLFW_KEY_M, ","},
        {"AZERTY: the C, V and X keys stay", kAzerty, GLFW_KEY_C, "c"},
        {"AZERTY: the minus on the 6 key", kAzerty, GLFW_KEY_6, "-"},
        {"AZERTY: the keypad minus", kAzerty, GLFW_KEY_KP_SUBTRACT, "-"},
        {"AZERTY: the keypad plus", kAzerty, GLFW_KEY_KP_ADD, "+"},
        {"AZERTY: the equals key", kAzerty, GLFW_KEY_EQUAL, "="},
        {"AZERTY: the closing bracket on the US minus", kAzerty, GLFW_KEY_MINUS, ")"},
        {"AZERTY: the underscore on the 8 key", kAzerty, GLFW_KEY_8, "_"},
        {"AZERTY: the ampersand on the 1 key", kAzerty, GLFW_KEY_1, "&"},
        {"AZERTY: the à key reads the 0 it carries", kAzerty, GLFW_KEY_0, "0"},
        {"AZERTY: the é key reads the 2 it carries", kAzerty, GLFW_KEY_2, "2"},
        {"AZERTY: the ù key stays ù", kAzerty, GLFW_KEY_APOSTROPHE, "\u00F9"},
        {"AZERTY: the ² key stays ²", kAzerty, GLFW_KEY_GRAVE_ACCENT, "\u00B2"},
        {"Russian: a Cyrillic letter reads its Latin place", kRussian, GLFW_KEY_Z, "z"},
        {"Russian: the minus", kRussian, GLFW_KEY_MINUS, "-"},
        {"no character from the layout: the US place", none, GLFW_KEY_K, "k"},
        {"no character from the layout: a digit", none, GLFW_KEY_0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each case, so that text left by the case before cannot satisfy the
        // check.
        std::string text;
        EXPECT_EQ(key_of(c.key, 0, text, lookup(c.layout)), Key::Character);
        EXPECT_EQ(text, c.text);
    }
}

TEST(Keys, NamedKeysKeepTheirNamesWhateverTheLayout) {
    // This layout gives characters to Tab, F5 and Left on purpose: if the layout were asked first,
    // Tab would come back as a character key with the text "x".
    const Layout odd{{GLFW_KEY_TAB, "x"}, {GLFW_KEY_F5, "y"}, {GLFW_KEY_LEFT, "z"}};
    struct Case {
        int key;
        Key expected;
    };
    const Case cases[] = {
        {GLFW_KEY_TAB, Key::Tab},   {GLFW_KEY_F5, Key::F5},           {GLFW_KEY_LEFT, Key::Left},
        {GLFW_KEY_ESCAPE, Key::Escape}, {GLFW_KEY_KP_ENTER, Key::Enter}, {GLFW_KEY_RIGHT_CONTROL, Key::Control},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string text;
        EXPECT_EQ(key_of(c.key, 0, text, lookup(odd)), c.expected);
        // A named key leaves no text behind, otherwise a widget could take Tab for the letter "x".
        EXPECT_EQ(text, "");
    }
    std::string text;
    // This key has no name, no character in the table and no US character to fall back on, so it
    // is reported as unidentified rather than as a character with empty text.
    EXPECT_EQ(key_of(GLFW_KEY_WORLD_1, 0, text, lookup(odd)), Key::Unidentified);
}

// The event's set may or may not already count the key that caused it, so the key's own flag has
// to come from whether it, or its twin on the other side, is down. Ctrl going up with
// GLFW_MOD_CONTROL still set and nothing held gives no modifiers, but with the right Ctrl held the
// flag stays.
TEST(Keys, AModifierKeyGivesTheModifiersAfterIt) {
    struct Case {
        const char* name;
        int key;
        int mods;          // as the event reports them
        int other_held;    // a key still down besides `key` when it goes down (0: none)
        bool pressed;
        // Empty means that the key is no modifier key, which differs from a set with no modifier
        // in it.
        std::optional<Modifiers> expected;
    };
    // The first three flags are Shift, Ctrl and Alt, in that order; the cases below rely on it, as
    // {true, true, false, false} for Shift with Ctrl.
    const Modifiers ctrl{false, true, false, false};
    const Modifiers none{};
    const Case cases[] = {
        {"Ctrl down, the set taken before it (X11)", GLFW_KEY_LEFT_CONTROL, 0, 0, true, ctrl},
        {"Ctrl down, the set taken after it (Windows)", GLFW_KEY_RIGHT_CONTROL, GLFW_MOD_CONTROL, 0, true, ctrl},
        {"Ctrl up, the set taken before it (X11)", GLFW_KEY_LEFT_CONTROL, GLFW_MOD_CONTROL, 0, false, none},
        {"Ctrl up, the set taken after it (Windows)", GLFW_KEY_LEFT_CONTROL, 0, 0, false, none},
        {"left Ctrl up, the right one still down", GLFW_KEY_LEFT_CONTROL, GLFW_MOD_CONTROL, GLFW_KEY_RIGHT_CONTROL, false,
         ctrl},
        {"Shift down with Ctrl held", GLFW_KEY_LEFT_SHIFT, GLFW_MOD_CONTROL, GLFW_KEY_LEFT_CONTROL, true,
         Modifiers{true, true, false, false}},
        {"Alt down", GLFW_KEY_LEFT_ALT, 0, 0, true, Modifiers{false, false, true, false}},
        {"Super up with Shift held", GLFW_KEY_RIGHT_SUPER, GLFW_MOD_SUPER | GLFW_MOD_SHIFT, GLFW_KEY_LEFT_SHIFT, false,
         Modifiers{true, false, false, false}},
        {"a letter is no modifier key", GLFW_KEY_A, GLFW_MOD_CONTROL, GLFW_KEY_LEFT_CONTROL, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands for the keyboard's state just after the event: the key itself is down only if the
        // event is a press. For the left Ctrl let go with the right one down, it answers false for
        // the left and true for the right. The test against 0 keeps "none" from being matched as a
        // key.
        auto held = [&](int k) { return (k == c.key && c.pressed) || (c.other_held != 0 && k == c.other_held); };
        EXPECT_EQ(modifiers_after(c.key, c.mods, held), c.expected);
    }
}

// Windows' key events as GLFW hands them over, read with a French layout: AltGr comes as Ctrl and
// Alt held (GLFW drops the Left Ctrl Windows sends before Right Alt, its bit stays in the event's
// set), and the layout types the key's third character with them.
TEST(Keys, WindowsKeysTypedWithCtrlAndAltHeldAreTheirCharacters) {
    const Modifiers ctrl{false, true, false, false};
    // The same two bits reach the reader for AltGr and for a real Ctrl+Alt, so the typed character
    // decides: "@" on the à key clears both flags, while an empty string keeps them and the key
    // reads as "0".
    const Modifiers ctrl_alt{false, true, true, false};
    struct Case {
        const char* name;
        int key;
        int mods;
        std::string typed;  // what the layout types with the key and `mods` held
        int action;
        Key expected_key;
        std::string expected_text;
        Modifiers expected_mods;
    };
    const int altgr = GLFW_MOD_CONTROL | GLFW_MOD_ALT;
    // Only Ctrl and Alt are used up by a typed character, so Shift stays set. Repeats and releases
    // must read like the press, or a widget would see "@" go down and another key come up. With
    // Ctrl alone nothing is typed, and the text comes from the plain layout: the US Q key gives
    // "a".
    const Case cases[] = {
        {"AltGr+à types @", GLFW_KEY_0, altgr, "@", GLFW_PRESS, Key::Character, "@", {}},
        {"AltGr+= types }", GLFW_KEY_EQUAL, altgr, "}", GLFW_PRESS, Key::Character, "}", {}},
        {"AltGr+- types |", GLFW_KEY_6, altgr, "|", GLFW_PRESS, Key::Character, "|", {}},
        {"AltGr+_ types \\", GLFW_KEY_8, altgr, "\\", GLFW_PRESS, Key::Character, "\\", {}},
        {"AltGr+E types €", GLFW_KEY_E, altgr, "\u20AC", GLFW_PRESS, Key::Character, "\u20AC", {}},
        {"AltGr+à held repeats @", GLFW_KEY_0, altgr, "@", GLFW_REPEAT, Key::Character, "@", {}},
        {"AltGr+à let go", GLFW_KEY_0, altgr, "@", GLFW_RELEASE, Key::Character, "@", {}},
        {"AltGr with Shift keeps Shift", GLFW_KEY_0, altgr | GLFW_MOD_SHIFT, "@", GLFW_PRESS, Key::Character, "@",
         Modifiers{true, false, false, false}},
        {"Ctrl+A by the keycap's letter", GLFW_KEY_Q, GLFW_MOD_CONTROL, "", GLFW_PRESS, Key::Character, "a", ctrl},
        {"Ctrl+Z by the keycap's letter", GLFW_KEY_W, GLFW_MOD_CONTROL, "", GLFW_PRESS, Key::Character, "z", ctrl},
        {"Ctrl+à is Ctrl+0", GLFW_KEY_0, GLFW_MOD_CONTROL, "", GLFW_PRESS, Key::Character, "0", ctrl},
        {"Ctrl and Alt on a letter with no character", GLFW_KEY_K, altgr, "", GLFW_PRESS, Key::Character, "k", ctrl_alt},
        {"Ctrl and Alt on the à key of a layout with nothing there", GLFW_KEY_0, altgr, "", GLFW_PRESS, Key::Character,
         "0", ctrl_alt},
        {"Ctrl and Alt on F5", GLFW_KEY_F5, altgr, "", GLFW_PRESS, Key::F5, "", ctrl_alt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain characters come from the AZERTY table, and the case's typed text is returned
        // whatever key is asked for. The last function reports no key as held, which is enough
        // here since none of the cases presses a modifier key.
        const backend::KeyboardReader keyboard{lookup(kAzerty), [&c](int, int) { return c.typed; },
                                               [](int) { return false; }};
        const std::vector<Event> events = backend::key_events(c.key, 0, c.action, c.mods, keyboard);
        // One GLFW event has to give one event of ours; the check also stops the test before
        // events[0] is read from an empty list.
        ASSERT_EQ(events.size(), 1u);
        if (c.action == GLFW_RELEASE) {
            // std::get_if gives null when the event is of another type, so the check after it must
            // stop the test before the pointer is used.
            const auto* r = std::get_if<event::KeyReleased>(&events[0]);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->key, c.expected_key);
            EXPECT_EQ(r->text, c.expected_text);
            EXPECT_EQ(r->modifiers, c.expected_mods);
        } else {
            const auto* p = std::get_if<event::KeyPressed>(&events[0]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->key, c.expected_key);
            EXPECT_EQ(p->text, c.expected_text);
            EXPECT_EQ(p->modifiers, c.expected_mods);
            // Only GLFW_REPEAT sets the flag, so of these cases just the held à key expects true.
            EXPECT_EQ(p->repeat, c.action == GLFW_REPEAT);
        }
    }
}

// The message the field sends for an edit, carrying its whole new text and not just the keys
// typed.
struct Typed {
    std::string text;
};

// The value is handed in at each build, which lets the test play the application changing it. The
// id is what the test focuses the field by.
Element user_field(std::string value) {
    return column(text_input("Identifiant", std::move(value))
                      .id("user")
                      .width(Fixed(240))
                      .on_input([](std::string s) { return Typed{std::move(s)}; }),
                  space(Fixed(10), Fixed(200)));
}

// A field edited empty, then filled by the application while focused (a saved user name): Ctrl+A
// and BackSpace empty it, rather than the editor taking "" for an edit the application refused.
TEST(Keys, SelectAllThenBackSpaceEmptiesAFieldTheApplicationFilled) {
    testing::ViewTester t(user_field(""));
    // The focus is given while the value is still "", so that the name arrives in a field already
    // in use.
    t.ui().focus("user");
    (void)t.feed({});
    // No key was pressed before this rebuild: the change from "" to "pierre" comes from the
    // application alone, and the editor has to adopt it.
    t.rebuild(user_field("pierre"));
    (void)t.feed({});
    const Modifiers ctrl{false, true, false, false};
    // Ctrl+A selects the six letters without editing, then BackSpace removes them together, so the
    // two keys give a single message.
    const auto typed = testing::ViewTester::of<Typed>(
        t.feed({event::KeyPressed{Key::Character, "a", ctrl, false, 0}, event::KeyReleased{Key::Character, "a", ctrl, 0},
                event::KeyPressed{Key::Backspace, "", {}, false, 0}, event::KeyReleased{Key::Backspace, "", {}, 0}}));
    // No message at all would mean that the deletion was lost, and a second one that selecting
    // counted as an edit.
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].text, "");
}

}  // namespace melvora::ui::keys_test
