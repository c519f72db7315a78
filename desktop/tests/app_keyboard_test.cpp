// The keyboard shortcuts of the update step: their order, their conditions and what each one does.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>

#include "app_test_support.hpp"
#include "app/message/navigation.hpp"
#include "ui/backend/keys.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

namespace melvora::app {
namespace {

using test::Harness;

KeyPressed key(ui::Key k, bool ctrl = false, bool shift = false, std::string text = "") {
    KeyPressed p;
    p.key = k;
    p.modifiers.control = ctrl;
    p.modifiers.shift = shift;
    p.text_key = std::move(text);
    return p;
}
KeyPressed ctrl_char(std::string text, bool shift = false) { return key(ui::Key::Character, true, shift, std::move(text)); }

TEST(Keyboard, ShortcutTable) {
    struct Case {
        const char* name;
        KeyPressed press;
        bool session;
        std::function<void(App&)> before;
        std::function<void(const App&)> check;
    };
    const auto none = [](App&) {};
    const Case cases[] = {
        {"F1 with Ctrl and Shift toggles the help", key(ui::Key::F1, true, true), false, none,
         [](const App& a) { EXPECT_TRUE(a.shortcut_help_open); }},
        {"Ctrl+= zooms in", ctrl_char("="), false, none,
         [](const App& a) { EXPECT_NEAR(a.settings.uiScale, 1.1f, 1e-6); }},
        {"Ctrl+_ zooms out", ctrl_char("_", true), false, none,
         [](const App& a) { EXPECT_NEAR(a.settings.uiScale, 0.9f, 1e-6); }},
        {"Ctrl+0 resets the zoom", ctrl_char("0"), false, [](App& a) { a.settings.uiScale = 1.3f; },
         [](const App& a) { EXPECT_EQ(a.settings.uiScale, 1.0f); }},
        {"+ without Ctrl does nothing", key(ui::Key::Character, false, false, "+"), false, none,
         [](const App& a) { EXPECT_EQ(a.settings.uiScale, 1.0f); }},
        {"Ctrl+Shift+F without a session does nothing", ctrl_char("F", true), false, none,
         [](const App& a) { EXPECT_FALSE(a.focus_mode); }},
        {"Ctrl+Shift+F in session toggles focus mode", ctrl_char("F", true), true, none,
         [](const App& a) { EXPECT_TRUE(a.focus_mode); }},
        {"Ctrl+F alone does nothing", ctrl_char("f"), true, none, [](const App& a) { EXPECT_FALSE(a.focus_mode); }},
        {"Ctrl+K opens the palette without a session and empties the query", ctrl_char("K", true), false,
         [](App& a) { a.palette_query = "old"; },
         [](const App& a) {
             EXPECT_TRUE(a.palette_open);
             EXPECT_EQ(a.palette_query, "");
         }},
        {"Ctrl+K closes an open palette", ctrl_char("k"), false, [](App& a) { a.palette_open = true; },
         [](const App& a) { EXPECT_FALSE(a.palette_open); }},
        {"a two-character text matches no shortcut", ctrl_char("kk"), false, none,
         [](const App& a) { EXPECT_FALSE(a.palette_open); }},
        {"Escape drops the confirmation first", key(ui::Key::Escape), false,
         [](App& a) {
             a.pending_confirmation = confirm_delete<Message>("Supprimer ?", "x", Message{Today{}}).request;
             a.shortcut_help_open = true;
         },
         [](const App& a) {
             EXPECT_FALSE(a.pending_confirmation);
             EXPECT_TRUE(a.shortcut_help_open);
         }},
        {"Escape closes the help before the palette", key(ui::Key::Escape), false,
         [](App& a) {
             a.shortcut_help_open = true;
             a.palette_open = true;
         },
         [](const App& a) {
             EXPECT_FALSE(a.shortcut_help_open);
             EXPECT_TRUE(a.palette_open);
         }},
        {"Escape leaves a mandatory update dialog open and closes the palette", key(ui::Key::Escape), false,
         [](App& a) {
             a.update_offer = UpdateInfoDto{};
             a.update_offer->mandatory = true;
             a.update_dialog_open = true;
             a.palette_open = true;
         },
         [](const App& a) {
             EXPECT_TRUE(a.update_dialog_open);
             EXPECT_FALSE(a.palette_open);
         }},
        {"Escape closes an optional update dialog", key(ui::Key::Escape), false,
         [](App& a) {
             a.update_offer = UpdateInfoDto{};
             a.update_dialog_open = true;
             a.palette_open = true;
         },
         [](const App& a) {
             EXPECT_FALSE(a.update_dialog_open);
             EXPECT_TRUE(a.palette_open);
         }},
        {"Escape with nothing open puts the map tool back to selection", key(ui::Key::Escape, false, true), false,
         [](App& a) { a.map_tool = MapTool::AddStop; },
         [](const App& a) { EXPECT_EQ(a.map_tool, MapTool::Select); }},
        {"Escape drops the itinerary being drawn and the retouch preview", key(ui::Key::Escape), false,
         [](App& a) {
             a.map_tool = MapTool::DrawRoute;
             a.route_draft_stops = {Uuid::new_v4()};
             a.edit(a.retouch_preview).emplace();
         },
         [](const App& a) {
             EXPECT_EQ(a.map_tool, MapTool::Select);
             EXPECT_TRUE(a.route_draft_stops.empty());
             EXPECT_FALSE(a.read(a.retouch_preview));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.session) h.login();
        c.before(h.app);
        h.send(Message{c.press});
        c.check(h.app);
    }
}

/// A French keyboard on Windows as GLFW hands its keys over, through the window's key path: GLFW
/// numbers keys by their US place; AltGr is Left Ctrl with Right Alt, GLFW drops the Ctrl key's
/// event and keeps its bit in the event's modifiers; Ctrl with a key types no text.
class WindowsAzerty {
public:
    /// AltGr held over `key`: the layout types its third character.
    std::vector<ui::Event> altgr(int key) {
        std::vector<ui::Event> out = event(GLFW_KEY_RIGHT_ALT, GLFW_PRESS, GLFW_MOD_CONTROL | GLFW_MOD_ALT);
        append(out, event(key, GLFW_PRESS, GLFW_MOD_CONTROL | GLFW_MOD_ALT));
        if (auto it = third_.find(key); it != third_.end()) out.push_back(ui::event::TextTyped{it->second});
        append(out, event(key, GLFW_RELEASE, GLFW_MOD_CONTROL | GLFW_MOD_ALT));
        append(out, event(GLFW_KEY_RIGHT_ALT, GLFW_RELEASE, 0));
        return out;
    }
    /// Ctrl held over `key`, with Alt too when `alt`.
    std::vector<ui::Event> ctrl(int key, bool alt = false) {
        const int mods = GLFW_MOD_CONTROL | (alt ? GLFW_MOD_ALT : 0);
        std::vector<ui::Event> out = event(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS, GLFW_MOD_CONTROL);
        if (alt) append(out, event(GLFW_KEY_LEFT_ALT, GLFW_PRESS, mods));
        append(out, event(key, GLFW_PRESS, mods));
        append(out, event(key, GLFW_RELEASE, mods));
        if (alt) append(out, event(GLFW_KEY_LEFT_ALT, GLFW_RELEASE, GLFW_MOD_CONTROL));
        append(out, event(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, 0));
        return out;
    }

private:
    // Windows sets the modifiers after the key (a modifier key's own bit included).
    std::vector<ui::Event> event(int key, int action, int mods) {
        if (action == GLFW_RELEASE) {
            down_.erase(key);
        } else {
            down_.insert(key);
        }
        mods_ = mods;
        const ui::backend::KeyboardReader keyboard{
            [this](int k, int) { return find(plain_, k); },
            [this](int k, int) {
                const bool c = (mods_ & GLFW_MOD_CONTROL) != 0, a = (mods_ & GLFW_MOD_ALT) != 0;
                return c && a ? find(third_, k) : c ? std::string() : find(plain_, k);
            },
            [this](int k) { return down_.contains(k); }};
        return ui::backend::key_events(key, 0, action, mods, keyboard);
    }
    static std::string find(const std::map<int, std::string>& m, int k) {
        const auto it = m.find(k);
        return it == m.end() ? std::string() : it->second;
    }
    static void append(std::vector<ui::Event>& to, std::vector<ui::Event> more) {
        for (ui::Event& e : more) to.push_back(std::move(e));
    }

    const std::map<int, std::string> plain_{{GLFW_KEY_Q, "a"}, {GLFW_KEY_0, "\u00E0"}, {GLFW_KEY_EQUAL, "="},
                                            {GLFW_KEY_6, "-"}, {GLFW_KEY_8, "_"},   {GLFW_KEY_K, "k"}};
    const std::map<int, std::string> third_{{GLFW_KEY_0, "@"}, {GLFW_KEY_EQUAL, "}"}, {GLFW_KEY_6, "|"},
                                            {GLFW_KEY_8, "\\"}};
    std::set<int> down_;
    int mods_ = 0;
};

/// The login screen played as the program's loop plays window events: a frame per batch, each key
/// press offered to the application's key filter with what the widgets made of it, every message
/// sent and the view built again.
class LoginScreen {
public:
    static constexpr ui::Size kSize{1280, 800};
    explicit LoginScreen(Harness& h) : h_(h), t_(h.app.view(), kSize) {}

    void play(const std::vector<ui::Event>& events) {
        std::span<const ui::Event> rest(events);
        while (!rest.empty()) {
            const std::size_t n = ui::backend::events_for_next_frame(rest);
            frame(rest.first(n));
            rest = rest.subspan(n);
        }
        for (int i = 0; i < 3; ++i) frame({});
    }
    void click_username() {
        const auto f = t_.find("text_input", h_.app.login_username.empty() ? "prenom.nom" : h_.app.login_username);
        ASSERT_TRUE(f);
        play({ui::event::CursorMoved{f->bounds.center()}, ui::event::ButtonPressed{ui::MouseButton::Left},
              ui::event::ButtonReleased{ui::MouseButton::Left}});
        ASSERT_TRUE(t_.focused());
    }
    void click_away() {
        play({ui::event::CursorMoved{{20, 400}}, ui::event::ButtonPressed{ui::MouseButton::Left},
              ui::event::ButtonReleased{ui::MouseButton::Left}});
        ASSERT_FALSE(t_.focused());
    }
    void type(std::string text) { play({ui::event::TextTyped{std::move(text)}}); }

private:
    void frame(std::span<const ui::Event> batch) {
        ui::backend::FrameResult r = t_.context().frame(t_.ui(), batch, kSize, t_.theme(), 1.0f / 60);
        std::vector<Message> messages;
        const auto filters = h_.app.subscription().keys();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const auto* k = std::get_if<ui::event::KeyPressed>(&batch[i]);
            if (k == nullptr) continue;
            for (const auto& filter : filters) {
                if (std::optional<ui::AnyMessage> m = filter(*k, r.statuses.at(i))) messages.push_back(m->take<Message>());
            }
        }
        for (ui::AnyMessage& m : r.messages) messages.push_back(m.take<Message>());
        for (Message& m : messages) h_.send(std::move(m));
        if (!messages.empty()) t_.rebuild(h_.app.view());
    }

    Harness& h_;
    ui::testing::ViewTester t_;
};

// Windows hands a character typed with AltGr over as Ctrl and Alt held with the key's own
// character ("0" for "à@", "=" for "=}"): it is typed into the login's identifier field, and the
// zoom and the settings stay as they were; Ctrl alone reads the keycap's character.
TEST(Keyboard, AFrenchWindowsKeyboardTypesWithAltGrAndTakesCtrlByTheKeycap) {
    Harness h;
    h.app.settings.uiScale = 1.2f;
    LoginScreen screen(h);
    WindowsAzerty keyboard;
    screen.click_username();
    screen.type("demo");
    ASSERT_EQ(h.app.login_username, "demo");
    // Ctrl+A by the keycap A (the US Q place): the text typed next replaces it.
    screen.play(keyboard.ctrl(GLFW_KEY_Q));
    screen.type("pierre");
    EXPECT_EQ(h.app.login_username, "pierre");

    const int saves = h.saves;
    struct Typed {
        int key;
        std::string text;
    };
    const Typed typed[] = {{GLFW_KEY_0, "@"}, {GLFW_KEY_EQUAL, "}"}, {GLFW_KEY_6, "|"}, {GLFW_KEY_8, "\\"}};
    std::string expected = "pierre";
    for (const Typed& c : typed) {
        SCOPED_TRACE(c.text);
        screen.play(keyboard.altgr(c.key));
        expected += c.text;
        EXPECT_EQ(h.app.login_username, expected);
        EXPECT_EQ(h.app.settings.uiScale, 1.2f);
        EXPECT_EQ(h.saves, saves);
    }
    // Away from the field too, AltGr's characters are no shortcut.
    screen.click_away();
    for (const Typed& c : typed) {
        SCOPED_TRACE(c.text);
        screen.play(keyboard.altgr(c.key));
        EXPECT_EQ(h.app.settings.uiScale, 1.2f);
        EXPECT_EQ(h.saves, saves);
    }
    EXPECT_EQ(h.app.login_username, expected);

    // Ctrl alone reads the keycap's character: "=" zooms in, "à" resets.
    screen.play(keyboard.ctrl(GLFW_KEY_EQUAL));
    EXPECT_NEAR(h.app.settings.uiScale, 1.3f, 1e-6);
    screen.play(keyboard.ctrl(GLFW_KEY_0));
    EXPECT_EQ(h.app.settings.uiScale, 1.0f);
    // Ctrl and Alt held on a key the layout types nothing with stay a Ctrl shortcut.
    screen.play(keyboard.ctrl(GLFW_KEY_K, true));
    EXPECT_TRUE(h.app.palette_open);
}

TEST(Keyboard, SessionShortcutsAskTheServerOnlyInSession) {
    struct Case {
        const char* name;
        KeyPressed press;
        std::string expected;  // the first request after the key, empty for none
    };
    const Case cases[] = {
        {"F5 reloads the screen", key(ui::Key::F5, false, true), "GET /api/planning/2026-03-05"},
        {"Ctrl+Left goes to the day before", key(ui::Key::Left, true), "GET /api/planning/2026-03-04"},
        {"Ctrl+Right goes to the day after", key(ui::Key::Right, true), "GET /api/planning/2026-03-06"},
        {"Left without Ctrl does nothing", key(ui::Key::Left), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Harness h;  // logged out: nothing is asked and the day stays
            const std::size_t before = h.server.requests().size();
            h.send(Message{c.press});
            EXPECT_EQ(h.server.requests().size(), before);
            EXPECT_EQ(h.app.selected_date, (Date{2026, 3, 5}));
        }
        Harness h;
        h.login();
        const std::size_t before = h.server.requests().size();
        h.send(Message{c.press});
        const auto after = h.targets(before);
        if (c.expected.empty()) {
            EXPECT_TRUE(after.empty());
        } else {
            ASSERT_FALSE(after.empty());
            EXPECT_NE(std::find(after.begin(), after.end(), c.expected), after.end()) << after.front();
        }
    }
}

// Real key presses through the toolkit: what a focused field edits, or what comes while a
// confirmation is open, changes nothing in the application.
TEST(Keyboard, TheFocusedFieldsKeysAndKeysUnderAConfirmationAreNoShortcut) {
    struct Case {
        const char* name;
        ui::Key key;
        bool ctrl;
        std::string text;
    };
    const Case cases[] = {
        {"Ctrl+Z", ui::Key::Character, true, "z"},     {"Ctrl+Y", ui::Key::Character, true, "y"},
        {"Ctrl+Left", ui::Key::Left, true, ""},        {"Ctrl+Right", ui::Key::Right, true, ""},
        {"Home", ui::Key::Home, false, ""},            {"End", ui::Key::End, false, ""},
        {"Backspace", ui::Key::Backspace, false, ""},  {"Delete", ui::Key::Delete, false, ""},
        {"Ctrl+K", ui::Key::Character, true, "k"},
    };
    struct Typed {
        std::string text;
    };
    auto field = [] {
        return ui::column(ui::text_input("Note", "Dépôt nord").on_input([](std::string s) { return Typed{std::move(s)}; }),
                          ui::space(ui::Fixed(10), ui::Fixed(200)));
    };
    // The messages the application's key filter makes of `c` pressed in `t`.
    auto shortcuts = [](const App& app, ui::testing::ViewTester& t, const Case& c) {
        ui::event::KeyPressed press{c.key, c.text, {}, false, 0};
        press.modifiers.control = c.ctrl;
        const std::vector<ui::Event> events{press, ui::event::KeyReleased{c.key, c.text, press.modifiers, 0}};
        ui::backend::FrameResult r = t.context().frame(t.ui(), std::span(events).first(1), {800, 600}, t.theme(), 0.25f);
        t.feed({events[1], ui::event::ModifiersChanged{}});  // Ctrl let go too
        std::vector<Message> out;
        const auto filters = app.subscription().keys();
        for (const auto& filter : filters) {
            if (std::optional<ui::AnyMessage> m = filter(press, r.statuses.at(0))) out.push_back(m->take<Message>());
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        ui::testing::ViewTester t(field());
        t.click(t.find("text_input", "Dépôt nord")->bounds.center());
        ASSERT_TRUE(t.focused());
        const std::vector<Message> typing = shortcuts(app, t, c);
        // Ctrl+K is no editing key: the palette opens from a field too.
        EXPECT_EQ(typing.size(), c.text == "k" ? 1u : 0u);
        t.click({400, 500});  // away from the field: the same key is a shortcut again
        ASSERT_FALSE(t.focused());
        EXPECT_EQ(shortcuts(app, t, c).size(), c.ctrl ? 1u : 0u);

        // With a confirmation open, on the graph, nothing moves: no request, the same day and screen.
        Harness h;
        h.login();
        h.app.enter_screen(Screen::Graph);
        h.app.pending_confirmation = confirm_delete<Message>("Supprimer ?", "x", Message{Today{}}).request;
        ui::testing::ViewTester screen(h.app.view(), {1280, 800});
        const std::size_t before = h.server.requests().size();
        for (Message& m : shortcuts(h.app, screen, c)) h.send(std::move(m));
        EXPECT_TRUE(h.targets(before).empty());
        EXPECT_EQ(h.app.selected_date, (Date{2026, 3, 5}));
        EXPECT_FALSE(h.app.palette_open);
        EXPECT_TRUE(h.app.pending_confirmation);
    }
}

}  // namespace
}  // namespace melvora::app
