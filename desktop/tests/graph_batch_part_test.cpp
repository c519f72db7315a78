// A batch of trip writes refused midway is a write done in part: the trips saved before the
// refusal are drawn and held at their new times, the refusal names the trip refused, the screen is
// read again, and Ctrl+Z takes back exactly the part done.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/message/navigation.hpp"
#include "graph_form_rig.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::app::graph_batch_part_test {

using test::GraphFormRig;
using testing::Reply;

struct Rig : GraphFormRig {
    static std::string trip_path(int n) { return "/api/trips/" + id(n).to_string(); }
    /// The graph as the server holds it: A1 and A2 with these departures (arrivals alike).
    void server_holds(std::vector<std::int32_t> a1, std::vector<std::int32_t> a2) {
        graph.trips[0].departures = graph.trips[0].arrivals = std::move(a1);
        graph.trips[1].departures = graph.trips[1].arrivals = std::move(a2);
        serve();
    }
    std::vector<std::int32_t> drawn(int n) const {
        for (const GraphTripDto& t : app.line_graph->trips)
            if (t.id == id(n)) return t.departures;
        return {};
    }
    /// The trip writes since request `from`: a PUT as "A<n> <departures>", a shift as "shift <body>".
    std::vector<std::string> puts_since(std::size_t from) const {
        std::vector<std::string> out;
        const auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const auto& r = all[i];
            if (r.method == "POST" && r.path == "/api/trips/shift") {
                std::string body = r.body;
                for (int n : {1, 2})
                    for (auto at = body.find(id(n).to_string()); at != std::string::npos; at = body.find(id(n).to_string()))
                        body.replace(at, id(n).to_string().size(), "A" + std::to_string(n));
                out.push_back("shift " + body);
            }
            if (r.method != "PUT") continue;
            const auto at = r.body.find("\"departures\":[");
            const std::string deps = at == std::string::npos ? "?" : r.body.substr(at + 14, r.body.find(']', at) - at - 14);
            for (int n : {1, 2})
                if (r.path == trip_path(n)) out.push_back("A" + std::to_string(n) + " " + deps);
        }
        return out;
    }
    /// The trips as `api/trips/get` answers them: A1 and A2 at these departures.
    std::string trips_json(std::vector<std::int32_t> a1, std::vector<std::int32_t> a2) const {
        std::vector<GraphTripDto> trips = graph.trips;
        trips[0].departures = trips[0].arrivals = std::move(a1);
        trips[1].departures = trips[1].arrivals = std::move(a2);
        return json::encode(trips);
    }
    std::size_t graph_reads_since(std::size_t from) const {
        std::size_t n = 0;
        const auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].path == "/api/lines/" + id(91).to_string() + "/graph") ++n;
        return n;
    }
    std::string undo_label() const {
        return views::undo_button_label(app.read(app.undo_history)).value_or("");
    }
};

// Every batch of trip writes, its second trip refused (a 500): the first is applied at once, the
// refusal names the second, the graph is read again, and Ctrl+Z sends back only the first.
TEST(GraphBatchPart, ARefusalMidwayAppliesThePartDoneNamesTheTripRefusedAndUndoesThatPart) {
    const std::vector<std::int32_t> a1_old{25200, 26100}, a2_old{28800, 29700};
    const std::vector<std::int32_t> a1_new{25200, 26220}, a2_new{28800, 29820};  // ×110 %: 15 min become 17
    struct Case {
        const char* name;
        /// What comes before the batch; how the server refuses its second trip; the batch's press.
        std::function<void(Rig&)> before;
        std::function<void(Rig&)> refuse;
        std::function<Message()> press;
        /// The PUTs of the batch, what the server holds after it, and what is drawn.
        std::vector<std::string> sent;
        std::vector<std::int32_t> a1_after, a2_after;
        std::string refusal;
        /// The undo entry left, and what the next Ctrl+Z sends (A2 answered then).
        std::string entry;
        std::vector<std::string> undone;
    };
    const std::string refused_a2 =
        "Course « A2 » : Erreur serveur (500 Internal Server Error). Enregistré(s) avant ce refus : 1 sur 2.";
    const auto select_both = [](Rig& h) {
        h.send(ToggleTripInSelection{Rig::id(1)});
        h.send(ToggleTripInSelection{Rig::id(2)});
    };
    const auto refuse_a2_save = [](Rig& h) { h.server.on("PUT", Rig::trip_path(2), Reply::json(500, R"({"message":"Refusé"})")); };
    const std::vector<std::int32_t> a1_later{25500, 26400};  // +5 min
    const std::string shift_both = R"(shift {"tripIds":["A1","A2"],"seconds":300})";
    const Case cases[] = {
        {"the profile ×110 %", select_both, refuse_a2_save, [] { return Message{ScaleSelectedRunningTimes{110}}; },
         {"A1 25200,26220", "A2 28800,29820"}, a1_new, a2_old, refused_a2,
         "Annuler (1) · profil 110 % (2 c.), 1 course(s) sur 2", {"A1 25200,26100"}},
        {"the profile's undo",
         [&](Rig& h) {
             select_both(h);
             h.server_holds(a1_new, a2_new);
             h.send(ScaleSelectedRunningTimes{110});
             ASSERT_EQ(h.drawn(2), a2_new);
         },
         refuse_a2_save, [] { return Message{UndoGraphAction{}}; }, {"A1 25200,26100", "A2 28800,29700"}, a1_old, a2_new,
         refused_a2, "Annuler (1) · profil 110 % (2 c.), 1 course(s) sur 2", {"A2 28800,29700"}},
        // One request for both: the server moved A1, then refused; read back, A1 is moved and A2 is not.
        {"the batch shift +5 min", select_both,
         [&](Rig& h) {
             h.server.on("POST", "/api/trips/shift", Reply::json(500, R"({"message":"Refusé"})"));
             h.server.on("POST", "/api/trips/get", Reply::json(200, h.trips_json(a1_later, a2_old)));
         },
         [] { return Message{ShiftSelectedTrips{300}}; }, {shift_both}, a1_later, a2_old, refused_a2,
         "Annuler (1) · décalage 2 c. (+5m), 1 course(s) sur 2", {R"(shift {"tripIds":["A1"],"seconds":-300})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig h;
        h.server.on("PUT", Rig::trip_path(1), Reply::echo(200));
        h.server.on("PUT", Rig::trip_path(2), Reply::echo(200));
        h.server.on("POST", "/api/trips/shift", Reply::empty(204));
        c.before(h);
        c.refuse(h);
        h.server_holds(c.a1_after, c.a2_after);
        h.app.toasts.clear();
        const std::size_t from = h.server.requests().size();

        // The replies held: the part is drawn when the refusal lands, before anything is read.
        std::vector<Message> replies = h.held(h.app.update(c.press()));
        EXPECT_EQ(h.puts_since(from), c.sent);
        ASSERT_EQ(replies.size(), 1u);
        Task after = h.deliver(std::move(replies[0]));
        EXPECT_EQ(h.drawn(1), c.a1_after);
        EXPECT_EQ(h.drawn(2), c.a2_after);
        const auto errors = h.errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, c.refusal);
        EXPECT_EQ(h.undo_label(), c.entry);
        // What the server holds is read again.
        h.drive(std::move(after));
        EXPECT_EQ(h.graph_reads_since(from), 1u);
        EXPECT_EQ(h.drawn(1), c.a1_after);
        EXPECT_EQ(h.drawn(2), c.a2_after);

        // Ctrl+Z takes back exactly the part done.
        h.server.on("PUT", Rig::trip_path(2), Reply::echo(200));
        h.server.on("POST", "/api/trips/shift", Reply::empty(204));
        const std::size_t undo_from = h.server.requests().size();
        h.send(UndoGraphAction{});
        EXPECT_EQ(h.puts_since(undo_from), c.undone);
        EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    }
}

// The trip saved before the refusal is the base of its next write: its sheet saves its new times.
TEST(GraphBatchPart, TheTripSavedBeforeTheRefusalIsSavedAgainWithItsNewTimes) {
    Rig h;
    h.server.on("PUT", Rig::trip_path(1), Reply::echo(200));
    h.server.on("PUT", Rig::trip_path(2), Reply::json(500, R"({"message":"Refusé"})"));
    h.send(ToggleTripInSelection{Rig::id(1)});
    h.send(ToggleTripInSelection{Rig::id(2)});
    // The graph read after the refusal held back: the patch alone is the base.
    std::vector<Message> replies = h.held(h.app.update(ScaleSelectedRunningTimes{110}));
    ASSERT_EQ(replies.size(), 1u);
    (void)h.deliver(std::move(replies[0]));
    h.send(SelectGraphTrip{Rig::id(1)});
    h.send(TripFormFieldChanged{"headsign", "Gare"});
    const std::size_t from = h.server.requests().size();
    h.send(SaveTripForm{});
    EXPECT_EQ(h.puts_since(from), (std::vector<std::string>{"A1 25200,26220"}));
}

}  // namespace melvora::app::graph_batch_part_test

namespace melvora::app::graph_batch_part_test {

// Ctrl+Z around a line chip while a drag of the line before is out: it acts, or says why not.
TEST(GraphBatchPart, CtrlZAroundALineChipWhileADragIsOutActsOrSaysWhyNot) {
    struct Case {
        const char* name;
        /// Pressed with the drag out; the drag answers after these.
        std::function<void(Rig&, std::vector<Task>&)> steps;
    };
    const auto chip = [](Rig& h, std::vector<Task>& held, int line) {
        TimeDistanceGraphDto other;
        other.line.id = Rig::id(line);
        h.server.on("GET", "/api/lines/" + Rig::id(line).to_string() + "/graph", Reply::json(200, json::encode(other)));
        held.push_back(h.app.update(SelectGraphLine{Rig::id(line)}));
    };
    const Case cases[] = {
        {"chip, then Ctrl+Z before its graph arrived",
         [&](Rig& h, std::vector<Task>& held) {
             chip(h, held, 92);
             h.send(UndoGraphAction{});
         }},
        {"Ctrl+Z, then a chip before the drag answered",
         [&](Rig& h, std::vector<Task>& held) {
             h.send(UndoGraphAction{});
             chip(h, held, 92);
         }},
        {"Ctrl+Z, then the next day before the drag answered",
         [&](Rig& h, std::vector<Task>& held) {
             h.send(UndoGraphAction{});
             held.push_back(h.app.update(NextDay{}));
         }},
        {"Ctrl+Z, then another network before the drag answered",
         [&](Rig& h, std::vector<Task>& held) {
             h.send(UndoGraphAction{});
             held.push_back(h.app.update(SelectNetwork{Rig::id(93)}));
         }},
        {"chip, chip back, then Ctrl+Z before either graph arrived",
         [&](Rig& h, std::vector<Task>& held) {
             chip(h, held, 92);
             chip(h, held, 91);
             h.send(UndoGraphAction{});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig h;
        h.server.on("POST", "/api/trips/shift", Reply::empty(204));
        Task drag = h.app.update(DragGraphTrip{Rig::id(2), -600});
        ASSERT_FALSE(drag.is_none());
        h.app.toasts.clear();
        std::vector<Task> held;
        c.steps(h, held);
        h.drive(std::move(drag));
        for (Task& t : held) h.drive(std::move(t));
        // The undo went (the shift sent back), or a toast says why nothing was undone.
        std::size_t shifts = 0;
        for (const auto& r : h.server.requests())
            if (r.path == "/api/trips/shift") ++shifts;
        const auto said = h.toasts_of({ToastKind::Info, ToastKind::Warning});
        EXPECT_TRUE(shifts == 2 || !said.empty()) << shifts << " shift(s), nothing said";
    }
}

}  // namespace melvora::app::graph_batch_part_test
