// The map's drawable scene of a large generated network and one frame of its network layer, against
// drawing the same polylines straight into an ImDrawList in the same ImGui context.

#include "app/state/screen_state.hpp"
#include "theme/palette.hpp"
#include "ui/backend/context.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/ui.hpp"
#include "views/network_map/camera.hpp"
#include "views/network_map/network_layer.hpp"
#include "views/network_map/scene.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace melvora;
namespace vm = melvora::views::map;

constexpr int kColumns = 100;  // stops on a 100 × 50 grid, about 310 × 330 m apart
constexpr int kRows = 50;
constexpr int kLinks = 8000;
constexpr int kLines = 60;
constexpr int kGeometryPoints = 8;
constexpr double kLon0 = 4.70, kLat0 = 45.68, kDLon = 0.004, kDLat = 0.003;
constexpr ui::Size kCanvas{1280, 800};

Uuid id_of(std::uint32_t kind, std::uint32_t n) {
    Uuid u;
    u.bytes[0] = static_cast<std::uint8_t>(kind);
    u.bytes[12] = static_cast<std::uint8_t>(n >> 24);
    u.bytes[13] = static_cast<std::uint8_t>(n >> 16);
    u.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

int stop_at(int c, int r) { return r * kColumns + c; }

// 5,000 stops; every horizontal link (4,950) then vertical ones column by column up to 8,000, each
// with a bent geometry of 8 points; 30 lines along rows and 30 along columns, two routes each.
NetworkMapDto generated_network() {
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
    const auto link = [&](int a, int b) {
        MapLinkDto l;
        l.id = id_of(2, std::uint32_t(map.links.size()));
        l.from = map.stops[std::size_t(a)].id;
        l.to = map.stops[std::size_t(b)].id;
        const double x0 = *map.stops[std::size_t(a)].lon, y0 = *map.stops[std::size_t(a)].lat;
        const double x1 = *map.stops[std::size_t(b)].lon, y1 = *map.stops[std::size_t(b)].lat;
        for (int k = 0; k < kGeometryPoints; ++k) {
            const double t = double(k) / (kGeometryPoints - 1);
            const double bend = std::sin(t * 3.14159265) * 0.0004;
            l.geometry.push_back(x0 + (x1 - x0) * t + (y1 - y0 != 0 ? bend : 0));
            l.geometry.push_back(y0 + (y1 - y0) * t + (x1 - x0 != 0 ? bend : 0));
        }
        l.length = 320;
        map.links.push_back(std::move(l));
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) link(stop_at(c, r), stop_at(c + 1, r));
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
            route.id = id_of(4, std::uint32_t(i * 2 + dir));
            route.name = dir == 0 ? "Aller" : "Retour";
            route.direction = dir;
            route.stopIds = stops;
            if (dir == 1) std::reverse(route.stopIds.begin(), route.stopIds.end());
            line.routes.push_back(std::move(route));
        }
        map.lines.push_back(std::move(line));
    }
    return map;
}

const NetworkMapDto& network() {
    static const NetworkMapDto m = generated_network();
    return m;
}

const app::MapScene& scene() {
    static const app::MapScene s = vm::build_map_scene(network());
    return s;
}

ui::backend::Context& context() {
    static ui::backend::Context ctx(1.0f);
    return ctx;
}

// The centre of the grid, at a zoom showing a few districts or the whole network.
app::MapCamera camera(double zoom) {
    const app::MapPoint c = vm::lonlat_to_map(kLon0 + kColumns / 2 * kDLon, kLat0 + kRows / 2 * kDLat);
    return app::MapCamera{c.x, c.y, zoom, kCanvas};
}
constexpr double kCityZoom = 14.0;
constexpr double kNetworkZoom = 11.3;

vm::NetworkLayerInputs inputs(double zoom) {
    vm::NetworkLayerInputs in;
    in.map = &network();
    in.scene = &scene();
    in.camera = camera(zoom);
    in.basemap = app::Basemap::None;
    in.palette = theme::light_palette();
    return in;
}

void BM_BuildMapScene(benchmark::State& state) {
    const NetworkMapDto& map = network();
    for (auto _ : state) {
        app::MapScene s = vm::build_map_scene(map);
        benchmark::DoNotOptimize(s);
    }
    state.counters["segments"] = double(scene().segments.size());
}
BENCHMARK(BM_BuildMapScene)->Unit(benchmark::kMillisecond);

// View build, layout and draw of the network layer into the recording renderer.
void BM_NetworkLayerFrame(benchmark::State& state, double zoom) {
    ui::backend::Context& ctx = context();
    ImGui::SetCurrentContext(ctx.imgui());
    ui::testing::RecordingRenderer rec(ctx.renderer());
    const ui::Theme theme;
    ui::UserInterface ui(vm::network_map_layer(inputs(zoom)));
    std::size_t meshes = 0;
    for (auto _ : state) {
        rec.meshes.clear();
        rec.mesh_colors.clear();
        rec.texts.clear();
        rec.quads.clear();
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

// The same frame through the real ImGui renderer, ending in ImGui's draw lists.
void BM_NetworkLayerImGuiFrame(benchmark::State& state, double zoom) {
    ui::backend::Context& ctx = context();
    const ui::Theme theme;
    ui::UserInterface ui(vm::network_map_layer(inputs(zoom)));
    for (auto _ : state) {
        ui.rebuild(vm::network_map_layer(inputs(zoom)));
        ui::backend::FrameResult r = ctx.frame(ui, {}, kCanvas, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["vertices"] = double(ctx.draw_data()->TotalVtxCount);
}
BENCHMARK_CAPTURE(BM_NetworkLayerImGuiFrame, city, kCityZoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetworkLayerImGuiFrame, network, kNetworkZoom)->Unit(benchmark::kMillisecond);

// The segments in view projected and stroked with ImDrawList::AddPolyline (halo, then the line):
// no thinning, caps, joins, labels or stops.
void BM_PlainImDrawListPolylines(benchmark::State& state, double zoom) {
    ui::backend::Context& ctx = context();
    ImGui::SetCurrentContext(ctx.imgui());
    ImGuiIO& io = ImGui::GetIO();
    const app::MapCamera cam = camera(zoom);
    const double W = vm::world_size(zoom);
    const double ox = kCanvas.width / 2.0, oy = kCanvas.height / 2.0;
    const double vx0 = cam.center_x - (ox + 36) / W, vx1 = cam.center_x + (ox + 36) / W;
    const double vy0 = cam.center_y - (oy + 36) / W, vy1 = cam.center_y + (oy + 36) / W;
    std::vector<ImVec2> pts;
    for (auto _ : state) {
        io.DisplaySize = {kCanvas.width, kCanvas.height};
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        for (const app::MapSegment& s : scene().segments) {
            if (s.max_x < vx0 || s.min_x > vx1 || s.max_y < vy0 || s.min_y > vy1) continue;
            pts.clear();
            for (const app::MapPoint& p : s.points)
                pts.push_back({float((p.x - cam.center_x) * W + ox), float((p.y - cam.center_y) * W + oy)});
            dl->AddPolyline(pts.data(), int(pts.size()), IM_COL32(255, 255, 255, 235), 0, 5.2f);
            dl->AddPolyline(pts.data(), int(pts.size()), IM_COL32(228, 87, 46, 255), 0, 3.2f);
        }
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK_CAPTURE(BM_PlainImDrawListPolylines, city, kCityZoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainImDrawListPolylines, network, kNetworkZoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
