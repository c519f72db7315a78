// The keyboard shortcuts of the update step: their order, their conditions and what each one does.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app_test_support.hpp"
#include "app/message/navigation.hpp"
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
