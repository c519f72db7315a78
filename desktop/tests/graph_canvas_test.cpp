/*
 * Checks the time-distance graph on three levels: the geometry and helper functions by value, the
 * drawing through a recording renderer whose texts are searched by content, and the pointer
 * handling by feeding events to graph_event. The builders at the top give a five-stop line and
 * trips with evenly spaced departures, so expected pixels can be worked out by hand. The event
 * tests share one fixture whose state carries a press over to the moves and the release that
 * follow, so the order of calls matters. The last test covers how trips are grouped into vehicle
 * lanes.
 */
#include <gtest/gtest.h>

#include "app/message/graph.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "views/graph/graph_canvas.hpp"
#include "views/graph/graph_lanes.hpp"

namespace melvora::views {
namespace {

using namespace std::chrono_literals;

Uuid id(int n) { return app::test::numbered_uuid(n, 0x40); }

/// Five stops, one outbound route through all of them, and the trips given.
TimeDistanceGraphDto five_stop_graph(std::vector<GraphTripDto> trips) {
    TimeDistanceGraphDto g;
    g.line.shortName = "12";
    for (int i = 0; i < 5; ++i) g.stops.push_back({id(50 + i), "S" + std::to_string(i), "Arrêt " + std::to_string(i)});
    GraphRouteDto r;
    r.axisIndexes = {0, 1, 2, 3, 4};
    g.routes.push_back(r);
    g.trips = std::move(trips);
    return g;
}

// Five departures 600 s apart, one for each stop of the route in five_stop_graph: a start of 36000
// (10:00) leaves the last stop at 38400 (10:40). The arrivals stay empty; a test that needs them
// fills them in.
GraphTripDto trip(int n, std::int32_t start, std::string code = "A101") {
    GraphTripDto t;
    t.id = id(n);
    t.code = std::move(code);
    for (int k = 0; k < 5; ++k) t.departures.push_back(start + k * 600);
    return t;
}

// Keeps a pointer to the graph, not a copy, so the graph passed in must outlive the program and
// what is drawn from it. The default window is 05:00 to 22:00.
TimeDistanceGraph program(const TimeDistanceGraphDto& g, float start = 18000, float end = 79200) {
    TimeDistanceGraph p;
    p.graph = &g;
    p.view_start = start;
    p.view_end = end;
    p.palette = theme::dark_palette();
    return p;
}

// At 1271 × 600 the plot is 1080 px wide from x 175, and the five stops span 544 px from y 34. So
// 43200 falls at 175 + 1080 * 25200 / 61200 = 619.7, and the middle stop at 34 + 544 / 2 = 306.
TEST(GraphGeometry, TimesAndStopsOnThePlot) {
    const auto g = five_stop_graph({});
    const GraphGeometry geo(program(g), 1271, 600);
    EXPECT_NEAR(geo.x_of(43200), 619.7f, 0.1f);
    EXPECT_FLOAT_EQ(geo.y_of(2), 306.0f);
    EXPECT_FLOAT_EQ(geo.x_of(18000), 175.0f);
    // A window narrower than half an hour keeps the 30-minute scale.
    const GraphGeometry narrow(program(g, 36000, 36600), 1271, 600);
    // The window is only 600 s long, but the full 1080 px still stand for 1800 s, so a time 1800 s
    // after the start lands on the right edge of the plot.
    EXPECT_NEAR(narrow.x_of(36000 + 1800), 175.0f + 1080.0f, 0.01f);
    // One stop sits at the top; a tiny canvas keeps the minimum plot.
    TimeDistanceGraphDto one;
    one.stops.resize(1);
    const GraphGeometry single(program(one), 50, 50);
    EXPECT_FLOAT_EQ(single.y_of(0), 34.0f);
    EXPECT_FLOAT_EQ(single.plot_w, 100.0f);
    EXPECT_FLOAT_EQ(single.plot_h, 80.0f);
}

TEST(GraphDrawing, ThinnedStopRowsAndHourLabels) {
    // Draws a line of n stops and returns the indexes whose names were drawn. The helper returns a
    // value, so its checks have to be EXPECT: an ASSERT compiles only in a function returning
    // void.
    auto rows_named = [](int n) {
        TimeDistanceGraphDto g;
        g.line.shortName = "12";
        for (int i = 0; i < n; ++i) g.stops.push_back({id(i), "", "N" + std::to_string(i)});
        ui::testing::Drawn d(graph_canvas_element(program(g)), {1271, 600});
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            if (d.rec.text_color("N" + std::to_string(i))) out.push_back(i);
        EXPECT_TRUE(d.rec.text_color("Ligne 12 · " + std::to_string(n) + " arrêts"));
        return out;
    };
    std::vector<int> even;
    for (int i = 0; i <= 44; i += 2) even.push_back(i);
    EXPECT_EQ(rows_named(45), even);
    // With 46 stops the last index, 45, is odd and would be skipped by the step of two; it is
    // labelled all the same, right after 44.
    even.push_back(45);
    EXPECT_EQ(rows_named(46), even);
    EXPECT_EQ(rows_named(22).size(), 22u);

    auto hours_labelled = [](float start, float end) {
        const auto g = five_stop_graph({});
        ui::testing::Drawn d(graph_canvas_element(program(g, start, end)), {1271, 600});
        std::vector<std::string> out;
        // Counts past 24 so that a label written for the hours after midnight, such as 25:00,
        // would be caught too.
        for (int h = 0; h <= 28; ++h) {
            const std::string label = (h < 10 ? "0" : "") + std::to_string(h) + ":00";
            if (const auto c = d.rec.text_color(label)) {
                EXPECT_EQ(*c, theme::dark_palette().text_faint);
                out.push_back(label);
            }
        }
        return out;
    };
    // 05:00-22:00 spans 17 hours: even hours only; 22:00 sits on the right edge, unlabelled.
    EXPECT_EQ(hours_labelled(18000, 79200),
              (std::vector<std::string>{"06:00", "08:00", "10:00", "12:00", "14:00", "16:00", "18:00", "20:00"}));
    // 06:00-12:00: every hour, but 12:00 lies 16 px from the edge.
    EXPECT_EQ(hours_labelled(21600, 43200),
              (std::vector<std::string>{"06:00", "07:00", "08:00", "09:00", "10:00", "11:00"}));
}

// A plot squeezed by the side panel at the smallest window: the hour labels never run into each
// other, and the first even hour is still labelled.
TEST(GraphDrawing, HourLabelsOfANarrowPlotDoNotOverlap) {
    const auto g = five_stop_graph({});
    // At 300 px wide the plot has 300 - 191 = 109 px for 17 hours, about 6.4 px an hour, so a
    // label every two hours cannot fit and more must be dropped.
    for (const float width : {1271.0f, 700.0f, 420.0f, 300.0f}) {
        ui::testing::Drawn d(graph_canvas_element(program(g, 18000, 79200)), {width, 500});
        std::vector<ui::Rect> labels;
        std::vector<std::string> names;
        for (const auto& t : d.rec.texts) {
            // Picks the hour labels by their form, two digits and ":00", and by their place near
            // the top, as the recorder holds every text of the frame.
            if (t.text.size() == 5 && t.text.substr(2) == ":00" && t.bounds.y < 40) {
                labels.push_back(t.bounds);
                names.push_back(t.text);
            }
        }
        // ASSERT rather than EXPECT: front() on an empty vector is undefined, so the test has to
        // stop here.
        ASSERT_FALSE(labels.empty()) << width;
        EXPECT_EQ(names.front(), "06:00") << width;
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_GE(labels[i].x, labels[i - 1].right() + 4) << width << ": " << names[i - 1] << " / " << names[i];
    }
}

// A short plot (the smallest window): the first name, held below the header, and the last are
// shown; a name between them that would run into a neighbour is left out.
TEST(GraphDrawing, StopNamesOfAShortPlotDoNotOverlap) {
    TimeDistanceGraphDto g;
    g.line.shortName = "1";
    for (int i = 0; i < 13; ++i) g.stops.push_back({id(i), "", "N" + std::to_string(i)});
    // Twelve gaps share the height less 56 px: about 45 px each at 600, 20 at 300 and just 12 at
    // 200, where the first name, held down below the header, comes too close to the next one.
    for (const float height : {600.0f, 300.0f, 200.0f}) {
        ui::testing::Drawn d(graph_canvas_element(program(g)), {700, height});
        std::vector<ui::Rect> names;
        // Walks the stops by index, so the names come out from top to bottom whatever order they
        // were drawn in. The whole text is compared, which keeps N1 apart from N10.
        for (int i = 0; i < 13; ++i)
            for (const auto& t : d.rec.texts)
                if (t.text == "N" + std::to_string(i)) names.push_back(t.bounds);
        ASSERT_GE(names.size(), 2u) << height;
        EXPECT_TRUE(d.rec.text_color("N0") && d.rec.text_color("N12")) << height;
        EXPECT_GE(names.front().y, kGraphHeader) << height;
        for (std::size_t i = 1; i < names.size(); ++i)
            EXPECT_GE(names[i].y, names[i - 1].y + 12) << height << ": names " << i - 1 << " and " << i << " overlap";
        if (height >= 600) {
            EXPECT_EQ(names.size(), 13u);
        }
    }
}

// A stop's name of any length stays in the label column, cut with "…".
TEST(GraphDrawing, ALongStopNameStaysInTheLabelColumn) {
    TimeDistanceGraphDto g = five_stop_graph({trip(1, 28800)});
    g.stops[0].name = std::string(400, 'x') + " Très longue désignation";
    ui::testing::Drawn d(graph_canvas_element(program(g)), {900, 500});
    bool found = false;
    for (const auto& t : d.rec.texts) {
        // Matches on the start of the text, since the name is drawn cut and its full form is never
        // found.
        if (t.text.rfind("xxx", 0) != 0) continue;
        found = true;
        EXPECT_LE(t.bounds.x + t.bounds.width, kGraphLabelWidth);
        EXPECT_NE(t.text.find("…"), std::string::npos);
    }
    EXPECT_TRUE(found);
}

TEST(GraphDrawing, SelectedTripLabelBelowTheHeader) {
    const auto g = five_stop_graph({trip(1, 36000)});
    auto p = program(g, 32400, 43200);
    p.selected_trip = id(1);
    ui::testing::Drawn d(graph_canvas_element(p), {1271, 600});
    // text() throws when no such text was drawn, so this line also checks that the label exists.
    // The trip starts at the topmost stop, where a label set above its line would reach the
    // header.
    const auto& label = d.rec.text("A101 (10:00)");
    EXPECT_EQ(label.style.color, p.palette.warning);
    EXPECT_GE(label.bounds.y, kGraphHeader);
}

// The vehicle colours are pinned to exact values: a change to the hash or to the order of the
// colours it picks from would recolour vehicles. A trip without a block is faint. Line colours are
// held off the background: black on dark is raised to 0.35 a channel, white on light lowered to
// 0.65.
TEST(GraphColours, VehicleHashAndLineContrast) {
    const auto p = theme::dark_palette();
    EXPECT_EQ(graph_vehicle_colour(std::string(""), p), ui::Color::hex(0x12D696));
    EXPECT_EQ(graph_vehicle_colour(std::string("A"), p), ui::Color::hex(0xF5A623));
    EXPECT_EQ(graph_vehicle_colour(std::string("V1"), p), ui::Color::hex(0xFB923C));
    EXPECT_EQ(graph_vehicle_colour(std::nullopt, p), p.text_faint);

    const ui::Color dark_on_dark = graph_line_colour("#000000", theme::dark_palette());
    EXPECT_NEAR(dark_on_dark.r, 0.35f, 1e-5);
    EXPECT_NEAR(dark_on_dark.b, 0.35f, 1e-5);
    const ui::Color pale_on_light = graph_line_colour("#FFFFFF", theme::light_palette());
    EXPECT_NEAR(pale_on_light.g, 0.65f, 1e-5);
    // In between, and unreadable texts, are left alone / fall back to the accent.
    EXPECT_EQ(graph_line_colour("#4DA3FF", theme::dark_palette()), ui::Color::hex(0x4DA3FF));
    EXPECT_EQ(graph_line_colour("zz", theme::light_palette()), theme::light_palette().accent);
}

TEST(GraphHover, CardText) {
    GraphTripDto t = trip(1, 6 * 3600 + 1800);
    // The last departure is 23400 + 2400 = 25800, or 07:10, while the last arrival is 07:15; the
    // two differ so that the text shows which one ends the trip.
    t.arrivals = {0, 0, 0, 0, 7 * 3600 + 900};
    t.vehicleBlockCode = "V1";
    EXPECT_EQ(graph_hover_text(t), "A101 · 06:30 → 07:15 · Voit. V1");
    t.vehicleBlockCode.reset();
    EXPECT_TRUE(graph_hover_text(t).ends_with(" · Voit. —")) << graph_hover_text(t);
}

TEST(GraphHitTest, NearestSegmentFirstTripOnTies) {
    // Two identical trips: the first in graph order wins; a point far off finds nothing.
    const auto g = five_stop_graph({trip(1, 36000), trip(2, 36000), trip(3, 37800)});
    const auto p = program(g, 32400, 43200);
    const GraphGeometry geo(p, 1271, 600);
    // Halfway along the first segment: 300 s of its 600 s, and midway between the first two stops.
    // At 0.1 px a second that is x 565, y 102. Sixty pixels lower the point is about 24 px from
    // the line, too far for a hit.
    const float x = geo.x_of(36000 + 300), y = (geo.y_of(0) + geo.y_of(1)) / 2;
    const GraphTripDto* hit = graph_hit_test(p, x, y, 1271, 600, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->id, id(1));
    EXPECT_EQ(graph_hit_test(p, x, y + 60, 1271, 600, 0), nullptr);
    // A trip whose route index is out of range is never hit.
    auto bad = five_stop_graph({trip(4, 36000)});
    bad.trips[0].routeIndex = 3;
    EXPECT_EQ(graph_hit_test(program(bad, 32400, 43200), x, y, 1271, 600, 0), nullptr);
}

// Holds what graph_event needs between calls. The graph is declared before the program because the
// program points to it and members are initialised in that order. Times are passed in as offsets
// from t0, so no test waits on a real clock.
struct EventFixture : ::testing::Test {
    TimeDistanceGraphDto g = five_stop_graph({trip(1, 36000)});
    TimeDistanceGraph p = program(g, 32400, 43200);  // 3 hours over W = 1080
    TimeDistanceGraphState s;
    ui::Size size{1271, 600};
    GraphClock::time_point t0{};

    ui::Point on_trip() const {
        const GraphGeometry geo(p, size.width, size.height);
        return {geo.x_of(36000 + 300), (geo.y_of(0) + geo.y_of(1)) / 2};
    }
    ui::canvas::Action press(ui::Point at, GraphClock::time_point when) {
        return graph_event(p, s, ui::event::ButtonPressed{}, size, at, when);
    }
    template <class T>
    static const T* msg(const ui::canvas::Action& a) {
        if (!a.message) return nullptr;
        const auto* m = a.message->get_if<app::Message>();
        return m ? m->get_if<T>() : nullptr;
    }
};

// A press on a trip already selected starts a drag and sends nothing yet; the message comes on
// release. At 10 s a pixel, 31 px are 310 s, rounded to 300, and 2 px are 20 s, rounded to 0.
TEST_F(EventFixture, DragOfTheSelectedTripInWholeMinutes) {
    p.selected_trip = id(1);
    const ui::Point a = on_trip();
    EXPECT_FALSE(press(a, t0).message);
    EXPECT_TRUE(s.dragging);
    (void)graph_event(p, s, ui::event::CursorMoved{}, size, ui::Point{a.x + 31, a.y}, t0);
    EXPECT_EQ(s.drag_shift, 300);
    const auto done = graph_event(p, s, ui::event::ButtonReleased{}, size, ui::Point{a.x + 31, a.y}, t0);
    const auto* drag = msg<app::DragGraphTrip>(done);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->trip_id, id(1));
    EXPECT_EQ(drag->shift, 300);
    EXPECT_FALSE(s.dragging);

    // 2 px rounds to no shift: nothing on release.
    (void)press(a, t0);
    (void)graph_event(p, s, ui::event::CursorMoved{}, size, ui::Point{a.x + 2, a.y}, t0);
    EXPECT_FALSE(graph_event(p, s, ui::event::ButtonReleased{}, size, a, t0).message);
}

TEST_F(EventFixture, DragAndPanEndWhereverTheButtonIsReleased) {
    p.selected_trip = id(1);
    const ui::Point a = on_trip();
    (void)press(a, t0);
    // Past the right edge the drag keeps following the pointer.
    (void)graph_event(p, s, ui::event::CursorMoved{}, size, ui::Point{a.x + 31, a.y}, t0);
    (void)graph_event(p, s, ui::event::CursorMoved{}, size, ui::Point{a.x + 62, -40}, t0);
    EXPECT_EQ(s.drag_shift, 600);
    // Released far from the last move, the shift is still 600: it comes from the moves (62 px, 620
    // s, rounded), not from where the button went up.
    const auto done = graph_event(p, s, ui::event::ButtonReleased{}, size, ui::Point{-50, 900}, t0);
    const auto* drag = msg<app::DragGraphTrip>(done);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->shift, 600);
    EXPECT_FALSE(s.dragging);

    // Just below the last stop's row and far from the trip, so a press here starts a pan instead
    // of picking a trip.
    const ui::Point empty{600, 580};
    (void)press(empty, t0);
    ASSERT_TRUE(s.panning);
    EXPECT_NE(msg<app::GraphPan>(graph_event(p, s, ui::event::CursorMoved{}, size, ui::Point{1400, 580}, t0)), nullptr);
    (void)graph_event(p, s, ui::event::ButtonReleased{}, size, std::nullopt, t0);
    EXPECT_FALSE(s.panning);
    // Idle, the pointer off the canvas does nothing.
    EXPECT_FALSE(graph_event(p, s, ui::event::CursorMoved{}, size, ui::Point{1400, 580}, t0).message);
    // A full second after the earlier press on empty ground, so it cannot count as the second of a
    // double press.
    EXPECT_FALSE(press(ui::Point{1400, 580}, t0 + 1000ms).message);
    EXPECT_FALSE(s.panning);
}

TEST_F(EventFixture, PressesSelectToggleOrResetTheWindow) {
    const ui::Point a = on_trip();
    auto select = press(a, t0);
    EXPECT_NE(msg<app::SelectGraphTrip>(select), nullptr);
    s.ctrl_held = true;
    auto toggle = press(a, t0);
    EXPECT_NE(msg<app::ToggleTripInSelection>(toggle), nullptr);
    s.ctrl_held = false;

    const ui::Point empty{600, 580};
    (void)press(empty, t0);
    (void)graph_event(p, s, ui::event::ButtonReleased{}, size, empty, t0);
    // Two presses on empty ground less than 340 ms apart reset the view: 339 ms does, while 340 ms
    // starts an ordinary pan. The press at 1000 ms comes 661 ms after this one and so begins a new
    // pair.
    auto again = press(empty, t0 + 339ms);
    EXPECT_NE(msg<app::GraphResetView>(again), nullptr);
    (void)press(empty, t0 + 1000ms);
    EXPECT_FALSE(press(empty, t0 + 1340ms).message);
    EXPECT_TRUE(s.panning);
}

TEST_F(EventFixture, WheelZoomsAroundThePointer) {
    struct Case {
        ui::event::WheelScrolled wheel;
        float x;
        float factor;
        float anchor;
    };
    // The anchor is the time under the pointer: x 175 is the window's start, 32400, and x 1255 its
    // end, 43200. The third case scrolls sideways only; with y at zero it gives the same factor as
    // a scroll down.
    const Case cases[] = {
        {{0, 1, ui::ScrollUnit::Lines}, 175, 0.85f, 32400},
        {{0, -1, ui::ScrollUnit::Lines}, 175 + 1080, 1.18f, 43200},
        {{2, 0, ui::ScrollUnit::Pixels}, 175, 1.18f, 32400},
    };
    for (const Case& c : cases) {
        const auto a = graph_event(p, s, c.wheel, size, ui::Point{c.x, 300}, t0);
        const auto* z = msg<app::GraphZoomAt>(a);
        ASSERT_NE(z, nullptr);
        EXPECT_FLOAT_EQ(z->factor, c.factor);
        EXPECT_NEAR(z->anchor, c.anchor, 0.5f);
    }
    // Off the canvas every pointer event is ignored.
    EXPECT_FALSE(graph_event(p, s, cases[0].wheel, size, std::nullopt, t0).message);
}

TEST(GraphLanes, OrderPackingAndLabels) {
    std::vector<GraphTripDto> trips;
    // Numbers in codes compare as numbers, so V10 follows V2b, and a code with no number goes
    // last. The trips start in the order listed here, so lanes sorted by time would fail.
    const char* codes[] = {"V", "V10", "V2b", "A3", "V2", "12", "V1"};
    int n = 0;
    for (const char* c : codes) {
        ++n;
        GraphTripDto t = trip(n, 3600 * n);
        t.vehicleBlockCode = c;
        trips.push_back(t);
    }
    auto lanes = graph_vehicle_lanes(trips);
    std::vector<std::string> labels;
    for (const auto& l : lanes) labels.push_back(l.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Voit. 12", "Voit. A3", "Voit. V1", "Voit. V2", "Voit. V2b",
                                                "Voit. V10", "Voit. V"}));

    // Unassigned 08:00-09:00, 09:01-10:00, 09:30-10:30: the second opens a lane, the third joins the first.
    auto loose = [](int n, std::int32_t from, std::int32_t to) {
        GraphTripDto t;
        t.id = id(n);
        t.departures = {from};
        t.arrivals = {to};
        return t;
    };
    // The second trip starts 60 s after the first ends, too short a gap to share its lane; the
    // third starts 1800 s after that end and fits. The number in the label appears only when there
    // are several such lanes.
    lanes = graph_vehicle_lanes({loose(1, 28800, 32400), loose(2, 32460, 36000), loose(3, 34200, 37800)});
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].label, "Non affect. #1");
    EXPECT_EQ(lanes[1].label, "Non affect. #2");
    EXPECT_EQ(lanes[0].trips.size(), 2u);
    EXPECT_TRUE(lanes[0].unassigned);
    EXPECT_EQ(graph_vehicle_lanes({loose(1, 0, 60)})[0].label, "Non affectées");

    // Blanks around a code share the lane; the label keeps the first code met.
    GraphTripDto a = trip(20, 100), b = trip(21, 50);
    a.vehicleBlockCode = " V1";
    b.vehicleBlockCode = "V1 ";
    lanes = graph_vehicle_lanes({a, b});
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0].label, "Voit.  V1");
    EXPECT_EQ(lanes[0].trips[0]->id, id(21));
}

}  // namespace
}  // namespace melvora::views
