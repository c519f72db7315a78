#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "app/message/graph.hpp"
#include "app/state/graph_state.hpp"
#include "app/update/graph_edits.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

Uuid id(int n) {
    Uuid u{};
    u.bytes[6] = 0x40;
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

struct GraphHarness : Harness {
    GraphHarness() {
        login();
        selected_network_and_graph();
        server.on("POST", "/api/trips/shift", Reply::empty(204));
        server.on("GET", "/api/networks/" + id(90).to_string() + "/lines", Reply::json(200, "[]"));
        server.on("GET", "/api/lines/" + id(91).to_string() + "/graph", Reply::json(200, "{}"));
    }
    void selected_network_and_graph() {
        app.selected_network = id(90);
        app.graph_line = id(91);
        app.screen = Screen::Graph;
        TimeDistanceGraphDto g;
        g.line.id = id(91);
        g.routes.resize(1);
        g.routes[0].axisIndexes = {0, 1, 2};
        g.stops.resize(3);
        for (int n = 1; n <= 3; ++n) {
            GraphTripDto t;
            t.id = id(n);
            t.code = "A1" + std::to_string(n);
            t.departures = {3600 * (6 + n), 3600 * (6 + n) + 600, 3600 * (6 + n) + 1200};
            t.arrivals = t.departures;
            t.servicePatternId = id(70);
            t.platforms = std::vector<std::string>{"1", "", "2"};
            g.trips.push_back(t);
        }
        app.line_graph = g;
    }
    std::vector<testing::RecordedRequest> posts(const std::string& path) const {
        std::vector<testing::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    std::string last_toast() const { return app.toasts.empty() ? std::string() : app.toasts.back().text; }
};

TEST(GraphUndo, DragThenUndoShiftsBack) {
    GraphHarness h;
    h.send(DragGraphTrip{id(2), -600});
    EXPECT_EQ(h.last_toast(), "Course décalée de -10 min");
    ASSERT_EQ(h.app.undo_history.size(), 1u);
    EXPECT_EQ(views::undo_button_label(h.app.undo_history), "Annuler (1) · décalage A12 (-10m)");
    h.send(UndoGraphAction{});
    const auto shifts = h.posts("/api/trips/shift");
    ASSERT_EQ(shifts.size(), 2u);
    EXPECT_EQ(shifts[0].body, R"({"tripIds":[")" + id(2).to_string() + R"("],"seconds":-600})");
    EXPECT_EQ(shifts[1].body, R"({"tripIds":[")" + id(2).to_string() + R"("],"seconds":600})");
    EXPECT_EQ(h.last_toast(), "Annulé : décalage A12 (-10m)");
    EXPECT_TRUE(h.app.undo_history.empty());
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.last_toast(), "Aucune action à annuler.");
    EXPECT_EQ(h.posts("/api/trips/shift").size(), 2u);
}

TEST(GraphUndo, FailedOrZeroShiftRecordsNothing) {
    GraphHarness h;
    h.send(ShiftSelectedTrip{300});  // no trip selected
    EXPECT_TRUE(h.posts("/api/trips/shift").empty());
    h.send(SelectGraphTrip{id(1)});
    h.send(ShiftSelectedTrip{0});
    EXPECT_EQ(h.last_toast(), "Course décalée");
    EXPECT_TRUE(h.app.undo_history.empty());
    h.server.on("POST", "/api/trips/shift", Reply::json(500, R"({"message":"Refusé"})"));
    h.send(ShiftSelectedTrip{300});
    EXPECT_TRUE(h.app.undo_history.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
}

TEST(GraphUndo, HistoryKeepsTheNewestThirty) {
    std::vector<UndoEntry> history;
    for (int i = 0; i < 31; ++i) push_undo_entry(history, UndoShift{{}, 60, "e" + std::to_string(i)});
    ASSERT_EQ(history.size(), 30u);
    EXPECT_EQ(std::get<UndoShift>(history.front()).label, "e1");
    EXPECT_EQ(views::undo_button_label(history), "Annuler (30) · e30");
    EXPECT_FALSE(views::undo_button_label({}).has_value());
}

TEST(GraphUndo, DeleteKeepsTheServerCopyAndRestoresItVerbatim) {
    GraphHarness h;
    const std::string copy = R"([{"id":")" + id(1).to_string() + R"(","code":"A11","extra":{"kept":true}}])";
    h.server.on("POST", "/api/trips/get", Reply::json(200, copy));
    h.server.on("POST", "/api/trips/delete", Reply::empty(204));
    h.server.on("POST", "/api/trips/restore", Reply::empty(204));
    h.send(SelectGraphTrip{id(1)});
    h.send(DeleteSelectedTrip{});
    EXPECT_FALSE(h.app.selected_trip);
    EXPECT_EQ(h.last_toast(), "Course supprimée (Ctrl+Z pour annuler)");
    ASSERT_EQ(h.app.undo_history.size(), 1u);
    h.send(UndoGraphAction{});
    const auto restores = h.posts("/api/trips/restore");
    ASSERT_EQ(restores.size(), 1u);
    EXPECT_EQ(restores[0].body, copy);
    EXPECT_EQ(h.last_toast(), "Course restaurée (suppr. A11)");

    // A copy that cannot be fetched still deletes, with nothing to undo.
    h.server.on("POST", "/api/trips/get", Reply::json(500, "{}"));
    h.send(SelectGraphTrip{id(2)});
    h.send(DeleteSelectedTrip{});
    EXPECT_EQ(h.last_toast(), "Course supprimée (Ctrl+Z pour annuler)");
    EXPECT_TRUE(h.app.undo_history.empty());
}

TEST(GraphUndo, ProfileIsUndoneWithThePreviousTimes) {
    GraphHarness h;
    std::vector<std::string> saved;
    h.server.on("PUT", "/api/trips/" + id(1).to_string(),
                Reply::json(200, R"({"id":")" + id(1).to_string() + R"("})"));
    h.send(SelectGraphTrip{id(1)});
    h.send(ScaleSelectedRunningTimes{150});
    EXPECT_EQ(h.last_toast(), "Profil temps de parcours (150 %) appliqué à 1 course(s)");
    auto puts = h.posts("/api/trips/" + id(1).to_string());
    ASSERT_EQ(puts.size(), 1u);
    // Running times of 10 minutes become 15; the regime and platforms go with the new times.
    EXPECT_NE(puts[0].body.find(R"("departures":[25200,26100,27000])"), std::string::npos) << puts[0].body;
    EXPECT_NE(puts[0].body.find(R"("platforms":["1","","2"])"), std::string::npos);
    EXPECT_NE(puts[0].body.find(R"("servicePatternId":")" + id(70).to_string()), std::string::npos);
    h.send(UndoGraphAction{});
    puts = h.posts("/api/trips/" + id(1).to_string());
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_NE(puts[1].body.find(R"("departures":[25200,25800,26400])"), std::string::npos);
}

TEST(GraphForm, SaveReadsTheTypedValues) {
    GraphHarness h;
    h.server.on("PUT", "/api/trips/" + id(3).to_string(),
                Reply::json(200, R"({"id":")" + id(3).to_string() + R"("})"));
    h.send(SelectGraphTrip{id(3)});
    EXPECT_EQ(h.app.trip_form_stop_times, (std::vector<std::string>{"09:00", "09:10", "09:20"}));
    EXPECT_EQ(h.app.trip_form_term_last, "3");
    h.send(TripStopTimeChanged{"9h05", 1});
    h.send(TripStopTimeChanged{"8:75", 2});
    h.send(TripFormFieldChanged{"headsign", "   "});
    h.send(TripFormFieldChanged{"min_cap", " 42 "});
    h.send(TripFormFieldChanged{"code", " B7 "});
    h.send(SaveTripForm{});
    EXPECT_EQ(h.last_toast(), "Fiche course enregistrée");
    const auto puts = h.posts("/api/trips/" + id(3).to_string());
    ASSERT_EQ(puts.size(), 1u);
    const std::string& b = puts[0].body;
    EXPECT_NE(b.find(R"("code":" B7 ")"), std::string::npos) << b;
    EXPECT_NE(b.find(R"("departures":[32400,32700,33600])"), std::string::npos) << b;
    EXPECT_NE(b.find(R"("minVehicleCapacity":42)"), std::string::npos) << b;
    EXPECT_EQ(b.find(R"("headsign":" )"), std::string::npos) << b;
    EXPECT_NE(b.find(R"("servicePatternId":")" + id(70).to_string()), std::string::npos) << b;
}

TEST(GraphSelection, ToggleDirectionAndLineChange) {
    GraphHarness h;
    h.send(ToggleTripInSelection{id(1)});
    h.send(ToggleTripInSelection{id(2)});
    EXPECT_EQ(h.app.selected_trip, id(2));
    h.send(ToggleTripInSelection{id(2)});
    EXPECT_EQ(h.app.selected_trip, id(1));
    h.send(SelectDirectionTrips{0});
    EXPECT_EQ(h.app.selected_trips.size(), 3u);
    h.send(SelectDirectionTrips{1});
    EXPECT_TRUE(h.app.selected_trips.empty());
    h.app.selected_trips = {id(1), id(2)};
    h.app.generator_route = 2;
    h.send(SelectGraphLine{id(92)});
    EXPECT_TRUE(h.app.selected_trips.empty());
    EXPECT_EQ(h.app.generator_route, 0u);
}

TEST(GraphWindow, ZoomPanAndReset) {
    GraphHarness h;
    for (int i = 0; i < 40; ++i) h.send(GraphZoom{0.8f});
    EXPECT_NEAR(h.app.graph_view_end - h.app.graph_view_start, 2400, 0.5);
    for (int i = 0; i < 40; ++i) h.send(GraphZoom{1.25f});
    EXPECT_FLOAT_EQ(h.app.graph_view_start, 0);
    EXPECT_FLOAT_EQ(h.app.graph_view_end, 100800);
    h.send(GraphResetView{});
    h.send(GraphPan{90000});
    EXPECT_FLOAT_EQ(h.app.graph_view_end, 100800);
    EXPECT_FLOAT_EQ(h.app.graph_view_end - h.app.graph_view_start, 61200);
    h.send(GraphResetView{});
    h.send(GraphZoomAt{0.5f, 18000});
    EXPECT_FLOAT_EQ(h.app.graph_view_start, 18000);
    EXPECT_FLOAT_EQ(h.app.graph_view_end, 18000 + 30600);
}

TEST(GraphTexts, ReadersAndSummaries) {
    struct Case {
        const char* text;
        std::int32_t minutes;
    };
    for (const Case& c : {Case{"", 5}, Case{"-", 5}, Case{"7.5", 5}, Case{"abc", 5}, Case{" 7 ", 7}, Case{"+3", 3},
                          Case{"0", 0}, Case{"-5", -5}, Case{"99999999999", 5}})
        EXPECT_EQ(shift_step_minutes(c.text), c.minutes) << c.text;
    EXPECT_EQ(custom_percent("300"), 250);
    EXPECT_EQ(custom_percent("10"), 50);
    EXPECT_EQ(custom_percent("51"), 51);
    EXPECT_EQ(custom_percent("x"), 115);
    EXPECT_EQ(renumber_step("0"), 1);
    EXPECT_EQ(renumber_step(""), 2);
    EXPECT_EQ(renumber_start("", 101), 101);
    EXPECT_EQ(renumber_start("-3", 101), -3);
    EXPECT_EQ(terminus_positions("3", "2"), (std::pair<std::int32_t, std::int32_t>{2, 3}));
    EXPECT_EQ(terminus_positions("", ""), (std::pair<std::int32_t, std::int32_t>{0, 1}));

    TimeDistanceGraphDto g;
    std::vector<Uuid> sel;
    for (int n = 1; n <= 13; ++n) {
        GraphTripDto t;
        t.id = id(n);
        t.code = "C" + std::to_string(n);
        g.trips.push_back(t);
        sel.push_back(t.id);
    }
    sel.push_back(id(99));  // not in the graph: counts nowhere in the summary
    EXPECT_EQ(views::selection_summary(sel, g), "C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12 … (+1)");
    sel.resize(12);
    EXPECT_EQ(views::selection_summary(sel, g), "C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12");
}

TEST(GraphGrid, ColumnsAndCells) {
    TimeDistanceGraphDto g;
    g.stops.resize(3);
    g.routes.resize(2);
    g.routes[0].axisIndexes = {0, 1, 1};
    g.routes[1].direction = 1;
    g.routes[1].axisIndexes = {2, 1, 0};
    GraphTripDto late, early, back, lost;
    late.departures = {91500, 91600, 91700};
    early.departures = {-90};
    back.routeIndex = 1;
    back.departures = {100, 200, 300};
    lost.routeIndex = 7;
    g.trips = {late, early, back, lost};
    auto all = views::grid_columns(g, -1);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], &g.trips[1]);
    EXPECT_EQ(all[1], &g.trips[3]);  // no departures: sorts as midnight
    EXPECT_EQ(views::grid_columns(g, 1).size(), 1u);
    EXPECT_EQ(views::grid_columns(g, 0).size(), 3u);
    EXPECT_EQ(views::grid_cell_text(g, late, 0), "25:25");
    EXPECT_EQ(views::grid_cell_text(g, late, 1), "25:26");  // first passage only
    EXPECT_EQ(views::grid_cell_text(g, early, 0), "-00:01");
    EXPECT_EQ(views::grid_cell_text(g, early, 1), "—");
    EXPECT_EQ(views::grid_cell_text(g, lost, 0), "—");
    EXPECT_EQ(views::grid_cell_text(g, back, 0), "00:05");
}

}  // namespace
}  // namespace melvora::app
