// Gestures of the map canvas, tile coverage and fallbacks, and the overlay's texts.
#include <gtest/gtest.h>

#include <chrono>

#include "app/message/map.hpp"
#include "map/camera.hpp"
#include "test_ids.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "views/network_map/network_layer.hpp"
#include "views/network_map/overlay.hpp"
#include "views/network_map/tiles_layer.hpp"

namespace melvora::views::map {

using namespace melvora::map;
namespace {

using namespace std::chrono_literals;

// Drives the map canvas through its free functions and compares what comes back. The gesture tests
// send one event at a time to update_map_gestures; whatever must outlast an event is kept in the
// fixture's state. Messages are checked but never applied, so a test that needs another camera
// writes it into the inputs itself. Picking and tile tests put things a known number of pixels
// from the canvas centre and try both sides of a limit. The overlay tests compare texts, and bar
// lengths within a tolerance.
Uuid interaction_id(int n) { return app::test::numbered_uuid(n); }

// One stop at the canvas centre and a link running 100 px to its right, 50 px below.
struct GestureFixture {
    app::MapScene scene;
    // Points at the scene member of this same object, so a copied fixture would go on reading the
    // scene of the first one.
    NetworkLayerInputs in;
    MapGestureState st;
    ui::Rect bounds{10, 20, 800, 600};
    GestureClock::time_point t0{};

    GestureFixture() {
        const app::MapCamera cam{0.5, 0.5, 12.0, {800, 600}};
        // Dividing by the world's width in pixels turns a pixel offset into map units: 0.5 + 50 /
        // W is 50 px below the centre, so the link lies at y = 350 on this canvas.
        const double W = world_size(12);
        app::MapScenePoint p;
        p.stop_id = interaction_id(1);
        p.x = 0.5;
        p.y = 0.5;
        p.name = "Gare";
        scene.points.push_back(p);
        scene.point_index[interaction_id(1)] = 0;
        app::MapSegment s;
        s.points = {{0.5, 0.5 + 50 / W}, {0.5 + 100 / W, 0.5 + 50 / W}};
        s.link_id = interaction_id(9);
        scene.segments.push_back(s);
        in.scene = &scene;
        in.camera = cam;
    }
    // The tests speak in canvas pixels while the cursor holds window pixels: (400, 300) becomes
    // (410, 320) with these bounds. The non-zero origin makes a gesture that forgets to subtract
    // it miss its target.
    ui::Cursor at(float x, float y) const { return ui::Cursor::at({bounds.x + x, bounds.y + y}); }
    GestureOutcome send(const ui::Event& e, float x, float y, GestureClock::time_point now) {
        return update_map_gestures(in, st, e, bounds, at(x, y), now);
    }
    // The three events share one time, and the outcomes of the press and the move are dropped: a
    // test that cares about those has to call send itself.
    GestureOutcome click(float x0, float y0, float x1, float y1, GestureClock::time_point now) {
        send(ui::event::ButtonPressed{}, x0, y0, now);
        send(ui::event::CursorMoved{{bounds.x + x1, bounds.y + y1}}, x1, y1, now);
        return send(ui::event::ButtonReleased{}, x1, y1, now);
    }
};

TEST(MapGestures, ThreePixelsIsAClickFourIsAPan) {
    GestureFixture f;
    const GestureOutcome click = f.click(400, 300, 403, 300, f.t0);
    ASSERT_TRUE(click.message);
    ASSERT_NE(click.message->get_if<app::SelectStop>(), nullptr);
    EXPECT_EQ(click.message->get_if<app::SelectStop>()->id, interaction_id(1));

    GestureFixture g;
    g.send(ui::event::ButtonPressed{}, 400, 300, g.t0);
    // The event has no position filled in, so the 4 px can only come from the cursor passed beside
    // it. The whole distance since the press is reported, not just the part beyond the 3 px that
    // still count as a click.
    const GestureOutcome move = g.send(ui::event::CursorMoved{}, 404, 300, g.t0);
    ASSERT_TRUE(move.message && move.message->get_if<app::MapPanned>());
    EXPECT_EQ(move.message->get_if<app::MapPanned>()->dx, 4.0f);
    const GestureOutcome up = g.send(ui::event::ButtonReleased{}, 404, 300, g.t0);
    ASSERT_TRUE(up.message);
    EXPECT_NE(up.message->get_if<app::MapViewChanged>(), nullptr);
    EXPECT_FALSE(g.st.panning);
}

TEST(MapGestures, DoubleClickZoomsAtThePointerWithinTheWindow) {
    struct Case {
        std::chrono::milliseconds gap;
        float dx;
        bool zooms;
    };
    // Time and distance must both hold: 300 ms with 7 px is a double click, but 340 ms on the same
    // spot is not, nor are 8 px after only 100 ms.
    for (const Case c : {Case{300ms, 7, true}, Case{340ms, 0, false}, Case{100ms, 8, false}}) {
        GestureFixture f;
        f.click(200, 200, 200, 200, f.t0);  // empty ground: clears the selection
        const GestureOutcome second = f.click(200 + c.dx, 200, 200 + c.dx, 200, f.t0 + c.gap);
        ASSERT_TRUE(second.message);
        const auto* cam = second.message->get_if<app::MapViewChanged>();
        EXPECT_EQ(cam != nullptr, c.zooms) << c.gap.count();
        if (cam) {
            // A double click adds 1.2 levels to the fixture's zoom of 12.
            EXPECT_DOUBLE_EQ(cam->zoom, 13.2);
            // A third quick click starts over as a first click.
            const GestureOutcome third = f.click(207, 200, 207, 200, f.t0 + c.gap + 100ms);
            // Only 100 ms after the second click and on the same spot, this one would zoom again
            // if the second were remembered as the start of a new pair.
            EXPECT_NE(third.message->get_if<app::SelectStop>(), nullptr);
        }
    }
}

TEST(MapGestures, ClicksPickStopsThenLinksThenNothing) {
    GestureFixture f;
    // The pointer is 2 px off the link but about 72 px from the stop, so the stop does not take
    // the click.
    const auto link = f.click(450, 352, 450, 352, f.t0);
    ASSERT_TRUE(link.message && link.message->get_if<app::SelectLink>());
    EXPECT_EQ(link.message->get_if<app::SelectLink>()->id, interaction_id(9));
    // One second later, so that it cannot pair with the click before it.
    const auto none = f.click(100, 100, 100, 100, f.t0 + 1s);
    ASSERT_TRUE(none.message && none.message->get_if<app::SelectStop>());
    // The message type is the same as for a stop that was hit; the missing id is what clears the
    // selection.
    EXPECT_FALSE(none.message->get_if<app::SelectStop>()->id);
}

TEST(MapGestures, DraggingTheSelectedStopMovesItAndShortDragsSnapBack) {
    GestureFixture f;
    f.in.selected_stop = interaction_id(1);
    // The drag depends on the stop being selected beforehand: the same gesture on an unselected
    // stop pans the map, as in the 4 px case above.
    f.send(ui::event::ButtonPressed{}, 401, 300, f.t0);
    EXPECT_TRUE(f.st.dragging_stop);
    const auto moved = f.send(ui::event::CursorMoved{}, 430, 320, f.t0);
    EXPECT_TRUE(moved.redraw);
    EXPECT_EQ(f.st.drag_point.x, 430);
    const auto up = f.send(ui::event::ButtonReleased{}, 430, 320, f.t0);
    ASSERT_TRUE(up.message && up.message->get_if<app::MoveStop>());
    // The stop lands under the pointer itself. The 1 px between the press at 401 and the stop's
    // centre at 400 is not carried over.
    const app::LonLat want = screen_to_lonlat(f.in.camera, 430, 320, 800, 600);
    EXPECT_DOUBLE_EQ(up.message->get_if<app::MoveStop>()->x, want.lon);
    EXPECT_DOUBLE_EQ(up.message->get_if<app::MoveStop>()->y, want.lat);

    // The scene is not rebuilt after the move, so the stop can be grabbed at its old place. A drag
    // of 3 px moves nothing, yet still needs a redraw so the stop is shown at its own position
    // again.
    f.send(ui::event::ButtonPressed{}, 400, 300, f.t0);
    const auto back = f.send(ui::event::ButtonReleased{}, 403, 300, f.t0);
    EXPECT_FALSE(back.message);
    EXPECT_TRUE(back.redraw);
}

TEST(MapGestures, PlacingToolsPublishOnPressAndReleaseOutsideEndsAPan) {
    GestureFixture f;
    f.in.tool = app::MapTool::AddStop;
    const auto press = f.send(ui::event::ButtonPressed{}, 100, 100, f.t0);
    ASSERT_TRUE(press.message && press.message->get_if<app::MapClicked>());
    EXPECT_FALSE(f.st.panning);

    GestureFixture g;
    g.send(ui::event::ButtonPressed{}, 100, 100, g.t0);
    EXPECT_TRUE(g.st.panning);
    // This cursor skips the bounds offset and lies far outside the canvas. If such a release were
    // ignored, panning would stay true and later moves would go on dragging the map.
    const auto outside = update_map_gestures(g.in, g.st, ui::event::ButtonReleased{}, g.bounds,
                                             ui::Cursor::at({5000, 5000}), g.t0);
    EXPECT_FALSE(outside.message);
    EXPECT_FALSE(g.st.panning);
}

TEST(MapGestures, WheelZoomsAroundThePointerWithinLimits) {
    GestureFixture f;
    const auto centre = f.send(ui::event::WheelScrolled{0, 1, ui::ScrollUnit::Lines}, 400, 300, f.t0);
    const auto* c = centre.message->get_if<app::MapViewChanged>();
    ASSERT_NE(c, nullptr);
    // One wheel line is worth 0.65 of a level. The point under the pointer stays fixed, and here
    // that point is the centre, so x and y do not change.
    EXPECT_DOUBLE_EQ(c->zoom, 12.65);
    EXPECT_DOUBLE_EQ(c->x, 0.5);
    EXPECT_DOUBLE_EQ(c->y, 0.5);
    // A different camera in the inputs replaces the one the last wheel step asked for. 18.4 + 0.65
    // is held at 18.5, whereas a step built on the earlier 12.65 would give 13.3.
    f.in.camera.zoom = 18.4;
    EXPECT_DOUBLE_EQ(f.send(ui::event::WheelScrolled{0, 1}, 10, 10, f.t0).message->get_if<app::MapViewChanged>()->zoom,
                     18.5);
    // Pixel scrolling counts 0.008 of a level per pixel, so -100 px takes 10 down to 9.2.
    f.in.camera.zoom = 10;
    EXPECT_DOUBLE_EQ(
        f.send(ui::event::WheelScrolled{0, -100, ui::ScrollUnit::Pixels}, 10, 10, f.t0).message->get_if<app::MapViewChanged>()->zoom,
        9.2);
}

// Events that arrive before the view is rebuilt with the camera they asked for build on it.
TEST(MapGestures, CameraMessagesOfOneFrameAddUp) {
    GestureFixture f;
    f.send(ui::event::WheelScrolled{0, 1, ui::ScrollUnit::Lines}, 400, 300, f.t0);
    // The inputs still say 12. The second step adds 0.65 to the 12.65 already asked for; starting
    // from the inputs it would ask for 12.65 again and one step would be lost.
    const auto second = f.send(ui::event::WheelScrolled{0, 1, ui::ScrollUnit::Lines}, 400, 300, f.t0);
    EXPECT_DOUBLE_EQ(second.message->get_if<app::MapViewChanged>()->zoom, 13.3);

    GestureFixture g;
    g.send(ui::event::ButtonPressed{}, 400, 300, g.t0);
    g.send(ui::event::CursorMoved{}, 500, 300, g.t0);
    // Dragging 100 px to the right moves the camera's centre 100 px to the left. The inputs never
    // received that pan, so the release has to take it from the gesture state.
    const auto up = g.send(ui::event::ButtonReleased{}, 500, 300, g.t0);
    const auto* cam = up.message->get_if<app::MapViewChanged>();
    ASSERT_NE(cam, nullptr);
    EXPECT_DOUBLE_EQ(cam->x, 0.5 - 100 / world_size(12));  // the pan is kept, not undone

    // Once the view holds the camera asked for, it is the base again.
    g.in.camera = app::MapCamera{0.25, 0.5, 12, {800, 600}};
    const auto wheel = g.send(ui::event::WheelScrolled{0, 1, ui::ScrollUnit::Lines}, 400, 300, g.t0);
    EXPECT_DOUBLE_EQ(wheel.message->get_if<app::MapViewChanged>()->x, 0.25);
}

TEST(MapPicking, EqualDistancesKeepTheFirstAndZeroLengthPiecesCount) {
    const app::MapCamera cam{0.5, 0.5, 10, {100, 100}};
    const double W = world_size(10);
    std::vector<app::MapScenePoint> pts(3);
    // On screen the three points sit at x = 45, 55 and 63, all at y = 50.
    pts[0].x = 0.5 - 5 / W, pts[0].y = 0.5;
    pts[1].x = 0.5 + 5 / W, pts[1].y = 0.5;
    pts[2].x = 0.5 + 13 / W, pts[2].y = 0.5;
    // Points 0 and 1 are both 5 px away and the lower index wins. Index 0 is a hit; a miss is an
    // empty result, as for the pointer at x = 90, 27 px from the nearest point.
    EXPECT_EQ(pick_map_stop(pts, cam, 50, 50, 100, 100), 0u);
    EXPECT_EQ(pick_map_stop(pts, cam, 50 + 12.5f, 50, 100, 100), 2u);
    EXPECT_FALSE(pick_map_stop(pts, cam, 50 + 40, 50, 100, 100));
    std::vector<app::MapSegment> segs(1);
    // With both ends on one spot there is no direction to project onto, so the piece has to be
    // measured as a point: 7.5 px away is a hit, 8.5 px a miss.
    segs[0].points = {{0.5, 0.5}, {0.5, 0.5}};
    EXPECT_EQ(pick_map_link(segs, cam, 50, 57.5f, 100, 100), 0u);
    EXPECT_FALSE(pick_map_link(segs, cam, 50, 58.5f, 100, 100));
}

TEST(MapTiles, TileZoomAndSpan) {
    EXPECT_EQ(tile_zoom(1.4), 2u);
    EXPECT_NEAR(tile_span(1.4), 256 * std::exp2(-0.6), 1e-9);  // about 169 px
    // 12.5 goes up to level 13 but 18.5 stays at 18, so the tiles are stretched instead: 256 ×
    // 2^0.5 = 362.04 px.
    EXPECT_EQ(tile_zoom(18.5), 18u);
    EXPECT_NEAR(tile_span(18.5), 362.04, 0.01);
    EXPECT_EQ(tile_zoom(12.5), 13u);
}

TEST(MapTiles, RequestsAtMost32MissingTilesColumnByColumn) {
    app::MapCamera cam{0.5, 0.5, 10, {1600, 1200}};
    app::TileCache cache;
    const auto first = tiles_to_request(cam, app::Basemap::Osm, cache);
    // The centre is a tile corner, so 1600 × 1200 px touches 8 columns and 6 rows of 256 px tiles.
    // That makes 48 before any margin, enough to reach the limit.
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first[0].x, first[1].x);  // rows within a column first
    EXPECT_LT(first[0].y, first[1].y);
    for (const auto& k : first) cache.pending.insert(k);
    // One tile in the column after the first batch counts as loaded; the second batch must pass
    // over it just as it passes over the pending ones.
    cache.tiles[app::TileKey{app::Basemap::Osm, 10, first.back().x + 1, first.back().y}] = {};
    const auto second = tiles_to_request(cam, app::Basemap::Osm, cache);
    EXPECT_FALSE(second.empty());
    for (const auto& k : second) EXPECT_FALSE(cache.pending.contains(k) || cache.tiles.contains(k));
    EXPECT_TRUE(tiles_to_request(cam, app::Basemap::None, {}).empty());

    // A tiny canvas still covers 400 × 300 and one tile around: 4 × 4 tiles at an integer zoom.
    app::MapCamera small{0.5, 0.5, 10, {100, 100}};
    EXPECT_EQ(tiles_to_request(small, app::Basemap::Osm, {}).size(), 16u);
}

TEST(MapTiles, WrapsColumnsAndNeverLeavesTheRows) {
    // At zoom 3 the world is 8 × 8 tiles and this camera looks at its top left corner. The column
    // left of 0 wraps round to 7, while rows above 0 have nothing to wrap to and are left out.
    app::MapCamera cam{0.0, 0.0, 3, {800, 600}};
    const auto keys = tiles_to_request(cam, app::Basemap::Esri, {});
    for (const auto& k : keys) {
        EXPECT_LT(k.x, 8u);
        EXPECT_LT(k.y, 8u);
    }
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const app::TileKey& k) { return k.x == 7; }));
}

TEST(MapTiles, PrunesOnlyPast280) {
    app::TileCache cache;
    for (std::uint32_t i = 0; i < 280; ++i) cache.tiles[app::TileKey{app::Basemap::Esri, 5, i, 0}] = {};
    EXPECT_EQ(prune_tiles(cache, app::Basemap::Osm, 12.0), 0u);
    cache.tiles[app::TileKey{app::Basemap::Osm, 12, 1, 1}] = {};
    cache.tiles[app::TileKey{app::Basemap::Osm, 11, 1, 1}] = {};
    cache.tiles[app::TileKey{app::Basemap::Osm, 10, 1, 1}] = {};
    // There are 283 tiles now, and zoom 12.4 uses tile level 12. Levels 12 and 11 of the Osm map
    // stay; its level 10 and the 280 Esri tiles go, which makes 281.
    EXPECT_EQ(prune_tiles(cache, app::Basemap::Osm, 12.4), 281u);
    EXPECT_EQ(cache.tiles.size(), 2u);
}

// Counts the images drawn.
class ImageCounter final : public ui::Renderer {
public:
    explicit ImageCounter(ui::Renderer& real) : rec(real) {}
    ui::Size measure_text(std::string_view t, float s, float lh, float mw, ui::Wrapping w) override {
        return rec.measure_text(t, s, lh, mw, w);
    }
    void fill_quad(const ui::Quad& q) override { rec.fill_quad(q); }
    void draw_text(std::string_view t, ui::Rect b, const ui::TextStyle& s) override { rec.draw_text(t, b, s); }
    void fill_mesh(const ui::Mesh& m, ui::Color c) override { rec.fill_mesh(m, c); }
    // Keeps only the rectangle and passes nothing on, unlike the other calls, which all go to the
    // recorder.
    void draw_image(const ui::ImageHandle&, ui::Rect r, float) override { images.push_back(r); }
    void push_clip(ui::Rect r) override { rec.push_clip(r); }
    void pop_clip() override { rec.pop_clip(); }
    [[nodiscard]] ui::Rect clip() const override { return rec.clip(); }
    void push_translation(ui::Vector v) override { rec.push_translation(v); }
    void pop_translation() override { rec.pop_translation(); }
    ui::TextEditResult edit_text(const ui::TextEditRequest& r) override { return rec.edit_text(r); }
    ui::testing::RecordingRenderer rec;
    std::vector<ui::Rect> images;
};

TEST(MapTiles, CoarserTilesStandInOnceForTheMissingOnes) {
    ui::testing::ViewTester t(ui::space(), {10, 10});
    ImageCounter r(t.context().renderer());
    ui::canvas::Frame frame(r, ui::Rect{0, 0, 1024, 1024}, 1.0f);
    // Zoom 11.6 → tile zoom 12; only zoom-10 tiles cached around the centre.
    const app::MapCamera cam{0.5, 0.5, 11.6, {1024, 1024}};
    app::TileCache cache;
    // Level 10 has 1024 tiles a side, so the centre is the corner at 512 and these are the two
    // tiles on each side of it.
    for (std::uint32_t x = 510; x < 514; ++x)
        for (std::uint32_t y = 510; y < 514; ++y)
            cache.tiles[app::TileKey{app::Basemap::Osm, 10, x, y}] = ui::ImageHandle::from_rgba(1, 1, {0, 0, 0, 255});
    draw_tiles(frame, cam, app::Basemap::Osm, cache, theme::light_palette());
    ASSERT_FALSE(r.images.empty());
    // Two levels apart, one cached tile is four missing tiles wide: 4 × 194.01 px, plus 0.6 px, is
    // 776.65 px.
    const double side = 4 * tile_span(11.6) + 0.6;
    for (const ui::Rect& img : r.images) EXPECT_NEAR(img.width, side, 0.01);
    // Each zoom-10 tile at most once although it covers sixteen missing tiles.
    EXPECT_LE(r.images.size(), 16u);
    std::set<std::pair<float, float>> places;
    // insert reports false for a position already in the set, so a tile drawn twice fails here
    // even if the total stays within sixteen.
    for (const ui::Rect& img : r.images) EXPECT_TRUE(places.insert({img.x, img.y}).second);

    r.images.clear();
    draw_tiles(frame, cam, app::Basemap::None, cache, theme::light_palette());
    EXPECT_TRUE(r.images.empty());
}

TEST(MapOverlay, ScaleBarSteps) {
    struct Case {
        double lat, zoom;
        const char* label;
        float length;
    };
    // At the equator and zoom 10 a pixel is 152.9 m, so 25 km would take 163.5 px and is held at
    // 160. At zoom 3, 50 km would take under 3 px and is raised to 40. A length of 0 means it is
    // not compared.
    for (const Case c : {Case{0, 10, "25 km", 160}, Case{46, 14, "1 km", 150.7f}, Case{0, 3, "50 km", 40},
                         Case{0, 16, "500 m", 0}}) {
        const ScaleBar b = scale_bar(lonlat_to_map(0, c.lat).y, c.zoom);
        EXPECT_EQ(b.label, c.label) << c.zoom;
        if (c.length > 0) {
            EXPECT_NEAR(b.length, c.length, 0.1) << c.zoom;
        }
        // The 50 km step is exempt because it can fall short of 95 px, as it does at zoom 3.
        if (b.step < 50000) {
            EXPECT_GE(b.step / (40075016.686 * std::cos(c.lat * M_PI / 180) / world_size(c.zoom)), 95);
        }
    }
    EXPECT_EQ(scale_bar(lonlat_to_map(0, 85).y, 3).step, 50000);  // the 0.1 floor near the pole
}

TEST(MapOverlay, StatusLineAndHoverTexts) {
    EXPECT_EQ(status_text(12.34, 14, 230, 310, app::Basemap::OsmDark),
              "Zoom 12.3 · 14 lignes · 230 arrêts · 310 tronçons · Plan sombre (Nuit)");
    EXPECT_EQ(status_text(6, 0, 0, 0, app::Basemap::None), "Zoom 6.0 · 0 lignes · 0 arrêts · 0 tronçons · Sans fond (schéma)");

    GestureFixture f;
    // The point is already in canvas pixels here, so the origin of the bounds is not added.
    EXPECT_EQ(hover_text(f.in, {400, 300}, 800, 600), "Gare");
    f.scene.points[0].code = "GAR";
    EXPECT_EQ(hover_text(f.in, {400, 300}, 800, 600), "Gare (GAR)");
    f.scene.segments[0].label = "Gare → Mairie";
    f.scene.segments[0].length = 850;
    EXPECT_EQ(hover_text(f.in, {450, 350}, 800, 600), "Gare → Mairie · 850 m");
    // 119.6 s is just under two minutes and reads "2 min", so the time is rounded, not cut off.
    f.scene.segments[0].travel_time = 119.6;
    EXPECT_EQ(hover_text(f.in, {450, 350}, 800, 600), "Gare → Mairie · 850 m · 2 min");
    EXPECT_EQ(hover_text(f.in, {100, 100}, 800, 600), "");
}

TEST(MapOverlay, ATinyCanvasDrawsNothing) {
    ui::testing::ViewTester t(ui::space(), {10, 10});
    ui::testing::RecordingRenderer rec(t.context().renderer());
    ui::canvas::Frame frame(rec, ui::Rect{0, 0, 300, 0.5f}, 1.0f);
    GestureFixture f;
    // A pointer is passed so that the hover text is ruled out too, not only the status line and
    // scale bar.
    draw_map_overlay(frame, f.in, ui::Point{1, 0});
    EXPECT_TRUE(rec.meshes.empty() && rec.texts.empty() && rec.quads.empty());
}

}  // namespace
}  // namespace melvora::views::map
