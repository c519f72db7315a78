// Focus requests of the update step: the command palette's search field takes the focus when the
// palette opens, the login screen's user-name field (or its password field when the user name is
// filled) when the login screen shows. The requests go through the view as the run loop applies
// them: after the rebuild that follows the update.
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/message/session.hpp"
#include "app/runtime/focus.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "ui/testing/view_tester.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvora::app {
namespace {

using ui::testing::ViewTester;

constexpr ui::Size kWindow{1360, 820};

/// What the run loop does with an update's task: rebuilds the view, then applies the focus request.
void apply(ViewTester& t, const App& app, Task task) {
    const std::optional<std::string> id = task.take_focus();
    t.rebuild(app.view());
    if (id) {
        EXPECT_TRUE(t.ui().focus(*id)) << *id;
    }
    t.feed({});
}

std::vector<Message> messages(const std::vector<ui::AnyMessage>& all) { return ViewTester::of<Message>(all); }

App session_app() {
    App a;
    a.services.today = [] { return Date{2026, 3, 5}; };
    a.services.now = [] { return std::chrono::steady_clock::time_point{}; };
    a.api = api::ApiClient::create("http://127.0.0.1:9");
    a.enter_server("http://127.0.0.1:9");
    a.enter_day(Date{2026, 3, 5});
    UserDto u;
    u.displayName = "Marie Durand";
    a.user = u;
    return a;
}

TEST(FocusRequest, ThePaletteSearchFieldTakesTheFocusWhenThePaletteOpens) {
    struct Case {
        const char* name;
        Message open;
    };
    const Case cases[] = {
        {"search button", Message{OpenCommandPalette{}}},
        {"Ctrl+K", Message{KeyPressed{ui::Key::Character, {false, true, false, false}, "k"}}},
    };
    for (const Case& c : cases) {
        App app = session_app();
        ViewTester t(app.view(), kWindow);
        Task task = app.update(c.open);
        ASSERT_TRUE(app.palette_open) << c.name;
        EXPECT_EQ(task.focus_request(), std::string(focus_ids::kPaletteSearch)) << c.name;
        apply(t, app, std::move(task));
        const auto focused = t.focused();
        ASSERT_TRUE(focused) << c.name;
        EXPECT_EQ(focused->kind, "text_input") << c.name;
        // What one types goes to the search at once, no click needed.
        const auto typed = messages(t.type("flotte"));
        ASSERT_EQ(typed.size(), 1u) << c.name;
        ASSERT_TRUE(typed[0].get_if<PaletteQueryChanged>()) << c.name;
        EXPECT_EQ(typed[0].get_if<PaletteQueryChanged>()->text, "flotte") << c.name;
    }
    // Ctrl+K again closes the palette and asks for nothing.
    App app = session_app();
    app.palette_open = true;
    EXPECT_FALSE(app.update(Message{KeyPressed{ui::Key::Character, {false, true, false, false}, "k"}}).focus_request());
}

Services quiet_services(std::string saved_username) {
    Services s;
    s.today = [] { return Date{2026, 3, 5}; };
    s.now = [] { return std::chrono::steady_clock::time_point{}; };
    s.new_uuid = [] { return Uuid{}; };
    s.load_settings = [saved_username] {
        ClientSettings c;
        c.server = "http://127.0.0.1:9";
        c.username = saved_username;
        return c;
    };
    s.server_override = [] { return std::optional<std::string>{}; };
    s.save_settings = [](const ClientSettings&) { return std::optional<std::string>{}; };
    return s;
}

TEST(FocusRequest, TheLoginScreenFocusesTheUserNameOrThePasswordWhenTheNameIsKnown) {
    {
        auto [app, first] = App::boot(quiet_services(""));
        EXPECT_EQ(first.focus_request(), std::string(focus_ids::kLoginUsername));
        ViewTester t(app.view(), kWindow);
        apply(t, app, std::move(first));
        // Type the name, Tab, type the password, Enter: the login message.
        auto m = messages(t.type("marie.durand"));
        ASSERT_EQ(m.size(), 1u);
        ASSERT_TRUE(m[0].get_if<UsernameChanged>());
        EXPECT_EQ(m[0].get_if<UsernameChanged>()->text, "marie.durand");
        t.press_key(ui::Key::Tab);
        m = messages(t.type("Gare.Nord-42"));
        ASSERT_EQ(m.size(), 1u);
        ASSERT_TRUE(m[0].get_if<PasswordChanged>());
        EXPECT_EQ(m[0].get_if<PasswordChanged>()->text, "Gare.Nord-42");
        m = messages(t.press_key(ui::Key::Enter));
        ASSERT_EQ(m.size(), 1u);
        EXPECT_TRUE(m[0].get_if<Login>());
    }
    {
        auto [app, first] = App::boot(quiet_services("marie.durand"));
        EXPECT_EQ(first.focus_request(), std::string(focus_ids::kLoginPassword));
        ViewTester t(app.view(), kWindow);
        apply(t, app, std::move(first));
        const auto m = messages(t.type("pw"));
        ASSERT_EQ(m.size(), 1u);
        EXPECT_TRUE(m[0].get_if<PasswordChanged>());
    }
    {
        // A logout shows the login screen again, the password field focused for the same user.
        App app = session_app();
        app.login_username = "marie.durand";
        ViewTester t(app.view(), kWindow);
        Task task = app.update(Message{Logout{}});
        EXPECT_EQ(task.focus_request(), std::string(focus_ids::kLoginPassword));
        apply(t, app, std::move(task));
        const auto m = messages(t.type("pw"));
        ASSERT_EQ(m.size(), 1u);
        EXPECT_TRUE(m[0].get_if<PasswordChanged>());
    }
    {
        // A session the server ends shows the login screen with the password field focused.
        App app = session_app();
        app.login_username = "marie.durand";
        Task task = app.update(Message{TaskDone{failure(api::ApiError::of(api::ApiError::SessionExpired, "Session expirée"))}});
        EXPECT_FALSE(app.user);
        EXPECT_EQ(task.focus_request(), std::string(focus_ids::kLoginPassword));
    }
}

TEST(FocusRequest, ANewRecordFormFocusesItsFirstField) {
    App app = session_app();
    app.enter_screen(Screen::Staff);
    ViewTester t(app.view(), kWindow);
    Task task = app.update(Message{SelectDriver{}});
    EXPECT_EQ(task.focus_request(), std::string(focus_ids::kRecordForm));
    apply(t, app, std::move(task));
    const auto m = messages(t.type("M-7"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].get_if<DriverFieldChanged>());
    // Opening an existing record moves no focus.
    EXPECT_FALSE(app.update(Message{SelectDriver{Uuid::new_v4()}}).focus_request());
}

TEST(FocusRequest, RuntimesLeaveFocusRequestsToTheRunLoop) {
    InlineRuntime inline_runtime;
    inline_runtime.run(Task::batch({Task::focus("a"), Task::focus_form("form.vehicle")}));
    EXPECT_EQ(inline_runtime.jobs_run(), 0u);
    EXPECT_EQ(inline_runtime.focus_requests(), (std::vector<std::string>{"a", "form.vehicle"}));
    EXPECT_TRUE(inline_runtime.take_finished().empty());
    ThreadPoolRuntime pool(1);
    pool.run(Task::focus("a"));  // nothing runs, nothing comes back
    EXPECT_TRUE(pool.take_finished().empty());
    EXPECT_EQ(pool.thread_count(), 1u);
    // The last request of a task wins; taking them leaves the jobs.
    Task t = Task::batch({Task::focus("a"), Task::done(1), Task::focus("b")});
    EXPECT_EQ(t.take_focus(), "b");
    EXPECT_EQ(t.size(), 1u);
    EXPECT_FALSE(t.take_focus());
}

}  // namespace
}  // namespace melvora::app
