/*
 * Checks how a map viewport is computed from points on a unit square, where (0, 0) to (1, 1) is
 * the whole world, and how a stop is turned into form values. Network framing starts from the
 * stops and falls back to segments; line framing starts from the segments carrying the line's id
 * and falls back to the stops of its routes. Both return nothing when no point is left to frame.
 * Unclamped zooms are the base-2 logarithm of usable canvas pixels over extent times 256.
 */
#include "app/state/map_framing.hpp"
#include "test_ids.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace melvora::app {
namespace {

Uuid uuid_n(int n) { return test::numbered_uuid(n); }

FramedSegment segment(MapPoint a, MapPoint b, std::vector<Uuid> lines) {
    FramedSegment s;
    s.points = {a, b};
    s.bounds.extend(a);
    s.bounds.extend(b);
    s.line_ids = std::move(lines);
    return s;
}

TEST(MapFraming, SingleStopAndSmallCanvas) {
    const std::vector<MapPoint> one{{0.5, 0.5}};
    // A lone point has no extent, so 0.00018 is used in its place: 312 / 0.04608 is about 6771,
    // whose base-2 logarithm is about 12.73.
    const double expected = std::log2(400 * 0.78 / (0.00018 * 256));
    // Both canvases must give the same zoom, so the smaller one has to be computed with a side of
    // 400 rather than its own 200.
    for (const auto& [w, h] : {std::pair{600.0, 400.0}, std::pair{300.0, 200.0}}) {
        const auto fit = frame_map_on_network(one, {}, w, h);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->zoom, expected, 1e-9);
        EXPECT_NEAR(fit->zoom, 12.73, 0.01);
        EXPECT_EQ(fit->center, (MapPoint{0.5, 0.5}));
    }
    EXPECT_FALSE(frame_map_on_network({}, {}, 800, 600));
}

TEST(MapFraming, FarStopsAreTrimmedFromLargeNetworks) {
    // 99 stops within a small square and one far away: k = 2.
    std::vector<MapPoint> stops;
    for (int i = 0; i < 99; ++i) stops.push_back({0.5 + 0.0001 * i, 0.4 + 0.0001 * i});
    stops.push_back({0.9, 0.9});
    // Sorted x runs 0.5000, 0.5001 and so on to 0.5098, then 0.9. Dropping two values at each end
    // leaves 0.5002 to 0.5097, centred on 0.50495.
    const auto fit = frame_map_on_network(stops, {}, 1000, 800);
    ASSERT_TRUE(fit);
    // From the third smallest to the third largest value on each axis.
    EXPECT_NEAR(fit->center.x, (0.5 + 0.0002 + 0.5 + 0.0097) / 2, 1e-12);
    EXPECT_NEAR(fit->center.y, (0.4 + 0.0002 + 0.4 + 0.0097) / 2, 1e-12);

    // Eleven stops are always framed whole.
    std::vector<MapPoint> few(stops.begin(), stops.begin() + 10);
    few.push_back({0.9, 0.9});
    const auto whole = frame_map_on_network(few, {}, 1000, 800);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->center.x, (0.5 + 0.9) / 2, 1e-12);

    // Without stops, the segments' points are framed.
    const std::vector<FramedSegment> segs{segment({0.1, 0.1}, {0.3, 0.2}, {})};
    const auto by_segments = frame_map_on_network({}, segs, 1000, 800);
    ASSERT_TRUE(by_segments);
    EXPECT_NEAR(by_segments->center.x, 0.2, 1e-12);
    EXPECT_GE(by_segments->zoom, 5);
}

TEST(MapFraming, ZoomRangesAndTrimmingRule) {
    // The whole world on a small canvas falls below the range; a single point on a wall-sized
    // canvas rises above it.
    const std::vector<MapPoint> world{{0, 0}, {1, 1}};
    const std::vector<MapPoint> one{{0.5, 0.5}};
    // Unclamped, 400 * 0.78 / 256 gives a zoom of about 0.28, raised to 5. The single point on
    // 40000 pixels gives about 19.4, cut to 16.
    EXPECT_DOUBLE_EQ(frame_map_on_network(world, {}, 600, 400)->zoom, 5);
    EXPECT_DOUBLE_EQ(frame_map_on_network(one, {}, 40000, 40000)->zoom, 16);
    // Line framing has its own limits, 6 and 16.2. With a matching segment, the routes and the
    // lookup can both be empty.
    const std::vector<FramedSegment> segs{segment({0, 0}, {1, 1}, {uuid_n(1)})};
    EXPECT_DOUBLE_EQ(frame_map_on_line(segs, uuid_n(1), {}, {}, 600, 400)->zoom, 6);
    const std::vector<FramedSegment> dot{segment({0.5, 0.5}, {0.5, 0.5}, {uuid_n(1)})};
    EXPECT_DOUBLE_EQ(frame_map_on_line(dot, uuid_n(1), {}, {}, 40000, 40000)->zoom, 16.2);

    // 60 stops (k = 1): a far stop is dropped only when the full extent exceeds eight times the
    // trimmed one on an axis.
    struct Case {
        double far_x;
        // Right edge of the expected frame: the far stop itself when kept, otherwise the largest x
        // left after trimming.
        double expected_max_x;
    };
    // Trimmed x runs from 0.5001 to 0.5058, and eight times that extent is 0.0456. A far stop at
    // 0.55 makes the full extent 0.05 and is dropped; one at 0.5236 makes it 0.0236 and stays.
    const Case cases[] = {{0.55, 0.5 + 0.0001 * 58}, {0.5 + 0.0001 * 59 * 4, 0.5 + 0.0001 * 59 * 4}};
    for (const Case& c : cases) {
        std::vector<MapPoint> stops;
        for (int i = 0; i < 59; ++i) stops.push_back({0.5 + 0.0001 * i, 0.4 + 0.0001 * i});
        // A y of 0.4 repeats the lowest value already present, so only the x axis can trigger
        // trimming.
        stops.push_back({c.far_x, 0.4});
        const auto fit = frame_map_on_network(stops, {}, 1000, 800);
        ASSERT_TRUE(fit);
        // Trimming takes one value from both ends, so the left edge moves too. The exact
        // comparison works because the second case writes both fields with the same expression.
        const double min_x = c.expected_max_x == c.far_x ? 0.5 : 0.5 + 0.0001;
        EXPECT_NEAR(fit->center.x, (min_x + c.expected_max_x) / 2, 1e-12) << c.far_x;
    }
}

TEST(MapFraming, Line) {
    const Uuid line = uuid_n(1);
    const std::vector<FramedSegment> segs{segment({0.1, 0.1}, {0.2, 0.2}, {line}),
                                          segment({0.2, 0.2}, {0.3, 0.25}, {line, uuid_n(2)}),
                                          segment({0.8, 0.8}, {0.9, 0.9}, {uuid_n(2)})};
    const std::map<Uuid, MapPoint> scene{{uuid_n(10), {0.4, 0.4}}, {uuid_n(11), {0.6, 0.5}}};
    auto lookup = [&](const Uuid& id) -> std::optional<MapPoint> {
        const auto it = scene.find(id);
        return it == scene.end() ? std::nullopt : std::optional(it->second);
    };
    const auto fit = frame_map_on_line(segs, line, {}, lookup, 1000, 800);
    ASSERT_TRUE(fit);
    // The third segment carries only the other id and must not count: x spans 0.1 to 0.3 and y 0.1
    // to 0.25.
    EXPECT_NEAR(fit->center.x, 0.2, 1e-12);
    EXPECT_NEAR(fit->center.y, 0.175, 1e-12);
    EXPECT_GE(fit->zoom, 6);
    EXPECT_LE(fit->zoom, 16.2);

    // No segment: the stops of its routes, unknown ids skipped.
    const std::vector<std::vector<Uuid>> routes{{uuid_n(10), uuid_n(99)}, {uuid_n(11)}};
    const auto by_stops = frame_map_on_line(segs, uuid_n(3), routes, lookup, 1000, 800);
    ASSERT_TRUE(by_stops);
    EXPECT_NEAR(by_stops->center.x, 0.5, 1e-12);

    // Neither segments nor routes: the camera stays.
    EXPECT_FALSE(frame_map_on_line(segs, uuid_n(3), {}, lookup, 1000, 800));
    // A single stop: the extent floor caps the zoom.
    const std::vector<std::vector<Uuid>> single{{uuid_n(10)}};
    EXPECT_NEAR(frame_map_on_line(segs, uuid_n(3), single, lookup, 600, 400)->zoom,
                std::log2(400 * 0.76 / (0.00018 * 256)), 1e-9);
}

TEST(StopForm, Values) {
    MapStopDto s;
    s.id = uuid_n(5);
    s.code = "GARE";
    s.name = "Gare";
    s.chargerKw = 7.4;
    s.dwellSeconds = 30;
    s.wheelchairAccessible = true;
    s.lat = 45.1;
    const auto f = open_stop_form(std::span<const MapStopDto>(&s, 1), uuid_n(5));
    ASSERT_TRUE(f);
    // The charger power loses its decimals, 7.4 giving "7". Unset optional values become empty
    // text, while the unset longitude reads 0.
    EXPECT_EQ(f->charger_kw, "7");
    EXPECT_EQ(f->dwell_seconds, "30");
    EXPECT_EQ(f->platforms, "");
    EXPECT_EQ(f->reference_name, "");
    EXPECT_EQ(f->lon, 0);
    EXPECT_EQ(f->lat, 45.1);
    EXPECT_TRUE(f->pmr);
    s.chargerKw.reset();
    EXPECT_EQ(stop_form_values(s).charger_kw, "");
    EXPECT_FALSE(open_stop_form(std::span<const MapStopDto>(&s, 1), uuid_n(6)));
}

}  // namespace
}  // namespace melvora::app
