// The graph's kept drawing: a panned frame drawn from it is the frame drawn afresh, and a change
// of the graph, the selection, the theme or the scale gives the frame drawn afresh too.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "same_drawing.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/widgets/canvas_renderer.hpp"
#include "views/graph/graph_canvas.hpp"

namespace melvora::views {
namespace {

using ui::testing::same_drawing;

Uuid draw_id(int n) { return app::test::numbered_uuid(n, 0x40); }

// Five stops, an outbound and a return route; six trips in two vehicle blocks, one with a relief
// stop, one on the return route, one waiting at a stop.
TimeDistanceGraphDto small_line() {
    TimeDistanceGraphDto g;
    g.line.shortName = "12";
    g.line.color = "#4DA3FF";
    for (int i = 0; i < 5; ++i) g.stops.push_back({draw_id(50 + i), "S" + std::to_string(i), "Arrêt " + std::to_string(i)});
    GraphRouteDto out, back;
    out.axisIndexes = {0, 1, 2, 3, 4};
    back.axisIndexes = {4, 3, 2, 1, 0};
    back.direction = 1;
    g.routes = {out, back};
    for (int n = 0; n < 6; ++n) {
        GraphTripDto t;
        t.id = draw_id(n + 1);
        t.code = "A" + std::to_string(101 + n);
        t.routeIndex = static_cast<std::uint64_t>(n % 2);
        t.vehicleBlockCode = n < 3 ? "V1" : "V2";
        if (n != 2 && n != 5) t.nextInBlock = draw_id(n + 2);
        const std::int32_t start = 21600 + n * 3000;
        for (int k = 0; k < 5; ++k) {
            t.arrivals.push_back(start + k * 540);
            t.departures.push_back(start + k * 540 + (n == 3 && k == 2 ? 240 : 0));
        }
        g.trips.push_back(std::move(t));
    }
    g.trips[1].reliefStop = 2;
    return g;
}

// The canvas of `small_line` on a 1271 × 600 frame, the view 06:00–12:00, the third trip selected.
struct CacheFixture {
    ui::testing::ViewTester tester{ui::space(), {200, 200}};
    TimeDistanceGraphDto graph = small_line();
    std::vector<Uuid> multi;
    TimeDistanceGraph in;

    CacheFixture() {
        in.graph = &graph;
        in.multi_selection = &multi;
        in.view_start = 21600;
        in.view_end = 43200;
        in.palette = theme::dark_palette();
        in.selected_trip = draw_id(3);
    }
    ui::testing::RecordingRenderer draw(const TimeDistanceGraphState& s) {
        ui::testing::RecordingRenderer rec(tester.context().renderer());
        ui::canvas::Frame frame(rec, ui::Rect{0, 0, 1271, 600}, 1.0f);
        const ui::canvas::FrameRenderer known(frame, rec);
        draw_time_distance_graph(in, s, frame, std::nullopt);
        return rec;
    }
    ui::testing::RecordingRenderer fresh() { return draw(TimeDistanceGraphState{}); }
    void pan(float seconds) {
        in.view_start += seconds;
        in.view_end += seconds;
    }
};


TEST(GraphDrawCache, APannedFrameFromTheKeptDrawingIsTheFrameDrawnAfresh) {
    CacheFixture f;
    f.in.colour_by_vehicle = true;
    TimeDistanceGraphState kept;
    (void)f.draw(kept);
    const std::uint32_t pieces = kept.draw_cache.batch.piece_count();
    ASSERT_GT(pieces, 0u);

    // A pan by a few pixels draws from the kept drawing alone.
    f.pan(-37.5f);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.fresh()));
    EXPECT_EQ(kept.draw_cache.batch.piece_count(), pieces);

    // The relief mark out of view and back; the kept drawing stays.
    f.pan(7000);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.fresh()));
    f.pan(-7000);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.fresh()));
    EXPECT_EQ(kept.draw_cache.batch.piece_count(), pieces);

    // The selected trip dragged and another one in the selection: drawn afresh, in their place
    // among the kept trips.
    f.multi = {draw_id(5)};
    kept.dragging = true;
    kept.dragged_trip = draw_id(3);
    kept.drag_shift = 300;
    TimeDistanceGraphState fresh;
    fresh.dragging = true;
    fresh.dragged_trip = draw_id(3);
    fresh.drag_shift = 300;
    f.pan(900);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.draw(fresh)));
}

// What would draw nothing new has no pieces: a trip out of view (until a pan brings it in) and a
// trip drawn over another one.
TEST(GraphDrawCache, WhatDrawsNothingNewIsLeftOut) {
    const auto copy_of = [](TimeDistanceGraphDto& g, std::size_t i, int id, std::int32_t shift) {
        GraphTripDto t = g.trips[i];
        t.id = draw_id(id);
        t.nextInBlock.reset();
        for (std::int32_t& a : t.arrivals) a += shift;
        for (std::int32_t& d : t.departures) d += shift;
        g.trips.push_back(std::move(t));
    };
    struct Case {
        const char* name;
        std::function<void(TimeDistanceGraphDto&)> add;
    };
    const Case cases[] = {
        {"a trip over another one, relief mark and all", [&](TimeDistanceGraphDto& g) { copy_of(g, 1, 20, 0); }},
        {"a trip after the view", [&](TimeDistanceGraphDto& g) { copy_of(g, 0, 21, 30000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheFixture plain;
        TimeDistanceGraphState plain_kept;
        (void)plain.draw(plain_kept);
        CacheFixture more;
        c.add(more.graph);
        TimeDistanceGraphState kept;
        EXPECT_TRUE(same_drawing(more.draw(kept), plain.fresh()));
        EXPECT_EQ(kept.draw_cache.batch.piece_count(), plain_kept.draw_cache.batch.piece_count());
    }

    // Panned into view, the later trip is drawn.
    CacheFixture f;
    copy_of(f.graph, 0, 21, 30000);
    TimeDistanceGraphState kept;
    (void)f.draw(kept);
    const std::uint32_t pieces = kept.draw_cache.batch.piece_count();
    f.pan(30000);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.fresh()));
    EXPECT_GT(kept.draw_cache.batch.piece_count(), pieces);
}

// Whether a mesh of the frame has a vertex within `room` pixels of `at`.
bool drew_a_vertex_near(const ui::testing::RecordingRenderer& rec, ui::Point at, float room) {
    for (const ui::Mesh& m : rec.meshes)
        for (const ui::Point& p : m.positions)
            if (std::hypot(p.x - at.x, p.y - at.y) <= room) return true;
    return false;
}

// Of two trips running alike, the one left in place is still drawn, relief mark and all, while the
// other is dragged away, whichever of the two came first.
TEST(GraphDrawCache, ATripRunningLikeTheDraggedOneStaysInItsPlace) {
    for (const bool first_dragged : {true, false}) {
        SCOPED_TRACE(first_dragged ? "the first dragged" : "the copy dragged");
        CacheFixture f;
        GraphTripDto copy = f.graph.trips[1];
        copy.id = draw_id(20);
        copy.code = "A120";
        copy.nextInBlock.reset();
        f.graph.trips.push_back(copy);
        TimeDistanceGraphState kept;
        (void)f.draw(kept);
        const Uuid dragged = first_dragged ? draw_id(2) : draw_id(20);
        f.in.selected_trip = dragged;
        kept.dragging = true;
        kept.dragged_trip = dragged;
        kept.drag_shift = 600;
        const ui::testing::RecordingRenderer frame = f.draw(kept);

        const GraphGeometry geo(f.in, 1271, 600);
        const GraphTripDto& t = f.graph.trips[1];
        const GraphRouteDto& r = f.graph.routes[t.routeIndex];
        for (std::size_t k = 0; k < t.departures.size(); ++k) {
            const float y = geo.y_of(static_cast<double>(r.axisIndexes[k]));
            EXPECT_TRUE(drew_a_vertex_near(frame, {geo.x_of(t.departures[k]), y}, 2)) << "stop " << k;
            EXPECT_TRUE(drew_a_vertex_near(frame, {geo.x_of(t.departures[k] + 600), y}, 2)) << "stop " << k << ", dragged";
        }
        const float relief_x = geo.x_of(t.departures[2]);
        const float relief_y = geo.y_of(static_cast<double>(r.axisIndexes[2]));
        EXPECT_TRUE(drew_a_vertex_near(frame, {relief_x, relief_y - 5}, 1)) << "relief mark";
    }
}

TEST(GraphDrawCache, TheGraphTheSelectionTheThemeAndTheScaleGiveTheFrameDrawnAfresh) {
    struct Case {
        const char* name;
        std::function<void(CacheFixture&)> change;
    };
    const Case cases[] = {
        {"a departure moved in place", [](CacheFixture& f) { f.graph.trips[0].departures[1] += 300; }},
        {"an arrival moved in place", [](CacheFixture& f) { f.graph.trips[3].arrivals[2] -= 200; }},
        {"a trip added", [](CacheFixture& f) {
             f.graph.trips.push_back(f.graph.trips[0]);
             f.graph.trips.back().id = draw_id(9);
             for (std::int32_t& d : f.graph.trips.back().departures) d += 1500;
         }},
        {"a trip on the other route", [](CacheFixture& f) { f.graph.trips[0].routeIndex = 1; }},
        {"a relief stop set", [](CacheFixture& f) { f.graph.trips[4].reliefStop = 1; }},
        {"the line's colour", [](CacheFixture& f) { f.graph.line.color = "#E4572E"; }},
        {"another trip selected", [](CacheFixture& f) { f.in.selected_trip = draw_id(4); }},
        {"a trip added to the selection", [](CacheFixture& f) { f.multi = {draw_id(6)}; }},
        {"the light theme", [](CacheFixture& f) { f.in.palette = theme::light_palette(); }},
        {"coloured by vehicle", [](CacheFixture& f) { f.in.colour_by_vehicle = true; }},
        {"zoomed in", [](CacheFixture& f) { f.in.view_end -= 3600; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheFixture f;
        TimeDistanceGraphState kept;
        const ui::testing::RecordingRenderer before = f.draw(kept);
        c.change(f);
        const ui::testing::RecordingRenderer after = f.draw(kept);
        EXPECT_FALSE(same_drawing(before, after));
        EXPECT_TRUE(same_drawing(after, f.fresh()));
    }
}

}  // namespace
}  // namespace melvora::views
