// End to end: the "Graphicage" screen of the demo operator through the window. The first line's
// graph, its vehicle lanes and its timetable grid in the dark and the light theme; a drag of one
// trip that the server applies, Ctrl+Z in a field of the trip form that leaves it, and Ctrl+Z
// that takes it back; the generator's preview and its creation; a regime created with the public holidays; the 365-day calendar and the costing tabs. The screenshots go to screens/graph-*.png.
// A trip dragged with its shift held, its sheet saved behind it and the next day asked with that
// day's graph held: the shift answered, the server keeps the drag and the typed headsign.
//
// Where to click comes from a headless App logged in on the same demo server: it follows the
// program step by step, and reloading its graph tells what the server holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/graph.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/state/app.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/graph/graph_canvas.hpp"
#include "views/graph/graph_design.hpp"
#include "settings/client_settings.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::button_starting;
using test::centre;
using test::Found;
using test::ViewTester;

/// The first departure of the trip as the server now has it (the mirror is on the program's server).
std::optional<std::int32_t> first_departure_on_server(test::Mirror& mirror, const Uuid& trip) {
    mirror.send(ReloadScreen{});
    if (!mirror.app().line_graph) return std::nullopt;
    for (const GraphTripDto& t : mirror.app().line_graph->trips)
        if (t.id == trip && !t.departures.empty()) return t.departures.front();
    return std::nullopt;
}

/// The canvas's input as the graph screen builds it.
views::TimeDistanceGraph graph_input(const App& app) {
    views::TimeDistanceGraph g;
    g.multi_selection = &app.selected_trips;
    g.preview_trips = &app.read(app.trip_preview);
    g.graph = &*app.line_graph;
    g.view_start = app.graph_view_start;
    g.view_end = app.graph_view_end;
    g.palette = theme::ui_palette(app.light_theme);
    g.selected_trip = app.selected_trip;
    g.colour_by_vehicle = app.graph_per_vehicle;
    g.vehicle_lanes_view = app.graph_flat_vehicles;
    return g;
}

/// A trip to drag and where to press it (window pixels): the middle of its first run, where the
/// hit test finds that trip, with room on the right for the drag.
struct DragPlan {
    Uuid trip;
    std::string code;
    int x = 0, y = 0;
};
/// Every trip that can be pressed alone that way, in the graph's order.
std::vector<DragPlan> pressable_trips(const views::TimeDistanceGraph& g, const ui::Rect& canvas, int room) {
    std::vector<DragPlan> out;
    const views::GraphGeometry geo(g, canvas.width, canvas.height);
    for (const GraphTripDto& t : g.graph->trips) {
        const GraphRouteDto* route = views::trip_route(*g.graph, t);
        if (!route || views::trip_drawn_stops(*g.graph, t) < 2) continue;
        const float lx = (geo.x_of(t.departures[0]) + geo.x_of(views::trip_arrival_at(t, 1))) / 2;
        const float ly = (geo.y_of(static_cast<double>(route->axisIndexes[0])) +
                          geo.y_of(static_cast<double>(route->axisIndexes[1]))) /
                         2;
        const int x = static_cast<int>(canvas.x + lx), y = static_cast<int>(canvas.y + ly);
        const float cx = static_cast<float>(x) - canvas.x, cy = static_cast<float>(y) - canvas.y;
        if (cx < views::kGraphLabelWidth + 20 || cx + static_cast<float>(room) > canvas.width - 40) continue;
        if (cy < views::kGraphHeader + 10 || cy > canvas.height - 10) continue;
        const GraphTripDto* hit = views::graph_hit_test(g, cx, cy, canvas.width, canvas.height, 0);
        if (hit && hit->id == t.id) out.push_back(DragPlan{t.id, t.code, x, y});
    }
    return out;
}
std::optional<DragPlan> plan_drag(const views::TimeDistanceGraph& g, const ui::Rect& canvas, int room) {
    std::vector<DragPlan> all = pressable_trips(g, canvas, room);
    if (all.empty()) return std::nullopt;
    return all.front();
}

/// The shift the canvas makes of a drag from `plan` by `dx` pixels, the trip selected.
std::int32_t expected_shift(const views::TimeDistanceGraph& g, const ui::Rect& canvas, const DragPlan& plan, int dx) {
    views::TimeDistanceGraphState s;
    const ui::Size size{canvas.width, canvas.height};
    const ui::Point from{static_cast<float>(plan.x) - canvas.x, static_cast<float>(plan.y) - canvas.y};
    const auto now = views::GraphClock::now();
    (void)views::graph_event(g, s, ui::event::ButtonPressed{}, size, from, now);
    (void)views::graph_event(g, s, ui::event::CursorMoved{}, size, ui::Point{from.x + static_cast<float>(dx), from.y}, now);
    const auto done = views::graph_event(g, s, ui::event::ButtonReleased{}, size, ui::Point{from.x + static_cast<float>(dx), from.y}, now);
    if (!done.message) return 0;
    const auto* m = done.message->get_if<Message>();
    const auto* drag = m ? m->get_if<DragGraphTrip>() : nullptr;
    return drag ? drag->shift : 0;
}

TEST(GraphWindow, DemoLineViewsDragAndUndo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::SessionOptions options;
    options.mirror_on_program_server = true;
    test::WindowSession s("graph", options);
    ASSERT_NO_FATAL_FAILURE(s.start());
    test::Mirror& mirror = s.mirror();
    const ui::Size size = s.size();
    auto click = [&](ui::Point p) { return s.click(p); };
    auto shot = [&](const std::string& name) { s.shot(name); };
    auto press_in_mirror = [&](std::string_view kind, std::string_view text) -> std::optional<ui::Point> {
        ViewTester page = s.page();
        const auto f = kind == "button" ? button_starting(page, text) : page.find(kind, text);
        if (!f) return std::nullopt;
        return centre(f->bounds);
    };

    // The graph screen through the sidebar.
    ASSERT_TRUE(s.navigate(Screen::Graph));
    ASSERT_TRUE(mirror.app().line_graph) << "the demo line's graph did not load";
    ASSERT_FALSE(mirror.app().line_graph->trips.empty()) << "the demo line runs no trip today";
    shot("dark");

    // One trip, pressed in the middle of its first run, then dragged 48 px later.
    constexpr int kDrag = 48;
    std::optional<ui::Rect> canvas;
    std::optional<DragPlan> plan;
    {
        ViewTester page(mirror.app().view(), size);
        if (const auto c = test::largest_canvas(page)) canvas = c->bounds;
        ASSERT_TRUE(canvas) << "no graph canvas";
        plan = plan_drag(graph_input(mirror.app()), *canvas, kDrag);
        ASSERT_TRUE(plan) << "no trip of the demo line can be pressed alone";
    }
    const auto before = first_departure_on_server(mirror, plan->trip);
    ASSERT_TRUE(before);
    ASSERT_TRUE(click({float(plan->x), float(plan->y)}));
    mirror.send(SelectGraphTrip{plan->trip});
    shot("selected-dark");
    {
        ViewTester page(mirror.app().view(), size);
        ASSERT_EQ(test::largest_canvas(page)->bounds, canvas) << "selecting a trip moved the graph";
        ASSERT_TRUE(page.find_text("Course " + plan->code)) << "the trip form does not show the trip";
    }
    const std::int32_t shift = expected_shift(graph_input(mirror.app()), *canvas, *plan, kDrag);
    ASSERT_GT(shift, 0);
    ASSERT_TRUE(s.drag({float(plan->x), float(plan->y)}, {float(plan->x + kDrag), float(plan->y)}));
    EXPECT_TRUE(test::wait_until("the server to get the shift of " + std::to_string(shift) + " s",
                                 [&] { return first_departure_on_server(mirror, plan->trip) == *before + shift; }));
    shot("dragged-dark");

    // Ctrl+Z in a field of the trip form belongs to the field: the trip stays where it was dragged.
    {
        ViewTester page(mirror.app().view(), size);
        const auto code_field = page.find("text_input", plan->code);
        ASSERT_TRUE(code_field) << "no trip number field";
        ASSERT_TRUE(click(centre(code_field->bounds)));
        ASSERT_TRUE(s.key("ctrl+z"));
        EXPECT_FALSE(test::wait_until("Ctrl+Z in the field to reach the server",
                                      [&] { return first_departure_on_server(mirror, plan->trip) != *before + shift; },
                                      {}, 3.0));
        // A press on the form's heading takes the focus away from the field.
        const auto heading = page.find_text("Course " + plan->code);
        ASSERT_TRUE(heading);
        ASSERT_TRUE(click(centre(heading->bounds)));
    }

    // Ctrl+Z shifts it back.
    ASSERT_TRUE(s.key("ctrl+z"));
    EXPECT_TRUE(test::wait_until("Ctrl+Z to shift the trip back",
                                 [&] { return first_departure_on_server(mirror, plan->trip) == *before; }));
    shot("undone-dark");

    // The vehicle lanes, then the timetable grid, in each theme.
    for (const char* theme : {"dark", "light"}) {
        const auto lanes = press_in_mirror("checkbox", "À plat (voitures)");
        ASSERT_TRUE(lanes) << "no lane view check box";
        ASSERT_TRUE(click(*lanes));
        mirror.send(SetGraphFlatVehicles{true});
        shot(std::string("lanes-") + theme);
        ASSERT_TRUE(click(*lanes));
        mirror.send(SetGraphFlatVehicles{false});

        const auto grid = press_in_mirror("button", "Grille horaire");
        ASSERT_TRUE(grid);
        ASSERT_TRUE(click(*grid));
        mirror.send(SelectGraphTab{1});
        shot(std::string("grid-") + theme);
        const auto graph_tab = press_in_mirror("button", "Graphique");
        ASSERT_TRUE(graph_tab);
        ASSERT_TRUE(click(*graph_tab));
        mirror.send(SelectGraphTab{0});
        if (std::string_view(theme) == "dark") {
            // The light theme through the command palette.
            ASSERT_TRUE(s.palette_command("Changer de th", "Changer de thème (Sombre / Clair)", ToggleTheme{}));
            if (mirror.app().palette_open) {
                ASSERT_TRUE(s.key("Escape", CloseCommandPalette{}));
            }
            shot("light");
        }
    }

    // Back to the design panel: the trip form's close button, right of its reset button.
    {
        ViewTester page(mirror.app().view(), size);
        std::optional<Found> reset, close;
        for (const Found& f : page.find_all("button"))
            if (f.text == "\u21BA") reset = f;
        ASSERT_TRUE(reset) << "no panel control on the trip form";
        for (const Found& f : page.find_all("button"))
            if (f.text.empty() && f.bounds.x > reset->bounds.x && std::abs(centre(f.bounds).y - centre(reset->bounds).y) < 4 &&
                (!close || f.bounds.x < close->bounds.x))
                close = f;
        ASSERT_TRUE(close) << "no close button on the trip form";
        ASSERT_TRUE(click(centre(close->bounds)));
        mirror.send(SelectGraphTrip{std::nullopt});
    }

    // The generator with its default cadence, on a regime that runs today (so that the new trips
    // show): a dotted preview, then the trips created.
    {
        const auto& patterns = mirror.app().line_graph->patterns;
        ASSERT_TRUE(patterns && !patterns->empty()) << "the demo line has no regime";
        const auto today = std::find_if(patterns->begin(), patterns->end(), [](const ServicePatternDto& p) { return p.activeOnDate; });
        ASSERT_NE(today, patterns->end()) << "no regime of the demo line runs today";
        const ServicePatternDto* picked = generator_pattern_of(mirror.app());
        if (!picked || picked->id != today->id) {
            const auto regime_row = press_in_mirror("button", views::regime_row_label(*today));
            ASSERT_TRUE(regime_row) << "no row for the regime " << today->code;
            ASSERT_TRUE(click(*regime_row));
            mirror.send(SelectGeneratorPattern{today->id});
        }
    }
    const std::size_t trips_before = mirror.app().line_graph->trips.size();
    const auto preview = press_in_mirror("button", "Aperçu");
    ASSERT_TRUE(preview) << "no preview button in the design panel";
    ASSERT_TRUE(click(*preview));
    mirror.send(PreviewTrips{});
    ASSERT_FALSE(mirror.app().read(mirror.app().trip_preview).empty()) << "the demo server previewed no trip";
    const std::size_t previewed = mirror.app().read(mirror.app().trip_preview).size();
    shot("preview-light");
    // A double click while the creation is held sends one creation: one cadence, not two.
    const auto create = press_in_mirror("button", "Générer les courses");
    ASSERT_TRUE(create);
    const GraphRouteDto* route = generator_route_of(mirror.app());
    ASSERT_TRUE(route) << "no route in the generator";
    const std::string generate = "/api/routes/" + route->id.to_string() + "/trips";
    s.server().hold(generate);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(x11::click(s.window_id(), static_cast<int>(create->x), static_cast<int>(create->y)));
    ASSERT_TRUE(test::wait_until("the creation sent", [&] { return s.server().held() >= 1; }));
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.server().held(), 1u) << "the second click sent a second creation";
    shot("generate-waiting-light");
    s.server().release();
    mirror.send(ClearTripPreview{});
    EXPECT_TRUE(test::wait_until("the generated trips to reach the server", [&] {
        mirror.send(ReloadScreen{});
        return mirror.app().line_graph && mirror.app().line_graph->trips.size() >= trips_before + previewed;
    }));
    ASSERT_TRUE(s.wait_for_answers());
    mirror.send(ReloadScreen{});
    EXPECT_EQ(mirror.app().line_graph->trips.size(), trips_before + previewed) << "the cadence was created twice";

    // A regime named, given the public holidays and created: the panel scrolled to its end.
    const ui::Point panel_point{size.width - 120, size.height / 2};
    auto panel_target = [&](std::string_view kind, std::string_view text) -> std::optional<ui::Point> {
        ViewTester page(mirror.app().view(), size);
        page.scroll(panel_point, 0, -1000);
        const ui::Vector offset = test::scroll_offset_at(page.ui().root().widget(), page.layout(), page.ui().state(), panel_point);
        const auto f = kind == "button" ? button_starting(page, text) : page.find(kind, text);
        if (!f) return std::nullopt;
        return ui::Point{centre(f->bounds).x - offset.x, centre(f->bounds).y - offset.y};
    };
    ASSERT_TRUE(s.wheel(panel_point, -200));
    const auto name_field = panel_target("text_input", "Nom (ex. PS · Vendredi seul)");
    ASSERT_TRUE(name_field) << "no regime name field";
    ASSERT_TRUE(click(*name_field));
    ASSERT_TRUE(s.type_focused("Feries demo", RegimeNameChanged{"Feries demo"}));
    const auto holidays = panel_target("button", "+ Fériés FR");
    ASSERT_TRUE(holidays);
    ASSERT_TRUE(click(*holidays));
    mirror.send(AddFrenchHolidays{});
    shot("regime-light");
    const auto save = panel_target("button", "+ Créer le régime");
    ASSERT_TRUE(save);
    ASSERT_TRUE(click(*save));
    EXPECT_TRUE(test::wait_until("the regime to reach the server with its holidays", [&] {
        mirror.send(ReloadScreen{});
        const auto& patterns = mirror.app().line_graph->patterns;
        return patterns && std::any_of(patterns->begin(), patterns->end(), [](const ServicePatternDto& p) {
                   return p.name == "Feries demo" && p.addedDates && p.addedDates->size() >= 11;
               });
    }));
    mirror.send(RegimeNameChanged{""});
    mirror.send(RegimeFieldChanged{"added", ""});

    // The calendar and the costing tabs.
    const auto calendar = press_in_mirror("button", "Calendrier 365 j");
    ASSERT_TRUE(calendar);
    ASSERT_TRUE(click(*calendar));
    mirror.send(SelectGraphTab{2});
    ASSERT_TRUE(mirror.app().read(mirror.app().offer_audit)) << "the demo server gave no audit";
    shot("calendar-light");
    const auto costing = press_in_mirror("button", "Chiffrage AOM");
    ASSERT_TRUE(costing);
    ASSERT_TRUE(click(*costing));
    mirror.send(SelectGraphTab{3});
    shot("costing-light");

    s.expect_clean("the graph");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
    s.close_and_expect_exit();
}

/// The trips the graph shows now that can be pressed alone, laid out as the mirror lays them out.
std::vector<DragPlan> shown_trips(test::WindowSession& s, int room) {
    ViewTester page(s.mirror().app().view(), s.size());
    const auto canvas = test::largest_canvas(page);
    if (!canvas) return {};
    return pressable_trips(graph_input(s.mirror().app()), canvas->bounds, room);
}
std::optional<DragPlan> shown_trip(test::WindowSession& s, const Uuid& id, int room) {
    for (DragPlan& p : shown_trips(s, room))
        if (p.trip == id) return p;
    return std::nullopt;
}

// On a French keyboard the shortcuts and a field's Ctrl keys follow the letters on the keys: Ctrl+A
// selects the user field's text, Ctrl+W is nothing, Ctrl+Z undoes, Ctrl+− and Ctrl+0 zoom.
TEST(GraphWindow, FrenchKeyboardShortcutsFollowTheKeycaps) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const x11::KeyboardLayout french("fr");
    ASSERT_TRUE(french.ok()) << "setxkbmap fr failed";
    test::SessionOptions options;
    options.mirror_on_program_server = true;
    ClientSettings seeded;
    seeded.username = "pierre";
    options.settings = seeded;
    test::WindowSession s("graph-azerty", options);
    ASSERT_NO_FATAL_FAILURE(s.start(false));
    test::Mirror& mirror = s.mirror();

    // Ctrl+A then BackSpace empties the user field, so the demo user logs in.
    ASSERT_TRUE(s.wait_for_request("GET /api/health"));
    ASSERT_TRUE(s.settle());
    {
        ViewTester page = s.page();
        const auto user = page.find("text_input", "pierre");
        ASSERT_TRUE(user) << "no user field showing the saved user";
        ASSERT_TRUE(s.click(centre(user->bounds)));
    }
    ASSERT_TRUE(s.key("ctrl+a"));
    ASSERT_TRUE(s.key("BackSpace", Message{UsernameChanged{""}}));
    s.shot("user-emptied");
    ASSERT_TRUE(s.log_in());

    // A trip dragged on the graph: one undo entry.
    ASSERT_TRUE(s.navigate(Screen::Graph));
    ASSERT_TRUE(mirror.app().line_graph && !mirror.app().line_graph->trips.empty()) << "the demo line's graph did not load";
    constexpr int kDrag = 48;
    const auto plan = [&] {
        const auto all = shown_trips(s, kDrag);
        return all.empty() ? std::optional<DragPlan>() : all.front();
    }();
    ASSERT_TRUE(plan) << "no trip of the demo line can be pressed alone";
    const auto before = first_departure_on_server(mirror, plan->trip);
    ASSERT_TRUE(before);
    ASSERT_TRUE(s.click({float(plan->x), float(plan->y)}));
    mirror.send(SelectGraphTrip{plan->trip});
    ASSERT_TRUE(s.drag({float(plan->x), float(plan->y)}, {float(plan->x + kDrag), float(plan->y)}));
    ASSERT_TRUE(test::wait_until("the server to get the drag",
                                 [&] { return first_departure_on_server(mirror, plan->trip) != *before; }));
    const auto dragged = first_departure_on_server(mirror, plan->trip);

    // Ctrl+W (the key a US keyboard has where this one has Z) leaves it.
    ASSERT_TRUE(s.key("ctrl+w"));
    ASSERT_TRUE(s.wait_for_answers());
    EXPECT_EQ(first_departure_on_server(mirror, plan->trip), dragged) << "Ctrl+W undid the drag";
    s.shot("ctrl-w");
    // Ctrl+Z takes it back.
    ASSERT_TRUE(s.key("ctrl+z"));
    EXPECT_TRUE(test::wait_until("Ctrl+Z to shift the trip back",
                                 [&] { return first_departure_on_server(mirror, plan->trip) == *before; }));
    s.shot("ctrl-z");

    // The zoom keys: the minus of the 6 key and of the keypad, the 0 of the à key, the plus.
    auto saved_scale = [&]() -> std::optional<float> {
        std::ifstream in(s.program().settings_file(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto parsed = ClientSettings::from_json(text);
        if (!parsed) return std::nullopt;
        return parsed->uiScale;
    };
    struct Zoom {
        const char* keys;
        Message then;
        float scale;
    };
    const Zoom zooms[] = {
        {"ctrl+minus", Message{ZoomOut{}}, 0.9f},
        {"ctrl+KP_Subtract", Message{ZoomOut{}}, 0.8f},
        {"ctrl+agrave", Message{ZoomReset{}}, 1.0f},
        {"ctrl+plus", Message{ZoomIn{}}, 1.1f},
    };
    for (const Zoom& z : zooms) {
        ASSERT_TRUE(s.key(z.keys, z.then));
        EXPECT_TRUE(test::wait_until(
            std::string(z.keys) + " to save the zoom " + std::to_string(z.scale),
            [&] {
                const auto scale = saved_scale();
                return scale && std::fabs(*scale - z.scale) < 1e-3f;
            },
            [&] { return std::to_string(saved_scale().value_or(-1)); }));
    }
    s.shot("zoomed");
    s.expect_clean("the French keyboard");
    s.close_and_expect_exit();
}

// Ctrl held over the graph: two Ctrl+clicks select both trips (a batch shift moves both), a third
// takes the first out and the sheet is the second's (a press on it drags it).
TEST(GraphWindow, CtrlClickSelectsSeveralTrips) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::SessionOptions options;
    options.mirror_on_program_server = true;
    test::WindowSession s("graph-ctrl-click", options);
    ASSERT_NO_FATAL_FAILURE(s.start());
    test::Mirror& mirror = s.mirror();
    ASSERT_TRUE(s.navigate(Screen::Graph));
    ASSERT_TRUE(mirror.app().line_graph) << "the demo line's graph did not load";
    constexpr int kDrag = 48;
    std::optional<DragPlan> a, b;
    for (const DragPlan& p : shown_trips(s, kDrag)) {
        if (!a) a = p;
        else if (p.trip != a->trip && std::abs(p.x - a->x) + std::abs(p.y - a->y) > 40) b = p;
        if (b) break;
    }
    ASSERT_TRUE(a && b) << "fewer than two trips of the demo line can be pressed alone";
    const auto a0 = first_departure_on_server(mirror, a->trip), b0 = first_departure_on_server(mirror, b->trip);
    ASSERT_TRUE(a0 && b0);

    ASSERT_TRUE(s.click({float(a->x), float(a->y)}, "ctrl"));
    mirror.send(ToggleTripInSelection{a->trip});
    ASSERT_TRUE(s.click({float(b->x), float(b->y)}, "ctrl"));
    mirror.send(ToggleTripInSelection{b->trip});
    ASSERT_EQ(mirror.app().selected_trips.size(), 2u);
    s.shot("two-selected");

    // The batch shift of the multi-selection panel.
    std::optional<ui::Point> later;
    std::int32_t shift = 0;
    {
        ViewTester page = s.page();
        for (const Found& f : page.find_all("button")) {
            for (const Message& m : ViewTester::of<Message>(page.click(centre(f.bounds))))
                if (const auto* x = m.get_if<ShiftSelectedTrips>(); x && x->shift > 0) {
                    later = centre(f.bounds);
                    shift = x->shift;
                }
            if (later) break;
        }
    }
    ASSERT_TRUE(later) << "no batch shift in the panel";
    ASSERT_TRUE(s.click(*later));
    EXPECT_TRUE(test::wait_until("both trips to be shifted by " + std::to_string(shift) + " s", [&] {
        return first_departure_on_server(mirror, a->trip) == *a0 + shift &&
               first_departure_on_server(mirror, b->trip) == *b0 + shift;
    }));
    ASSERT_TRUE(s.wait_for_answers());
    mirror.send(ReloadScreen{});

    // Ctrl+click on the first again: the second alone stays, and its sheet shows.
    a = shown_trip(s, a->trip, kDrag);
    ASSERT_TRUE(a) << "the first trip can no longer be pressed alone";
    ASSERT_TRUE(s.click({float(a->x), float(a->y)}, "ctrl"));
    mirror.send(ToggleTripInSelection{a->trip});
    ASSERT_EQ(mirror.app().selected_trip, b->trip);
    b = shown_trip(s, b->trip, kDrag);
    ASSERT_TRUE(b) << "the second trip can no longer be pressed alone";
    s.shot("sheet");
    ASSERT_TRUE(s.page().find_text("Course " + b->code)) << "the mirror does not show the second trip's sheet";
    ASSERT_TRUE(s.drag({float(b->x), float(b->y)}, {float(b->x + kDrag), float(b->y)}));
    EXPECT_TRUE(test::wait_until("the press on the second trip to drag it",
                                 [&] { return first_departure_on_server(mirror, b->trip) != *b0 + shift; }));
    EXPECT_EQ(first_departure_on_server(mirror, a->trip), *a0 + shift) << "the drag moved the first trip too";
    s.expect_clean("the multi-selection");
    s.close_and_expect_exit();
}

// "Sél. Aller" on the demo line: its outbound trips are drawn in the selection's colour; one taken
// out of the selection by Ctrl+click is drawn plain again, the others still selected.
TEST(GraphWindow, TheOutboundTripsDrawSelected) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::SessionOptions options;
    options.mirror_on_program_server = true;
    test::WindowSession s("graph-outbound", options);
    ASSERT_NO_FATAL_FAILURE(s.start());
    test::Mirror& mirror = s.mirror();
    ASSERT_TRUE(s.navigate(Screen::Graph));
    ASSERT_TRUE(mirror.app().line_graph) << "the demo line's graph did not load";
    const ui::Color selected = theme::ui_palette(mirror.app().light_theme).warning;
    ASSERT_TRUE(s.press("Sél. Aller"));
    ASSERT_GT(mirror.app().selected_trips.size(), 2u);
    const TimeDistanceGraphDto& g = *mirror.app().line_graph;
    std::vector<DragPlan> outbound;
    for (const DragPlan& p : shown_trips(s, 0)) {
        const auto t = std::find_if(g.trips.begin(), g.trips.end(), [&](const GraphTripDto& x) { return x.id == p.trip; });
        const GraphRouteDto* route = t == g.trips.end() ? nullptr : views::trip_route(g, *t);
        if (route && route->direction == 0) outbound.push_back(p);
    }
    ASSERT_GE(outbound.size(), 3u) << "fewer than three outbound trips shown alone";
    outbound.resize(3);
    // Where the window shows a trip at its middle stop, away from the pointer's hover card.
    const auto middle = [&](const Uuid& trip) {
        ViewTester page = s.page();
        const auto canvas = test::largest_canvas(page);
        const views::TimeDistanceGraph in = graph_input(mirror.app());
        const views::GraphGeometry geo(in, canvas->bounds.width, canvas->bounds.height);
        const auto t = std::find_if(g.trips.begin(), g.trips.end(), [&](const GraphTripDto& x) { return x.id == trip; });
        const std::size_t k = views::trip_drawn_stops(g, *t) / 2;
        return ui::Point{canvas->bounds.x + geo.x_of(t->departures[k]),
                         canvas->bounds.y + geo.y_of(static_cast<double>(views::trip_route(g, *t)->axisIndexes[k]))};
    };
    for (const DragPlan& p : outbound) EXPECT_TRUE(s.wait_for_colour(middle(p.trip), selected)) << p.code;
    s.shot("selected");

    ASSERT_TRUE(s.click({float(outbound[0].x), float(outbound[0].y)}, "ctrl"));
    mirror.send(ToggleTripInSelection{outbound[0].trip});
    ASSERT_TRUE(s.settle());
    const std::optional<x11::Image> frame = s.shot_image("one-out");
    ASSERT_TRUE(frame);
    EXPECT_FALSE(test::shows_colour(*frame, middle(outbound[0].trip), selected)) << outbound[0].code;
    for (std::size_t i = 1; i < outbound.size(); ++i)
        EXPECT_TRUE(test::shows_colour(*frame, middle(outbound[i].trip), selected)) << outbound[i].code;
    s.expect_clean("the outbound selection");
    s.close_and_expect_exit();
}

/// A window session's options in the theme given.
test::SessionOptions themed(const char* theme) {
    test::SessionOptions options;
    ClientSettings seeded;
    seeded.theme = theme;
    options.settings = seeded;
    return options;
}

/// The trips of the graph shown, as the program's server holds them now.
struct ServerTrips {
    ServerTrips(test::WindowSession& s, const App& app)
        : check(s.server().url()),
          path("api/lines/" + app.line_graph->line.id.to_string() + "/graph?date=" + app.selected_date->to_string()) {}
    std::optional<GraphTripDto> operator()(const Uuid& id) const {
        const auto g = check.get<TimeDistanceGraphDto>(path);
        if (!g) return std::nullopt;
        for (const GraphTripDto& t : g->trips)
            if (t.id == id) return t;
        return std::nullopt;
    }
    test::Checker check;
    std::string path;
};

// A trip dragged, its graph's reload held at the server, then its sheet saved before that reload
// lands: the server keeps the dragged times and the sheet's text, in both themes.
TEST(GraphWindow, ADraggedTripKeepsItsTimesThroughItsSheetSavedBeforeTheReload) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        test::WindowSession s(std::string("graph-base-") + theme, themed(theme));
        ASSERT_NO_FATAL_FAILURE(s.start());
        test::Mirror& mirror = s.mirror();
        ASSERT_TRUE(s.navigate(Screen::Graph));
        ASSERT_TRUE(mirror.app().line_graph && !mirror.app().line_graph->trips.empty()) << "the demo line's graph did not load";
        const ServerTrips on_server(s, mirror.app());
        const std::string graph = "api/lines/" + mirror.app().line_graph->line.id.to_string() + "/graph";

        constexpr int kDrag = 48;
        const auto plan = [&] {
            const auto all = shown_trips(s, kDrag);
            return all.empty() ? std::optional<DragPlan>() : all.front();
        }();
        ASSERT_TRUE(plan) << "no trip of the demo line can be pressed alone";
        const std::optional<GraphTripDto> before = on_server(plan->trip);
        ASSERT_TRUE(before && !before->departures.empty());
        ASSERT_TRUE(s.click({float(plan->x), float(plan->y)}));
        mirror.send(SelectGraphTrip{plan->trip});
        std::int32_t shift = 0;
        {
            ViewTester page = s.page();
            const auto canvas = test::largest_canvas(page);
            ASSERT_TRUE(canvas) << "no graph canvas";
            shift = expected_shift(graph_input(mirror.app()), canvas->bounds, *plan, kDrag);
        }
        ASSERT_GT(shift, 0);

        // The drag accepted; the graph's reload waits at the server.
        s.server().hold("/" + graph);
        std::size_t changes = s.changes();
        ASSERT_TRUE(s.drag({float(plan->x), float(plan->y)}, {float(plan->x + kDrag), float(plan->y)},
                           {Message{DragGraphTrip{plan->trip, shift}}}));
        ASSERT_TRUE(s.wait_for_change("POST /api/trips/shift", changes));
        ASSERT_TRUE(test::wait_until("the graph's reload held", [&] { return s.server().held() >= 1; }));
        ASSERT_TRUE(s.settle());
        s.shot(std::string("dragged-") + theme);

        // The sheet's instruction typed and saved before that reload.
        const std::string notes = std::string("Attendre le car de Lycee Nord ") + theme;
        ASSERT_TRUE(s.type("Attend correspondance TER…", notes));
        changes = s.changes();
        ASSERT_TRUE(s.press("Enregistrer la fiche course"));
        ASSERT_TRUE(s.wait_for_change("PUT /api/trips/" + plan->trip.to_string(), changes));
        ASSERT_TRUE(s.settle());
        s.shot(std::string("sheet-saved-") + theme);

        s.server().release();
        ASSERT_TRUE(s.wait_for_answers());
        const std::optional<GraphTripDto> after = on_server(plan->trip);
        ASSERT_TRUE(after && after->departures.size() == before->departures.size());
        for (std::size_t k = 0; k < after->departures.size(); ++k)
            EXPECT_EQ(after->departures[k], before->departures[k] + shift) << "stop " << k + 1 << " lost the drag";
        EXPECT_EQ(after->operationalNotes, std::optional<std::string>(notes));
        EXPECT_EQ(after->headsign, before->headsign);
        ASSERT_TRUE(s.page().find("text_input", notes)) << "the sheet does not show the saved instruction";
        s.shot(std::string("reloaded-") + theme);
        s.expect_clean("the drag and the sheet");
        EXPECT_EQ(s.server().unknown_route_count(), 0u);
        s.close_and_expect_exit();
    }
}

// A trip's sheet saved with its PUT held at the server, "+5m" pressed (it waits, and the window
// says so), another trip clicked, the PUT released: the first trip is shifted, the second untouched.
TEST(GraphWindow, AShiftWaitingForTheSheetsSaveGoesForItsTrip) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        test::WindowSession s(std::string("graph-waiting-") + theme, themed(theme));
        ASSERT_NO_FATAL_FAILURE(s.start());
        test::Mirror& mirror = s.mirror();
        ASSERT_TRUE(s.navigate(Screen::Graph));
        ASSERT_TRUE(mirror.app().line_graph && !mirror.app().line_graph->trips.empty()) << "the demo line's graph did not load";
        const ServerTrips on_server(s, mirror.app());
        const auto trips = shown_trips(s, 0);
        ASSERT_GE(trips.size(), 2u) << "two trips of the demo line to press";
        const DragPlan first = trips.front(), second = trips.back();
        const std::optional<GraphTripDto> first_before = on_server(first.trip), second_before = on_server(second.trip);
        ASSERT_TRUE(first_before && second_before);

        ASSERT_TRUE(s.click({float(first.x), float(first.y)}));
        mirror.send(SelectGraphTrip{first.trip});
        ASSERT_TRUE(s.settle());
        s.server().hold_path("/api/trips/" + first.trip.to_string());
        ASSERT_TRUE(s.press("Enregistrer la fiche course"));
        ASSERT_TRUE(test::wait_until("the sheet's save held", [&] { return s.server().held() >= 1; }));
        const std::size_t changes = s.changes();
        ASSERT_TRUE(s.press("+5m"));
        ASSERT_TRUE(s.settle());
        // The shift waits in the program, which says so over the foot of the window.
        s.shot(std::string("waiting-") + theme);
        EXPECT_EQ(s.changes(), changes) << "the shift went before the sheet's save answered";

        ASSERT_TRUE(s.click({float(second.x), float(second.y)}));
        mirror.send(SelectGraphTrip{second.trip});
        ASSERT_TRUE(s.settle());
        s.server().release();
        ASSERT_TRUE(s.wait_for_change("POST /api/trips/shift", changes));
        ASSERT_TRUE(s.wait_for_answers());
        ASSERT_TRUE(s.settle());
        s.shot(std::string("waited-") + theme);
        const std::optional<GraphTripDto> first_after = on_server(first.trip), second_after = on_server(second.trip);
        ASSERT_TRUE(first_after && second_after);
        ASSERT_EQ(first_after->departures.size(), first_before->departures.size());
        for (std::size_t k = 0; k < first_after->departures.size(); ++k)
            EXPECT_EQ(first_after->departures[k], first_before->departures[k] + 300) << "stop " << k + 1;
        EXPECT_EQ(second_after->departures, second_before->departures) << "the trip clicked since moved";
        s.expect_clean("the waiting shift");
        EXPECT_EQ(s.server().unknown_route_count(), 0u);
        s.close_and_expect_exit();
    }
}

/// How many requests the server received that start with `prefix`.
std::size_t received(const test::WindowSession& s, std::string_view prefix) {
    const auto all = s.server().requests();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& r) { return r.starts_with(prefix); }));
}

// A trip dragged with its shift held at the server, its headsign typed and its sheet saved behind
// it (the save waits for the shift), the next day asked with that day's graph held, then the shift
// answered while the old day's graph is still drawn: the sheet's save goes built on the shifted
// trip, and the server keeps both the drag and the headsign; in both themes.
TEST(GraphWindow, ASheetSavedBehindAHeldDragThenTheNextDayKeepsTheDragAndTheHeadsign) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string headsign = "Gare";
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        test::WindowSession s(std::string("graph-held-drag-") + theme, themed(theme));
        ASSERT_NO_FATAL_FAILURE(s.start());
        test::Mirror& mirror = s.mirror();
        demo::DemoServer& server = s.server();
        ASSERT_TRUE(s.navigate(Screen::Graph));
        ASSERT_TRUE(mirror.app().line_graph && !mirror.app().line_graph->trips.empty()) << "the demo line's graph did not load";
        // No other client logs in on the program's server before the last click: the title bar
        // would show "2 en ligne" once the live feed tells, and the chevron would move.
        const std::string graph = "/api/lines/" + mirror.app().line_graph->line.id.to_string() + "/graph";
        const Date day = mirror.app().selected_date;

        constexpr int kDrag = 48;
        const auto plan = [&] {
            const auto all = shown_trips(s, kDrag);
            return all.empty() ? std::optional<DragPlan>() : all.front();
        }();
        ASSERT_TRUE(plan) << "no trip of the demo line can be pressed alone";
        // As the mirror's server holds it, the same as the program's so far.
        const GraphTripDto before = *std::find_if(mirror.app().line_graph->trips.begin(), mirror.app().line_graph->trips.end(),
                                                  [&](const GraphTripDto& t) { return t.id == plan->trip; });
        ASSERT_FALSE(before.departures.empty());
        ASSERT_NE(before.headsign, std::optional<std::string>(headsign));
        ASSERT_TRUE(s.click({float(plan->x), float(plan->y)}));
        mirror.send(SelectGraphTrip{plan->trip});
        std::int32_t shift = 0;
        {
            ViewTester page = s.page();
            const auto canvas = test::largest_canvas(page);
            ASSERT_TRUE(canvas) << "no graph canvas";
            shift = expected_shift(graph_input(mirror.app()), canvas->bounds, *plan, kDrag);
        }
        ASSERT_GT(shift, 0);

        // The drag: its shift waits at the server.
        server.hold("/api/trips/shift");
        ASSERT_TRUE(s.drag({float(plan->x), float(plan->y)}, {float(plan->x + kDrag), float(plan->y)},
                           {Message{DragGraphTrip{plan->trip, shift}}}));
        ASSERT_TRUE(test::wait_until("the shift held", [&] { return server.held() >= 1; }));

        // "Gare" typed over the headsign and the sheet saved: the save waits for the shift.
        {
            ViewTester page = s.page();
            const std::string shown = mirror.app().trip_form_headsign;
            const auto field = page.find("text_input", shown.empty() ? "Gare SNCF par Campus" : shown);
            ASSERT_TRUE(field) << "no headsign field showing " << shown;
            ASSERT_TRUE(s.click(centre(field->visible.width > 0 ? field->visible : field->bounds)));
        }
        ASSERT_TRUE(s.key("ctrl+a"));
        ASSERT_TRUE(s.type_focused(headsign, Message{TripFormFieldChanged{"headsign", headsign}}));
        const std::string sheet = "PUT /api/trips/" + plan->trip.to_string();
        ASSERT_TRUE(s.press("Enregistrer la fiche course"));

        // The next day, its graph held; the old day's graph stays drawn meanwhile.
        server.hold(graph);
        {
            ViewTester page = s.page();
            const auto next = test::button_sending<NextDay>(page);
            ASSERT_TRUE(next) << "no next-day chevron";
            ASSERT_TRUE(s.click_both(*next));
        }
        ASSERT_EQ(mirror.app().selected_date, add_days(day, 1).value());
        ASSERT_TRUE(test::wait_until("the next day's graph held", [&] { return server.held() >= 2; },
                                     [&] { return test::tail(server.requests()); }));
        EXPECT_EQ(received(s, sheet), 0u) << "the sheet's save went before the shift answered";
        ASSERT_TRUE(s.settle());
        s.shot("waiting");

        // The shift answered: the sheet's save goes, then the graphs.
        const std::size_t changes = s.changes();
        server.release("/api/trips/shift");
        ASSERT_TRUE(s.wait_for_change(sheet, changes));
        server.release();
        ASSERT_TRUE(test::wait_until("every held reply answered", [&] { return server.held() == 0; }));
        ASSERT_TRUE(s.wait_for_answers());
        s.shot("next-day");
        const test::Checker check(server.url());
        const auto held = check.get<TimeDistanceGraphDto>(graph.substr(1) + "?date=" + day.to_string());
        ASSERT_TRUE(held);
        const auto after = std::find_if(held->trips.begin(), held->trips.end(), [&](const GraphTripDto& t) { return t.id == plan->trip; });
        ASSERT_NE(after, held->trips.end());
        ASSERT_EQ(after->departures.size(), before.departures.size());
        for (std::size_t k = 0; k < after->departures.size(); ++k)
            EXPECT_EQ(after->departures[k], before.departures[k] + shift) << "stop " << k + 1 << " lost the drag";
        EXPECT_EQ(after->headsign, std::optional<std::string>(headsign)) << "the typed headsign was not saved";
        s.expect_clean("the sheet saved behind a held drag");
        EXPECT_EQ(server.unknown_route_count(), 0u);
        s.close_and_expect_exit();
    }
}

}  // namespace
}  // namespace melvora::app
