// An accepted edit of the graph is the loaded trip (or regime) at once: the next body built before
// the reload lands, from the trip sheet or a gesture, carries it; a graph read started before the
// acceptance does not put the old trip back; a write asked while another write of its trip is out
// waits for it and is then built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/state/graph_state.hpp"
#include "app_test_support.hpp"
#include "graph_form_rig.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "views/chrome/waiting_line.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace graph_accepted_base {

using testing::Reply;

Uuid gid(int n) { return test::GraphFormRig::id(n); }
std::string trip_path(int n) { return "/api/trips/" + gid(n).to_string(); }
std::string regime_path(int n) { return "/api/service-patterns/" + gid(n).to_string(); }
std::string graph_path() { return "/api/lines/" + gid(91).to_string() + "/graph"; }

/// The graph rig's trips over three stops, A1 at 07:00, 07:10 and 07:20; every write of the graph
/// answered. A write's reply can be handed over with the reload it starts held.
struct BaseRig : test::GraphFormRig {
    BaseRig() {
        graph.routes[0].axisIndexes = {0, 1, 2};
        graph.stops.resize(3);
        for (GraphTripDto& t : graph.trips) {
            const std::int32_t first = t.departures.front();
            t.departures = {first, first + 600, first + 1200};
            t.arrivals = t.departures;
        }
        serve();
        drive(app.reload_screen());
        server.on("POST", "/api/trips/shift", Reply::empty(204));
        server.on("POST", "/api/trips/renumber", Reply::empty(204));
        for (int n : {1, 2}) server.on("PUT", trip_path(n), Reply::json(200, json::encode(graph.trips[n - 1])));
        // "Limiter" from the second stop: the server keeps the last two.
        GraphTripDto cut = graph.trips[0];
        cut.departures = {25800, 26400};
        cut.arrivals = cut.departures;
        server.on("PUT", trip_path(1) + "/terminus", Reply::json(200, json::encode(cut)));
        server.on("PUT", regime_path(70), Reply::json(200, json::encode((*graph.patterns)[0])));
        server.on("POST", regime_path(70) + "/extend", Reply::json(200, json::encode((*graph.patterns)[0])));
        server.on("POST", "/api/networks/" + gid(90).to_string() + "/track-platforms",
                  Reply::json(200, R"({"assigned":3,"left":0})"));
        app.toasts.clear();
    }
    /// The replies of `t`, not yet handed to the update step.
    std::vector<Message> run_held(Task t) {
        runtime.run(std::move(t));
        std::vector<Message> out;
        for (auto& any : runtime.take_finished()) out.push_back(any.take<Message>());
        return out;
    }
    /// Hands the replies over; what they start (the reload) is held and returned.
    Task deliver(std::vector<Message> replies) {
        std::vector<Task> started;
        for (Message& m : replies) started.push_back(app.update(std::move(m)));
        return Task::batch(std::move(started));
    }
    /// Sends `m` and the server's answer, holding the reload the answer starts.
    Task accepted(Message m) { return deliver(run_held(app.update(std::move(m)))); }
    std::string last_body(std::size_t from) const {
        const auto sent = writes(from);
        return sent.empty() ? std::string() : sent.back().method + " " + sent.back().target + " " + sent.back().body;
    }
};

/// The trip sheet as shown: "code|headsign|notes|stop times".
std::string sheet(const App& a) {
    std::string times;
    for (const std::string& t : a.trip_form_stop_times) times += " " + t;
    return a.trip_form_code + "|" + a.trip_form_headsign + "|" + a.trip_form_notes + "|" + times;
}
/// The name regime R70 shows in the graph's list.
std::string regime_shown(const App& a) {
    if (!a.line_graph || !a.line_graph->patterns) return {};
    for (const ServicePatternDto& p : *a.line_graph->patterns)
        if (p.id == gid(70)) return p.name.value_or(p.code);
    return {};
}

/// A first write accepted with its reload held, then a second write on the same trip or regime.
struct BaseCase {
    const char* name;
    std::vector<Message> first;   ///< the first writes, each accepted; opens the record first
    std::vector<Message> second;  ///< the second: its last message sends it
    std::function<std::string(const App&)> shown;
    std::string shows;                 ///< what `shown` reads once the first is accepted
    std::vector<std::string> carried;  ///< in the second body: the first's values and the second's
    /// The second is the first's own write again (its button waits while the first is out).
    bool same_write = false;
};

std::vector<BaseCase> base_cases() {
    const Message open = SelectGraphTrip{gid(1)};
    const std::vector<Message> headsign = {TripFormFieldChanged{"headsign", "Lycée"}, SaveTripForm{}};
    const std::string dragged = R"("departures":[25500,26100,26700])";
    const std::string lycee = R"("headsign":"Lycée")";
    const std::string dragged_sheet = "A1||| 07:05 07:15 07:25";
    return {
        {"a drag, then the sheet", {open, DragGraphTrip{gid(1), 300}}, headsign, sheet, dragged_sheet, {dragged, lycee}},
        {"a shift, then the sheet", {open, ShiftSelectedTrip{300}}, headsign, sheet, dragged_sheet, {dragged, lycee}},
        {"a batch shift, then the sheet", {open, ShiftSelectedTrips{300}}, headsign, sheet, dragged_sheet, {dragged, lycee}},
        {"two drags, the second undone, then the sheet",
         {open, DragGraphTrip{gid(1), 300}, DragGraphTrip{gid(1), 120}, UndoGraphAction{}}, headsign, sheet, dragged_sheet,
         {dragged, lycee}},
        {"\"Limiter\", then the sheet", {open, TripFormFieldChanged{"term_first", "2"}, ApplyPartialTerminus{}}, headsign,
         sheet, "A1||| 07:10 07:20", {R"("departures":[25800,26400])", lycee}},
        {"a profile, then the sheet", {open, ScaleSelectedRunningTimes{110}}, headsign, sheet, "A1||| 07:00 07:11 07:22",
         {R"("departures":[25200,25860,26520])", lycee}},
        {"a drag, a profile and its undo, then the sheet",
         {open, DragGraphTrip{gid(1), 300}, ScaleSelectedRunningTimes{110}, UndoGraphAction{}}, headsign, sheet,
         dragged_sheet, {dragged, lycee}},
        {"a drag and the sheet, then Ctrl+Z", {open, DragGraphTrip{gid(1), 300}, headsign[0], headsign[1]}, {UndoGraphAction{}},
         sheet, "A1|Lycée|| 07:05 07:15 07:25", {R"("seconds":-300)"}},
        {"the sheet, then the sheet", {open, headsign[0], headsign[1]}, {TripFormFieldChanged{"notes", "Car 12"}, SaveTripForm{}},
         sheet, "A1|Lycée|| 07:00 07:10 07:20", {lycee, R"("operationalNotes":"Car 12")"}, true},
        {"a shift, then a preset", {open, ShiftSelectedTrip{300}}, {ScaleSelectedRunningTimes{110}}, sheet, dragged_sheet,
         {R"("departures":[25500,26160,26820])"}},
        {"the sheet, then +5m", {open, headsign[0], headsign[1]}, {ShiftSelectedTrip{300}}, sheet,
         "A1|Lycée|| 07:00 07:10 07:20", {R"("seconds":300)", gid(1).to_string()}},
        {"the sheet, then \"Limiter\"", {open, headsign[0], headsign[1]},
         {TripFormFieldChanged{"term_first", "2"}, ApplyPartialTerminus{}}, sheet, "A1|Lycée|| 07:00 07:10 07:20", {}},
        {"the sheet, then a preset", {open, headsign[0], headsign[1]}, {ScaleSelectedRunningTimes{110}}, sheet,
         "A1|Lycée|| 07:00 07:10 07:20", {lycee, R"("departures":[25200,25860,26520])"}},
        {"the regime form, then the regime form", {EditRegime{gid(70)}, RegimeNameChanged{"Scolaire"}, SaveRegime{}},
         {EditRegime{gid(70)}, RegimeFieldChanged{"end", "30/06/2027"}, SaveRegime{}}, regime_shown, "Scolaire",
         {R"("name":"Scolaire")", R"("endDate":"2027-06-30")"}, true},
    };
}

enum class Reload { Held, Failed, OlderReadLands };

// The first accepted and its reload held, failed, or overtaken by a read started before it: the
// record shows the first's values and the second body carries them beside its own.
TEST(GraphAcceptedBase, TheSecondBodyCarriesTheAcceptedFirst) {
    for (const BaseCase& c : base_cases())
        for (const Reload reload : {Reload::Held, Reload::Failed, Reload::OlderReadLands}) {
            SCOPED_TRACE(std::string(c.name) + (reload == Reload::Held ? ", reload held"
                                                : reload == Reload::Failed ? ", reload failed"
                                                                            : ", an older read lands"));
            BaseRig h;
            std::vector<Message> older;
            if (reload == Reload::OlderReadLands) older = h.run_held(h.app.reload_screen());
            const std::size_t from = h.mark();
            std::vector<Task> reloads;
            for (const Message& m : c.first) reloads.push_back(h.accepted(m));
            ASSERT_FALSE(h.writes(from).empty());
            ASSERT_TRUE(h.errors().empty()) << h.errors().front().text;
            if (reload == Reload::Failed) {
                h.server.on("GET", graph_path(), Reply::json(500, R"({"message":"Indisponible"})"));
                for (Task& t : reloads) h.drive(std::move(t));
            }
            if (reload == Reload::OlderReadLands) h.drive(h.deliver(std::move(older)));
            EXPECT_EQ(c.shown(h.app), c.shows);
            for (std::size_t i = 0; i + 1 < c.second.size(); ++i) h.send(c.second[i]);
            const std::size_t before_second = h.mark();
            h.send(c.second.back());
            const auto sent = h.writes(before_second);
            ASSERT_FALSE(sent.empty());
            for (const std::string& part : c.carried)
                EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
        }
}

// The first accepted while another line is asked (its graph on its way): the graph still drawn is
// the first line's, and takes what the first made. The first line chosen again (its graph on its
// way too), and a graph read of it started before the first write landing then, or nothing landing:
// the trip shows what the first made, and the second body carries it.
TEST(GraphAcceptedBase, TheGraphStillHeldOfALineChosenAgainKeepsWhatWasAcceptedMeanwhile) {
    for (const BaseCase& c : base_cases())
        for (const bool older_lands : {true, false}) {
            const std::string_view name = c.name;
            // A regime is not laid on a graph by record; an undo has nothing to undo on another line.
            if (name.starts_with("the regime form") || name.ends_with("Ctrl+Z")) continue;
            SCOPED_TRACE(std::string(c.name) + (older_lands ? ", an older read lands" : ", the graph held"));
            BaseRig h;
            TimeDistanceGraphDto other;
            other.line.id = gid(92);
            h.server.on("GET", "/api/lines/" + gid(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
            for (std::size_t i = 0; i + 1 < c.first.size(); ++i) (void)h.accepted(c.first[i]);
            std::vector<Message> older = h.run_held(h.app.reload_screen());
            std::vector<Message> first = h.run_held(h.app.update(Message(c.first.back())));
            ASSERT_FALSE(first.empty());
            std::vector<Message> second_line = h.run_held(h.app.update(SelectGraphLine{gid(92)}));
            (void)h.deliver(std::move(first));
            ASSERT_TRUE(h.errors().empty()) << h.errors().front().text;
            std::vector<Message> first_line = h.run_held(h.app.update(SelectGraphLine{gid(91)}));
            if (older_lands) h.drive(h.deliver(std::move(older)));
            h.send(SelectGraphTrip{gid(1)});
            EXPECT_EQ(c.shown(h.app), c.shows);
            for (std::size_t i = 0; i + 1 < c.second.size(); ++i) h.send(c.second[i]);
            const std::size_t before_second = h.mark();
            h.send(c.second.back());
            const auto sent = h.writes(before_second);
            ASSERT_FALSE(sent.empty());
            for (const std::string& part : c.carried)
                EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
        }
}

enum class Meanwhile { Nothing, AnotherTrip, AnotherLine, AnotherLineHeld, NextDayHeld };

// The second asked while the first is still out: nothing is sent until the first answered, then
// the second goes, built from the first; and it goes for the trip it was asked on, with what was
// asked then, when another trip is clicked (and its sheet typed in) before the first answers, or
// another line is shown (the graph no longer holds the trip: the first's acceptance is its base),
// or another line or the next day is asked and its graph is still on its way when the first
// answers (the old graph still held is older than the acceptance: the acceptance is the base).
TEST(GraphAcceptedBase, ASecondWriteAskedWhileTheFirstIsOutWaitsForIt) {
    for (const BaseCase& c : base_cases())
        for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::AnotherTrip, Meanwhile::AnotherLine,
                                          Meanwhile::AnotherLineHeld, Meanwhile::NextDayHeld}) {
            if (c.same_write) continue;
            const bool moved_on = meanwhile != Meanwhile::Nothing;
            SCOPED_TRACE(std::string(c.name) + (meanwhile == Meanwhile::AnotherTrip       ? ", another trip clicked meanwhile"
                                                : meanwhile == Meanwhile::AnotherLine     ? ", another line shown meanwhile"
                                                : meanwhile == Meanwhile::AnotherLineHeld ? ", another line asked, its graph held"
                                                : meanwhile == Meanwhile::NextDayHeld     ? ", the next day asked, its graph held"
                                                                                          : ""));
            BaseRig h;
            // The writes before the last accepted, their reloads held.
            for (std::size_t i = 0; i + 1 < c.first.size(); ++i) (void)h.accepted(c.first[i]);
            Task first = h.app.update(Message(c.first.back()));
            const std::size_t from = h.mark();
            for (const Message& m : c.second) h.send(m);
            EXPECT_TRUE(h.writes(from).empty()) << h.last_body(from);
            if (moved_on) {
                EXPECT_TRUE(views::waiting_writes_text(h.app).starts_with("En attente de l'enregistrement précédent : Course « A"))
                    << views::waiting_writes_text(h.app);
            }
            if (meanwhile == Meanwhile::AnotherTrip) {
                h.send(SelectGraphTrip{gid(2)});
                h.send(TripFormFieldChanged{"headsign", "Gare"});
                h.send(TripFormFieldChanged{"notes", "Car 40"});
            }
            if (meanwhile == Meanwhile::AnotherLine) {
                TimeDistanceGraphDto other;
                other.line.id = gid(92);
                h.server.on("GET", "/api/lines/" + gid(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
                h.send(SelectGraphLine{gid(92)});
                ASSERT_TRUE(h.app.line_graph && h.app.line_graph->trips.empty());
            }
            // The old line's graph is still drawn while the new one is on its way.
            Task held_graph;
            if (meanwhile == Meanwhile::AnotherLineHeld) {
                TimeDistanceGraphDto other;
                other.line.id = gid(92);
                h.server.on("GET", "/api/lines/" + gid(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
                held_graph = h.app.update(SelectGraphLine{gid(92)});
            }
            if (meanwhile == Meanwhile::NextDayHeld) held_graph = h.app.update(NextDay{});
            h.drive(std::move(first));
            const auto sent = h.writes(from);
            ASSERT_EQ(sent.size(), 2u) << h.last_body(from);
            for (const std::string& part : c.carried)
                EXPECT_NE(sent[1].body.find(part), std::string::npos) << part << " in " << sent[1].body;
            const std::string second = sent[1].target + " " + sent[1].body;
            EXPECT_EQ(second.find(gid(2).to_string()), std::string::npos) << second;
            EXPECT_EQ(second.find("Gare"), std::string::npos) << second;
            // The write that waited says which trip it was for.
            if (std::string_view(c.name) == "the sheet, then +5m") {
                const auto toasts = h.toasts_of({ToastKind::Success});
                EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(),
                                        [](const Toast& t) { return t.text == "Course « A1 » : Course décalée"; }));
            }
            EXPECT_TRUE(h.errors().empty()) << h.errors().front().text;
            EXPECT_TRUE(h.app.replies.waiting.empty());
        }
}

// A write whose result only the server knows (the platforms assigned): the next write of its
// trip waits for a graph read started after the acceptance (an older
// read landing meanwhile does not free it), and is built from that read.
TEST(GraphAcceptedBase, AfterAWriteOnlyTheServerKnowsTheNextWaitsForTheReload) {
    struct Case {
        const char* name;
        std::vector<Message> first;
        std::function<void(TimeDistanceGraphDto&)> server_made;
        std::vector<Message> second;
        std::vector<std::string> carried;
    };
    const std::vector<Case> cases = {
        {"platforms assigned, then the sheet", {SelectGraphTrip{gid(1)}, AssignTrackPlatforms{}},
         [](TimeDistanceGraphDto& g) { g.trips[0].platforms = std::vector<std::string>{"1", "2", "3"}; },
         {TripFormFieldChanged{"headsign", "Lycée"}, SaveTripForm{}}, {R"("platforms":["1","2","3"])", R"("headsign":"Lycée")"}},
        // The server writes the codes (its own, not a guess of the client's) and answers none.
        {"a renumbering of the selection, then the sheet",
         {SelectGraphTrip{gid(1)}, RenumberFieldChanged{"prefix", "B"}, RenumberFieldChanged{"start", "7"}, RenumberSelectedTrips{}},
         [](TimeDistanceGraphDto& g) { g.trips[0].code = "B7"; },
         {TripFormFieldChanged{"headsign", "Lycée"}, SaveTripForm{}}, {R"("code":"B7")", R"("headsign":"Lycée")"}},
        {"a renumbering of the day, then the sheet", {SelectGraphTrip{gid(1)}, RenumberFieldChanged{"prefix", "C"}, RenumberTrips{}},
         [](TimeDistanceGraphDto& g) { g.trips[0].code = "C10"; },
         {TripFormFieldChanged{"headsign", "Lycée"}, SaveTripForm{}}, {R"("code":"C10")", R"("headsign":"Lycée")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        std::vector<Message> older = h.run_held(h.app.reload_screen());
        std::vector<Task> reloads;
        for (const Message& m : c.first) reloads.push_back(h.accepted(m));
        const std::size_t from = h.mark();
        for (const Message& m : c.second) h.send(m);
        h.drive(h.deliver(std::move(older)));
        EXPECT_TRUE(h.writes(from).empty()) << h.last_body(from);
        c.server_made(h.graph);
        h.serve();
        for (Task& t : reloads) h.drive(std::move(t));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u) << h.last_body(from);
        for (const std::string& part : c.carried)
            EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
    }
}

/// The warnings that say a write waits for the data to be read again.
std::size_t awaiting_told(const BaseRig& h) {
    std::size_t n = 0;
    for (const Toast& t : h.toasts_of({ToastKind::Warning})) n += t.text.starts_with("Modification en attente") ? 1 : 0;
    return n;
}

// The platforms assigned, the graph read after it failed: the sheet's save is not built from the
// graph read before (it waits, asked before or after the failure), the user is told once, a
// second failure keeps it waiting, and the next good read sends it with the server's platforms.
TEST(GraphAcceptedBase, AFailedReadAfterAWriteOnlyTheServerKnowsKeepsTheNextWriteWaiting) {
    for (const bool asked_before_the_failure : {true, false}) {
        SCOPED_TRACE(asked_before_the_failure ? "asked before the reload failed" : "asked after");
        BaseRig h;
        h.send(SelectGraphTrip{gid(1)});
        Task reload = h.accepted(AssignTrackPlatforms{});
        h.server.on("GET", graph_path(), Reply::json(500, R"({"message":"Indisponible"})"));
        const std::size_t from = h.mark();
        const std::vector<Message> save = {TripFormFieldChanged{"headsign", "Lycée"}, SaveTripForm{}};
        if (asked_before_the_failure)
            for (const Message& m : save) h.send(m);
        h.drive(std::move(reload));
        if (!asked_before_the_failure)
            for (const Message& m : save) h.send(m);
        EXPECT_TRUE(h.writes(from).empty()) << h.last_body(from);
        EXPECT_EQ(awaiting_told(h), 1u);
        h.drive(h.app.reload_screen());
        EXPECT_TRUE(h.writes(from).empty()) << h.last_body(from);
        EXPECT_EQ(awaiting_told(h), 1u) << "told once";
        h.graph.trips[0].platforms = std::vector<std::string>{"1", "2", "3"};
        h.serve();
        h.drive(h.app.reload_screen());
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u) << h.last_body(from);
        EXPECT_NE(sent[0].body.find(R"("platforms":["1","2","3"])"), std::string::npos) << sent[0].body;
        EXPECT_NE(sent[0].body.find(R"("headsign":"Lycée")"), std::string::npos) << sent[0].body;
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

// A regime extended answers with the regime as the server made it: its next save goes at once,
// built from that answer, whatever becomes of the reload.
TEST(GraphAcceptedBase, ARegimeExtendedIsTheBaseFromItsAnswer) {
    BaseRig h;
    ServicePatternDto extended = (*h.graph.patterns)[0];
    extended.endDate = Date{2028, 7, 4};
    extended.addedDates = std::vector<Date>{Date{2028, 5, 8}};
    h.server.on("POST", regime_path(70) + "/extend", Reply::json(200, json::encode(extended)));
    h.send(EditRegime{gid(70)});
    std::vector<Message> older = h.run_held(h.app.reload_screen());
    Task reload = h.accepted(ExtendRegime{gid(70)});
    h.drive(h.deliver(std::move(older)));
    EXPECT_EQ(h.app.read(h.app.regime_form).end, "04/07/2028");
    const std::size_t from = h.mark();
    h.send(RegimeNameChanged{"Scolaire"});
    h.send(SaveRegime{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u) << "the save waited for the reload";
    for (const char* part : {R"("name":"Scolaire")", R"("endDate":"2028-07-04")", R"("addedDates":["2028-05-08"])"})
        EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
}

// A deletion asked while a drag of its trip is out waits for the drag, then deletes the trip it
// was asked for, whatever is selected by then.
TEST(GraphAcceptedBase, ADeletionWaitingForItsTripsDeletesTheTripsItWasAskedFor) {
    struct Case {
        const char* name;
        Message select;
        Message remove;
    };
    const std::vector<Case> cases = {
        {"the sheet's deletion", SelectGraphTrip{gid(1)}, DeleteSelectedTrip{}},
        {"the selection's deletion", SelectGraphTrip{gid(1)}, DeleteSelectedTrips{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        h.server.on("POST", "/api/trips/get", Reply::json(200, "[]"));
        h.server.on("POST", "/api/trips/delete", Reply::empty(204));
        h.send(c.select);
        Task drag = h.app.update(Message{DragGraphTrip{gid(1), 300}});
        const std::size_t from = h.mark();
        h.send(c.remove);
        EXPECT_TRUE(h.writes(from).empty()) << h.last_body(from);
        h.send(SelectGraphTrip{gid(2)});
        h.drive(std::move(drag));
        std::vector<testing::RecordedRequest> deletes;
        for (const auto& r : h.writes(from))
            if (r.target == "/api/trips/delete") deletes.push_back(r);
        ASSERT_EQ(deletes.size(), 1u) << h.last_body(from);
        EXPECT_NE(deletes[0].body.find(gid(1).to_string()), std::string::npos) << deletes[0].body;
        EXPECT_EQ(deletes[0].body.find(gid(2).to_string()), std::string::npos) << deletes[0].body;
        EXPECT_EQ(h.app.selected_trip, std::optional<Uuid>(gid(2))) << "the trip chosen since stays chosen";
    }
}

// A deletion that waited behind a drag of its trip, answered once another line is shown: its
// warning names the trip it deleted.
TEST(GraphAcceptedBase, AWaitingDeletionAnsweredOnAnotherLineNamesItsTrip) {
    BaseRig h;
    h.server.on("POST", "/api/trips/get", Reply::json(200, R"([{"id":")" + gid(1).to_string() + R"("}])"));
    h.server.on("POST", "/api/trips/delete", Reply::empty(204));
    TimeDistanceGraphDto other;
    other.line.id = gid(92);
    h.server.on("GET", "/api/lines/" + gid(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
    h.send(SelectGraphTrip{gid(1)});
    Task drag = h.app.update(Message{DragGraphTrip{gid(1), 300}});
    const std::size_t from = h.mark();
    h.send(DeleteSelectedTrip{});
    EXPECT_TRUE(h.writes(from).empty()) << h.last_body(from);
    h.send(SelectGraphLine{gid(92)});
    h.drive(std::move(drag));
    const auto warnings = h.toasts_of({ToastKind::Warning});
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const Toast& t) {
        return t.text == "Course « A1 » : Course supprimée (graphique quitté depuis : suppression non annulable)";
    })) << (warnings.empty() ? std::string("no warning") : warnings.back().text);
}

// A deletion accepted with the reload held: the trip leaves the graph shown at once.
TEST(GraphAcceptedBase, AnAcceptedDeletionLeavesTheGraphAtOnce) {
    BaseRig h;
    h.server.on("POST", "/api/trips/get", Reply::json(200, "[]"));
    h.server.on("POST", "/api/trips/delete", Reply::empty(204));
    h.send(SelectGraphTrip{gid(1)});
    Task reload = h.accepted(DeleteSelectedTrip{{gid(1)}});
    ASSERT_TRUE(h.app.line_graph);
    EXPECT_TRUE(std::none_of(h.app.line_graph->trips.begin(), h.app.line_graph->trips.end(),
                             [](const GraphTripDto& t) { return t.id == gid(1); }));
    EXPECT_TRUE(std::any_of(h.app.line_graph->trips.begin(), h.app.line_graph->trips.end(),
                            [](const GraphTripDto& t) { return t.id == gid(2); }));
}

}  // namespace graph_accepted_base
}  // namespace melvora::app

namespace melvora::app::graph_accepted_base {

// The window asked to close while the sheet's save waits behind a drag: it stays and says which
// record waits; closing anyway ends the program; with nothing waiting it closes at once.
TEST(GraphAcceptedBase, AWindowClosedWhileAWriteWaitsSaysSoFirst) {
    BaseRig h;
    EXPECT_FALSE(h.app.hold_close());
    h.send(SelectGraphTrip{gid(1)});
    Task drag = h.app.update(DragGraphTrip{gid(1), 300});
    h.send(TripFormFieldChanged{"headsign", "Lycée"});
    h.send(SaveTripForm{});
    ASSERT_FALSE(h.app.replies.waiting.empty());
    std::optional<Message> ask = h.app.hold_close();
    ASSERT_TRUE(ask);
    h.send(std::move(*ask));
    ASSERT_TRUE(h.app.pending_confirmation);
    EXPECT_EQ(h.app.pending_confirmation->title, "Fermer Melvora ?");
    EXPECT_NE(h.app.pending_confirmation->body.find("Course « A1 »"), std::string::npos) << h.app.pending_confirmation->body;
    Task closed = h.app.update(ConfirmAccepted{});
    EXPECT_TRUE(std::any_of(closed.items().begin(), closed.items().end(),
                            [](const Task::Item& i) { return i.kind == Task::Item::Kind::Exit; }));
    EXPECT_FALSE(h.app.hold_close());
}

}  // namespace melvora::app::graph_accepted_base

namespace melvora::app::graph_accepted_base {

// "Attribuer les voies" assigns the platforms of every line's trips of the day: a sheet save of a
// trip of another line, chosen while it is out, waits for the graph read after it.
TEST(GraphAcceptedBase, ThePlatformsAssignmentHoldsTheTripsOfEveryLine) {
    BaseRig h;
    TimeDistanceGraphDto other = h.graph;
    other.line.id = gid(92);
    other.trips.resize(1);
    other.trips[0].id = gid(5);
    other.trips[0].code = "B5";
    h.server.on("GET", "/api/lines/" + gid(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
    h.server.on("PUT", trip_path(5), Reply::json(200, json::encode(other.trips[0])));
    const std::size_t from = h.mark();
    std::vector<Message> assign = h.run_held(h.app.update(AssignTrackPlatforms{}));
    ASSERT_EQ(h.writes(from).size(), 1u);
    h.send(SelectGraphLine{gid(92)});
    h.send(SelectGraphTrip{gid(5)});
    h.send(TripFormFieldChanged{"headsign", "Gare"});
    h.send(SaveTripForm{});
    EXPECT_EQ(h.writes(from).size(), 1u) << "B5's save waits for the platforms: " << h.last_body(from);
    h.drive(h.deliver(std::move(assign)));
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].target, trip_path(5));
    EXPECT_NE(sent[1].body.find(R"("headsign":"Gare")"), std::string::npos) << sent[1].body;
}

}  // namespace melvora::app::graph_accepted_base

namespace melvora::app::graph_accepted_base {

/// R70 as the server extends it: a year more, and a holiday added.
ServicePatternDto extended_regime(const BaseRig& h) {
    ServicePatternDto extended = (*h.graph.patterns)[0];
    extended.endDate = Date{2028, 7, 4};
    extended.addedDates = std::vector<Date>{Date{2028, 5, 8}};
    return extended;
}

// "Prolonger (+1 an)" accepted, or still out with the name's save waiting behind it, while another
// line or network is shown; the first one shown again (the line's graph on its way): the regime's
// save is built when it goes, from the extension, with only the name typed.
TEST(GraphAcceptedBase, ARegimeSaveIsBuiltWhenItGoesFromTheExtension) {
    struct Case {
        const char* name;
        bool network;  ///< another network shown meanwhile, else another line
        bool out;      ///< the save asked while the extension is out
    };
    const std::vector<Case> cases = {
        {"another line, the extension accepted", false, false},
        {"another line, the save waiting for the extension", false, true},
        {"another network, the extension accepted", true, false},
        {"another network, the save waiting for the extension", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        h.server.on("POST", regime_path(70) + "/extend", Reply::json(200, json::encode(extended_regime(h))));
        // Every line's graph lists the network's regimes.
        TimeDistanceGraphDto other;
        other.line.id = gid(92);
        const auto serve_other = [&] {
            other.patterns = h.graph.patterns;
            h.server.on("GET", "/api/lines/" + gid(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
        };
        serve_other();
        h.server.on("GET", "/api/networks/" + gid(93).to_string() + "/lines", Reply::json(200, "[]"));
        h.send(EditRegime{gid(70)});
        const std::size_t from = h.mark();
        std::vector<Message> extension = h.run_held(h.app.update(ExtendRegime{gid(70)}));
        ASSERT_EQ(extension.size(), 1u);
        // The server holds the extension from now on.
        (*h.graph.patterns)[0] = extended_regime(h);
        h.serve();
        serve_other();
        const auto save = [&] {
            h.send(RegimeNameChanged{"Scolaire"});
            h.send(SaveRegime{});
        };
        if (c.out) save();
        if (c.network) h.send(SelectNetwork{gid(93)});
        else h.send(SelectGraphLine{gid(92)});
        // Its answer, and what it starts (the waiting save, the reload of the one shown now).
        h.drive(h.deliver(std::move(extension)));
        // Back on the first: its graph is still on its way.
        Task back = c.network ? h.app.update(SelectNetwork{gid(90)}) : h.app.update(SelectGraphLine{gid(91)});
        if (c.network) {
            // The regime form starts again on another network: it is opened once the graph is back.
            Task line = h.app.update(SelectGraphLine{gid(91)});
            if (!c.out) {
                h.drive(std::move(back));
                h.drive(std::move(line));
            }
        }
        if (!c.out) {
            h.send(EditRegime{gid(70)});
            save();
        }
        std::vector<testing::RecordedRequest> puts;
        for (const auto& r : h.writes(from))
            if (r.method == "PUT") puts.push_back(r);
        ASSERT_EQ(puts.size(), 1u) << h.last_body(from);
        EXPECT_TRUE(puts[0].target.starts_with(regime_path(70) + "?")) << puts[0].target;
        for (const char* part : {R"("name":"Scolaire")", R"("endDate":"2028-07-04")", R"("addedDates":["2028-05-08"])"})
            EXPECT_NE(puts[0].body.find(part), std::string::npos) << part << " in " << puts[0].body;
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

/// The start of the last read applied of `channel`.
std::uint64_t last_read(const App& a, const std::string& channel) {
    const auto it = a.replies.read_starts.find(channel);
    return it == a.replies.read_starts.end() ? 0 : it->second;
}

// A regime's write accepted while a graph read started before it is out: the read lands, with the
// regime as the write left it laid over it (the rest of the read applies: another trip renamed on
// the server meanwhile shows), and nothing is read again for it.
TEST(GraphAcceptedBase, AnOlderGraphReadLandsWithTheRegimeWrittenLaidOverIt) {
    struct Case {
        const char* name;
        std::vector<Message> write;  ///< its last message sends it
        std::function<bool(const ServicePatternDto&)> written;
    };
    const std::vector<Case> cases = {
        {"the regime form", {EditRegime{gid(70)}, RegimeNameChanged{"Scolaire"}, SaveRegime{}},
         [](const ServicePatternDto& p) { return p.name == std::optional<std::string>("Scolaire"); }},
        {"\"Prolonger (+1 an)\"", {ExtendRegime{gid(70)}},
         [](const ServicePatternDto& p) { return p.endDate == std::optional<Date>(Date{2028, 7, 4}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        h.server.on("POST", regime_path(70) + "/extend", Reply::json(200, json::encode(extended_regime(h))));
        h.graph.trips[1].code = "A9";
        h.serve();
        std::vector<Message> older = h.run_held(h.app.reload_screen());
        for (std::size_t i = 0; i + 1 < c.write.size(); ++i) h.send(c.write[i]);
        // The screen's reload its outcome starts stays held.
        Task reload = h.accepted(c.write.back());
        ASSERT_TRUE(h.errors().empty()) << h.errors().front().text;
        const std::string channel = Message::channel_of<LineGraphLoaded>();
        const std::uint64_t applied = last_read(h.app, channel);
        const std::size_t from = h.mark();
        h.drive(h.deliver(std::move(older)));
        EXPECT_GT(last_read(h.app, channel), applied) << "the older read landed";
        EXPECT_TRUE(h.targets(from).empty()) << "nothing read again: " << h.targets(from).front();
        ASSERT_TRUE(h.app.line_graph && h.app.line_graph->patterns);
        EXPECT_EQ(h.app.line_graph->trips[1].code, "A9");
        const auto& patterns = *h.app.line_graph->patterns;
        const auto r70 = std::find_if(patterns.begin(), patterns.end(), [](const ServicePatternDto& p) { return p.id == gid(70); });
        ASSERT_NE(r70, patterns.end());
        EXPECT_TRUE(c.written(*r70)) << json::encode(*r70);
    }
}

}  // namespace melvora::app::graph_accepted_base
