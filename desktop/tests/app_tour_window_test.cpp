// End to end: the built program under a display (Xvfb in CI) against the demo server. The tour
// logs in through the login screen, then at the window's opening size and at its minimum size, in
// the dark and then the light theme, opens every screen through the sidebar (or the command palette
// when the sidebar does not show the entry), waits for the screen to settle and saves a screenshot
// of it. It fails on any error toast, any request the server had no route for, anything the
// server logged, or a session that ended on the way.
//
// Where to click comes from a headless App in the same state: it talks to a second demo server
// (same data, its own sessions) and follows the program screen by screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/message/appearance.hpp"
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
#include "util/dates.hpp"

namespace melvora::app {
namespace {

using test::SharedLog;

using Clock = std::chrono::steady_clock;
using test::common_centre;
using test::lines_with;
using test::Program;
using test::settled_capture;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";

/// The screens in the order of the tour, with the names of their screenshots.
struct Stop {
    Screen screen;
    const char* slug;
};
constexpr Stop kTour[] = {
    {Screen::ControlStation, "control-station"},
    {Screen::DayPlanning, "day-planning"},
    {Screen::Staff, "staff"},
    {Screen::NetworkMap, "network-map"},
    {Screen::Graph, "graph"},
    {Screen::VehicleBlocks, "vehicle-blocks"},
    {Screen::DriverDuties, "driver-duties"},
    {Screen::Rosters, "rosters"},
    {Screen::AgentServices, "agent-services"},
    {Screen::RegularServices, "regular-services"},
    {Screen::Contracts, "contracts"},
    {Screen::Quotes, "quotes"},
    {Screen::Invoices, "invoices"},
    {Screen::Subcontracting, "subcontracting"},
    {Screen::Customers, "customers"},
    {Screen::Payroll, "payroll"},
    {Screen::Fleet, "fleet"},
    {Screen::Workshop, "workshop"},
    {Screen::Settings, "settings"},
};
static_assert(std::size(kTour) == screen_count);

/// The window's size at opening and its minimum size, each in the dark and then the light theme.
struct Pass {
    ui::Size size;
    bool light;
};
constexpr Pass kPasses[] = {{{1360, 820}, false}, {{900, 560}, false}, {{1360, 820}, true}, {{900, 560}, true}};

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// The first button whose text is `label` or begins with `label` and a space.
std::optional<ui::testing::Found> button_starting(const ui::testing::ViewTester& t, std::string_view label) {
    for (ui::testing::Found& f : t.find_all("button")) {
        if (f.text == label || (f.text.size() > label.size() && f.text.starts_with(label) && f.text[label.size()] == ' '))
            return f;
    }
    return std::nullopt;
}

/// Whether a click at `p` on the tester's view asks for `screen`.
bool click_navigates(ui::testing::ViewTester& t, ui::Point p, Screen screen) {
    for (const Message& m : ui::testing::ViewTester::of<Message>(t.click(p))) {
        if (const auto* n = m.get_if<Navigate>(); n && n->screen == screen) return true;
    }
    return false;
}

/// The longest run of ASCII characters of the title, trimmed: a palette query xdotool types as is.
std::string ascii_query(std::string_view title) {
    std::string best, run;
    auto close_run = [&] {
        const std::size_t a = run.find_first_not_of(' '), b = run.find_last_not_of(' ');
        if (a != std::string::npos && b - a + 1 > best.size()) best = run.substr(a, b - a + 1);
        run.clear();
    };
    for (char c : title) {
        if (static_cast<unsigned char>(c) < 0x80) run += c;
        else close_run();
    }
    close_run();
    return best;
}

TEST(EndToEndTour, VisitsEveryScreenWithoutErrors) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    demo::ServerOptions options;
    options.log = &server_log_stream;
    demo::DemoServer server(options);
    test::Mirror mirror("tour-mirror");

    const std::filesystem::path shots = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
    std::filesystem::create_directories(shots);

    Program program(server.url());
    ASSERT_TRUE(program.started());
    const std::optional<x11::TopLevel> w = x11::wait_for_window(kLoginTitle, 20.0);
    ASSERT_TRUE(w) << "no window titled like the program";
    ui::Size size{static_cast<float>(w->width), static_cast<float>(w->height)};
    auto click = [&](ui::Point p) { return x11::click(w->id, static_cast<int>(p.x), static_cast<int>(p.y)); };

    // Each check names the step it follows and reports what the logs gained since the last one.
    std::size_t program_seen = 0, server_seen = 0;
    auto expect_clean_logs = [&](const std::string& step) {
        const std::string output = program.output(), logged = server_log.text();
        EXPECT_EQ(lines_with(output.substr(std::min(program_seen, output.size())), kErrorToast), "") << "after " << step;
        EXPECT_EQ(logged.substr(std::min(server_seen, logged.size())), "") << "the server, after " << step;
        program_seen = output.size();
        server_seen = logged.size();
    };
    auto expect_clean = [&](const std::string& step) {
        expect_clean_logs(step);
        EXPECT_FALSE(program.wait(0)) << "the program ended after " << step;
    };

    // The login screen, at points that hit its controls before and after the health check.
    ASSERT_TRUE(test::log_in_through_window(mirror, w->id, size));
    const std::string operator_name = *mirror.app().operator_name;

    std::vector<std::string> by_palette;
    for (const auto& [pass_size, light] : kPasses) {
        const std::string pass = std::to_string(static_cast<int>(pass_size.width)) + "x" +
                                 std::to_string(static_cast<int>(pass_size.height)) + (light ? "-light" : "-dark");
        if (pass_size != size) {
            ASSERT_TRUE(x11::resize(w->id, static_cast<int>(pass_size.width), static_cast<int>(pass_size.height)));
            ASSERT_TRUE(test::eventually(
                [&] {
                    const std::optional<x11::Image> shot = x11::capture(w->id);
                    return shot && shot->width == static_cast<int>(pass_size.width) &&
                           shot->height == static_cast<int>(pass_size.height);
                },
                60.0))
                << "the window did not take the size " << pass;
            size = pass_size;
        }
        if (light != mirror.app().light_theme) {
            // The title bar's theme button, wherever the bar puts it at this size.
            ui::testing::ViewTester page(mirror.app().view(), size);
            std::optional<ui::Point> toggle;
            for (const ui::testing::Found& b : page.find_all("button")) {
                for (const Message& m : ui::testing::ViewTester::of<Message>(page.click(centre(b.bounds))))
                    if (!toggle && m.get_if<ToggleTheme>()) toggle = centre(b.bounds);
            }
            ASSERT_TRUE(toggle) << "no theme button in the title bar";
            ASSERT_TRUE(click(*toggle));
            mirror.send(ToggleTheme{});
        }
        for (std::size_t i = 0; i < std::size(kTour); ++i) {
            const Stop& stop = kTour[i];
            const std::string title(screen_title(stop.screen));
            if (mirror.app().screen != stop.screen) {
                // The sidebar entry when a click there reaches the screen, else the command palette.
                ui::testing::ViewTester page(mirror.app().view(), size);
                const auto entry = button_starting(page, stop.screen == Screen::Settings ? "Paramètres" : title);
                ASSERT_TRUE(entry) << "no sidebar entry for " << title;
                if (click_navigates(page, centre(entry->bounds), stop.screen)) {
                    ASSERT_TRUE(click(centre(entry->bounds)));
                } else {
                    if (std::find(by_palette.begin(), by_palette.end(), title) == by_palette.end())
                        by_palette.push_back(title);
                    const auto search = button_starting(page, "Chercher…");
                    ASSERT_TRUE(search) << "no search button";
                    ASSERT_TRUE(click(centre(search->bounds)));
                    mirror.send(OpenCommandPalette{});
                    settled_capture(w->id, 5.0);

                    ui::testing::ViewTester palette(mirror.app().view(), size);
                    const auto field =
                        palette.find("text_input", "Chercher un écran, un conducteur, un véhicule… (Échap pour fermer)");
                    ASSERT_TRUE(field) << "no palette search field";
                    const std::string query = ascii_query(title);
                    ASSERT_TRUE(click(centre(field->bounds)));
                    ASSERT_TRUE(x11::type_text(query));
                    mirror.send(PaletteQueryChanged{query});
                    settled_capture(w->id, 5.0);

                    // The palette lists screens as "<title> <subtitle> Écran"; the sidebar's entry sits below.
                    ui::testing::ViewTester found(mirror.app().view(), size);
                    const auto item = button_starting(found, title + " " + std::string(screen_subtitle(stop.screen)));
                    ASSERT_TRUE(item) << "the palette lists no " << title << " for \"" << query << "\"";
                    ASSERT_TRUE(click_navigates(found, centre(item->bounds), stop.screen))
                        << "the palette entry of " << title << " is out of reach";
                    ASSERT_TRUE(click(centre(item->bounds)));
                }
                mirror.send(Navigate{stop.screen});
            }
            const std::string expected = "Melvora — " + title + " · " + operator_name;
            ASSERT_TRUE(x11::wait_for_title(w->id, expected, 15.0))
                << "expected " << expected << ", the window reads " << x11::window_title(w->id).value_or("(no title)");

            const std::optional<x11::Image> shot = settled_capture(w->id, 15.0);
            ASSERT_TRUE(shot);
            char number[4];
            std::snprintf(number, sizeof number, "%02zu", i + 1);
            ASSERT_EQ(shot->width, static_cast<int>(size.width)) << title << " at " << pass;
            const std::string name = std::string(number) + "-" + stop.slug + "-" + pass;
            const std::string path = (shots / (name + ".png")).string();
            ASSERT_TRUE(test::save_png(*shot, path));
            RecordProperty("screenshot_" + name, path);
            expect_clean(title + " at " + pass);
            // A session that ended takes the window back to the login title.
            ASSERT_EQ(x11::window_title(w->id).value_or(""), expected) << "the session ended on " << title;
        }
    }
    if (!by_palette.empty()) {
        std::string list;
        for (const std::string& t : by_palette) list += (list.empty() ? "" : ", ") + t;
        RecordProperty("reached_through_the_palette", list);
    }

    EXPECT_EQ(server.unknown_route_count(), 0u) << [&] {
        std::string routes;
        for (const std::string& r : server.unknown_routes()) routes += r + "\n";
        return routes;
    }();
    ASSERT_TRUE(x11::request_close(w->id));
    const std::optional<int> status = program.wait(30.0);
    ASSERT_TRUE(status) << "the program did not end after the close request";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    expect_clean_logs("the close request");
}

}  // namespace
}  // namespace melvora::app
