// One frame of the timetable graph of a large line: 60 stops, 400 trips over the whole day, the
// window 00:00-24:00. The canvas alone, and the whole "Graphicage" screen with its side panel:
// the same view again, the view panned by a few pixels, and the view zoomed (its span changed);
// the "Grille horaire" tab of a line of 50 and of 50,000 trips; and that line's screen with its
// outbound trips selected, against none.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/backend/context.hpp"
#include "ui/ui.hpp"
#include "views/graph/graph_canvas.hpp"
#include "views/graph/graph_screen.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace melvora;
using namespace melvora::ui;

constexpr int kStops = 60;
constexpr int kTrips = 400;

Uuid uuid_of(int n) {
    Uuid u{};
    u.bytes[6] = 0x40;
    u.bytes[8] = 0x80;
    u.bytes[12] = static_cast<std::uint8_t>(n >> 16);
    u.bytes[13] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[14] = static_cast<std::uint8_t>(n);
    return u;
}

/// Outbound and return routes over all 60 stops; trips every few minutes from 05:00 to 23:00,
/// alternating directions, one vehicle block per 8 trips, 1 to 3 minutes between stops.
TimeDistanceGraphDto large_line(int trips = kTrips) {
    TimeDistanceGraphDto g;
    g.line.id = uuid_of(1);
    g.line.shortName = "12";
    g.line.color = "#4DA3FF";
    for (int i = 0; i < kStops; ++i)
        g.stops.push_back({uuid_of(100 + i), "S" + std::to_string(i), "Arrêt numéro " + std::to_string(i + 1)});
    GraphRouteDto out, back;
    out.name = "Aller";
    back.name = "Retour";
    back.direction = 1;
    for (int i = 0; i < kStops; ++i) {
        out.axisIndexes.push_back(static_cast<std::uint64_t>(i));
        back.axisIndexes.push_back(static_cast<std::uint64_t>(kStops - 1 - i));
    }
    g.routes = {out, back};
    for (int n = 0; n < trips; ++n) {
        GraphTripDto t;
        t.id = uuid_of(1000 + n);
        t.code = (n % 2 ? "R" : "A") + std::to_string(100 + n);
        t.routeIndex = static_cast<std::uint64_t>(n % 2);
        t.vehicleBlockCode = "V" + std::to_string(n / 8);
        std::int32_t at = static_cast<std::int32_t>(5 * 3600 + std::int64_t{n} * (18 * 3600) / trips);
        for (int k = 0; k < kStops; ++k) {
            t.arrivals.push_back(at);
            t.departures.push_back(at + 20);
            at += 60 + 60 * ((n + k) % 3);
        }
        g.trips.push_back(std::move(t));
    }
    return g;
}

backend::Context& context() {
    static backend::Context ctx(1.0f);
    return ctx;
}

// How the view moves from frame to frame.
enum class Move { None, Pan, Zoom };

// The view of frame `i`: panned back and forth by 7 px of the canvas (a drag), or zoomed in and
// out by a twentieth.
void move_view(Move move, int i, float& start, float& end) {
    const float step = i % 2 ? 1.0f : -1.0f;
    if (move == Move::Pan) {
        const float shift = 86400.0f * 7 / 900 * step;
        start += shift;
        end += shift;
    } else if (move == Move::Zoom) {
        end += 86400.0f / 20 * step;
    }
}

void graph_canvas_frames(benchmark::State& state, Move move) {
    static const TimeDistanceGraphDto g = large_line();
    static const std::vector<Uuid> none;
    static const std::vector<GraphTripDto> no_preview;
    const theme::UiPalette palette = theme::dark_palette();
    float start = 0, end = 86400;
    auto view = [&] {
        views::TimeDistanceGraph in;
        in.multi_selection = &none;
        in.preview_trips = &no_preview;
        in.graph = &g;
        in.view_start = start;
        in.view_end = end;
        in.palette = palette;
        in.selected_trip = g.trips[120].id;
        return container(views::graph_canvas_element(std::move(in))).width(Fill).height(Fill);
    };
    backend::Context& ctx = context();
    UserInterface ui(view());
    const Theme theme;
    ui.rebuild(view());
    (void)ctx.frame(ui, {}, Size{1100, 700}, theme, 1.0f / 60);
    int i = 0;
    for (auto _ : state) {
        move_view(move, i++, start, end);
        ui.rebuild(view());
        backend::FrameResult r = ctx.frame(ui, {}, Size{1100, 700}, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}

// Resident memory of the process, in MiB.
double resident_mib() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peak_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The canvas of a line with 50,000 trips (one every 1.3 s from 05:00), the whole day in view, then
// panned: `drawing_mib` is what the process holds after the frames beyond the data, `first_ms` the
// first frame. Run it alone for `peak_mib` to be its own.
void BM_GraphManyTripsFrame(benchmark::State& state, Move move) {
    static const TimeDistanceGraphDto g = large_line(50000);
    static const std::vector<Uuid> none;
    static const std::vector<GraphTripDto> no_preview;
    const double before = resident_mib();
    float start = 0, end = 86400;
    auto view = [&] {
        views::TimeDistanceGraph in;
        in.multi_selection = &none;
        in.preview_trips = &no_preview;
        in.graph = &g;
        in.view_start = start;
        in.view_end = end;
        in.palette = theme::dark_palette();
        in.selected_trip = g.trips[120].id;
        return container(views::graph_canvas_element(std::move(in))).width(Fill).height(Fill);
    };
    backend::Context& ctx = context();
    const Theme theme;
    double first_ms = 0;
    {
        UserInterface ui(view());
        const auto t0 = std::chrono::steady_clock::now();
        (void)ctx.frame(ui, {}, Size{1100, 700}, theme, 1.0f / 60);
        first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        int i = 0;
        for (auto _ : state) {
            move_view(move, i++, start, end);
            ui.rebuild(view());
            backend::FrameResult r = ctx.frame(ui, {}, Size{1100, 700}, theme, 1.0f / 60);
            benchmark::DoNotOptimize(r);
        }
        state.counters["drawing_mib"] = resident_mib() - before;
    }
    state.counters["first_ms"] = first_ms;
    state.counters["peak_mib"] = peak_mib();
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}
BENCHMARK_CAPTURE(BM_GraphManyTripsFrame, still, Move::None)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_GraphManyTripsFrame, pan, Move::Pan)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_GraphCanvasFrame(benchmark::State& state) { graph_canvas_frames(state, Move::None); }
BENCHMARK(BM_GraphCanvasFrame)->Unit(benchmark::kMillisecond);
void BM_GraphCanvasPanFrame(benchmark::State& state) { graph_canvas_frames(state, Move::Pan); }
BENCHMARK(BM_GraphCanvasPanFrame)->Unit(benchmark::kMillisecond);
void BM_GraphCanvasZoomFrame(benchmark::State& state) { graph_canvas_frames(state, Move::Zoom); }
BENCHMARK(BM_GraphCanvasZoomFrame)->Unit(benchmark::kMillisecond);

void graph_screen_frames(benchmark::State& state, Move move) {
    app::App a;
    a.line_graph = large_line();
    a.enter(app::Scope::GraphLine, a.line_graph->line.id);
    a.lines = {a.line_graph->line};
    a.graph_view_start = 0;
    a.graph_view_end = 86400;
    a.settings.graphRightOpen = true;
    const theme::UiPalette palette = theme::dark_palette();
    backend::Context& ctx = context();
    UserInterface ui(views::graph_screen_view(a, palette));
    const Theme theme;
    (void)ctx.frame(ui, {}, Size{1360, 760}, theme, 1.0f / 60);
    int i = 0;
    for (auto _ : state) {
        move_view(move, i++, a.graph_view_start, a.graph_view_end);
        ui.rebuild(views::graph_screen_view(a, palette));
        backend::FrameResult r = ctx.frame(ui, {}, Size{1360, 760}, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}

void BM_GraphScreenFrame(benchmark::State& state) { graph_screen_frames(state, Move::None); }
BENCHMARK(BM_GraphScreenFrame)->Unit(benchmark::kMillisecond);
void BM_GraphScreenPanFrame(benchmark::State& state) { graph_screen_frames(state, Move::Pan); }
BENCHMARK(BM_GraphScreenPanFrame)->Unit(benchmark::kMillisecond);

// The "Grille horaire" tab (a column per trip, a row per stop) of a line of 50 and of 50,000
// trips: the same frame again, its columns built near the view only.
void BM_TimetableGridFrame(benchmark::State& state) {
    app::App a;
    a.line_graph = large_line(static_cast<int>(state.range(0)));
    a.enter(app::Scope::GraphLine, a.line_graph->line.id);
    a.lines = {a.line_graph->line};
    a.graph_tab = 1;
    a.settings.graphRightOpen = true;
    const theme::UiPalette palette = theme::dark_palette();
    backend::Context& ctx = context();
    UserInterface ui(views::graph_screen_view(a, palette));
    const Theme theme;
    (void)ctx.frame(ui, {}, Size{1360, 760}, theme, 1.0f / 60);
    for (auto _ : state) {
        ui.rebuild(views::graph_screen_view(a, palette));
        backend::FrameResult r = ctx.frame(ui, {}, Size{1360, 760}, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}
BENCHMARK(BM_TimetableGridFrame)->Arg(50)->Arg(50000)->Unit(benchmark::kMillisecond);

// The screen of a line of 50,000 trips after "Sél. Aller" (`/1`): 25,000 trips in the
// multi-selection, drawn highlighted and labelled, and the side panel's batch tools naming them;
// against the same screen with nothing selected (`/0`). A frame of the screen as built (as every
// frame between updates), and an update (the view built again too).
void graph_selection_frames(benchmark::State& state, bool rebuild) {
    app::App a;
    a.line_graph = large_line(50000);
    a.enter(app::Scope::GraphLine, a.line_graph->line.id);
    a.lines = {a.line_graph->line};
    a.graph_view_start = 0;
    a.graph_view_end = 86400;
    a.settings.graphRightOpen = true;
    if (state.range(0) != 0) {
        for (const GraphTripDto& t : a.line_graph->trips)
            if (t.routeIndex == 0) a.selected_trips.push_back(t.id);
        a.selected_trip = a.selected_trips.front();
    }
    const theme::UiPalette palette = theme::dark_palette();
    backend::Context& ctx = context();
    UserInterface ui(views::graph_screen_view(a, palette));
    const Theme theme;
    (void)ctx.frame(ui, {}, Size{1360, 760}, theme, 1.0f / 60);
    for (auto _ : state) {
        if (rebuild) ui.rebuild(views::graph_screen_view(a, palette));
        backend::FrameResult r = ctx.frame(ui, {}, Size{1360, 760}, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["selected"] = static_cast<double>(a.selected_trips.size());
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}
void BM_GraphScreenOutboundSelectedFrame(benchmark::State& state) { graph_selection_frames(state, false); }
BENCHMARK(BM_GraphScreenOutboundSelectedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_GraphScreenOutboundSelectedUpdate(benchmark::State& state) { graph_selection_frames(state, true); }
BENCHMARK(BM_GraphScreenOutboundSelectedUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
