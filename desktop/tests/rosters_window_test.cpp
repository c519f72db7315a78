// End to end: the "Roulements" and "Services agents" screens of the demo operator through the
// window. A duty brush paints the first cell of the current roster and "Enregistrer la grille"
// saves it (the server must accept the PUT and hold the cell); then the agent-service table. Both
// screens are captured in the dark and the light theme (screens/rosters-*.png).
//
// Where to click comes from a headless App that follows the program on a demo server of its own
// (same data); a second one, on the program's server, reads what the server holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "app/state/shell_types.hpp"
#include "app/update/roster_rules.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::app {
namespace {

using test::SharedLog;
using test::settled_capture;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";

/// A headless App logged in on `url` (its own demo server when none is given).
class Headless {
public:
    explicit Headless(std::optional<std::string> url = std::nullopt) {
        if (!url) {
            own_.emplace();
            url = own_->url();
        }
        app_ = App::boot(test::headless_services([u = *url] { return test::headless_settings(u, "rosters-mirror"); })).first;
    }
    const App& app() const { return app_; }
    void send(Message m) { test::run_to_end(app_, runtime_, std::move(m), 200); }
    void log_in() {
        app_.login_username = "demo";
        app_.login_password = "demo";
        send(Login{});
    }

private:
    std::optional<demo::DemoServer> own_;
    InlineRuntime runtime_;
    App app_;
};

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// The first button whose text is `label` or begins with `label` and a space.
std::optional<Found> button_starting(const ViewTester& t, std::string_view label) {
    for (Found& f : t.find_all("button"))
        if (f.text == label || (f.text.size() > label.size() && f.text.starts_with(label) && f.text[label.size()] == ' '))
            return f;
    return std::nullopt;
}

/// The centre of the first button whose click asks for M.
template <class M>
std::optional<ui::Point> button_sending(ui::Element view, ui::Size size) {
    ViewTester t(std::move(view), size);
    for (const Found& b : t.find_all("button")) {
        const ui::Point c = centre(b.bounds);
        for (const Message& m : ViewTester::of<Message>(t.click(c)))
            if (m.get_if<M>()) return c;
    }
    return std::nullopt;
}

/// The Monday cell of the first week: the first button right of the label "Sem. 1", on its line.
std::optional<Found> first_cell(const ViewTester& t) {
    const auto label = t.find_text("Sem. 1");
    if (!label) return std::nullopt;
    const float y = label->bounds.y + label->bounds.height / 2;
    std::optional<Found> best;
    for (const Found& b : t.find_all("button"))
        if (b.bounds.y <= y && y <= b.bounds.y + b.bounds.height && b.bounds.x > label->bounds.x &&
            (!best || b.bounds.x < best->bounds.x))
            best = b;
    return best;
}

TEST(RostersWindow, PaintSaveAndAgentServicesInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    demo::ServerOptions options;
    options.log = &server_log_stream;
    demo::DemoServer server(options);
    Headless mirror;
    Headless checker(server.url());

    const std::filesystem::path shots = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
    std::filesystem::create_directories(shots);

    test::Program program(server.url());
    ASSERT_TRUE(program.started());
    const std::optional<x11::TopLevel> w = x11::wait_for_window(kLoginTitle, 20.0);
    ASSERT_TRUE(w) << "no window titled like the program";
    const ui::Size size{static_cast<float>(w->width), static_cast<float>(w->height)};
    auto click = [&](ui::Point p) { return x11::click(w->id, static_cast<int>(p.x), static_cast<int>(p.y)); };
    auto shoot = [&](const std::string& name) {
        const std::optional<x11::Image> shot = settled_capture(w->id, 15.0);
        ASSERT_TRUE(shot) << name;
        const std::string path = (shots / ("rosters-" + name + ".png")).string();
        ASSERT_TRUE(test::save_png(*shot, path));
        RecordProperty("screenshot_" + name, path);
    };
    auto press = [&](std::string_view label) {
        ViewTester page(mirror.app().view(), size);
        const auto b = button_starting(page, label);
        EXPECT_TRUE(b) << "no button " << label;
        if (b) {
            EXPECT_TRUE(click(centre(b->bounds)));
        }
    };

    // Log in through the login screen, at points that hit the controls before and after the
    // health check has answered.
    {
        ViewTester before_check(mirror.app().view(), size);
        mirror.send(TestConnection{});
        ViewTester after_check(mirror.app().view(), size);
        auto target = [&](const char* kind, const char* text) -> std::optional<ui::Point> {
            const auto a = before_check.find(kind, text), b = after_check.find(kind, text);
            if (!a || !b) return std::nullopt;
            return test::common_centre(a->bounds, b->bounds);
        };
        const auto user_field = target("text_input", "prenom.nom");
        const auto password_field = target("text_input", "••••••••••••");
        const auto login_button = target("button", "Se connecter à Melvora");
        ASSERT_TRUE(user_field && password_field && login_button);
        settled_capture(w->id, 5.0);
        ASSERT_TRUE(click(*user_field));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*password_field));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*login_button));
    }
    mirror.log_in();
    checker.log_in();
    ASSERT_TRUE(mirror.app().operator_name && checker.app().operator_name);
    const std::string operator_name = *mirror.app().operator_name;
    auto wait_title = [&](Screen s) {
        const std::string expected = "Melvora — " + std::string(screen_title(s)) + " · " + operator_name;
        ASSERT_TRUE(x11::wait_for_title(w->id, expected, 15.0)) << x11::window_title(w->id).value_or("(no title)");
    };
    wait_title(Screen::ControlStation);
    settled_capture(w->id, 10.0);

    // The rosters screen through the sidebar.
    press(screen_title(Screen::Rosters));
    mirror.send(Navigate{Screen::Rosters});
    wait_title(Screen::Rosters);
    ASSERT_FALSE(mirror.app().rosters.empty()) << "the demo network has no roster";
    ASSERT_GE(mirror.app().duty_summaries.size(), 2u) << "the demo network has no duty to paint";
    const Uuid roster = current_roster(mirror.app())->id;
    shoot("grid-dark");

    // The second duty as the brush, painted into Monday of week 1, then saved.
    const DutySummaryDto brush = mirror.app().duty_summaries[1];
    press(views::roster_brush_label(brush));
    mirror.send(SelectRosterBrush{brush.id});
    settled_capture(w->id, 10.0);
    {
        ViewTester page(mirror.app().view(), size);
        const auto cell = first_cell(page);
        ASSERT_TRUE(cell) << "no cell in week 1";
        ASSERT_TRUE(click(centre(cell->bounds)));
    }
    mirror.send(PaintRosterCell{0});
    settled_capture(w->id, 10.0);
    press("Enregistrer la grille");
    mirror.send(SaveRoster{});
    const std::string put = "PUT /api/rosters/" + roster.to_string();
    EXPECT_TRUE(test::eventually(
        [&] {
            const auto changes = server.accepted_changes();
            return std::find(changes.begin(), changes.end(), put) != changes.end();
        },
        10.0))
        << "the server did not accept " << put;
    checker.send(Navigate{Screen::Rosters});
    const RosterDto* held = current_roster(checker.app());
    ASSERT_TRUE(held && !held->cells.empty());
    EXPECT_EQ(held->id, roster);
    EXPECT_EQ(held->cells[0].dutyId, brush.id);
    EXPECT_FALSE(held->cells[0].rest);
    shoot("saved-dark");

    // The agent-service table.
    press(screen_title(Screen::AgentServices));
    mirror.send(Navigate{Screen::AgentServices});
    wait_title(Screen::AgentServices);
    ASSERT_TRUE(mirror.app().crew_board) << "no crew board";
    EXPECT_FALSE(mirror.app().crew_board->rows.empty());
    {
        ViewTester page(mirror.app().view(), size);
        const std::string count = std::to_string(mirror.app().crew_board->rows.size());
        EXPECT_TRUE(page.find_text(count + " / " + count + " courses"));
    }
    shoot("agent-services-dark");

    // Both screens in the light theme.
    // The program's title bar shows who is on line (itself and the checker); the mirror, which
    // follows no live feed, is given the same so that its title bar lays out alike.
    App shown = mirror.app();
    shown.live_people.resize(2);
    const auto theme = button_sending<ToggleTheme>(shown.view(), size);
    ASSERT_TRUE(theme) << "no theme button";
    ASSERT_TRUE(click(*theme));
    mirror.send(ToggleTheme{});
    shoot("agent-services-light");
    press(screen_title(Screen::Rosters));
    mirror.send(Navigate{Screen::Rosters});
    wait_title(Screen::Rosters);
    shoot("grid-light");

    EXPECT_EQ(test::lines_with(program.output(), kErrorToast), "");
    EXPECT_EQ(server_log.text(), "");
    EXPECT_EQ(server.unknown_route_count(), 0u);
    ASSERT_TRUE(x11::request_close(w->id));
    const std::optional<int> status = program.wait(30.0);
    ASSERT_TRUE(status) << "the program did not end after the close request";
    EXPECT_TRUE(WIFEXITED(*status));
}

}  // namespace
}  // namespace melvora::app
