// The network layer's kept drawing: a panned frame drawn from it is the frame drawn afresh, and
// what the drawing depends on (the network, the selection, the theme, a stop's place) renews it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "same_drawing.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/widgets/canvas_renderer.hpp"
#include "map/camera.hpp"
#include "views/network_map/network_layer.hpp"
#include "map/scene.hpp"

namespace melvora::views::map {

using namespace melvora::map;
namespace {

using ui::testing::same_drawing;

Uuid id(int kind, int n) {
    Uuid u;
    u.bytes[0] = static_cast<std::uint8_t>(kind);
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

constexpr int kColumns = 6, kRows = 4;
constexpr double kLon0 = 4.80, kLat0 = 45.70, kStep = 0.004;

// Stops on a 6 × 4 grid with bent links along the rows, one line along the first row and one
// tram line along the second; a depot and a stop without wheelchair access among them.
NetworkMapDto grid_map() {
    NetworkMapDto m;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            MapStopDto s;
            const int n = r * kColumns + c;
            s.id = id(1, n);
            s.name = "Arrêt " + std::to_string(n);
            s.lon = kLon0 + c * kStep;
            s.lat = kLat0 + r * kStep;
            s.wheelchairAccessible = n != 7;
            s.kind = n == 9 ? 2 : 0;
            m.stops.push_back(s);
        }
    }
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c + 1 < kColumns; ++c) {
            MapLinkDto l;
            l.id = id(2, static_cast<int>(m.links.size()));
            l.from = id(1, r * kColumns + c);
            l.to = id(1, r * kColumns + c + 1);
            for (int k = 0; k < 6; ++k) {
                const double t = k / 5.0;
                l.geometry.push_back(kLon0 + (c + t) * kStep);
                l.geometry.push_back(kLat0 + r * kStep + std::sin(t * 3.14159) * 0.0006);
            }
            m.links.push_back(l);
        }
    }
    for (int i = 0; i < 2; ++i) {
        MapLineDto line;
        line.id = id(3, i);
        line.color = i == 0 ? "#E4572E" : "#17BEBB";
        line.mode = i == 0 ? "Bus" : "Tram";
        MapRouteDto route;
        route.id = id(4, i);
        for (int c = 0; c < kColumns; ++c) route.stopIds.push_back(id(1, i * kColumns + c));
        line.routes = {route};
        m.lines.push_back(line);
    }
    return m;
}

// The layer of `grid_map` on an 800 × 600 canvas at zoom 15, where the whole grid is in view.
struct CacheFixture {
    ui::testing::ViewTester tester{ui::space(), {200, 200}};
    NetworkMapDto map = grid_map();
    app::MapScene scene = build_map_scene(map);
    NetworkLayerInputs in;

    CacheFixture() {
        const app::MapPoint c = lonlat_to_map(kLon0 + 2.5 * kStep, kLat0 + 1.5 * kStep);
        in.camera = app::MapCamera{c.x, c.y, 15, {800, 600}};
        in.map = &map;
        in.scene = &scene;
        in.basemap = app::Basemap::None;
        in.palette = theme::light_palette();
    }
    void rebuild() { scene = build_map_scene(map); }
    // A scene built anew whose arrays came back at the addresses of the old ones (the allocator
    // handing out freed buffers again, as two reloads before one frame can).
    void rebuild_in_place() {
        app::MapScene next = build_map_scene(map);
        ASSERT_EQ(next.points.size(), scene.points.size());
        ASSERT_EQ(next.segments.size(), scene.segments.size());
        std::copy(next.points.begin(), next.points.end(), scene.points.begin());
        std::copy(next.segments.begin(), next.segments.end(), scene.segments.begin());
        next.points = std::move(scene.points);
        next.segments = std::move(scene.segments);
        scene = std::move(next);
    }
    // One frame drawn with `gesture`'s kept drawing, the pointer at `pointer`.
    ui::testing::RecordingRenderer draw(const MapGestureState& gesture, std::optional<ui::Point> pointer = {}) {
        ui::testing::RecordingRenderer rec(tester.context().renderer());
        ui::canvas::Frame frame(rec, ui::Rect{0, 0, 800, 600}, 1.0f);
        const ui::canvas::FrameRenderer known(frame, rec);
        draw_network_map(frame, in, gesture, pointer);
        redraw = frame.redraw_requested();
        return rec;
    }
    bool redraw = false;  ///< whether the last frame asked for another
    void pan(float dx, float dy) { pan_camera(in.camera, dx, dy, {800, 600}); }
};


TEST(MapDrawCache, APannedFrameFromTheKeptDrawingIsTheFrameDrawnAfresh) {
    CacheFixture f;
    f.in.selected_stop = id(1, 8);
    MapGestureState kept;
    (void)f.draw(kept);
    const std::uint32_t pieces = kept.draw_cache.level().batch.piece_count();
    ASSERT_GT(pieces, 0u);

    // A pan with everything still in view draws from the kept drawing alone.
    f.pan(37.5f, -12.25f);
    const ui::testing::RecordingRenderer panned = f.draw(kept, ui::Point{400, 300});
    EXPECT_EQ(kept.draw_cache.level().batch.piece_count(), pieces);
    EXPECT_TRUE(same_drawing(panned, f.draw(MapGestureState{}, ui::Point{400, 300})));

    // A pan bringing part of the grid out of view and back keeps what it drew.
    f.pan(-600, 250);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.draw(MapGestureState{})));
    f.pan(600, -250);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.draw(MapGestureState{})));
    EXPECT_EQ(kept.draw_cache.level().batch.piece_count(), pieces);

    // And with the labels of zoom 14 and the dimming of a selected line.
    f.in.camera.zoom = 14.2;
    f.in.selected_line = id(3, 1);
    (void)f.draw(kept);
    f.pan(-90, 41);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.draw(MapGestureState{})));
}

// While the zoom moves, a frame draws the kept drawing stretched about the canvas's centre and asks
// for another frame; the first frame at the zoom the last one had draws that zoom's own drawing.
TEST(MapDrawCache, AMovingZoomStretchesTheKeptDrawingAndAStillOneDrawsItsOwn) {
    CacheFixture f;
    f.map.stops[9].kind = 0;  // no depot: nothing labelled at zoom 13, every piece kept
    f.rebuild();
    f.in.camera.zoom = 13;
    MapGestureState kept;
    const ui::testing::RecordingRenderer level = f.draw(kept);
    EXPECT_FALSE(f.redraw);
    const std::uint32_t pieces = kept.draw_cache.level().batch.piece_count();

    f.in.camera.zoom = 13.15;
    const ui::testing::RecordingRenderer stretched = f.draw(kept);
    EXPECT_TRUE(f.redraw);
    EXPECT_EQ(kept.draw_cache.level().batch.piece_count(), pieces);
    const float s = static_cast<float>(std::exp2(0.15));
    ASSERT_EQ(stretched.meshes.size(), level.meshes.size());
    for (std::size_t i = 0; i < level.meshes.size(); ++i) {
        const ui::Mesh& a = level.meshes[i];
        const ui::Mesh& b = stretched.meshes[i];
        ASSERT_EQ(a.indices, b.indices) << i;
        ASSERT_EQ(a.positions.size(), b.positions.size()) << i;
        for (std::size_t v = 0; v < a.positions.size(); ++v) {
            EXPECT_NEAR(b.positions[v].x, (a.positions[v].x - 400) * s + 400, 1e-2f) << i;
            EXPECT_NEAR(b.positions[v].y, (a.positions[v].y - 300) * s + 300, 1e-2f) << i;
        }
    }

    // Still at that zoom: its own drawing, and no more frames.
    const ui::testing::RecordingRenderer still = f.draw(kept);
    EXPECT_FALSE(f.redraw);
    EXPECT_TRUE(same_drawing(still, f.draw(MapGestureState{})));

    // A zoom further than the stretch goes, or across the zoom that brings the arrows, is drawn
    // anew at once.
    const std::pair<double, double> steps[] = {{13, 13.45}, {11.9, 12.05}};
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(to);
        f.in.camera.zoom = from;
        (void)f.draw(kept);
        f.in.camera.zoom = to;
        EXPECT_TRUE(same_drawing(f.draw(kept), f.draw(MapGestureState{})));
        EXPECT_FALSE(f.redraw);
    }
}

// A wheel's notch: the new level tessellates within its budget and draws the rest (segments and
// stop symbols) from the last level, stretched, until it has all; the last level's zoom again
// takes it up as it was.
TEST(MapDrawCache, ANewZoomLevelStandsOnTheLastOneUntilItHasEverything) {
    CacheFixture f;
    f.map.stops[9].kind = 0;
    f.rebuild();
    f.in.camera.zoom = 13;
    MapGestureState kept;
    (void)f.draw(kept);
    const std::uint32_t first_pieces = kept.draw_cache.level().batch.piece_count();
    kept.draw_cache.new_level_vertices = 1;  // one segment a frame

    f.in.camera.zoom = 13.65;
    const ui::testing::RecordingRenderer notch = f.draw(kept);
    EXPECT_TRUE(f.redraw);
    EXPECT_TRUE(kept.draw_cache.stood_in);
    const ui::testing::RecordingRenderer fresh = f.draw(MapGestureState{});
    EXPECT_FALSE(same_drawing(notch, fresh));
    // One segment tessellated; every other one drawn from the last level.
    const MapDrawCache& c = kept.draw_cache;
    std::size_t tessellated = 0;
    for (std::size_t i = 0; i < f.scene.segments.size(); ++i) {
        const MapDrawLevel& now = c.level();
        const MapDrawLevel& last = c.levels[c.current ^ 1];
        tessellated += now.segments[i].has_value();
        EXPECT_TRUE(now.segments[i] || last.segments[i]) << i;
    }
    EXPECT_EQ(tessellated, 1u);

    // Back at the first zoom: its level whole, nothing tessellated.
    f.in.camera.zoom = 13;
    const ui::testing::RecordingRenderer back = f.draw(kept);
    EXPECT_FALSE(f.redraw);
    EXPECT_TRUE(same_drawing(back, f.draw(MapGestureState{})));
    EXPECT_EQ(kept.draw_cache.level().batch.piece_count(), first_pieces);

    // At the new zoom again, frame after frame, until its own drawing.
    f.in.camera.zoom = 13.65;
    const std::size_t items = f.scene.segments.size() + f.scene.points.size();
    std::size_t frames = 1;
    (void)f.draw(kept);
    while (f.redraw && frames <= items) {
        (void)f.draw(kept);
        ++frames;
    }
    EXPECT_FALSE(f.redraw);
    EXPECT_FALSE(kept.draw_cache.stood_in);
    EXPECT_TRUE(same_drawing(f.draw(kept), fresh));
    EXPECT_GT(frames, 2u);
}

TEST(MapDrawCache, TheNetworkTheSelectionTheThemeAndAStopsPlaceRenewIt) {
    struct Case {
        const char* name;
        std::function<void(CacheFixture&)> change;
    };
    const Case cases[] = {
        {"a line's colour in a new network", [](CacheFixture& f) {
             f.map.lines[0].color = "#5B5F97";
             f.rebuild();
         }},
        {"the selected line", [](CacheFixture& f) { f.in.selected_line = id(3, 0); }},
        {"the selected link", [](CacheFixture& f) { f.in.selected_link = f.map.links[3].id; }},
        {"the dark theme", [](CacheFixture& f) { f.in.palette = theme::dark_palette(); }},
        {"a zoom level with smaller stop symbols", [](CacheFixture& f) { f.in.camera.zoom = 13; }},
        {"a stop moved", [](CacheFixture& f) {
             f.map.stops[8].lon = *f.map.stops[8].lon + 0.001;
             f.map.links[6].geometry[0] += 0.001;
             f.rebuild();
         }},
        {"a stop moved in a scene at the old one's addresses", [](CacheFixture& f) {
             f.map.stops[8].lon = *f.map.stops[8].lon + 0.001;
             f.map.links[6].geometry[0] += 0.001;
             f.rebuild_in_place();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheFixture f;
        MapGestureState kept;
        const ui::testing::RecordingRenderer before = f.draw(kept);
        c.change(f);
        const ui::testing::RecordingRenderer after = f.draw(kept);
        EXPECT_FALSE(same_drawing(before, after));
        EXPECT_TRUE(same_drawing(after, f.draw(MapGestureState{})));
    }
}

TEST(MapDrawCache, TheCapsUnderAStopLeftOutComeBackWhileItIsDragged) {
    CacheFixture f;
    MapGestureState kept;
    (void)f.draw(kept);
    const std::size_t vertices = kept.draw_cache.level().batch.positions.size();

    // Dragged, the stop is drawn under the pointer: its links' ends show where it was.
    const auto drag = [](MapGestureState& g) {
        g.dragging_stop = true;
        g.dragged_stop = id(1, 8);
        g.drag_point = {120, 80};
    };
    drag(kept);
    MapGestureState fresh;
    drag(fresh);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.draw(fresh)));
    EXPECT_GT(kept.draw_cache.level().batch.positions.size(), vertices);

    // Dropped, they are left out again.
    kept.dragging_stop = false;
    EXPECT_TRUE(same_drawing(f.draw(kept), f.draw(MapGestureState{})));
    EXPECT_EQ(kept.draw_cache.level().batch.positions.size(), vertices);
}

TEST(MapDrawCache, WithoutARendererKnownTheLayerDrawsStraightOnTheFrame) {
    CacheFixture f;
    MapGestureState kept;
    ui::testing::RecordingRenderer rec(f.tester.context().renderer());
    ui::canvas::Frame frame(rec, ui::Rect{0, 0, 800, 600}, 1.0f);
    draw_network_map(frame, f.in, kept, std::nullopt);
    EXPECT_EQ(kept.draw_cache.level().batch.piece_count(), 0u);
    EXPECT_TRUE(same_drawing(rec, f.draw(MapGestureState{})));
}

}  // namespace
}  // namespace melvora::views::map
