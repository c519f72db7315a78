// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// "Paramètres" screen. It opens every tab, creates a vehicle category (the server must have
// it and the list must show it), captures every tab (the new category in its list) in the dark and in the light theme
// (screens/settings-*.png), then logs out from the general tab: the server sees the leave
// notice and the logout, and the window is back on the login screen.
//
// Where to click comes from a headless App that follows the program on a second demo server
// (same data): each click's messages, read from the headless view, are sent to it as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "api/calls.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "json/value.hpp"
#include "program_launcher.hpp"
#include "records/fleet.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/settings/settings_screen.hpp"

namespace melvora::app {
namespace {

using test::Program;
using test::settled_capture;
using test::SharedLog;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";
constexpr const char* kCategory = "Midibus essai window";

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

std::optional<Found> button_starting(const ViewTester& t, std::string_view label) {
    for (Found& f : t.find_all("button"))
        if (f.text == label || (f.text.size() > label.size() && f.text.starts_with(label) && f.text[label.size()] == ' '))
            return f;
    return std::nullopt;
}

bool contains(const std::vector<std::string>& list, std::string_view prefix) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return s.starts_with(prefix); });
}

/// The headless App that follows the program, on its own demo server.
class Mirror {
public:
    Mirror() {
        const std::string url = server_.url();
        app_ = App::boot(test::headless_services([url] { return test::headless_settings(url, "settings-mirror"); })).first;
    }
    App& app() { return app_; }
    void send(Message m) { test::run_to_end(app_, runtime_, std::move(m)); }

private:
    demo::DemoServer server_;
    InlineRuntime runtime_;
    App app_;
};

class SettingsSession {
public:
    explicit SettingsSession(std::ostream* server_log)
        : server_(demo::ServerOptions{0, false, std::nullopt, server_log}), program_(server_.url()) {}

    void start() {
        ASSERT_TRUE(program_.started());
        window_ = x11::wait_for_window(kLoginTitle, 20.0);
        ASSERT_TRUE(window_) << "no window titled like the program";
        size_ = {static_cast<float>(window_->width), static_cast<float>(window_->height)};
        shots_ = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
        std::filesystem::create_directories(shots_);

        ViewTester before_check(mirror_.app().view(), size_);
        mirror_.send(TestConnection{});
        ViewTester after_check(mirror_.app().view(), size_);
        auto target = [&](const char* kind, const char* text) -> std::optional<ui::Point> {
            const auto a = before_check.find(kind, text), b = after_check.find(kind, text);
            if (!a || !b) return std::nullopt;
            return test::common_centre(a->bounds, b->bounds);
        };
        const auto user = target("text_input", "prenom.nom");
        const auto password = target("text_input", "••••••••••••");
        const auto login = target("button", "Se connecter à Melvora");
        ASSERT_TRUE(user && password && login);
        settled_capture(window_->id, 5.0);
        ASSERT_TRUE(click(*user));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*password));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*login));
        mirror_.app().login_username = "demo";
        mirror_.app().login_password = "demo";
        mirror_.send(Login{});
        ASSERT_TRUE(mirror_.app().operator_name) << "the mirror did not log in";
        ASSERT_TRUE(wait_for_screen(Screen::ControlStation));
    }

    ~SettingsSession() {
        if (window_ && !program_.wait(0)) {
            (void)x11::request_close(window_->id);
            (void)program_.wait(30.0);
        }
    }

    Mirror& mirror() { return mirror_; }
    demo::DemoServer& server() { return server_; }
    unsigned long window_id() const { return window_->id; }

    ViewTester page() { return ViewTester(mirror_.app().view(), size_); }
    bool click(ui::Point p) { return x11::click(window_->id, static_cast<int>(p.x), static_cast<int>(p.y)); }

    bool click_both(ViewTester& t, ui::Point p) {
        if (!click(p)) return false;
        for (const Message& m : ViewTester::of<Message>(t.click(p))) mirror_.send(m);
        return true;
    }

    /// Presses the button labelled `label`; `settle` waits for the window to show the result.
    ::testing::AssertionResult press(std::string_view label, bool settle = true) {
        ViewTester t = page();
        const auto b = button_starting(t, label);
        if (!b) return ::testing::AssertionFailure() << "no button " << label;
        if (!b->enabled) return ::testing::AssertionFailure() << "button " << label << " is disabled";
        if (!click_both(t, centre(b->bounds))) return ::testing::AssertionFailure() << "click failed";
        if (settle) settled_capture(window_->id, 5.0);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult type(std::string_view placeholder, const std::string& text) {
        ViewTester t = page();
        const auto f = t.find("text_input", placeholder);
        if (!f) return ::testing::AssertionFailure() << "no field " << placeholder;
        if (!click(centre(f->bounds)) || !x11::type_text(text)) return ::testing::AssertionFailure() << "typing failed";
        for (const Message& m : ViewTester::of<Message>(t.type_into(placeholder, text))) mirror_.send(m);
        return ::testing::AssertionSuccess();
    }

    /// Opens the settings screen: the sidebar entry when it shows one, else the command palette.
    ::testing::AssertionResult open_settings() {
        const std::string title(screen_title(Screen::Settings));
        ViewTester t = page();
        if (const auto entry = button_starting(t, title)) {
            if (!click(centre(entry->bounds))) return ::testing::AssertionFailure() << "click failed";
        } else {
            const auto search = button_starting(t, "Chercher…");
            if (!search) return ::testing::AssertionFailure() << "no search button";
            (void)click(centre(search->bounds));
            mirror_.send(OpenCommandPalette{});
            settled_capture(window_->id, 5.0);
            ViewTester palette = page();
            const auto field =
                palette.find("text_input", "Chercher un écran, un conducteur, un véhicule… (Échap pour fermer)");
            if (!field) return ::testing::AssertionFailure() << "no palette field";
            (void)click(centre(field->bounds));
            (void)x11::type_text("Param");
            mirror_.send(PaletteQueryChanged{"Param"});
            settled_capture(window_->id, 5.0);
            ViewTester found = page();
            const auto item = button_starting(found, title + " " + std::string(screen_subtitle(Screen::Settings)));
            if (!item) return ::testing::AssertionFailure() << "the palette lists no " << title;
            (void)click(centre(item->bounds));
        }
        mirror_.send(Navigate{Screen::Settings});
        if (!wait_for_screen(Screen::Settings)) return ::testing::AssertionFailure() << "the window never showed " << title;
        return ::testing::AssertionSuccess();
    }

    bool wait_for_screen(Screen screen) {
        const std::string expected =
            "Melvora — " + std::string(screen_title(screen)) + " · " + mirror_.app().operator_name.value_or("");
        if (!x11::wait_for_title(window_->id, expected, 15.0)) return false;
        return settled_capture(window_->id, 15.0).has_value();
    }

    bool wait_for_change(std::string_view prefix, std::size_t from) {
        return test::eventually(
            [&] {
                auto all = server_.accepted_changes();
                return all.size() > from && contains({all.begin() + static_cast<std::ptrdiff_t>(from), all.end()}, prefix);
            },
            15.0);
    }

    void shot(const std::string& name) {
        const auto image = settled_capture(window_->id, 15.0);
        ASSERT_TRUE(image) << name;
        const std::string path = (shots_ / ("settings-" + name + ".png")).string();
        ASSERT_TRUE(test::save_png(*image, path));
        ::testing::Test::RecordProperty("screenshot_" + name, path);
    }

    void expect_clean(const std::string& step, const SharedLog& log) {
        const std::string output = program_.output(), logged = log.text();
        EXPECT_EQ(test::lines_with(output.substr(std::min(program_seen_, output.size())), kErrorToast), "") << "after " << step;
        EXPECT_EQ(logged.substr(std::min(server_seen_, logged.size())), "") << "the server, after " << step;
        program_seen_ = output.size();
        server_seen_ = logged.size();
    }

private:
    demo::DemoServer server_;
    Mirror mirror_;
    Program program_;
    std::optional<x11::TopLevel> window_;
    ui::Size size_{};
    std::filesystem::path shots_;
    std::size_t program_seen_ = 0, server_seen_ = 0;
};

constexpr const char* kSlugs[] = {"general", "establishments", "categories", "accounts", "driver-app", "audit", "password"};

TEST(SettingsWindow, EveryTabACategorySavedBothThemesThenLogout) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    SettingsSession s(&server_log_stream);
    ASSERT_NO_FATAL_FAILURE(s.start());
    ASSERT_TRUE(s.open_settings());

    // A vehicle category, created from its tab.
    ASSERT_TRUE(s.press("Catégories véh."));
    ASSERT_TRUE(s.press("Nouvelle catég.", false));  // the form keeps its place
    ASSERT_TRUE(s.type("STD-12", "MID-W"));
    ASSERT_TRUE(s.type("Autocar Grand Tourisme 55 pl.", kCategory));
    ASSERT_TRUE(s.type("55", "29"));
    ASSERT_TRUE(s.type("2.15", "1,65"));
    const std::size_t changes = s.server().accepted_changes().size();
    ASSERT_TRUE(s.press("Enregistrer la catégorie"));
    ASSERT_TRUE(s.wait_for_change("POST /api/vehicle-categories", changes)) << "the server saw no category created";
    ASSERT_TRUE(test::eventually([&] { return s.page().find_text(kCategory).has_value(); }, 10.0))
        << "the list does not show the new category";
    const auto& listed = s.mirror().app().vehicle_categories;
    const auto made = std::find_if(listed.begin(), listed.end(), [](const VehicleCategory& c) { return c.name == kCategory; });
    ASSERT_NE(made, listed.end());
    EXPECT_EQ(made->seats, 29);
    EXPECT_EQ(made->pricePerKm, 1.65);
    EXPECT_EQ(s.mirror().app().vehicle_category_form.editing_id, made->id) << "the form did not take the id of the reply";
    s.expect_clean("the category", server_log);

    // Every tab, in the dark theme (the program's default), then in the light one.
    for (const char* theme : {"dark", "light"}) {
        for (std::size_t i = 0; i < views::kSettingsTabLabels.size(); ++i) {
            ASSERT_TRUE(s.press(views::kSettingsTabLabels[i], false));  // the shot waits for the window
            s.shot(std::string(kSlugs[i]) + "-" + theme);
        }
        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.press(views::kSettingsTabLabels[0]));
            ASSERT_TRUE(s.press("Thème clair (Albâtre)"));
        }
    }
    s.expect_clean("the tabs", server_log);

    // Logout from the general tab.
    ASSERT_TRUE(s.press(views::kSettingsTabLabels[0]));
    const std::size_t seen = s.server().requests().size();
    ASSERT_TRUE(s.press("Se déconnecter"));
    ASSERT_TRUE(x11::wait_for_title(s.window_id(), kLoginTitle, 15.0)) << "the window did not go back to the login";
    EXPECT_TRUE(test::eventually(
        [&] {
            const auto all = s.server().requests();
            const std::vector<std::string> after(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
            return contains(after, "POST /api/live/leave") && contains(after, "POST /api/auth/logout");
        },
        15.0))
        << "the server saw no leave notice or no logout";
    EXPECT_TRUE(s.page().find("button", "Se connecter à Melvora"));
    s.shot("logged-out-light");
    s.expect_clean("the logout", server_log);
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

}  // namespace
}  // namespace melvora::app
