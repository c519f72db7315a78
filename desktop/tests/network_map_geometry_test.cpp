// Camera conversions, the scene built from a network map, and the drawing primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "map/camera.hpp"
#include "map/scene.hpp"
#include "test_ids.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "views/network_map/network_layer.hpp"
#include "views/network_map/primitives.hpp"

namespace melvora::views::map {

using namespace melvora::map;
namespace {

// The same number gives the same id, so stops, links, lines and routes below can refer to one
// another by small integers.
Uuid geometry_id(int n) { return app::test::numbered_uuid(n); }

// The map is a unit square: longitude 0 sits at x 0.5 and 360 degrees span 1.0, so x −2.25 means
// (−2.25 − 0.5) × 360 = −990 degrees, and three turns added give 90. The two edges stay apart: x 0
// reads as −180 and x 1 as 180.
TEST(MapCamera, ProjectsBothWaysAndClampsTheLatitude) {
    const app::MapPoint o = lonlat_to_map(0, 0);
    EXPECT_DOUBLE_EQ(o.x, 0.5);
    EXPECT_NEAR(o.y, 0.5, 1e-12);
    // An exact comparison: 89 degrees is clamped to the Web Mercator limit before it is projected,
    // so both calls give the same y instead of two close ones.
    EXPECT_EQ(lonlat_to_map(10, 89).y, lonlat_to_map(10, 85.05112878).y);
    EXPECT_NEAR(lonlat_to_map(10, 89).y, 0.0, 1e-10);
    EXPECT_NEAR(lonlat_to_map(10, -89).y, 1.0, 1e-10);
    const app::LonLat back = map_to_lonlat(lonlat_to_map(2.35, 48.85).x, lonlat_to_map(2.35, 48.85).y);
    EXPECT_NEAR(back.lon, 2.35, 1e-9);
    EXPECT_NEAR(back.lat, 48.85, 1e-9);
    // Whole turns of the camera come back into −180..180.
    for (auto [x, lon] : {std::pair{1.5, 0.0}, {0.0, -180.0}, {1.0, 180.0}, {-0.4833333333333333, 6.0},
                          {-2.25, 90.0}, {3.75, 90.0}, {0.25, -90.0}})
        EXPECT_NEAR(map_to_lonlat(x, 0.5).lon, lon, 1e-9) << x;
}

TEST(MapCamera, ScreenToMapClampsYOnlyAndInvertsMapToScreen) {
    app::MapCamera c{0.5, 0.5, 3.0, {800, 600}};
    // A pointer far above the canvas still gives a y on the map's top edge, while x may leave 0..1
    // on either side, because the world repeats in longitude but not in latitude.
    EXPECT_EQ(screen_to_map(c, 400, -1e6f, 800, 600).y, 0.0);
    EXPECT_GT(screen_to_map(c, 1e6f, 300, 800, 600).x, 1.0);
    EXPECT_LT(screen_to_map(c, -1e6f, 300, 800, 600).x, 0.0);
    c.zoom = 12.3;
    // The two conversions take their arguments in different orders: the canvas size comes before
    // the point here, and after it in screen_to_map.
    const ui::Point p = map_to_screen(c, 800, 600, 0.5012, 0.4991);
    const app::MapPoint m = screen_to_map(c, p.x, p.y, 800, 600);
    EXPECT_NEAR(m.x, 0.5012, 1e-7);
    EXPECT_NEAR(m.y, 0.4991, 1e-7);
}

TEST(MapCamera, ZoomAtKeepsThePointUnderThePointer) {
    const app::MapCamera c{0.51, 0.35, 11.0, {900, 700}};
    // The pointer is well away from the canvas centre at (450, 350). A zoom that merely kept the
    // centre would therefore move the map point under it and fail.
    const ui::Point pointer{123, 456};
    const app::MapPoint before = screen_to_map(c, pointer.x, pointer.y, 900, 700);
    const app::MapCamera z = zoom_at(c, 12.65, pointer, {900, 700});
    const app::MapPoint after = screen_to_map(z, pointer.x, pointer.y, 900, 700);
    EXPECT_NEAR(before.x, after.x, 1e-12);
    EXPECT_NEAR(before.y, after.y, 1e-12);
    EXPECT_EQ(z.zoom, 12.65);
}

TEST(MapCamera, PanMovesTheCentreAndKeepsYInTheWorld) {
    app::MapCamera c{0.5, 0.001, 4.0, {10, 10}};
    // Dragging right by 256 px moves the camera left by 256 / world_size(4). Dragging down by
    // 10000 px would take the centre above the world, so y stops at 0. The canvas size passed in
    // also replaces the old 10 × 10.
    pan_camera(c, 256, 10000, {640, 480});
    EXPECT_NEAR(c.center_x, 0.5 - 256.0 / world_size(4), 1e-15);
    EXPECT_EQ(c.center_y, 0.0);
    EXPECT_EQ(c.canvas_size, (ui::Size{640, 480}));
}

// A small network: stops A, B, C (C without a position), a link A→B with geometry, a link B→A
// without, and two lines.
NetworkMapDto sample_map() {
    NetworkMapDto m;
    const auto stop = [](int n, std::string name, std::optional<double> lon, std::optional<double> lat) {
        MapStopDto s;
        s.id = geometry_id(n);
        s.name = std::move(name);
        s.code = "S" + std::to_string(n);
        s.lon = lon;
        s.lat = lat;
        return s;
    };
    // Stop 3 lacks only its longitude, which already leaves it without a position. Stop 4 at (0,
    // 0) counts as unplaced too, while stop 5 has a single zero coordinate and remains a real
    // place.
    m.stops = {stop(1, "Gare", 2.0, 46.0), stop(2, "Mairie", 2.01, 46.01), stop(3, "Sans place", std::nullopt, 46.0),
               stop(4, "Origine", 0.0, 0.0), stop(5, "Equateur", 0.0, 45.0)};
    MapLinkDto ab;
    ab.id = geometry_id(20);
    ab.from = geometry_id(1);
    ab.to = geometry_id(2);
    // The first six numbers are three longitude, latitude pairs; the seventh has no partner and
    // adds no point.
    ab.geometry = {2.0, 46.0, 2.005, 46.002, 2.01, 46.01, 7.0};  // a trailing odd number
    ab.length = 850;
    ab.source = 1;
    ab.mode = "Tram";
    // This link runs from stop 2 to stop 5. Its three numbers hold one whole pair, too few for a
    // line, so the scene has to fall back on the positions of its two stops.
    MapLinkDto short_geo;
    short_geo.id = geometry_id(21);
    short_geo.from = geometry_id(2);
    short_geo.to = geometry_id(5);
    short_geo.geometry = {2.35, 48.85, 2.36};
    short_geo.source = 0;
    m.links = {ab, short_geo};
    // This line has no colour and a mode that is not rail. It comes first in the list, so the
    // scene must pass over it to find the colour of the second line.
    MapLineDto l1;
    l1.id = geometry_id(30);
    l1.mode = "CableCar";
    MapRouteDto r1;
    r1.id = geometry_id(31);
    r1.stopIds = {geometry_id(1), geometry_id(2), geometry_id(1)};  // A→B over the link, B→A back without one
    l1.routes = {r1};
    MapLineDto l2;
    l2.id = geometry_id(40);
    l2.color = "#ff0000";
    MapRouteDto r2;
    r2.id = geometry_id(41);
    // The hop from 1 to 2 shares the link with the first line, while the hop from 2 to 3 ends at a
    // stop without a position.
    r2.stopIds = {geometry_id(1), geometry_id(2), geometry_id(3)};
    l2.routes = {r2};
    m.lines = {l1, l2};
    return m;
}

TEST(MapScene, PositionsStopsAndBuildsLinkAndRouteOnlySegments) {
    const app::MapScene s = build_map_scene(sample_map());
    ASSERT_EQ(s.points.size(), 3u);  // no point without a position or at (0, 0)
    // Points keep the order of the stops, but their indexes close up over the skipped ones: stop 5
    // lands at index 2.
    EXPECT_EQ(s.points[2].name, "Equateur");
    EXPECT_TRUE(s.point_index.contains(geometry_id(5)));
    ASSERT_EQ(s.segments.size(), 3u);

    // Segments made from links come first, in the order of the links; those that exist only
    // because a route needs them follow.
    const app::MapSegment& ab = s.segments[0];
    EXPECT_EQ(ab.points.size(), 3u);
    EXPECT_EQ(ab.line_ids, (std::vector<Uuid>{geometry_id(30), geometry_id(40)}));
    EXPECT_EQ(ab.route_ids, (std::vector<Uuid>{geometry_id(31), geometry_id(41)}));
    EXPECT_EQ(ab.color, "#ff0000");  // the first line with a colour
    EXPECT_TRUE(ab.rail);            // the link's own mode; the cable car does not count
    EXPECT_FALSE(ab.provisional);
    EXPECT_EQ(ab.label, "Gare → Mairie");
    EXPECT_EQ(ab.length, 850);

    const app::MapSegment& b5 = s.segments[1];
    EXPECT_EQ(b5.points.size(), 2u);  // three numbers: the stops' points
    EXPECT_TRUE(b5.provisional);
    EXPECT_TRUE(b5.line_ids.empty());

    // B→A follows the link's geometry reversed; B→C has no point for C and gives nothing.
    const app::MapSegment& ba = s.segments[2];
    EXPECT_EQ(ba.label, "Mairie → Gare");
    // Three points show that the way back reuses the link's geometry; a plain line between the two
    // stops would have two.
    ASSERT_EQ(ba.points.size(), 3u);
    EXPECT_EQ(ba.points.front(), ab.points.back());
    EXPECT_TRUE(ba.provisional);
    EXPECT_FALSE(ba.link_id);
    EXPECT_FALSE(ba.rail);
    EXPECT_EQ(ba.line_ids, (std::vector<Uuid>{geometry_id(30)}));
}

TEST(MapScene, DuplicateStopIdsAndUnknownStopsInLabels) {
    NetworkMapDto m;
    MapStopDto a;
    a.id = geometry_id(1);
    a.name = "Ancien";
    a.lon = 2.0;
    a.lat = 46.0;
    // The copy keeps the id, so two stops with different names and longitudes share one. Both
    // become points, but the index and the labels follow the later one.
    MapStopDto b = a;
    b.name = "Nouveau";
    b.lon = 2.1;
    m.stops = {a, b};
    MapLinkDto l;
    l.id = geometry_id(9);
    l.from = geometry_id(1);
    // No stop has this id. The segment can still be built because the link brings its own
    // geometry, and the label shows a question mark for the missing name.
    l.to = geometry_id(7);
    l.geometry = {2.0, 46.0, 2.2, 46.1};
    m.links = {l};
    const app::MapScene s = build_map_scene(m);
    EXPECT_EQ(s.points.size(), 2u);
    EXPECT_EQ(s.point_index.at(geometry_id(1)), 1u);
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.segments[0].label, "Nouveau → ?");
}

TEST(MapScene, RailModesAndLineVisibility) {
    for (const char* rail : {"Tram", "Metro", "Monorail", "Funicular", "SuburbanRail", "RegionalRail", "HighSpeedRail"})
        EXPECT_TRUE(is_rail_mode(rail)) << rail;
    // The comparison is exact and case-sensitive: "Tram" is rail, "tram" is not, and an empty mode
    // is not rail either.
    for (const char* other : {"Bus", "Coach", "Trolleybus", "OnDemand", "CableCar", "Ferry", "", "tram"})
        EXPECT_FALSE(is_rail_mode(other)) << other;

    const app::MapScene s = build_map_scene(sample_map());
    const app::MapPoint gare = lonlat_to_map(2.0, 46.0);
    app::MapCamera c{gare.x, gare.y, 14.0, {100, 100}};  // raised to 600 × 400
    // The id given here is that of a line, and the line is in view when one of its segments is. An
    // id found nowhere in the scene is simply not in view.
    EXPECT_TRUE(map_item_in_view(s, c, geometry_id(40)));
    EXPECT_FALSE(map_item_in_view(s, c, geometry_id(99)));
    // Dividing by world_size turns pixels at this zoom into map units. Gare itself is now out of
    // view, but the segment runs on to Mairie, 0.01 degrees further east, and that end is near
    // enough.
    c.center_x = gare.x + 400.0 / world_size(14);  // 400 px away: within 600 / 2 of the segment's end
    EXPECT_TRUE(map_item_in_view(s, c, geometry_id(40)));
    c.center_x = gare.x + 0.1;
    EXPECT_FALSE(map_item_in_view(s, c, geometry_id(40)));
    EXPECT_FALSE(map_item_in_view(app::MapScene{}, c, geometry_id(40)));
}

TEST(MapPrimitives, ProjectPolylineThinsInnerPointsOnly) {
    // The arguments after the points are the centre, the scale and the offset on the screen. Scale
    // 1 with zeros elsewhere makes map units equal pixels, so the distances below can be read
    // directly.
    const auto run = [](std::vector<app::MapPoint> pts) { return project_polyline(pts, 0, 0, 1, 0, 0); };
    EXPECT_EQ(run({{0, 0}, {1, 0}, {1, 0.5}}).size(), 2u);
    // The inner point is 2 px from the one kept before it and stays. The last point is only half a
    // pixel further on and stays as well, since the ends are not thinned.
    EXPECT_EQ(run({{0, 0}, {2, 0}, {2.5, 0}}).size(), 3u);
    EXPECT_EQ(run({{0, 0}}).size(), 1u);
    EXPECT_TRUE(run({}).empty());
    // Each coordinate is (value − centre) × scale + offset: (0.6 − 0.5) × 1000 + 400 = 500 for x,
    // and 0 + 300 for y.
    const auto moved = project_polyline(std::vector<app::MapPoint>{{0.5, 0.5}, {0.6, 0.5}}, 0.5, 0.5, 1000, 400, 300);
    EXPECT_EQ(moved.back().x, 500.0f);
    EXPECT_EQ(moved.back().y, 300.0f);
}

TEST(MapPrimitives, SimplifyPolylineKeepsWhatShowsAtThePixel) {
    struct Case {
        std::vector<ui::Point> in;
        std::vector<ui::Point> out;
    };
    // In the third case (5, 3) lies 3 px off the straight line between the ends and must stay. The
    // points beside it are then within 0.09 px of the two legs that meet there, so they go.
    const std::vector<Case> cases = {
        {{{0, 0}, {5, 0.4f}, {10, 0}}, {{0, 0}, {10, 0}}},                       // within half a pixel
        {{{0, 0}, {5, 0.6f}, {10, 0}}, {{0, 0}, {5, 0.6f}, {10, 0}}},            // beyond it
        {{{0, 0}, {2, 1.3f}, {5, 3}, {8, 1.1f}, {10, 0}}, {{0, 0}, {5, 3}, {10, 0}}},  // the corner stays
        {{{0, 0}, {4, 0}, {0, 0.2f}}, {{0, 0}, {4, 0}, {0, 0.2f}}},              // a line turning back
        {{{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
        {{{1, 1}}, {{1, 1}}},
    };
    for (const Case& c : cases) {
        // Simplifying works in place, so each case runs on a copy of its input.
        std::vector<ui::Point> pts = c.in;
        simplify_polyline(pts, 0.5f);
        ASSERT_EQ(pts.size(), c.out.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(pts[i].x, c.out[i].x);
            EXPECT_EQ(pts[i].y, c.out[i].y);
        }
    }
}

TEST(MapPrimitives, ArrowPositionsAlongTheLine) {
    EXPECT_TRUE(arrow_positions(27).empty());
    EXPECT_EQ(arrow_positions(60), (std::vector<float>{30}));
    // Arrows stand 95 px apart, the first half a step in: 47.5, then 142.5. The next would fall at
    // 237.5, beyond the end. A line of 60 px has one in its middle, and one of 27 px is too short.
    EXPECT_EQ(arrow_positions(200), (std::vector<float>{47.5f, 142.5f}));
}

// Members are initialised in the order they are declared, and each needs the one before it: the
// recorder wraps the tester's renderer and the frame draws into the recorder. Reordering them
// would use an object before it exists.
struct FrameFixture {
    ui::testing::ViewTester tester{ui::space(), {200, 200}};
    ui::testing::RecordingRenderer rec{tester.context().renderer()};
    ui::canvas::Frame frame{rec, ui::Rect{0, 0, 800, 600}, 1.0f};
};

TEST(MapPrimitives, ArrowsFallOnTheSegmentThatEndsThere) {
    // The pieces measure 47.5, 0 and 152.5 px, 200 in total, so the arrows belong at the two
    // places arrow_positions(200) gives. A piece without length has no direction to point an arrow
    // in.
    FrameFixture f;
    // 47.5 px lands exactly on the end of the first piece; the second piece is skipped as empty.
    draw_direction_arrows(f.frame, {{0, 0}, {47.5f, 0}, {47.5f, 0}, {200, 0}}, {1, 0, 0, 1}, {0, 0, 0, 1}, 0);
    EXPECT_EQ(f.rec.meshes.size(), 4u);  // two arrowheads, each filled and outlined
    EXPECT_TRUE(f.rec.covers({47.5f + 3.0f, 0}));
    EXPECT_TRUE(f.rec.covers({142.5f + 3.0f, 0}));
}

TEST(MapPrimitives, LabelsClaimCellsAndSkipOverlaps) {
    // Forty characters would need 40 × 6.2 + 10 = 258 px, so the width is capped at 210.
    EXPECT_EQ(label_width(std::string(40, 'a')), 210.0f);
    EXPECT_FLOAT_EQ(label_width("Gare"), 4 * 6.2f + 10);
    EXPECT_FLOAT_EQ(label_width("Hôtel"), 5 * 6.2f + 10);  // characters, not bytes
    FrameFixture f;
    LabelGrid grid;
    EXPECT_TRUE(draw_map_label(f.frame, "Gare", 100, 100, {}, {}, false, grid));
    EXPECT_FALSE(draw_map_label(f.frame, "Mairie", 100, 100, {}, {}, false, grid));
    const std::size_t cells = grid.size();
    // With the flag set the label is drawn although its place is taken, and it still claims its
    // cells. "Mairie" is wider than "Gare", so the grid grows. The refused attempt before it left
    // no text, hence two texts in total.
    EXPECT_TRUE(draw_map_label(f.frame, "Mairie", 100, 100, {}, {}, true, grid));
    EXPECT_GT(grid.size(), cells);
    EXPECT_EQ(f.rec.texts.size(), 2u);
    LabelGrid left;
    draw_map_label(f.frame, "X", -5, 0, {}, {}, false, left);
    EXPECT_TRUE(left.contains(-1));  // floor, not truncation: row 0, column −1

    // Thousands of cells, on both sides of zero and at the far rows, each once.
    LabelGrid many;
    // The second pass inserts the same keys again and must not change the size. A key is row ×
    // 100000 + column, and with columns from −30 to 29 no two rows can share one.
    for (int pass = 0; pass < 2; ++pass)
        for (std::int64_t r = -40; r < 40; ++r)
            for (std::int64_t c = -30; c < 30; ++c) many.insert(r * 100000 + c);
    many.insert(std::numeric_limits<std::int64_t>::min() / 2);
    EXPECT_EQ(many.size(), 80u * 60u + 1u);
    EXPECT_TRUE(many.contains(-40 * 100000 - 30));
    EXPECT_TRUE(many.contains(std::numeric_limits<std::int64_t>::min() / 2));
    // Row 40 is one past the last row inserted, and the key below is row 0, column −31, one before
    // the first column.
    EXPECT_FALSE(many.contains(40 * 100000));
    EXPECT_FALSE(many.contains(-30 - 1));
}

// Growth is uneven: from zoom 9 to 14 the radius gains 1.4, about 0.28 a level, and from 14 to 18
// it gains 2.0, or 0.5 a level.
TEST(MapLayer, StopRadiusFollowsTheZoom) {
    EXPECT_FLOAT_EQ(stop_radius(9), 2.8f);
    EXPECT_FLOAT_EQ(stop_radius(14), 4.2f);
    EXPECT_FLOAT_EQ(stop_radius(18), 6.2f);
}

}  // namespace
}  // namespace melvora::views::map
