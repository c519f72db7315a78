// End to end: the "Graphicage" screen of the demo operator through the window. The first line's
// graph, its vehicle lanes and its timetable grid in the dark and the light theme; a drag of one
// trip that the server applies, and Ctrl+Z that takes it back; the generator's preview and its
// creation; a regime created with the public holidays; the 365-day calendar and the costing tabs. The screenshots go to screens/graph-*.png.
//
// Where to click comes from a headless App logged in on the same demo server: it follows the
// program step by step, and reloading its graph tells what the server holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/graph.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "shell_window_x11.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"
#include "util/dates.hpp"
#include "views/graph/graph_canvas.hpp"
#include "views/graph/graph_design.hpp"

namespace melvora::app {
namespace {

using test::SharedLog;

using test::Program;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";

/// A headless App on the program's server, sent the messages the program's clicks send.
class Mirror {
public:
    explicit Mirror(const std::string& url) {
        app_ = App::boot(test::headless_services([url] { return test::headless_settings(url, "graph-mirror"); })).first;
    }

    const App& app() const { return app_; }

    void send(Message m) {
        test::run_to_end(app_, runtime_, std::move(m));
    }

    void log_in(const std::string& user, const std::string& password) {
        app_.login_username = user;
        app_.login_password = password;
        send(Login{});
    }

    /// The first departure of the trip as the server now has it.
    std::optional<std::int32_t> first_departure_on_server(const Uuid& trip) {
        send(ReloadScreen{});
        if (!app_.line_graph) return std::nullopt;
        for (const GraphTripDto& t : app_.line_graph->trips)
            if (t.id == trip && !t.departures.empty()) return t.departures.front();
        return std::nullopt;
    }

    /// The canvas's input as the graph screen builds it.
    views::TimeDistanceGraph graph_input() const {
        views::TimeDistanceGraph g;
        g.multi_selection = &app_.selected_trips;
        g.preview_trips = &app_.trip_preview;
        g.graph = &*app_.line_graph;
        g.view_start = app_.graph_view_start;
        g.view_end = app_.graph_view_end;
        g.palette = theme::ui_palette(app_.light_theme);
        g.selected_trip = app_.selected_trip;
        g.colour_by_vehicle = app_.graph_per_vehicle;
        g.vehicle_lanes_view = app_.graph_flat_vehicles;
        return g;
    }

private:
    InlineRuntime runtime_;
    App app_;
};

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// The first button whose text is `label` or begins with `label` and a space.
std::optional<Found> button_starting(const ViewTester& t, std::string_view label) {
    for (const Found& f : t.find_all("button"))
        if (f.text == label || (f.text.size() > label.size() && f.text.starts_with(label) && f.text[label.size()] == ' '))
            return f;
    return std::nullopt;
}

/// The offset of the innermost scrolling area under `p` (layout positions are unscrolled).
ui::Vector scroll_offset_at(const ui::Widget& w, const ui::Node& n, const ui::StateNode& st, ui::Point p) {
    ui::Vector inner{};
    auto kids = w.children();
    for (std::size_t i = 0; i < kids.size() && i < n.children.size() && i < st.children.size(); ++i) {
        const ui::Vector v = scroll_offset_at(kids[i].widget(), n.children[i], st.children[i], p);
        if (v.x != 0 || v.y != 0) inner = v;
    }
    if (inner.x != 0 || inner.y != 0) return inner;
    ui::Description d;
    w.describe(d);
    const ui::Rect& b = n.bounds;
    if (d.kind == "scrollable" && p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height)
        return ui::Scrollable::offset_of(st);
    return {};
}

/// The largest canvas of the view: the graph.
std::optional<ui::Rect> graph_canvas(const ViewTester& t) {
    std::optional<ui::Rect> best;
    for (const Found& f : t.find_all("canvas"))
        if (!best || f.bounds.width * f.bounds.height > best->width * best->height) best = f.bounds;
    return best;
}

/// A trip to drag and where to press it (window pixels): the middle of its first run, where the
/// hit test finds that trip, with room on the right for the drag.
struct DragPlan {
    Uuid trip;
    std::string code;
    int x = 0, y = 0;
};
std::optional<DragPlan> plan_drag(const views::TimeDistanceGraph& g, const ui::Rect& canvas, int room) {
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
        if (hit && hit->id == t.id) return DragPlan{t.id, t.code, x, y};
    }
    return std::nullopt;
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
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    demo::ServerOptions options;
    options.log = &server_log_stream;
    demo::DemoServer server(options);
    Mirror mirror(server.url());

    const std::filesystem::path shots = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
    std::filesystem::create_directories(shots);

    Program program(server.url());
    ASSERT_TRUE(program.started());
    const std::optional<x11::TopLevel> w = x11::wait_for_window(kLoginTitle, 20.0);
    ASSERT_TRUE(w) << "no window titled like the program";
    const ui::Size size{static_cast<float>(w->width), static_cast<float>(w->height)};
    auto click = [&](ui::Point p) { return x11::click(w->id, static_cast<int>(p.x), static_cast<int>(p.y)); };
    auto shot = [&](const std::string& name) {
        const std::optional<x11::Image> image = test::settled_capture(w->id, 15.0);
        ASSERT_TRUE(image) << name;
        const std::string path = (shots / ("graph-" + name + ".png")).string();
        ASSERT_TRUE(test::save_png(*image, path)) << path;
        RecordProperty("screenshot_" + name, path);
    };
    auto press_in_mirror = [&](std::string_view kind, std::string_view text) -> std::optional<ui::Point> {
        ViewTester page(mirror.app().view(), size);
        const auto f = kind == "button" ? button_starting(page, text) : page.find(kind, text);
        if (!f) return std::nullopt;
        return centre(f->bounds);
    };

    // The other theme through the command palette.
    auto toggle_theme = [&] {
        const auto search = press_in_mirror("button", "Chercher…");
        ASSERT_TRUE(search) << "no search button";
        ASSERT_TRUE(click(*search));
        mirror.send(OpenCommandPalette{});
        test::settled_capture(w->id, 5.0);
        const auto field =
            press_in_mirror("text_input", "Chercher un écran, un conducteur, un véhicule… (Échap pour fermer)");
        ASSERT_TRUE(field) << "no palette search field";
        ASSERT_TRUE(click(*field));
        ASSERT_TRUE(x11::type_text("Changer de th"));
        mirror.send(PaletteQueryChanged{"Changer de th"});
        test::settled_capture(w->id, 5.0);
        const auto item = press_in_mirror("button", "Changer de thème (Sombre / Clair)");
        ASSERT_TRUE(item) << "the palette lists no theme change";
        ASSERT_TRUE(click(*item));
        mirror.send(ToggleTheme{});
        if (mirror.app().palette_open) {
            ASSERT_TRUE(x11::press_key("Escape"));
            mirror.send(CloseCommandPalette{});
        }
    };

    // Log in through the login screen: points that hit its controls before and after the health
    // check has answered.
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
        test::settled_capture(w->id, 5.0);
        ASSERT_TRUE(click(*user_field));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*password_field));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*login_button));
    }
    mirror.log_in("demo", "demo");
    ASSERT_TRUE(mirror.app().operator_name) << "the mirror did not log in";
    const std::string title = "Melvora — Graphicage · " + *mirror.app().operator_name;
    ASSERT_TRUE(x11::wait_for_title(w->id, "Melvora — Poste de contrôle · " + *mirror.app().operator_name, 15.0))
        << x11::window_title(w->id).value_or("(no title)");
    test::settled_capture(w->id, 10.0);

    // The graph screen through the sidebar.
    const auto entry = press_in_mirror("button", "Graphicage");
    ASSERT_TRUE(entry) << "no sidebar entry for the graph screen";
    ASSERT_TRUE(click(*entry));
    mirror.send(Navigate{Screen::Graph});
    ASSERT_TRUE(x11::wait_for_title(w->id, title, 15.0)) << x11::window_title(w->id).value_or("(no title)");
    ASSERT_TRUE(mirror.app().line_graph) << "the demo line's graph did not load";
    ASSERT_FALSE(mirror.app().line_graph->trips.empty()) << "the demo line runs no trip today";
    shot("dark");

    // One trip, pressed in the middle of its first run, then dragged 48 px later.
    constexpr int kDrag = 48;
    std::optional<ui::Rect> canvas;
    std::optional<DragPlan> plan;
    {
        ViewTester page(mirror.app().view(), size);
        canvas = graph_canvas(page);
        ASSERT_TRUE(canvas) << "no graph canvas";
        plan = plan_drag(mirror.graph_input(), *canvas, kDrag);
        ASSERT_TRUE(plan) << "no trip of the demo line can be pressed alone";
    }
    const auto before = mirror.first_departure_on_server(plan->trip);
    ASSERT_TRUE(before);
    ASSERT_TRUE(x11::click(w->id, plan->x, plan->y));
    mirror.send(SelectGraphTrip{plan->trip});
    shot("selected-dark");
    {
        ViewTester page(mirror.app().view(), size);
        ASSERT_EQ(graph_canvas(page), canvas) << "selecting a trip moved the graph";
        ASSERT_TRUE(page.find_text("Course " + plan->code)) << "the trip form does not show the trip";
    }
    const std::int32_t shift = expected_shift(mirror.graph_input(), *canvas, *plan, kDrag);
    ASSERT_GT(shift, 0);
    ASSERT_TRUE(x11::drag(w->id, plan->x, plan->y, plan->x + kDrag, plan->y));
    EXPECT_TRUE(test::eventually([&] { return mirror.first_departure_on_server(plan->trip) == *before + shift; }, 10.0))
        << "the server did not get the shift of " << shift << " s";
    shot("dragged-dark");

    // Ctrl+Z shifts it back.
    ASSERT_TRUE(x11::press_key("ctrl+z"));
    EXPECT_TRUE(test::eventually([&] { return mirror.first_departure_on_server(plan->trip) == *before; }, 10.0))
        << "Ctrl+Z did not shift the trip back";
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
            toggle_theme();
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
    test::settled_capture(w->id, 5.0);

    // The generator with its default cadence, on a regime that runs today (so that the new trips
    // show): a dotted preview, then the trips created.
    {
        const auto& patterns = mirror.app().line_graph->patterns;
        ASSERT_TRUE(patterns && !patterns->empty()) << "the demo line has no regime";
        const auto today = std::find_if(patterns->begin(), patterns->end(), [](const ServicePatternDto& p) { return p.activeOnDate; });
        ASSERT_NE(today, patterns->end()) << "no regime of the demo line runs today";
        const auto index = static_cast<std::uint64_t>(today - patterns->begin());
        if (index != mirror.app().generator_pattern) {
            const auto regime_row = press_in_mirror("button", views::regime_row_label(*today));
            ASSERT_TRUE(regime_row) << "no row for the regime " << today->code;
            ASSERT_TRUE(click(*regime_row));
            mirror.send(SelectGeneratorPattern{index});
        }
    }
    const std::size_t trips_before = mirror.app().line_graph->trips.size();
    const auto preview = press_in_mirror("button", "Aperçu");
    ASSERT_TRUE(preview) << "no preview button in the design panel";
    ASSERT_TRUE(click(*preview));
    mirror.send(PreviewTrips{});
    ASSERT_FALSE(mirror.app().trip_preview.empty()) << "the demo server previewed no trip";
    const std::size_t previewed = mirror.app().trip_preview.size();
    shot("preview-light");
    const auto create = press_in_mirror("button", "Générer les courses");
    ASSERT_TRUE(create);
    ASSERT_TRUE(click(*create));
    mirror.send(ClearTripPreview{});
    EXPECT_TRUE(test::eventually(
        [&] {
            mirror.send(ReloadScreen{});
            return mirror.app().line_graph && mirror.app().line_graph->trips.size() >= trips_before + previewed;
        },
        10.0))
        << "the generated trips did not reach the server";

    // A regime named, given the public holidays and created: the panel scrolled to its end.
    const ui::Point panel_point{size.width - 120, size.height / 2};
    auto panel_target = [&](std::string_view kind, std::string_view text) -> std::optional<ui::Point> {
        ViewTester page(mirror.app().view(), size);
        page.scroll(panel_point, 0, -1000);
        const ui::Vector offset = scroll_offset_at(page.ui().root().widget(), page.layout(), page.ui().state(), panel_point);
        const auto f = kind == "button" ? button_starting(page, text) : page.find(kind, text);
        if (!f) return std::nullopt;
        return ui::Point{centre(f->bounds).x - offset.x, centre(f->bounds).y - offset.y};
    };
    ASSERT_TRUE(x11::wheel(w->id, static_cast<int>(panel_point.x), static_cast<int>(panel_point.y), -200));
    test::settled_capture(w->id, 5.0);
    const auto name_field = panel_target("text_input", "Nom (ex. PS · Vendredi seul)");
    ASSERT_TRUE(name_field) << "no regime name field";
    ASSERT_TRUE(click(*name_field));
    ASSERT_TRUE(x11::type_text("Feries demo"));
    mirror.send(RegimeNameChanged{"Feries demo"});
    const auto holidays = panel_target("button", "+ Fériés FR");
    ASSERT_TRUE(holidays);
    ASSERT_TRUE(click(*holidays));
    mirror.send(AddFrenchHolidays{});
    shot("regime-light");
    const auto save = panel_target("button", "+ Créer le régime");
    ASSERT_TRUE(save);
    ASSERT_TRUE(click(*save));
    EXPECT_TRUE(test::eventually(
        [&] {
            mirror.send(ReloadScreen{});
            const auto& patterns = mirror.app().line_graph->patterns;
            return patterns && std::any_of(patterns->begin(), patterns->end(), [](const ServicePatternDto& p) {
                       return p.name == "Feries demo" && p.addedDates && p.addedDates->size() >= 11;
                   });
        },
        10.0))
        << "the regime did not reach the server with its holidays";
    mirror.send(RegimeNameChanged{""});
    mirror.send(RegimeFieldChanged{"added", ""});

    // The calendar and the costing tabs.
    const auto calendar = press_in_mirror("button", "Calendrier 365 j");
    ASSERT_TRUE(calendar);
    ASSERT_TRUE(click(*calendar));
    mirror.send(SelectGraphTab{2});
    ASSERT_TRUE(mirror.app().offer_audit) << "the demo server gave no audit";
    shot("calendar-light");
    const auto costing = press_in_mirror("button", "Chiffrage AOM");
    ASSERT_TRUE(costing);
    ASSERT_TRUE(click(*costing));
    mirror.send(SelectGraphTab{3});
    shot("costing-light");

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
