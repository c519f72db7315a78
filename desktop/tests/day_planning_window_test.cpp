// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// control station and the day-planning screen. It looks at the key figures and the queue, shows
// the board by driver and by vehicle, drags a service onto another driver (the server then holds
// the new driver), records an incident through its form, and saves a screenshot of every tab in
// the dark and the light theme under screens/day-*.png.
//
// Where to click comes from a headless App following the program on a second demo server (same
// data, its own writes); what the program's server holds is read by a third App logged in there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "app/confirmation.hpp"
#include "app/message/appearance.hpp"
#include "app/message/results.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "app/state/shell_types.hpp"
#include "app/tasks/day_tasks.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"
#include "util/dates.hpp"
#include "views/day_planning/day_planning_screen.hpp"
#include "views/day_planning/planning_board.hpp"

namespace melvora::app {
namespace {

using test::SharedLog;

using Clock = std::chrono::steady_clock;
using test::settled_capture;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";
constexpr const char* kIncidentText = "Bus 12 en panne rue Pasteur";
constexpr const char* kMessageTitle = "Neige sur le plateau";

/// The mirror's view with the send confirmation of the composer open, as the program shows it.
ui::Element program_view_with_confirmation(const App& app) {
    App copy = app;
    copy.pending_confirmation = confirm_action(
        std::string("Diffuser ce message à tous les conducteurs ?"),
        std::string("Le message sera diffusé à l'ensemble des conducteurs actifs sur leur portail mobile."), "Diffuser à tous",
        Message{SendDriverMessage{}}).request;
    return copy.view();
}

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

/// A service of the board to drag and the lane to drop it on, in window coordinates.
struct Move {
    Uuid segment;
    Uuid to_driver;
    ui::Point from;
    ui::Point to;
};

/// A service of a driver lane whose bar is wide enough to grab, and the next driver's lane.
std::optional<Move> pick_move(const App& app, ui::Rect canvas) {
    const DayPlanDto& plan = *app.day_plan;
    const auto lanes = views::planning_board_lanes(plan, PlanningBoardMode::ByDriver, app.planning_filter);
    views::BoardGeometry g;
    g.width = canvas.width;
    g.height = canvas.height;
    g.label_width = views::clamp_label_width(app.settings.planningLeftColW);
    g.view_start = app.planning_window.first;
    g.view_end = app.planning_window.second;
    g.lanes = lanes.size();
    for (const CirculationDto& c : plan.circulations) {
        if (!c.driverId || c.cancelled) continue;
        const auto k = views::row_index_of_id(PlanningBoardMode::ByDriver, c, lanes);
        if (!k || *k == 0 || *k + 1 >= lanes.size() || !lanes[*k + 1].id) continue;
        if (g.lane_top(*k + 1) + views::kLaneHeight > g.height) continue;
        const auto bar = g.bar(c, *k);
        if (bar.left < g.label_width + 4 || bar.right > g.width - 10 || bar.right - bar.left < 40) continue;
        const float x = (bar.left + bar.right) / 2;
        return Move{c.segmentId, *lanes[*k + 1].id, {canvas.x + x, canvas.y + bar.top + 14},
                    {canvas.x + x, canvas.y + g.lane_top(*k + 1) + views::kLaneHeight / 2}};
    }
    return std::nullopt;
}

const CirculationDto* find_item(const App& app, const Uuid& segment) {
    return app.day_plan ? find_circulation(*app.day_plan, segment) : nullptr;
}

constexpr const char* kTabSlugs[9] = {"board", "counters", "actuals", "incidents", "chains",
                                      "unavailabilities", "requests", "pta", "messages"};

TEST(DayPlanningWindow, BoardDragIncidentAndEveryTabInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    demo::ServerOptions options;
    options.log = &server_log_stream;
    demo::DemoServer server(options);
    test::Mirror mirror("day-window-mirror");
    test::Mirror checker("day-window-checker", server.url());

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
        const std::string path = (shots / ("day-" + name + ".png")).string();
        ASSERT_TRUE(test::save_png(*shot, path));
        RecordProperty("screenshot_" + name, path);
    };
    auto press = [&](std::string_view label) {
        ViewTester page(mirror.app().view(), size);
        const auto b = button_starting(page, label);
        EXPECT_TRUE(b) << "no button " << label;
        if (!b) return;
        // A tab the bar scrolled partly out of sight is clicked on its visible part.
        ui::Point at = centre(b->bounds);
        if (const auto sheets = button_starting(page, "Feuilles de route PDF");
            sheets && label != "Feuilles de route PDF" && b->bounds.y < sheets->bounds.y + sheets->bounds.height &&
            b->bounds.x + b->bounds.width > sheets->bounds.x - 20)
            at.x = (b->bounds.x + sheets->bounds.x - 24) / 2;
        EXPECT_TRUE(click(at));
    };

    // Log in through the login screen, at points that hit the controls before and after the
    // health check has answered.
    ASSERT_TRUE(test::log_in_through_window(mirror, w->id, size));
    checker.log_in();
    ASSERT_TRUE(mirror.app().operator_name && checker.app().operator_name);
    const std::string operator_name = *mirror.app().operator_name;
    auto wait_title = [&](Screen s) {
        const std::string expected = "Melvora — " + std::string(screen_title(s)) + " · " + operator_name;
        ASSERT_TRUE(x11::wait_for_title(w->id, expected, 15.0)) << x11::window_title(w->id).value_or("(no title)");
    };

    // The control station: its key figures and its queue.
    wait_title(Screen::ControlStation);
    {
        ViewTester page(mirror.app().view(), size);
        for (const char* s : {"Circulations actives", "Sans conducteur", "Conflits détectés", "File À traiter"})
            EXPECT_TRUE(page.find_text(s)) << s;
    }
    shoot("control-station-dark");

    // The day-planning screen through its sidebar entry; the board by driver, then by vehicle.
    press(screen_title(Screen::DayPlanning));
    mirror.send(Navigate{Screen::DayPlanning});
    wait_title(Screen::DayPlanning);
    ASSERT_TRUE(mirror.app().day_plan) << "the demo has no day plan";
    shoot("board-by-driver-dark");
    press("Par véhicule");
    mirror.send(SetPlanningBoardMode{PlanningBoardMode::ByVehicle});
    shoot("board-by-vehicle-dark");
    press("Par conducteur");
    mirror.send(SetPlanningBoardMode{PlanningBoardMode::ByDriver});
    settled_capture(w->id, 10.0);

    // Drag a service onto the next driver's lane.
    {
        ViewTester page(mirror.app().view(), size);
        const auto canvases = page.find_all("canvas");
        ASSERT_FALSE(canvases.empty()) << "no board";
        // The board is the widest canvas (the splitters are canvases too).
        const Found board = *std::max_element(canvases.begin(), canvases.end(), [](const Found& a, const Found& b) {
            return a.bounds.width * a.bounds.height < b.bounds.width * b.bounds.height;
        });
        const auto move = pick_move(mirror.app(), board.bounds);
        ASSERT_TRUE(move) << "no service to drag on the visible board";
        ASSERT_TRUE(x11::drag(w->id, static_cast<int>(move->from.x), static_cast<int>(move->from.y),
                              static_cast<int>(move->to.x), static_cast<int>(move->to.y)));
        mirror.send(PlanningItemDropped{move->to_driver, move->segment});
        const bool moved = test::eventually(
            [&] {
                checker.send(Navigate{Screen::DayPlanning});
                const CirculationDto* c = find_item(checker.app(), move->segment);
                return c && c->driverId == move->to_driver;
            },
            10.0);
        EXPECT_TRUE(moved) << "the server does not hold the new driver";
        const CirculationDto* mirrored = find_item(mirror.app(), move->segment);
        ASSERT_TRUE(mirrored);
        EXPECT_EQ(mirrored->driverId, move->to_driver);
        shoot("board-after-drag-dark");
    }

    // Record an incident through the incidents tab.
    {
        const std::size_t before = mirror.app().incidents.size();
        const auto labels = views::day_planning_tab_labels(mirror.app());
        press(labels[3]);
        mirror.send(SelectDayPlanningTab{DayPlanningTab::Incidents});
        settled_capture(w->id, 10.0);
        press("+ Nouvel incident");
        mirror.send(SelectIncident{std::nullopt});
        ViewTester page(mirror.app().view(), size);
        const auto field = page.find("text_input", "Panne porte arrière, accident matériel, déviation travaux…");
        ASSERT_TRUE(field) << "no description field";
        ASSERT_TRUE(click(centre(field->bounds)));
        ASSERT_TRUE(x11::type_text(kIncidentText));
        mirror.send(IncidentFieldChanged{"desc", kIncidentText});
        settled_capture(w->id, 10.0);
        press("Enregistrer l'incident");
        mirror.send(SaveIncident{});
        const bool stored = test::eventually(
            [&] {
                checker.send(ReloadScreen{});
                return std::any_of(checker.app().incidents.begin(), checker.app().incidents.end(),
                                   [](const Incident& i) { return i.description == kIncidentText; });
            },
            10.0);
        EXPECT_TRUE(stored) << "the server holds no incident with the typed description";
        EXPECT_EQ(checker.app().incidents.size(), before + 1);
        // The form took the new incident's id: the title reads as an existing one.
        EXPECT_TRUE(mirror.app().incident_editing_id);
    }

    // Broadcast a message to every driver, through its confirmation.
    {
        press(views::day_planning_tab_labels(mirror.app())[8]);
        mirror.send(SelectDayPlanningTab{DayPlanningTab::Messages});
        settled_capture(w->id, 10.0);
        ViewTester page(mirror.app().view(), size);
        const auto title = page.find("text_input", "Titre du message (déviation, consigne…)");
        ASSERT_TRUE(title) << "no message title field";
        ASSERT_TRUE(click(centre(title->bounds)));
        ASSERT_TRUE(x11::type_text(kMessageTitle));
        mirror.send(DriverMessageTitleChanged{kMessageTitle});
        settled_capture(w->id, 10.0);
        press("Diffuser à tous");
        mirror.send(SendDriverMessage{});
        settled_capture(w->id, 10.0);
        // The dialog's confirm button is the last one reading so.
        ViewTester asked(program_view_with_confirmation(mirror.app()), size);
        const auto buttons = asked.find_all("button");
        std::optional<Found> confirm;
        for (const Found& b : buttons)
            if (b.text == "Diffuser à tous") confirm = b;
        ASSERT_TRUE(confirm) << "no confirmation";
        ASSERT_TRUE(click(centre(confirm->bounds)));
        const bool sent = test::eventually(
            [&] {
                checker.send(ReloadScreen{});
                return std::any_of(checker.app().driver_messages.begin(), checker.app().driver_messages.end(),
                                   [](const DriverMessageDto& m) { return m.title == kMessageTitle && m.recipients > 0; });
            },
            10.0);
        EXPECT_TRUE(sent) << "the server holds no broadcast with the typed title";
    }

    // Every tab, dark then light.
    const auto theme = button_sending<ToggleTheme>(mirror.app().view(), size);
    ASSERT_TRUE(theme) << "no theme button";
    for (const char* look : {"dark", "light"}) {
        if (std::string_view(look) == "light") {
            ASSERT_TRUE(click(*theme));
            mirror.send(ToggleTheme{});
        }
        for (int i = 0; i < 9; ++i) {
            press(views::day_planning_tab_labels(mirror.app())[static_cast<std::size_t>(i)]);
            mirror.send(SelectDayPlanningTab{static_cast<DayPlanningTab>(i)});
            // The chains tab with a chain open: its steps and the assignment of the whole tour.
            if (static_cast<DayPlanningTab>(i) == DayPlanningTab::Chains && !mirror.app().segment_chains.empty() &&
                !mirror.app().chain_editing_id) {
                const SegmentChain& first = mirror.app().segment_chains.front();
                settled_capture(w->id, 10.0);
                press(first.code);
                mirror.send(SelectSegmentChain{first.id});
            }
            shoot(std::string("tab-") + kTabSlugs[i] + "-" + look);
        }
    }
    press(screen_title(Screen::ControlStation));
    mirror.send(Navigate{Screen::ControlStation});
    wait_title(Screen::ControlStation);
    shoot("control-station-light");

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
