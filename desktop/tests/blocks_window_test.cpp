// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// "Journées véhicules" and "Habillage" screens. It shows the block board of the demo day, runs the
// automatic chaining of the first active regime through its confirmation, compares the scenarios,
// opens a block's panel, then a duty's panel with the work rules, and saves screenshots in the dark
// and the light theme under screens/blocks-*.png.
//
// Where to click comes from a headless App on a second demo server (same data, its own writes): it
// is sent the messages the same clicks give in its view, so it follows the program step by step.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "app/state/shell_types.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"

namespace melvora::app {
namespace {

using test::settled_capture;
using test::SharedLog;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";

class Mirror {
public:
    Mirror() {
        app_ = App::boot(test::headless_services([u = server_.url()] { return test::headless_settings(u, "blocks-mirror"); }))
                   .first;
    }
    const App& app() const { return app_; }
    void send(Message m) { test::run_to_end(app_, runtime_, std::move(m), 200); }
    void log_in() {
        app_.login_username = "demo";
        app_.login_password = "demo";
        send(Login{});
    }

private:
    demo::DemoServer server_;
    InlineRuntime runtime_;
    App app_;
};

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// The last button whose text is `label` or begins with it.
std::optional<Found> button_starting(const ViewTester& t, std::string_view label) {
    std::optional<Found> out;
    for (Found& f : t.find_all("button"))
        if (f.text == label || f.text.starts_with(label)) out = f;
    return out;
}

/// The largest canvas: the board (the splitters are canvases too).
std::optional<Found> board_of(const ViewTester& t) {
    const auto canvases = t.find_all("canvas");
    if (canvases.empty()) return std::nullopt;
    return *std::max_element(canvases.begin(), canvases.end(), [](const Found& a, const Found& b) {
        return a.bounds.width * a.bounds.height < b.bounds.width * b.bounds.height;
    });
}

TEST(BlocksWindow, BoardAutomaticRunScenariosAndPanelsInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    demo::ServerOptions options;
    options.log = &server_log_stream;
    demo::DemoServer server(options);
    Mirror mirror;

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
        const std::string path = (shots / ("blocks-" + name + ".png")).string();
        ASSERT_TRUE(test::save_png(*shot, path));
        RecordProperty("screenshot_" + name, path);
    };
    // Clicks the point in the window and hands the mirror what the same click gives in its view.
    auto click_both = [&](ui::Point at) {
        ViewTester page(mirror.app().view(), size);
        settled_capture(w->id, 10.0, 2);
        EXPECT_TRUE(click(at));
        for (const Message& m : ViewTester::of<Message>(page.click(at))) mirror.send(m);
    };
    auto press = [&](std::string_view label) {
        ViewTester page(mirror.app().view(), size);
        const auto b = button_starting(page, label);
        EXPECT_TRUE(b) << "no button " << label;
        if (b) click_both(centre(b->bounds));
    };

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
    ASSERT_TRUE(mirror.app().operator_name);
    const std::string operator_name = *mirror.app().operator_name;
    auto wait_title = [&](Screen s) {
        const std::string expected = "Melvora — " + std::string(screen_title(s)) + " · " + operator_name;
        ASSERT_TRUE(x11::wait_for_title(w->id, expected, 15.0)) << x11::window_title(w->id).value_or("(no title)");
    };
    wait_title(Screen::ControlStation);

    // The block board of the demo day.
    press(screen_title(Screen::VehicleBlocks));
    wait_title(Screen::VehicleBlocks);
    ASSERT_EQ(mirror.app().screen, Screen::VehicleBlocks);
    ASSERT_TRUE(mirror.app().block_board) << "the demo has no block board";
    ASSERT_FALSE(mirror.app().block_board->blocks.empty());
    {
        ViewTester page(mirror.app().view(), size);
        for (const char* s : {"Journées véhicules", "Courses à ranger", "Km commerciaux", "RÉGIMES ACTIFS :"})
            EXPECT_TRUE(page.find_text(s)) << s;
    }
    shoot("board-dark");

    // The automatic chaining of the first active regime, through its confirmation.
    const std::size_t unassigned = mirror.app().block_board->unassigned.size();
    press("Optimiser « ");
    ASSERT_TRUE(mirror.app().pending_confirmation) << "no confirmation";
    press("Lancer l'optimisation");
    EXPECT_FALSE(mirror.app().pending_confirmation);
    ASSERT_TRUE(mirror.app().block_board);
    EXPECT_LE(mirror.app().block_board->unassigned.size(), unassigned);
    ASSERT_FALSE(mirror.app().toasts.empty());
    EXPECT_NE(mirror.app().toasts.back().text.find("voitures construites"), std::string::npos);

    // Its scenarios, side by side.
    press("Scénarios");
    ASSERT_TRUE(mirror.app().block_scenarios);
    EXPECT_FALSE(mirror.app().block_scenarios->scenarios.empty());
    {
        ViewTester page(mirror.app().view(), size);
        EXPECT_TRUE(button_starting(page, "Appliquer")) << "no scenario card";
    }
    shoot("scenarios-dark");

    // A block's panel: a press on the first row's label.
    {
        ViewTester page(mirror.app().view(), size);
        const auto board = board_of(page);
        ASSERT_TRUE(board) << "no board";
        click_both({board->bounds.x + 60, board->bounds.y + 32 + 18});
    }
    ASSERT_TRUE(mirror.app().selected_block);
    {
        ViewTester page(mirror.app().view(), size);
        EXPECT_TRUE(page.find_text("FICHE JOURNÉE VÉHICULE"));
    }
    shoot("block-panel-dark");

    // The duty board, a duty's panel and the work rules.
    press(screen_title(Screen::DriverDuties));
    wait_title(Screen::DriverDuties);
    ASSERT_TRUE(mirror.app().duty_board) << "the demo has no duty board";
    ASSERT_FALSE(mirror.app().duty_board->duties.empty());
    press("Règles de travail");
    ASSERT_TRUE(mirror.app().work_rules_open);
    {
        ViewTester page(mirror.app().view(), size);
        const auto board = board_of(page);
        ASSERT_TRUE(board) << "no duty board";
        click_both({board->bounds.x + 60, board->bounds.y + 32 + 18});
    }
    ASSERT_TRUE(mirror.app().selected_duty);
    {
        ViewTester page(mirror.app().view(), size);
        EXPECT_TRUE(page.find_text("DÉROULÉ DE LA JOURNÉE"));
        EXPECT_TRUE(page.find_text("Règles de travail (accord d'entreprise)"));
    }
    shoot("duty-panel-dark");

    // The light theme on both screens.
    {
        ViewTester page(mirror.app().view(), size);
        std::optional<ui::Point> theme;
        for (const Found& b : page.find_all("button"))
            for (const Message& m : ViewTester::of<Message>(page.click(centre(b.bounds))))
                if (!theme && m.get_if<ToggleTheme>()) theme = centre(b.bounds);
        ASSERT_TRUE(theme) << "no theme button";
        click_both(*theme);
    }
    ASSERT_TRUE(mirror.app().light_theme);
    shoot("duty-panel-light");
    press(screen_title(Screen::VehicleBlocks));
    wait_title(Screen::VehicleBlocks);
    shoot("block-panel-light");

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
