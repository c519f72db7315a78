// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// control station and the day-planning screen. It looks at the key figures and the queue, shows
// the board by driver and by vehicle, drags a service onto another driver (the server then holds
// the new driver), records an incident through its form, and saves a screenshot of every tab in
// the dark and the light theme under screens/day-*.png.
//
// Where to click comes from a headless App following the program on a second demo server (same
// data, its own writes); what the program's server holds is read by a third App logged in there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/state/app.hpp"
#include "app/state/day_state.hpp"
#include "app/message/shell_types.hpp"
#include "app/tasks/day_tasks.hpp"
#include "views/day_planning/day_planning_screen.hpp"
#include "views/day_planning/planning_board.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::button_starting;
using test::centre;
using test::Found;
using test::ViewTester;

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

/// A service of the board to drag and the lane to drop it on, in window coordinates.
struct Move {
    Uuid segment;
    Uuid to_driver;
    ui::Point from;
    ui::Point to;
};

/// A service of a driver lane whose bar is wide enough to grab, and the next driver's lane; only
/// `segment` when given.
std::optional<Move> pick_move(const App& app, ui::Rect canvas, std::optional<Uuid> segment = std::nullopt) {
    const test::DayBoard board = test::day_board(app, canvas, PlanningBoardMode::ByDriver);
    const auto& lanes = board.lanes;
    for (const CirculationDto& c : app.day_plan->circulations) {
        if (!c.driverId || c.cancelled || (segment && c.segmentId != *segment)) continue;
        const auto k = views::row_index_of_id(PlanningBoardMode::ByDriver, c, lanes);
        if (!k || *k == 0 || *k + 1 >= lanes.size() || !lanes[*k + 1].id) continue;
        const float target = board.geometry.lane_top(*k + 1);
        if (target + views::kLaneHeight > board.geometry.height) continue;
        const std::optional<ui::Point> at = board.grab(c, *k);
        if (!at) continue;
        return Move{c.segmentId, *lanes[*k + 1].id, *at, {at->x, canvas.y + target + views::kLaneHeight / 2}};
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
    test::WindowSession s("day");
    ASSERT_NO_FATAL_FAILURE(s.start());
    // Wide enough for all nine tabs in the row: none folds into its "…" menu.
    ASSERT_TRUE(s.resize({1580, 900}));
    const App& app = s.app();
    // What the program's server holds, read by a second headless App logged in there.
    test::Mirror checker("day-window-checker", s.server().url());
    checker.log_in();
    ASSERT_TRUE(checker.app().operator_name);
    // Presses the button in the window, sends `m` to the mirror. A tab under the sheets button is
    // clicked on its visible part.
    auto press = [&](std::string_view label, Message m) {
        ViewTester page = s.page();
        const auto b = button_starting(page, label);
        if (!b) return ::testing::AssertionFailure() << "no button " << label;
        ui::Point at = centre(b->bounds);
        if (const auto sheets = button_starting(page, "Feuilles de route PDF");
            sheets && label != "Feuilles de route PDF" && b->bounds.y < sheets->bounds.y + sheets->bounds.height &&
            b->bounds.x + b->bounds.width > sheets->bounds.x - 20)
            at.x = (b->bounds.x + sheets->bounds.x - 24) / 2;
        if (!s.click(at)) return ::testing::AssertionFailure() << "the click on " << label << " failed";
        s.mirror().send(std::move(m));
        return ::testing::AssertionSuccess();
    };

    // The control station: its key figures and its queue.
    {
        ViewTester page = s.page();
        for (const char* text : {"Circulations actives", "Sans conducteur", "Conflits détectés", "File À traiter"})
            EXPECT_TRUE(page.find_text(text)) << text;
    }
    s.shot("control-station-dark");

    // The day-planning screen through its sidebar entry; the board by driver, then by vehicle.
    ASSERT_TRUE(s.navigate(Screen::DayPlanning));
    ASSERT_TRUE(app.day_plan) << "the demo has no day plan";
    s.shot("board-by-driver-dark");
    ASSERT_TRUE(press("Par véhicule", SetPlanningBoardMode{PlanningBoardMode::ByVehicle}));
    s.shot("board-by-vehicle-dark");
    ASSERT_TRUE(press("Par conducteur", SetPlanningBoardMode{PlanningBoardMode::ByDriver}));

    // Drag a service onto the next driver's lane.
    {
        const auto board = test::largest_canvas(s.page());
        ASSERT_TRUE(board) << "no board";
        const auto move = pick_move(app, board->bounds);
        ASSERT_TRUE(move) << "no service to drag on the visible board";
        ASSERT_TRUE(s.drag(move->from, move->to, {PlanningItemDropped{move->to_driver, move->segment}}));
        EXPECT_TRUE(test::wait_until("the server to hold the new driver", [&] {
            checker.send(Navigate{Screen::DayPlanning});
            const CirculationDto* c = find_item(checker.app(), move->segment);
            return c && c->driverId == move->to_driver;
        }));
        const CirculationDto* mirrored = find_item(app, move->segment);
        ASSERT_TRUE(mirrored);
        EXPECT_EQ(mirrored->driverId, move->to_driver);
        s.shot("board-after-drag-dark");
    }

    // Record an incident through the incidents tab.
    {
        const std::size_t before = app.incidents.size();
        ASSERT_TRUE(press(views::day_planning_tab_labels(app)[3], SelectDayPlanningTab{DayPlanningTab::Incidents}));
        ASSERT_TRUE(press("+ Nouvel incident", SelectIncident{std::nullopt}));
        const auto field = s.page().find("text_input", "Panne porte arrière, accident matériel, déviation travaux…");
        ASSERT_TRUE(field) << "no description field";
        ASSERT_TRUE(s.click(centre(field->bounds)));
        ASSERT_TRUE(s.type_focused(kIncidentText, IncidentFieldChanged{"desc", kIncidentText}));
        ASSERT_TRUE(press("Enregistrer l'incident", SaveIncident{}));
        EXPECT_TRUE(test::wait_until("the server to hold the incident with the typed description", [&] {
            checker.send(ReloadScreen{});
            return std::any_of(checker.app().incidents.begin(), checker.app().incidents.end(),
                               [](const Incident& i) { return i.description == kIncidentText; });
        }));
        EXPECT_EQ(checker.app().incidents.size(), before + 1);
        // The form took the new incident's id: the title reads as an existing one.
        EXPECT_TRUE(app.day_screen->incident_form.editing_id);
    }

    // Broadcast a message to every driver, through its confirmation.
    {
        ASSERT_TRUE(press(views::day_planning_tab_labels(app)[8], SelectDayPlanningTab{DayPlanningTab::Messages}));
        const auto title = s.page().find("text_input", "Titre du message (déviation, consigne…)");
        ASSERT_TRUE(title) << "no message title field";
        ASSERT_TRUE(s.click(centre(title->bounds)));
        ASSERT_TRUE(s.type_focused(kMessageTitle, DriverMessageTitleChanged{kMessageTitle}));
        ASSERT_TRUE(press("Diffuser à tous", SendDriverMessage{}));
        // The dialog's confirm button is the last one reading so.
        ViewTester asked(program_view_with_confirmation(app), s.size());
        std::optional<Found> confirm;
        for (const Found& b : asked.find_all("button"))
            if (b.text == "Diffuser à tous") confirm = b;
        ASSERT_TRUE(confirm) << "no confirmation";
        ASSERT_TRUE(s.click(centre(confirm->bounds)));
        EXPECT_TRUE(test::wait_until("the server to hold a broadcast with the typed title", [&] {
            checker.send(ReloadScreen{});
            return std::any_of(checker.app().driver_messages.begin(), checker.app().driver_messages.end(),
                               [](const DriverMessageDto& m) { return m.title == kMessageTitle && m.recipients > 0; });
        }));
    }

    // Every tab, dark then light.
    for (const char* look : {"dark", "light"}) {
        if (std::string_view(look) == "light") {
            ASSERT_TRUE(s.toggle_theme());
        }
        for (int i = 0; i < 9; ++i) {
            ASSERT_TRUE(press(views::day_planning_tab_labels(app)[static_cast<std::size_t>(i)],
                              SelectDayPlanningTab{static_cast<DayPlanningTab>(i)}));
            // The chains tab with a chain open: its steps and the assignment of the whole tour.
            if (static_cast<DayPlanningTab>(i) == DayPlanningTab::Chains && !app.segment_chains.empty() &&
                !app.chain_editing_id) {
                const SegmentChain& first = app.segment_chains.front();
                ASSERT_TRUE(press(first.code, SelectSegmentChain{first.id}));
            }
            s.shot(std::string("tab-") + kTabSlugs[i] + "-" + look);
        }
    }
    ASSERT_TRUE(s.navigate(Screen::ControlStation));
    s.shot("control-station-light");

    s.expect_clean("the day planning");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
    s.close_and_expect_exit();
}

/// A service on a driver's lane whose bar can be clicked, not `other`, with no notes, and a driver of
/// the plan's first three (the panel's list shows them unscrolled) it does not have yet.
struct PanelPick {
    Uuid segment;
    ui::Point bar;
    PlanResourceDto driver;
};
std::optional<PanelPick> pick_for_panel(const App& app, ui::Rect canvas, const std::optional<Uuid>& other) {
    const test::DayBoard board = test::day_board(app, canvas, PlanningBoardMode::ByDriver);
    for (const CirculationDto& c : app.day_plan->circulations) {
        if (!c.driverId || c.cancelled || (c.notes && !c.notes->empty()) || c.segmentId == other) continue;
        const auto k = views::row_index_of_id(PlanningBoardMode::ByDriver, c, board.lanes);
        if (!k) continue;
        const std::optional<ui::Point> at = board.grab(c, *k);
        if (!at) continue;
        const auto& drivers = app.day_plan->drivers;
        for (std::size_t i = 0; i < drivers.size() && i < 3; ++i)
            if (drivers[i].id != *c.driverId) return PanelPick{c.segmentId, *at, drivers[i]};
    }
    return std::nullopt;
}

// Frise planning: a driver chosen in the item panel and saved, the plan's reload held at the
// server; a note typed and saved before it lands: the server keeps the driver and the note, in
// both themes.
TEST(DayPlanningWindow, ADriverSavedWithTheReloadHeldStaysThroughANoteSaved) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("day-base");
    ASSERT_NO_FATAL_FAILURE(s.start());
    ASSERT_TRUE(s.resize({1580, 900}));
    const App& app = s.app();
    ASSERT_TRUE(s.navigate(Screen::DayPlanning));
    ASSERT_TRUE(app.day_plan) << "the demo has no day plan";
    const std::string plan = "/api/planning/" + app.selected_date->to_string();
    const test::Checker check(s.server().url());
    std::optional<Uuid> done;
    // One view for both rounds: it keeps the panel's scroll as the program does.
    ViewTester t = s.page();
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        if (std::string_view(theme) == "light") {
            ASSERT_TRUE(s.toggle_theme());
        }
        const auto board = test::largest_canvas(s.page());
        ASSERT_TRUE(board) << "no board";
        const std::optional<PanelPick> pick = pick_for_panel(app, board->bounds, done);
        ASSERT_TRUE(pick) << "no service to open on the visible board";
        done = pick->segment;
        t.rebuild(app.view());
        ASSERT_TRUE(s.click_both(t, pick->bar));
        ASSERT_EQ(app.planning_item, std::optional<Uuid>(pick->segment)) << "the click did not open the service";
        const std::string put = "PUT " + plan + "/segments/" + pick->segment.to_string();
        const auto puts = [&] {
            const auto all = s.server().accepted_changes();
            return std::count(all.begin(), all.end(), put);
        };
        const auto before = puts();
        // The panel's own button, in the panel's column (the day note has one too).
        t.rebuild(app.view());
        const auto notes = t.find("text_input", "Consigne d'exploitation pour ce jour…");
        ASSERT_TRUE(notes) << "no item panel";
        const ui::Rect panel{notes->bounds.x - 8, 0, notes->bounds.width + 16, static_cast<float>(s.size().height)};

        // The driver chosen and saved, the panel scrolled to its button; the plan's reload waits
        // at the server.
        ASSERT_TRUE(s.press(t, pick->driver.label));
        ASSERT_EQ(app.day_screen->item_driver, std::optional<Uuid>(pick->driver.id));
        ASSERT_TRUE(s.scroll_to_end(t, "Consigne d'exploitation pour ce jour…"));
        s.server().hold_path(plan);
        ASSERT_TRUE(s.press(t, "Enregistrer", panel));
        const auto changes = [&] { return test::tail(s.server().accepted_changes()) + "\nheld: " + std::to_string(s.server().held()); };
        ASSERT_TRUE(test::wait_until("the driver's save and the plan's reload held",
                                     [&] { return puts() == before + 1 && s.server().held() >= 1; }, changes));
        ASSERT_TRUE(s.settle());
        s.shot(std::string("driver-saved-") + theme);

        // A note typed and saved before that reload.
        const std::string note = std::string("Car de reserve ") + theme;
        ASSERT_TRUE(s.type(t, "Consigne d'exploitation pour ce jour…", note));
        ASSERT_TRUE(s.press(t, "Enregistrer", panel));
        ASSERT_TRUE(test::wait_until("the note's save", [&] { return puts() == before + 2; }, changes));
        ASSERT_TRUE(s.settle());
        s.shot(std::string("note-saved-") + theme);

        // The reloads answered: the server keeps both.
        s.server().release();
        ASSERT_TRUE(s.wait_for_answers());
        const std::optional<DayPlanDto> held = check.get<DayPlanDto>(plan.substr(1));
        ASSERT_TRUE(held);
        const CirculationDto* c = find_circulation(*held, pick->segment);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->driverId, std::optional<Uuid>(pick->driver.id));
        EXPECT_EQ(c->notes, std::optional<std::string>(note));
        const CirculationDto* shown = find_item(app, pick->segment);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->driverId, std::optional<Uuid>(pick->driver.id));
        s.shot(std::string("both-kept-") + theme);
    }
    s.expect_clean("the item panel's saves");
    s.close_and_expect_exit();
}

// A service dragged onto another driver with its save held at the server, a note saved in its
// panel meanwhile (it waits for the drag), the next day shown (Ctrl+Right), the save released: the
// first day's service has the new driver and the note, and nothing is sent for the second day.
TEST(DayPlanningWindow, ADragHeldOverADayChangeMovesTheFirstDaysServiceOnly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        test::SessionOptions options;
        ClientSettings seeded;
        seeded.theme = theme;
        options.settings = seeded;
        test::WindowSession s(std::string("day-drag-held-") + theme, options);
        ASSERT_NO_FATAL_FAILURE(s.start());
        ASSERT_TRUE(s.resize({1580, 900}));
        const App& app = s.app();
        ASSERT_TRUE(s.navigate(Screen::DayPlanning));
        ASSERT_TRUE(app.day_plan) << "the demo has no day plan";
        const Date first_day = *app.selected_date;
        const std::string plan = "/api/planning/" + first_day.to_string();
        const test::Checker check(s.server().url());
        const auto board = test::largest_canvas(s.page());
        ASSERT_TRUE(board) << "no board";
        const auto move = pick_move(app, board->bounds);
        ASSERT_TRUE(move) << "no service to drag on the visible board";
        const std::string put = plan + "/segments/" + move->segment.to_string();
        // The service opened in its panel, a note typed.
        ViewTester t = s.page();
        ASSERT_TRUE(s.click_both(t, move->from));
        ASSERT_EQ(app.planning_item, std::optional<Uuid>(move->segment)) << "the click did not open the service";
        const std::string note = std::string("Retour par le depot ") + theme;
        ASSERT_TRUE(s.scroll_to_end(t, "Consigne d'exploitation pour ce jour…"));
        // The panel's own button, in the panel's column (the day note has one too).
        t.rebuild(app.view());
        const auto notes = t.find("text_input", "Consigne d'exploitation pour ce jour…");
        ASSERT_TRUE(notes) << "no item panel";
        const ui::Rect panel{notes->bounds.x - 8, 0, notes->bounds.width + 16, static_cast<float>(s.size().height)};
        ASSERT_TRUE(s.type(t, "Consigne d'exploitation pour ce jour…", note));
        // The open panel narrowed the board: the service's bar is measured again.
        const auto narrowed = test::largest_canvas(s.page());
        ASSERT_TRUE(narrowed) << "no board beside the panel";
        const auto drag = pick_move(app, narrowed->bounds, move->segment);
        ASSERT_TRUE(drag) << "the service's bar is out of sight beside the panel";
        s.server().hold_path(put);
        ASSERT_TRUE(s.drag(drag->from, drag->to, {PlanningItemDropped{drag->to_driver, drag->segment}}));
        ASSERT_TRUE(test::wait_until("the drag's save held", [&] { return s.server().held() >= 1; }));
        // The panel's save waits for the drag's.
        ASSERT_TRUE(s.press(t, "Enregistrer", panel));
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.server().held(), 1u) << "the note's save did not wait for the drag";
        s.shot(std::string("note-waiting-") + theme);
        ASSERT_TRUE(s.key("ctrl+Right", NextDay{}));
        ASSERT_TRUE(s.settle());
        ASSERT_NE(*app.selected_date, first_day);
        const std::size_t before = s.server().accepted_changes().size();
        s.server().release();
        ASSERT_TRUE(s.wait_for_answers());
        ASSERT_TRUE(s.settle());
        s.shot(std::string("next-day-") + theme);
        const std::optional<DayPlanDto> held = check.get<DayPlanDto>(plan.substr(1));
        ASSERT_TRUE(held);
        const CirculationDto* c = find_circulation(*held, move->segment);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->driverId, std::optional<Uuid>(drag->to_driver)) << "the first day's service did not move";
        EXPECT_EQ(c->notes, std::optional<std::string>(note));
        const auto all = s.server().accepted_changes();
        const std::string second = "/api/planning/" + app.selected_date->to_string();
        for (std::size_t i = before; i < all.size(); ++i)
            EXPECT_EQ(all[i].find(second), std::string::npos) << "sent for the second day: " << all[i];
        s.expect_clean("the drag over a day change");
        EXPECT_EQ(s.server().unknown_route_count(), 0u);
        s.close_and_expect_exit();
    }
}

}  // namespace
}  // namespace melvora::app
