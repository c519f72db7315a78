// The map's drawable scene of a large generated network and frames of its network layer (steady,
// panned, zoomed, hovered), against drawing the same polylines straight into an ImDrawList in the
// same ImGui context. Two sizes: 5,000 stops and 8,000 links, and four times as many.

#include "app/state/screen_state.hpp"
#include "map/camera.hpp"
#include "map/scene.hpp"
#include "theme/palette.hpp"
#include "ui/backend/context.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/ui.hpp"
#include "views/network_map/network_layer.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace melvora;
namespace vm = melvora::views::map;
namespace geo = melvora::map;

// Stops on a grid about 310 × 330 m apart: 100 × 50 for the ordinary network, 200 × 100 for the large one.
struct NetworkSize {
    // The caches in network() and scene() are keyed on this number alone, so each size in use
    // needs its own column count.
    int columns;
    int rows;
    // A target for the vertical links: the horizontal ones are all laid first, whatever this says.
    // It must exceed their number for any vertical link to appear: 99 × 50 = 4,950 of the ordinary
    // 8,000, and 199 × 100 = 19,900 of the large 32,000.
    int links;
};
constexpr NetworkSize kOrdinary{100, 50, 8000};
constexpr NetworkSize kLarge{200, 100, 32000};
// Half of them follow rows and half follow every second column, the last being column 58, so a
// grid needs at least 59 columns.
constexpr int kLines = 60;
// Must be at least 2, since the position along a link is divided by this number less one.
constexpr int kGeometryPoints = 8;
constexpr double kLon0 = 4.70, kLat0 = 45.68, kDLon = 0.004, kDLat = 0.003;
constexpr ui::Size kCanvas{1280, 800};

// A repeatable identifier: `kind` goes into the first byte and `n`, most significant byte first,
// into the last four. Stops, links, lines and routes pass different kinds, so equal numbers in two
// of them don't collide. For example id_of(2, 258) has 2 in byte 0, 1 in byte 14 and 2 in byte 15.
Uuid id_of(std::uint32_t kind, std::uint32_t n) {
    Uuid u;
    u.bytes[0] = static_cast<std::uint8_t>(kind);
    u.bytes[12] = static_cast<std::uint8_t>(n >> 24);
    u.bytes[13] = static_cast<std::uint8_t>(n >> 16);
    u.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

// The stops of the grid; every horizontal link then vertical ones column by column up to the
// count, each with a bent geometry of 8 points; 30 lines along rows and 30 along columns, two
// routes each.
NetworkMapDto generated_network(NetworkSize size) {
    const int kColumns = size.columns, kRows = size.rows, kLinks = size.links;
    // Row by row, in the order in which the loops below push the stops, so the result is also an
    // index into map.stops: column 2 of row 1 is stop 102 in the ordinary network.
    const auto stop_at = [&](int c, int r) { return r * kColumns + c; };
    NetworkMapDto map;
    map.networkId = id_of(9, 1);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            MapStopDto s;
            const int n = stop_at(c, r);
            s.id = id_of(1, std::uint32_t(n));
            s.code = "ARR-" + std::to_string(n);
            s.name = "Arrêt " + std::to_string(n);
            s.lon = kLon0 + c * kDLon;
            s.lat = kLat0 + r * kDLat;
            s.wheelchairAccessible = n % 3 != 0;
            map.stops.push_back(std::move(s));
        }
    }
    // Takes the link's number from the count of links so far, so the identifier must be made
    // before the push. Both stops must already be in map.stops, with their coordinates set,
    // because these are dereferenced here.
    const auto link = [&](int a, int b) {
        MapLinkDto l;
        l.id = id_of(2, std::uint32_t(map.links.size()));
        l.from = map.stops[std::size_t(a)].id;
        l.to = map.stops[std::size_t(b)].id;
        const double x0 = *map.stops[std::size_t(a)].lon, y0 = *map.stops[std::size_t(a)].lat;
        const double x1 = *map.stops[std::size_t(b)].lon, y1 = *map.stops[std::size_t(b)].lat;
        for (int k = 0; k < kGeometryPoints; ++k) {
            const double t = double(k) / (kGeometryPoints - 1);
            // Half a sine wave: nothing at either end, so the geometry still meets its stops, and
            // close to 0.0004 degrees near the middle (0.00039 at k = 3, where t = 3/7).
            const double bend = std::sin(t * 3.14159265) * 0.0004;
            // Longitude then latitude in one flat list, 16 numbers a link. The bend goes across
            // the link: a vertical one is pushed in longitude, a horizontal one in latitude.
            // Comparing with 0 exactly works because two stops of one row or column got that
            // coordinate from the same expression.
            l.geometry.push_back(x0 + (x1 - x0) * t + (y1 - y0 != 0 ? bend : 0));
            l.geometry.push_back(y0 + (y1 - y0) * t + (x1 - x0 != 0 ? bend : 0));
        }
        // One round figure between the two grid steps for each link, not measured along its bent
        // geometry.
        l.length = 320;
        map.links.push_back(std::move(l));
    };
    // No check of the count here, so each row is connected from end to end in both sizes.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) link(stop_at(c, r), stop_at(c + 1, r));
    // Both loops test the count, so the filling can stop partway down a column. The ordinary
    // network has 3,050 links left for columns of 49: 62 full columns, then 12 links of the next.
    // The large one has 12,100 for columns of 99: 122 full columns and 22 links. The lines'
    // columns, up to 58, are thus fully linked in both.
    for (int c = 0; c < kColumns && int(map.links.size()) < kLinks; ++c)
        for (int r = 0; r + 1 < kRows && int(map.links.size()) < kLinks; ++r) link(stop_at(c, r), stop_at(c, r + 1));
    static const char* colours[] = {"#E4572E", "#17BEBB", "#FFC914", "#2E282A", "#76B041", "#5B5F97"};
    for (int i = 0; i < kLines; ++i) {
        MapLineDto line;
        line.id = id_of(3, std::uint32_t(i));
        line.shortName = std::to_string(i + 1);
        line.mode = i % 10 == 0 ? "Tram" : "Bus";
        line.color = colours[i % 6];
        std::vector<Uuid> stops;
        if (i < kLines / 2) {
            const int r = i * kRows / (kLines / 2);
            for (int c = 0; c < kColumns; ++c) stops.push_back(map.stops[std::size_t(stop_at(c, r))].id);
        } else {
            const int c = (i - kLines / 2) * 2;
            for (int r = 0; r < kRows; ++r) stops.push_back(map.stops[std::size_t(stop_at(c, r))].id);
        }
        for (std::int32_t dir = 0; dir < 2; ++dir) {
            MapRouteDto route;
            // Two numbers a line, 0 and 1 for the first up to 118 and 119 for the last, so no two
            // routes share one.
            route.id = id_of(4, std::uint32_t(i * 2 + dir));
            route.name = dir == 0 ? "Aller" : "Retour";
            route.direction = dir;
            route.stopIds = stops;
            // The way back serves the same stops in the opposite order, so both directions run
            // over the same links.
            if (dir == 1) std::reverse(route.stopIds.begin(), route.stopIds.end());
            line.routes.push_back(std::move(route));
        }
        map.lines.push_back(std::move(line));
    }
    return map;
}

// Generated at the first request for a size and kept until the program ends. A std::map doesn't
// move its entries when another is added, so the references returned, and the pointers that
// inputs() takes from them, stay valid.
const NetworkMapDto& network(NetworkSize size = kOrdinary) {
    static std::map<int, NetworkMapDto> maps;
    auto it = maps.find(size.columns);
    if (it == maps.end()) it = maps.emplace(size.columns, generated_network(size)).first;
    return it->second;
}

// Kept in the same way as the network it is built from, which the first call for a size generates
// too if need be. Calling it before a timed loop keeps both costs out of the measure.
const app::MapScene& scene(NetworkSize size = kOrdinary) {
    static std::map<int, app::MapScene> scenes;
    auto it = scenes.find(size.columns);
    if (it == scenes.end()) it = scenes.emplace(size.columns, geo::build_map_scene(network(size))).first;
    return it->second;
}

// One context for the whole run, made at the first call and not while the benchmarks are being
// registered. The toolkit and the plain drawing share it, so both work under the same ImGui state.
ui::backend::Context& context() {
    static ui::backend::Context ctx(1.0f);
    return ctx;
}

// The centre of the grid, at a zoom showing a few districts or the whole network.
app::MapCamera camera(double zoom, NetworkSize size = kOrdinary) {
    // The halves are whole numbers, so the centre falls exactly on a stop: column 50, row 25 of
    // the ordinary grid, at longitude 4.90 and latitude 45.755. The pointer positions in
    // map_frames() count grid steps from this same stop.
    const app::MapPoint c = geo::lonlat_to_map(kLon0 + size.columns / 2 * kDLon, kLat0 + size.rows / 2 * kDLat);
    return app::MapCamera{c.x, c.y, zoom, kCanvas};
}
constexpr double kCityZoom = 14.0;
constexpr double kNetworkZoom = 11.3;
// One level below kNetworkZoom, for a grid with twice the columns and twice the rows.
constexpr double kLargeNetworkZoom = 10.3;  // the large network whole on the canvas

// The result points into the cached network and scene instead of owning them. The camera and the
// palette are its own, so callers can change them from frame to frame or picture to picture.
vm::NetworkLayerInputs inputs(double zoom, NetworkSize size = kOrdinary) {
    vm::NetworkLayerInputs in;
    in.map = &network(size);
    in.scene = &scene(size);
    in.camera = camera(zoom, size);
    in.basemap = app::Basemap::None;
    in.palette = theme::light_palette();
    return in;
}

void BM_BuildMapScene(benchmark::State& state) {
    // Fetched before the loop so that generating the network isn't timed with building its scene.
    const NetworkMapDto& map = network();
    for (auto _ : state) {
        app::MapScene s = geo::build_map_scene(map);
        benchmark::DoNotOptimize(s);
    }
    // Counted on the cached scene, since those built in the loop are gone by now.
    state.counters["segments"] = double(scene().segments.size());
}
BENCHMARK(BM_BuildMapScene)->Unit(benchmark::kMillisecond);

// View build, layout and draw of the network layer into the recording renderer.
void BM_NetworkLayerFrame(benchmark::State& state, double zoom) {
    ui::backend::Context& ctx = context();
    // Layout and drawing are called directly below instead of through ctx.frame(), so the context
    // is made current by hand.
    ImGui::SetCurrentContext(ctx.imgui());
    ui::testing::RecordingRenderer rec(ctx.renderer());
    const ui::Theme theme;
    ui::UserInterface ui(vm::network_map_layer(inputs(zoom)));
    std::size_t meshes = 0;
    for (auto _ : state) {
        // Emptied for each frame, or the recordings would pile up over the iterations and `meshes`
        // would count more than one frame.
        rec.meshes.clear();
        rec.mesh_colors.clear();
        rec.texts.clear();
        rec.quads.clear();
        // Building the view is part of the measured frame, together with its layout and drawing.
        ui.rebuild(vm::network_map_layer(inputs(zoom)));
        ui::LayoutContext lctx{rec};
        ui.layout(kCanvas, lctx);
        ui::Shell shell;
        ui::DrawContext dctx{rec, theme, theme.text, shell};
        ui.draw(dctx);
        meshes = rec.meshes.size();
        benchmark::DoNotOptimize(rec.meshes.data());
    }
    state.counters["meshes"] = double(meshes);
}
BENCHMARK_CAPTURE(BM_NetworkLayerFrame, city, kCityZoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetworkLayerFrame, network, kNetworkZoom)->Unit(benchmark::kMillisecond);

// The segments in view projected and stroked with ImDrawList::AddPolyline (halo, then the line):
// no thinning, caps, joins, labels or stops.
void plain_polylines(const app::MapScene& sc, const app::MapCamera& cam) {
    // The caller must have made the context current. The function begins and ends an ImGui frame
    // of its own, so it can't be called inside another.
    ImGuiIO& io = ImGui::GetIO();
    // Pixels per unit of map coordinates at this zoom: the factor from map to canvas below, and
    // the divisor from canvas to map.
    const double W = geo::world_size(cam.zoom);
    const double ox = kCanvas.width / 2.0, oy = kCanvas.height / 2.0;
    // The view's bounds in map coordinates, widened by 36 pixels on each side so that a stroke
    // whose centre line lies just outside isn't dropped. At the left bound the projection gives x
    // = -36.
    const double vx0 = cam.center_x - (ox + 36) / W, vx1 = cam.center_x + (ox + 36) / W;
    const double vy0 = cam.center_y - (oy + 36) / W, vy1 = cam.center_y + (oy + 36) / W;
    // Kept between calls so that its memory is reused: after the first frames a segment's points
    // need no allocation.
    static std::vector<ImVec2> pts;
    // ImGui needs the display size and a positive time step before NewFrame(), and no platform
    // layer sets them here.
    io.DisplaySize = {kCanvas.width, kCanvas.height};
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    // This list exists without a window, so no window's layout or clipping adds to the cost.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (const app::MapSegment& s : sc.segments) {
        // Compares bounding boxes, so a bent segment may pass with no point of it in view; one
        // that just touches the bounds is kept.
        if (s.max_x < vx0 || s.min_x > vx1 || s.max_y < vy0 || s.min_y > vy1) continue;
        pts.clear();
        for (const app::MapPoint& p : s.points)
            pts.push_back({float((p.x - cam.center_x) * W + ox), float((p.y - cam.center_y) * W + oy)});
        // The halo goes first because ImGui paints in order: the 3.2 pixel line then covers its
        // middle and leaves 1 pixel of white on each side.
        dl->AddPolyline(pts.data(), int(pts.size()), IM_COL32(255, 255, 255, 235), 0, 5.2f);
        dl->AddPolyline(pts.data(), int(pts.size()), IM_COL32(228, 87, 46, 255), 0, 3.2f);
    }
    // Closes the frame and makes the draw data that the caller reads; it stays valid until the
    // next NewFrame().
    ImGui::Render();
}

using Clock = std::chrono::steady_clock;

// Takes a copy because nth_element reorders it, while map_frames() still needs its times in frame
// order afterwards. Of an even count it gives the upper middle value, the 16th of 30; of an empty
// list, 0.
double median_ms(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The median of plain polylines at that view, measured once per view.
double plain_ms(NetworkSize size, double zoom) {
    static std::map<std::pair<int, double>, double> known;
    // The zoom is compared exactly, which works because callers pass the same constants each time.
    const auto key = std::pair{size.columns, zoom};
    if (const auto it = known.find(key); it != known.end()) return it->second;
    ImGui::SetCurrentContext(context().imgui());
    std::vector<double> t;
    // The first run may also build the scene and grow the point buffer. With 30 runs the median
    // leaves such an outlier out.
    for (int i = 0; i < 30; ++i) {
        const auto t0 = Clock::now();
        plain_polylines(scene(size), camera(zoom, size));
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return known[key] = median_ms(t);
}

void BM_PlainImDrawListPolylines(benchmark::State& state, NetworkSize size, double zoom) {
    ui::backend::Context& ctx = context();
    ImGui::SetCurrentContext(ctx.imgui());
    // The camera and the scene are made ready before the loop, so that projecting and stroking are
    // what is timed.
    const app::MapCamera cam = camera(zoom, size);
    const app::MapScene& sc = scene(size);
    for (auto _ : state) {
        plain_polylines(sc, cam);
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK_CAPTURE(BM_PlainImDrawListPolylines, city, kOrdinary, kCityZoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainImDrawListPolylines, network, kOrdinary, kNetworkZoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainImDrawListPolylines, large_city, kLarge, kCityZoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainImDrawListPolylines, large_network, kLarge, kLargeNetworkZoom)->Unit(benchmark::kMillisecond);

// What changes from one frame to the next.
enum class Change { None, Pan, Zoom, Notch, NewNotch, Hover };

// Frames of the network layer through the real ImGui renderer, ending in ImGui's draw lists;
// `ms` is the median frame, `x_plain` its ratio to plain polylines at the same view.
void map_frames(benchmark::State& state, NetworkSize size, double zoom, Change change) {
    ui::backend::Context& ctx = context();
    const ui::Theme theme;
    // Measured before the toolkit's first frame and outside the timed loop; the same view in a
    // later benchmark reuses the figure.
    const double plain = plain_ms(size, zoom);
    vm::NetworkLayerInputs in = inputs(zoom, size);
    ui::UserInterface ui(vm::network_map_layer(in));
    // The first frame builds what the next ones may keep.
    ctx.frame(ui, {}, kCanvas, theme, 1.0f / 60);
    // Two stops 2 × 2 grid steps apart around the centre, for the pointer to go to and fro.
    const double W = geo::world_size(zoom);
    // Projects a stop with the same formula as plain_polylines(), at the starting camera. This
    // holds for the hovered frames, whose camera doesn't move: stop_px(0, 0) is the canvas centre,
    // (640, 400).
    const auto stop_px = [&](int dc, int dr) {
        const app::MapPoint m = geo::lonlat_to_map(kLon0 + (size.columns / 2 + dc) * kDLon, kLat0 + (size.rows / 2 + dr) * kDLat);
        return ui::Point{float((m.x - in.camera.center_x) * W + kCanvas.width / 2),
                         float((m.y - in.camera.center_y) * W + kCanvas.height / 2)};
    };
    const ui::Point hover[2] = {stop_px(0, 0), stop_px(2, 2)};
    std::vector<double> times;
    std::uint64_t n = 0;
    for (auto _ : state) {
        // The clock covers the change of inputs, the new view and the frame, as an update of the
        // screen would cost.
        const auto t0 = Clock::now();
        // Counted before use, so the first timed frame is number 1, an odd one, and already
        // differs from the frame drawn above.
        ++n;
        std::vector<ui::Event> events;
        switch (change) {
            case Change::None: break;
            case Change::Pan:  // a drag of 7 px a frame, to and fro
                // Dividing by W turns pixels into map units. An even frame takes back what the odd
                // one before it added, so the camera stays near its start however many iterations
                // run.
                in.camera.center_x += (n % 2 ? 7.0 : -7.0) / W;
                in.camera.center_y += (n % 2 ? 3.0 : -3.0) / W;
                break;
            case Change::Zoom:  // a smooth zoom (a touchpad's), in and out
                // Set from the starting zoom and not added to the last one, so no error builds up.
                in.camera.zoom = zoom + (n % 2 ? 0.05 : 0.0);
                break;
            case Change::Notch:  // a mouse wheel's notch, in and out: every frame at the other zoom level
                in.camera.zoom = zoom + (n % 2 ? 0.65 : 0.0);
                break;
            case Change::NewNotch: {  // a notch every fourth frame, in and out, each at a zoom level not drawn before
                // Frames 1 to 3 belong to notch 0, still at the starting zoom; frames 4 to 7 to
                // notch 1, frames 8 to 11 to notch 2.
                const std::uint64_t notch = n / 4;
                // The small term tells apart notches that would otherwise share a zoom: notch 1
                // adds 0.652, notch 2 adds 0.004 and notch 3 adds 0.656. The pairs of remainders
                // by 2 and 97 come round again after 194 notches, or 776 frames.
                in.camera.zoom = zoom + (notch % 2 ? 0.65 : 0.0) + 0.002 * double(notch % 97);
                break;
            }
            case Change::Hover: events.push_back(ui::event::CursorMoved{hover[n % 2]}); break;
        }
        // The view is built again even when nothing changed, so Change::None measures the cost of
        // an identical rebuild.
        ui.rebuild(vm::network_map_layer(in));
        ui::backend::FrameResult r = ctx.frame(ui, events, kCanvas, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const double ms = median_ms(times);
    state.counters["vertices"] = double(ctx.draw_data()->TotalVtxCount);
    state.counters["ms"] = ms;
    // With one slow frame in four the median shows the cost of the quiet ones, so the notch's own
    // frame gets separate counters.
    if (change == Change::NewNotch && !times.empty()) {
        // The notch's own frame is the longest of its four: the mean of those.
        double sum = 0;
        std::size_t cycles = 0;
        // Frame 4, the first of notch 1, is times[3], hence the start. Whole groups of four are
        // counted: of 12 times, 3 to 6 and 7 to 10, while the last is left out. Under 7 times
        // there is no group and the result is 0.
        for (std::size_t i = 3; i + 4 <= times.size(); i += 4, ++cycles)
            sum += *std::max_element(times.begin() + std::ptrdiff_t(i), times.begin() + std::ptrdiff_t(i + 4));
        const double worst = cycles ? sum / double(cycles) : 0;
        state.counters["notch_ms"] = worst;
        state.counters["notch_x_plain"] = plain > 0 ? worst / plain : 0;
    }
    state.counters["x_plain"] = plain > 0 ? ms / plain : 0;
}

// The same view frame after frame.
void BM_NetworkLayerImGuiFrame(benchmark::State& state, double zoom) { map_frames(state, kOrdinary, zoom, Change::None); }
BENCHMARK_CAPTURE(BM_NetworkLayerImGuiFrame, city, kCityZoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetworkLayerImGuiFrame, network, kNetworkZoom)->Unit(benchmark::kMillisecond);

// Takes the size and the change as arguments, so one function serves the twenty captures below.
void BM_MapFrame(benchmark::State& state, NetworkSize size, double zoom, Change change) {
    map_frames(state, size, zoom, change);
}
// One kind of change at the four views. `change` is pasted into the benchmark's name, so `pan`
// gives BM_MapFrame/pan_city, while `c` is the value passed on. The last line has no semicolon
// because each use writes its own.
#define MAP_FRAMES(change, c)                                                                                   \
    BENCHMARK_CAPTURE(BM_MapFrame, change##_city, kOrdinary, kCityZoom, c)->Unit(benchmark::kMillisecond);      \
    BENCHMARK_CAPTURE(BM_MapFrame, change##_network, kOrdinary, kNetworkZoom, c)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_MapFrame, change##_large_city, kLarge, kCityZoom, c)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(BM_MapFrame, change##_large_network, kLarge, kLargeNetworkZoom, c)->Unit(benchmark::kMillisecond)
MAP_FRAMES(pan, Change::Pan);
MAP_FRAMES(zoom, Change::Zoom);
MAP_FRAMES(notch, Change::Notch);
MAP_FRAMES(new_notch, Change::NewNotch);
MAP_FRAMES(hover, Change::Hover);
#undef MAP_FRAMES

// Pictures of the map, to compare one build's drawing with another's: ImGui's draw data filled
// on the processor (vertex colours times the font atlas, blended over the canvas colour).
void rasterise(const ImDrawData& data, int width, int height, ImU32 background, std::vector<unsigned char>& rgba) {
    rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    // Copies the packed colour as it lies in memory, which gives red, green, blue, alpha on a
    // little-endian machine.
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], &background, 4);
    unsigned char* atlas = nullptr;
    int aw = 0, ah = 0;
    // The pixels belong to ImGui's font atlas, so they aren't freed here. An ImGui context must be
    // current.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &aw, &ah);
    // Byte k of a packed colour as a fraction, 0 being red and 3 alpha: for IM_COL32(228, 87, 46,
    // 255), channel 0 is about 0.894.
    const auto channel = [](ImU32 c, int k) { return float((c >> (8 * k)) & 0xFF) / 255.0f; };
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
                const ImDrawVert* v[3];
                // A command's indices count from its own vertex offset, so both offsets are added
                // before the lookup.
                for (int k = 0; k < 3; ++k) v[k] = &list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + e) + k])];
                // Twice the signed area of the triangle, the sign depending on which way its
                // corners turn.
                const float area = (v[1]->pos.x - v[0]->pos.x) * (v[2]->pos.y - v[0]->pos.y) -
                                   (v[1]->pos.y - v[0]->pos.y) * (v[2]->pos.x - v[0]->pos.x);
                // A triangle with no area covers no pixel and would cause a division by zero in
                // the weights.
                if (std::fabs(area) < 1e-9f) continue;
                // The triangle's bounding box, cut to the command's clip rectangle and to the
                // picture, so the writes below stay inside `rgba`.
                const int x0 = std::max(int(std::floor(std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))), std::max(0, int(cmd.ClipRect.x)));
                const int x1 = std::min(int(std::ceil(std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))), std::min(width, int(cmd.ClipRect.z)));
                const int y0 = std::max(int(std::floor(std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))), std::max(0, int(cmd.ClipRect.y)));
                const int y1 = std::min(int(std::ceil(std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))), std::min(height, int(cmd.ClipRect.w)));
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        // Tested at the pixel's centre.
                        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                        float w[3];
                        for (int k = 0; k < 3; ++k) {
                            const ImDrawVert* a = v[(k + 1) % 3];
                            const ImDrawVert* b = v[(k + 2) % 3];
                            // The weight of corner k, from the edge opposite it. Dividing by the
                            // signed area makes the weights add up to 1 and be positive inside,
                            // whichever way the corners turn. For corners (0,0), (4,0), (0,4) and
                            // the centre (0.5, 0.5), they are 0.75, 0.125 and 0.125.
                            w[k] = ((b->pos.x - a->pos.x) * (py - a->pos.y) - (b->pos.y - a->pos.y) * (px - a->pos.x)) / area;
                        }
                        if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                        float c[4];
                        for (int k = 0; k < 4; ++k)
                            c[k] = w[0] * channel(v[0]->col, k) + w[1] * channel(v[1]->col, k) + w[2] * channel(v[2]->col, k);
                        const float u = w[0] * v[0]->uv.x + w[1] * v[1]->uv.x + w[2] * v[2]->uv.x;
                        const float t = w[0] * v[0]->uv.y + w[1] * v[1]->uv.y + w[2] * v[2]->uv.y;
                        // The nearest texel without filtering; the clamp keeps a coordinate of
                        // exactly 1 inside the atlas.
                        const int tx = std::clamp(int(u * float(aw)), 0, aw - 1), ty = std::clamp(int(t * float(ah)), 0, ah - 1);
                        // The atlas contributes its alpha alone, which holds the glyphs' coverage;
                        // its colour is white.
                        c[3] *= float(atlas[(std::size_t(ty) * std::size_t(aw) + std::size_t(tx)) * 4 + 3]) / 255.0f;
                        unsigned char* d = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
                        // Blends over what earlier triangles left, so lists and commands must be
                        // walked in drawing order. White at half alpha over black gives 128. The
                        // picture's alpha is left at the background's.
                        for (int k = 0; k < 3; ++k) d[k] = (unsigned char)std::lround(c[k] * 255 * c[3] + float(d[k]) * (1 - c[3]));
                    }
                }
            }
        }
    }
}

// Writes the map at both zooms in both themes, and the large network whole, into `dir`
// (map-<zoom>-<theme>.png), after a pan so that a kept drawing, if any, is the one shown.
void write_pictures(const std::string& dir) {
    ui::backend::Context& ctx = context();
    const ui::Theme theme;
    for (const bool dark : {false, true}) {
        for (const auto& [name, zoom, size] : {std::tuple{"city", kCityZoom, kOrdinary}, std::tuple{"network", kNetworkZoom, kOrdinary},
                                               std::tuple{"large-network", kLargeNetworkZoom, kLarge}}) {
            vm::NetworkLayerInputs in = inputs(zoom, size);
            in.palette = dark ? theme::dark_palette() : theme::light_palette();
            ui::UserInterface ui(vm::network_map_layer(in));
            ctx.frame(ui, {}, kCanvas, theme, 1.0f / 60);
            // Moves the view by 40 pixels, which shifts the map 40 pixels to the left.
            in.camera.center_x += 40 / geo::world_size(zoom);
            ui.rebuild(vm::network_map_layer(in));
            // The pointer rests at the canvas centre, 40 pixels to the right of the central stop
            // after the pan.
            const std::vector<ui::Event> pointer{ui::event::CursorMoved{{kCanvas.width / 2, kCanvas.height / 2}}};
            ctx.frame(ui, pointer, kCanvas, theme, 1.0f / 60);
            std::vector<unsigned char> rgba;
            rasterise(*ctx.draw_data(), int(kCanvas.width), int(kCanvas.height),
                      dark ? IM_COL32(17, 22, 32, 255) : IM_COL32(236, 239, 243, 255), rgba);
            const std::string path = dir + "/map-" + name + "-" + (dark ? "dark" : "light") + ".png";
            // The last argument is the length of a row in bytes, 1,280 × 4 = 5,120.
            stbi_write_png(path.c_str(), int(kCanvas.width), int(kCanvas.height), 4, rgba.data(), int(kCanvas.width) * 4);
            std::printf("%s\n", path.c_str());
        }
    }
}

}  // namespace

// `--pictures=DIR` writes the pictures instead of running the benchmarks.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Looked for before the benchmark library reads the arguments, since it would report this
        // one as unrecognized. The prefix is 11 characters long, so the directory starts at
        // argv[i] + 11.
        if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
            write_pictures(argv[i] + 11);
            return 0;
        }
    }
    // Takes the library's own flags out of argv, so whatever remains is unknown and ends the
    // program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
