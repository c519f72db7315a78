// The graph's kept drawing: a panned frame drawn from it is the frame drawn afresh, and a change
// of the graph, the selection, the theme or the scale gives the frame drawn afresh too; the
// selected trips' drawing is kept beside it per selection, and a drawing of one view past the
// room kept for pans is kept too.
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

// The warning-coloured meshes of a frame: the selected trips' lines.
std::size_t highlighted_meshes(const ui::testing::RecordingRenderer& rec, const theme::UiPalette& p) {
    std::size_t n = 0;
    for (const ui::Color& c : rec.mesh_colors) n += c == p.warning ? 1 : 0;
    return n;
}

// The selected trips are drawn from a drawing of their own: a pan draws them again from it, in
// their place among the others, labels and all; another selection renews it and not the others'.
TEST(GraphDrawCache, TheSelectedTripsAreKeptPerSelection) {
    CacheFixture f;
    f.multi = {draw_id(2), draw_id(5)};
    TimeDistanceGraphState kept;
    const ui::testing::RecordingRenderer first = f.draw(kept);
    EXPECT_TRUE(same_drawing(first, f.fresh()));
    EXPECT_EQ(highlighted_meshes(first, f.in.palette), 3u);
    for (const char* label : {"A102 (06:50)", "A103 (07:40)", "A105 (09:20)"})
        EXPECT_EQ(first.text_color(label), f.in.palette.warning) << label;
    const GraphSelectionDrawing& sel = kept.draw_cache.selection;
    const std::uint32_t selected_pieces = sel.batch.piece_count();
    const std::uint32_t other_pieces = kept.draw_cache.batch.piece_count();
    ASSERT_GT(selected_pieces, 0u);

    f.pan(-37.5f);
    const ui::testing::RecordingRenderer panned = f.draw(kept);
    EXPECT_TRUE(same_drawing(panned, f.fresh()));
    EXPECT_EQ(highlighted_meshes(panned, f.in.palette), 3u);
    EXPECT_EQ(sel.batch.piece_count(), selected_pieces);
    EXPECT_EQ(kept.draw_cache.batch.piece_count(), other_pieces);

    // A trip out of the selection: drawn plain again, the others' drawing kept.
    const std::uint64_t others = kept.draw_cache.batch.generation.value();
    f.multi = {draw_id(5)};
    const ui::testing::RecordingRenderer fewer = f.draw(kept);
    EXPECT_TRUE(same_drawing(fewer, f.fresh()));
    EXPECT_EQ(highlighted_meshes(fewer, f.in.palette), 2u);
    EXPECT_THROW((void)fewer.text("A102 (06:50)"), std::runtime_error);
    EXPECT_EQ(kept.draw_cache.batch.generation.value(), others);
}

// Of selected trips running alike, one stands for the others in the selection's drawing, label
// and all: when it leaves the selection, the one left in it still draws selected. Labels at one
// place are drawn once; a trip a minute later has its own.
TEST(GraphDrawCache, ASelectedTripRunningLikeOneLeavingTheSelectionStaysSelected) {
    CacheFixture f;
    const auto copy_of_second = [&](int id, std::string code, std::int32_t shift) {
        GraphTripDto t = f.graph.trips[1];
        t.id = draw_id(id);
        t.code = std::move(code);
        t.nextInBlock.reset();
        for (std::int32_t& a : t.arrivals) a += shift;
        for (std::int32_t& d : t.departures) d += shift;
        f.graph.trips.push_back(std::move(t));
    };
    copy_of_second(20, "B120", 0);
    copy_of_second(21, "C121", 60);
    f.in.selected_trip.reset();
    f.multi = {draw_id(2), draw_id(20), draw_id(21)};
    TimeDistanceGraphState kept;
    const ui::testing::RecordingRenderer all = f.draw(kept);
    EXPECT_TRUE(same_drawing(all, f.fresh()));
    EXPECT_NO_THROW((void)all.text("A102 (06:50)"));
    EXPECT_THROW((void)all.text("B120 (06:50)"), std::runtime_error);
    EXPECT_NO_THROW((void)all.text("C121 (06:51)"));

    f.multi = {draw_id(20), draw_id(21)};
    const ui::testing::RecordingRenderer rest = f.draw(kept);
    EXPECT_TRUE(same_drawing(rest, f.fresh()));
    EXPECT_EQ(highlighted_meshes(rest, f.in.palette), 2u);
    EXPECT_EQ(rest.text_color("B120 (06:50)"), f.in.palette.warning);
    EXPECT_THROW((void)rest.text("A102 (06:50)"), std::runtime_error);
}

Uuid many_id(int n) {
    Uuid u = draw_id(0);
    u.bytes[13] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[14] = static_cast<std::uint8_t>(n);
    return u;
}

// A day of trips whose drawing is larger than the room a drawing may grow by pans: the frame
// after the first draws it from the kept drawing, as a pan does; pans that add that much again
// to it renew it.
TEST(GraphDrawCache, ADrawingLargerThanTheRoomForPansIsKept) {
    CacheFixture f;
    f.graph.trips.clear();
    f.graph.stops.resize(60, f.graph.stops.front());
    f.graph.routes[0].axisIndexes.clear();
    f.graph.routes[1].axisIndexes.clear();
    for (std::uint64_t i = 0; i < 60; ++i) {
        f.graph.routes[0].axisIndexes.push_back(i);
        f.graph.routes[1].axisIndexes.push_back(59 - i);
    }
    for (int n = 0; n < 12000; ++n) {
        GraphTripDto t;
        t.id = many_id(n);
        t.code = "T" + std::to_string(n);
        t.routeIndex = static_cast<std::uint64_t>(n % 2);
        std::int32_t at = n * 7;
        for (int k = 0; k < 60; ++k) {
            t.arrivals.push_back(at);
            t.departures.push_back(at);
            at += 60 + 30 * ((n / 2 + k * (n % 5 + 1)) % 7);
        }
        f.graph.trips.push_back(std::move(t));
    }
    f.in.selected_trip.reset();
    f.in.view_start = 0;
    f.in.view_end = 86400;
    TimeDistanceGraphState kept;
    (void)f.draw(kept);
    const GraphDrawCache& cache = kept.draw_cache;
    ASSERT_GT(cache.batch.positions.size(), GraphDrawCache::kKeptVertices);
    const std::uint64_t drawing = cache.batch.generation.value();
    const std::uint32_t pieces = cache.batch.piece_count();

    f.pan(120);
    EXPECT_TRUE(same_drawing(f.draw(kept), f.fresh()));
    EXPECT_EQ(cache.batch.generation.value(), drawing);
    EXPECT_EQ(cache.batch.piece_count(), pieces);

    // Zoomed in and panned along the day, a view at a time: the drawing grows by each new view
    // until it is renewed.
    f.in.view_end = 3600;
    (void)f.draw(kept);
    const std::uint64_t zoomed = cache.batch.generation.value();
    bool renewed = false;
    for (int view = 1; view < 24 && !renewed; ++view) {
        f.pan(3600);
        (void)f.draw(kept);
        renewed = cache.batch.generation.value() != zoomed;
        EXPECT_LE(cache.batch.positions.size(), 2 * GraphDrawCache::kKeptVertices);
    }
    EXPECT_TRUE(renewed);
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
