/*
 * Drives the graph screen's updates against a fake server and checks what an edit sends, what its
 * toast says and what can still be undone. GraphHarness logs in, opens a network and a line and
 * holds a graph of three trips; a test then sends messages and reads the recorded requests, the
 * toasts and the app's state. A message given to send runs to its end, while a Task kept from
 * app.update is a request still out, which lets a test act before the answer lands. Edits lead to
 * a reload, so a test that alters the graph in the app serves it again when the reload must keep
 * the change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app_test_support.hpp"
#include "app/message/graph.hpp"
#include "app/state/graph_state.hpp"
#include "app/update/graph_edits.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

Uuid update_id(int n) { return test::numbered_uuid(n, 0x40); }

struct GraphHarness : Harness {
    GraphHarness() {
        login();
        selected_network_and_graph();
        server.on("POST", "/api/trips/shift", Reply::empty(204));
        server.on("GET", "/api/networks/" + update_id(90).to_string() + "/lines", Reply::json(200, "[]"));
        // Must come after the graph is set, since it encodes the graph the app holds at that
        // moment.
        serve_graph();
    }
    /// The reload after an edit brings back the graph as it stands in the app.
    void serve_graph() {
        // The reply is a snapshot: later changes to the app's graph are not in it until this is
        // called again, and a reload would put the earlier graph back.
        server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(*app.line_graph)));
    }
    // Puts the graph straight into the app, with no request, so that the requests a test counts
    // start from its own messages.
    void selected_network_and_graph() {
        app.enter(Scope::Network, update_id(90));
        app.enter(Scope::GraphLine, update_id(91));
        app.enter_screen(Screen::Graph);
        TimeDistanceGraphDto g;
        g.line.id = update_id(91);
        g.routes.resize(1);
        g.routes[0].axisIndexes = {0, 1, 2};
        g.stops.resize(3);
        for (int n = 1; n <= 3; ++n) {
            GraphTripDto t;
            t.id = update_id(n);
            t.code = "A1" + std::to_string(n);
            // Trip n leaves at 6 + n hours and runs two legs of 10 minutes: 25200, 25800, 26400
            // for trip 1, 28800 onwards for trip 2 and 32400 onwards for trip 3. The expected
            // bodies below are worked out from these.
            t.departures = {3600 * (6 + n), 3600 * (6 + n) + 600, 3600 * (6 + n) + 1200};
            // Equal arrivals and departures mean no wait at any stop; the test about waits sets
            // its own.
            t.arrivals = t.departures;
            t.servicePatternId = update_id(70);
            // The empty middle entry checks that a stop without a platform keeps its place in the
            // list sent back.
            t.platforms = std::vector<std::string>{"1", "", "2"};
            g.trips.push_back(t);
        }
        app.line_graph = g;
    }
    // Filters on the path alone, whatever the method, so it serves for PUT requests too. It
    // returns a copy taken now: after another message it has to be called again.
    std::vector<testing::RecordedRequest> posts(const std::string& path) const {
        std::vector<testing::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // An empty string when no toast was shown, so a comparison fails cleanly instead of reading
    // the back of an empty list.
    std::string last_toast() const { return app.toasts.empty() ? std::string() : app.toasts.back().text; }
};

TEST(GraphUndo, DragThenUndoShiftsBack) {
    GraphHarness h;
    // The seconds are negative for an earlier departure: -600 is the "-10 min" of the toast and
    // the "-10m" of the undo label.
    h.send(DragGraphTrip{update_id(2), -600});
    EXPECT_EQ(h.last_toast(), "Course décalée de -10 min");
    ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (1) · décalage A12 (-10m)");
    // Undoing a shift sends the same request with the opposite sign, +600 here, rather than the
    // old times.
    h.send(UndoGraphAction{});
    const auto shifts = h.posts("/api/trips/shift");
    ASSERT_EQ(shifts.size(), 2u);
    EXPECT_EQ(shifts[0].body, R"({"tripIds":[")" + update_id(2).to_string() + R"("],"seconds":-600})");
    EXPECT_EQ(shifts[1].body, R"({"tripIds":[")" + update_id(2).to_string() + R"("],"seconds":600})");
    EXPECT_EQ(h.last_toast(), "Annulé : décalage A12 (-10m)");
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.last_toast(), "Aucune action à annuler.");
    // Still the drag and its undo: a Ctrl+Z on an empty history says so and sends nothing.
    EXPECT_EQ(h.posts("/api/trips/shift").size(), 2u);
}

TEST(GraphUndo, FailedOrZeroShiftRecordsNothing) {
    GraphHarness h;
    h.send(ShiftSelectedTrip{300});  // no trip selected
    EXPECT_TRUE(h.posts("/api/trips/shift").empty());
    h.send(SelectGraphTrip{update_id(1)});
    // A shift of zero still gets its toast, without a number of minutes, but files no entry, since
    // undoing it would change nothing.
    h.send(ShiftSelectedTrip{0});
    EXPECT_EQ(h.last_toast(), "Course décalée");
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    // Registering the same method and path again replaces the accepted answer the harness set up,
    // so the next shift is refused.
    h.server.on("POST", "/api/trips/shift", Reply::json(500, R"({"message":"Refusé"})"));
    h.send(ShiftSelectedTrip{300});
    // The entry is filed on the server's acceptance, not on the press; filed earlier, a refused
    // shift could be "undone" and move the trip for real.
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
}

TEST(GraphUndo, HistoryKeepsTheNewestThirty) {
    std::vector<UndoEntry> history;
    // Entries "e0" to "e30" are pushed at the back and the cap of 30 drops the oldest at the
    // front, which leaves "e1" first and "e30" last.
    for (int i = 0; i < 31; ++i) push_undo_entry(history, UndoShift{{}, 60, "e" + std::to_string(i)});
    ASSERT_EQ(history.size(), 30u);
    EXPECT_EQ(std::get<UndoShift>(history.front()).label, "e1");
    // The button counts the whole history but names the newest entry, the one the next Ctrl+Z
    // takes.
    EXPECT_EQ(views::undo_button_label(history), "Annuler (30) · e30");
    EXPECT_FALSE(views::undo_button_label({}).has_value());
}

TEST(GraphUndo, DeleteKeepsTheServerCopyAndRestoresItVerbatim) {
    GraphHarness h;
    // The extra field checks that the copy is kept as received text: a copy decoded and encoded
    // again could lose what the app does not model.
    const std::string copy = R"([{"id":")" + update_id(1).to_string() + R"(","code":"A11","extra":{"kept":true}}])";
    h.server.on("POST", "/api/trips/get", Reply::json(200, copy));
    h.server.on("POST", "/api/trips/delete", Reply::empty(204));
    h.server.on("POST", "/api/trips/restore", Reply::empty(204));
    h.send(SelectGraphTrip{update_id(1)});
    h.send(DeleteSelectedTrip{});
    // The selection is dropped with the trip, so later actions on "the selected trip" cannot aim
    // at one that is gone.
    EXPECT_FALSE(h.app.selected_trip);
    EXPECT_EQ(h.last_toast(), "Course supprimée (Ctrl+Z pour annuler)");
    ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
    h.send(UndoGraphAction{});
    const auto restores = h.posts("/api/trips/restore");
    ASSERT_EQ(restores.size(), 1u);
    // Compared as a whole string, byte for byte with what the server gave before the deletion.
    EXPECT_EQ(restores[0].body, copy);
    EXPECT_EQ(h.last_toast(), "Course restaurée (suppr. A11)");

    // A copy that cannot be fetched still deletes, with nothing to undo, and says so.
    h.server.on("POST", "/api/trips/get", Reply::json(500, "{}"));
    // Another trip, because the copy is asked for before each deletion and this time that request
    // fails.
    h.send(SelectGraphTrip{update_id(2)});
    h.send(DeleteSelectedTrip{});
    EXPECT_EQ(h.last_toast(), "Course supprimée (copie impossible : suppression non annulable)");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
    // The entry of the first deletion was used up by its undo and the second filed none, so
    // nothing is left.
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
}

TEST(GraphUndo, ProfileIsUndoneWithThePreviousTimes) {
    GraphHarness h;
    std::vector<std::string> saved;
    h.server.on("PUT", "/api/trips/" + update_id(1).to_string(),
                Reply::json(200, R"({"id":")" + update_id(1).to_string() + R"("})"));
    h.send(SelectGraphTrip{update_id(1)});
    // At 150 % a leg of 600 s becomes 900 s while the first departure stays where it was.
    h.send(ScaleSelectedRunningTimes{150});
    EXPECT_EQ(h.last_toast(), "Profil temps de parcours (150 %) appliqué à 1 course(s)");
    auto puts = h.posts("/api/trips/" + update_id(1).to_string());
    ASSERT_EQ(puts.size(), 1u);
    // Running times of 10 minutes become 15; the regime and platforms go with the new times.
    EXPECT_NE(puts[0].body.find(R"("departures":[25200,26100,27000])"), std::string::npos) << puts[0].body;
    // The save carries the whole trip, so platforms and regime have to be in the body along with
    // the times that changed.
    EXPECT_NE(puts[0].body.find(R"("platforms":["1","","2"])"), std::string::npos);
    EXPECT_NE(puts[0].body.find(R"("servicePatternId":")" + update_id(70).to_string()), std::string::npos);
    // The undo of a profile is another save of the same trip with its earlier times, so the second
    // PUT is the one to look at.
    h.send(UndoGraphAction{});
    puts = h.posts("/api/trips/" + update_id(1).to_string());
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_NE(puts[1].body.find(R"("departures":[25200,25800,26400])"), std::string::npos);
}

TEST(GraphUndo, HistoryBelongsToTheNetworkLineAndDayItWasMadeOn) {
    // A profile applied, then another line: the undo has nothing to send there.
    GraphHarness h;
    h.server.on("PUT", "/api/trips/" + update_id(1).to_string(),
                Reply::json(200, R"({"id":")" + update_id(1).to_string() + R"("})"));
    h.send(SelectGraphTrip{update_id(1)});
    h.send(ScaleSelectedRunningTimes{150});
    ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
    // The history read after this is that of the other line; the profile's entry is not offered
    // there.
    h.app.enter(Scope::GraphLine, update_id(92));
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.last_toast(), "Aucune action à annuler.");
    // The one PUT counted is the profile itself.
    EXPECT_EQ(h.posts("/api/trips/" + update_id(1).to_string()).size(), 1u);

    // A shift answered after the network was left does not land in the next one's history.
    GraphHarness late;
    // The Task is kept without being run, so the shift is still unanswered while the network and
    // line change below.
    Task shift = late.app.update(DragGraphTrip{update_id(2), -600});
    late.app.enter(Scope::Network, update_id(93));
    late.app.enter(Scope::GraphLine, update_id(94));
    late.drive(std::move(shift));
    // The answer is an acceptance, yet the reply checks where the edit was made before filing it.
    EXPECT_TRUE(late.app.read(late.app.undo_history).empty());
}

// A profile on a trip that then left the graph shown: its undo has nothing to send, says so and
// stays in the history until the trip is back.
TEST(GraphUndo, AProfileWhoseTripLeftTheGraphSendsNothingAndStays) {
    const std::string put = "/api/trips/" + update_id(1).to_string();
    struct Case {
        const char* name;
        // Makes trip 1 leave the graph shown; it is given the graph already stripped of that trip
        // to serve on the reload.
        std::function<void(GraphHarness&, const TimeDistanceGraphDto& without)> leave;
    };
    const Case cases[] = {
        {"its regime stops running that day, or another user deleted it",
         [](GraphHarness& h, const TimeDistanceGraphDto& without) {
             h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(without)));
             // The reload goes through the fake server, so the route registered just before is
             // what removes the trip from the app.
             h.drive(h.app.reload_screen());
         }},
        {"deleted, then restored with the reload not in yet",
         [](GraphHarness& h, const TimeDistanceGraphDto& without) {
             h.server.on("POST", "/api/trips/get", Reply::json(200, R"([{"id":")" + update_id(1).to_string() + R"("}])"));
             h.server.on("POST", "/api/trips/delete", Reply::empty(204));
             h.server.on("POST", "/api/trips/restore", Reply::empty(204));
             h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(without)));
             h.send(SelectGraphTrip{update_id(1)});
             h.send(DeleteSelectedTrip{});
             // This takes back the deletion, the newest entry. The profile's entry below it then
             // comes to the top, with its trip restored on the server but absent from the graph
             // the reload served.
             h.send(UndoGraphAction{});
             ASSERT_EQ(h.posts("/api/trips/restore").size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphHarness h;
        h.server.on("PUT", put, Reply::json(200, "{}"));
        const TimeDistanceGraphDto with = *h.app.line_graph;
        TimeDistanceGraphDto without = with;
        // The first trip is number 1, the one given the profile.
        without.trips.erase(without.trips.begin());
        h.send(SelectGraphTrip{update_id(1)});
        h.send(ScaleSelectedRunningTimes{110});
        ASSERT_EQ(h.posts(put).size(), 1u);
        c.leave(h, without);
        // In both cases the profile's entry is the one left: the second case added an entry for
        // the deletion and used it up.
        ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
        // Cleared so that the toast counted below can only come from the undo.
        h.app.toasts.clear();

        h.send(UndoGraphAction{});
        // Still the profile's own save. The undo builds its request from the trip as the graph
        // shows it, and without the trip there is nothing to build on.
        EXPECT_EQ(h.posts(put).size(), 1u);
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Warning);
        EXPECT_EQ(h.app.toasts[0].text,
                  "Rien n'est annulé : les courses de « profil 110 % (1 c.) » ne sont plus dans le graphique affiché.");
        EXPECT_EQ(h.app.read(h.app.undo_history).size(), 1u);
        // The key that marks an undo as out must be free although nothing was sent; held, it would
        // block the next Ctrl+Z.
        EXPECT_FALSE(h.app.writing(UndoGraphAction{}.op()));

        // Back in the graph, the same entry puts its times back.
        h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(with)));
        // The trip is back by a plain reload, and the entry kept in the history works again
        // without being filed anew.
        h.drive(h.app.reload_screen());
        h.send(UndoGraphAction{});
        ASSERT_EQ(h.posts(put).size(), 2u);
        EXPECT_NE(h.posts(put)[1].body.find(R"("departures":[25200,25800,26400])"), std::string::npos);
        EXPECT_EQ(h.last_toast(), "Annulé : profil 110 % (1 c.)");
        EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    }
}

// A profile of two trips, one of them then gone from the graph: the undo puts the other one's
// times back, names the one it could not restore and keeps it for a later undo.
TEST(GraphUndo, AProfileUndoneWithOneTripGoneKeepsThatTripForLater) {
    // Trips 1 and 2 get the profile together, then trip 1 leaves the graph, so a single entry has
    // one trip that can be restored and one that cannot.
    GraphHarness h;
    const std::string put1 = "/api/trips/" + update_id(1).to_string();
    const std::string put2 = "/api/trips/" + update_id(2).to_string();
    h.server.on("PUT", put1, Reply::json(200, "{}"));
    h.server.on("PUT", put2, Reply::json(200, "{}"));
    const TimeDistanceGraphDto with = *h.app.line_graph;
    TimeDistanceGraphDto without = with;
    without.trips.erase(without.trips.begin());
    // Ctrl+clicks add to the selection, while a plain press would replace it; the profile then
    // applies to both trips.
    h.send(ToggleTripInSelection{update_id(1)});
    h.send(ToggleTripInSelection{update_id(2)});
    h.send(ScaleSelectedRunningTimes{110});
    ASSERT_EQ(h.posts(put1).size(), 1u);
    ASSERT_EQ(h.posts(put2).size(), 1u);
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(without)));
    h.drive(h.app.reload_screen());
    h.app.toasts.clear();

    h.send(UndoGraphAction{});
    // Trip 1 keeps its one save from the profile, while trip 2 gets a second one with its times
    // from before.
    EXPECT_EQ(h.posts(put1).size(), 1u);
    ASSERT_EQ(h.posts(put2).size(), 2u);
    EXPECT_NE(h.posts(put2)[1].body.find(R"("departures":[28800,29400,30000])"), std::string::npos) << h.posts(put2)[1].body;
    // Keeps the two kinds of toast the undo can give, so that a toast of another kind does not
    // upset the count or the order.
    const std::vector<Toast> said = h.toasts_of({ToastKind::Success, ToastKind::Warning});
    ASSERT_EQ(said.size(), 2u);
    // The warning about the trip left out comes before the confirmation, so the confirmation ends
    // up as the last toast.
    EXPECT_EQ(said[0].kind, ToastKind::Warning);
    EXPECT_EQ(said[0].text, "1 course de « profil 110 % (2 c.) » non restaurée, absente du graphique affiché : A11. "
                            "Ctrl+Z la restaurera quand elle y sera.");
    EXPECT_EQ(said[1].text, "Annulé : profil 110 % (2 c.), 1 course(s) sur 2");
    // The entry is cut down to the missing trip rather than removed. Its label still says "(2
    // c.)", naming the edit as it was made and not what is left of it.
    ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (1) · profil 110 % (2 c.)");

    // Back in the graph, the trip left over gets its times back.
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(with)));
    h.drive(h.app.reload_screen());
    h.send(UndoGraphAction{});
    ASSERT_EQ(h.posts(put1).size(), 2u);
    EXPECT_NE(h.posts(put1)[1].body.find(R"("departures":[25200,25800,26400])"), std::string::npos) << h.posts(put1)[1].body;
    // Trip 2 was restored by the first undo and is not sent again, which would overwrite any edit
    // made to it in between.
    EXPECT_EQ(h.posts(put2).size(), 2u);
    EXPECT_EQ(h.last_toast(), "Annulé : profil 110 % (2 c.)");
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
}

// A trip dragged again before its shift answered: the second drag is not sent, and says why.
TEST(GraphUndo, ASecondDragOfATripWhoseShiftIsOutSaysWhy) {
    GraphHarness h;
    // Calling update marks the shift as out at once, even though the request has not run; the
    // second drag is judged against that mark.
    Task first = h.app.update(DragGraphTrip{update_id(2), -600});
    Task second = h.app.update(DragGraphTrip{update_id(2), 300});
    // An empty Task means that nothing will be sent and nothing is queued for later either.
    EXPECT_TRUE(second.is_none());
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
    EXPECT_EQ(h.last_toast(), "Course « A12 » non décalée : son décalage précédent n'a pas encore répondu. "
                              "Faites-la glisser de nouveau après sa réponse.");
    // Another trip's drag goes meanwhile.
    h.send(DragGraphTrip{update_id(3), 120});
    h.drive(std::move(first));
    // Trip 3's shift went first, then the held one of trip 2: the block is per trip and not on
    // shifts as a whole.
    ASSERT_EQ(h.posts("/api/trips/shift").size(), 2u);
    h.send(DragGraphTrip{update_id(2), 300});
    const auto shifts = h.posts("/api/trips/shift");
    ASSERT_EQ(shifts.size(), 3u);
    // Once the first answer is in, the same drag is accepted and carries just its own 300 seconds,
    // not the sum of the two tries.
    EXPECT_EQ(shifts[2].body, R"({"tripIds":[")" + update_id(2).to_string() + R"("],"seconds":300})");
}

// Ctrl+Z pressed while a drag waits behind its trip's sheet save: that drag is the edit to take
// back, so the older entry (another trip's shift) is not undone in its place, and it says why.
TEST(GraphUndo, CtrlZWhileADragWaitsUndoesNothingOlderAndSaysWhy) {
    GraphHarness h;
    const std::string shift = "/api/trips/shift";
    h.server.on("POST", shift, Reply::empty(204));
    // Gives the history an older entry, the one a careless Ctrl+Z would take instead of the
    // waiting drag.
    h.send(DragGraphTrip{update_id(3), 120});
    ASSERT_EQ(h.posts(shift).size(), 1u);
    ASSERT_FALSE(h.app.read(h.app.undo_history).empty());
    h.server.on("PUT", "/api/trips/" + update_id(2).to_string(), Reply::echo(200));
    h.send(SelectGraphTrip{update_id(2)});
    h.send(TripFormFieldChanged{"headsign", "Lycée"});
    // The sheet's save is kept unanswered from here to the end, which is what makes the drag of
    // the same trip wait.
    Task sheet = h.app.update(SaveTripForm{});
    ASSERT_FALSE(sheet.is_none());
    // A shift sent now could be overwritten by the sheet's save, which carries the whole trip with
    // its times, so the drag is held back and the count of shifts stays at 1.
    h.send(DragGraphTrip{update_id(2), 300});
    ASSERT_EQ(h.posts(shift).size(), 1u) << "the drag waits for the sheet";
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.posts(shift).size(), 1u) << "the older shift was undone instead of the waiting drag";
    // The history holds trip 3's shift, but the user's latest edit is the drag not yet sent;
    // taking trip 3 back would undo something else than what was asked.
    EXPECT_EQ(h.last_toast(), "Rien n'est annulé : une modification attend encore d'être envoyée. "
                              "Appuyez de nouveau sur Ctrl+Z après sa réponse.");
    h.drive(std::move(sheet));
}

// A trip dragged while its sheet is being saved: that drag waits, drawn where the trip was. A second
// drag then aims from there; it is refused as while the first is out, so one shift goes, once.
TEST(GraphUndo, ASecondDragOfATripWhoseFirstDragWaitsIsRefused) {
    // Unlike the test with an unanswered shift, here the first drag has not even been sent: it is
    // queued behind the sheet of its trip.
    GraphHarness h;
    const std::string shift = "/api/trips/shift";
    h.server.on("PUT", "/api/trips/" + update_id(2).to_string(), Reply::echo(200));
    h.send(SelectGraphTrip{update_id(2)});
    h.send(TripFormFieldChanged{"headsign", "Lycée"});
    Task sheet = h.app.update(SaveTripForm{});
    ASSERT_FALSE(sheet.is_none());
    h.send(DragGraphTrip{update_id(2), 300});
    ASSERT_TRUE(h.posts(shift).empty()) << "the first drag waits for the sheet";
    h.send(DragGraphTrip{update_id(2), 300});
    // The same words as for a shift that is out, since to the user both are a move without an
    // answer yet.
    EXPECT_EQ(h.last_toast(), "Course « A12 » non décalée : son décalage précédent n'a pas encore répondu. "
                              "Faites-la glisser de nouveau après sa réponse.");
    // Running the held save also lets out the drag queued behind it, so one call here covers both
    // requests.
    h.drive(std::move(sheet));
    const auto shifts = h.posts(shift);
    // A single shift of 300 s: had the second drag been queued as well, the trip would have moved
    // by 600 s.
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].body, R"({"tripIds":[")" + update_id(2).to_string() + R"("],"seconds":300})");
    // The queue must be empty afterwards; an entry left in it could be sent later with no press
    // behind it.
    EXPECT_TRUE(h.app.replies.waiting.empty());
}

// Ctrl+Z pressed after a line chip, before its graph arrived, while a drag of the graph before is
// out: nothing of the line chosen is to undo, and it says so instead of waiting for that drag.
TEST(GraphUndo, CtrlZBeforeTheChosenLinesGraphArrivedSaysThereIsNothingToUndo) {
    GraphHarness h;
    Task drag = h.app.update(DragGraphTrip{update_id(2), -600});
    ASSERT_FALSE(drag.is_none());
    TimeDistanceGraphDto other;
    other.line.id = update_id(92);
    h.server.on("GET", "/api/lines/" + update_id(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
    // The line changes at the press and the graph comes with the answer; holding the Task keeps
    // the app between the two.
    Task graph = h.app.update(SelectGraphLine{update_id(92)});
    ASSERT_FALSE(graph.is_none());
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.last_toast(), "Aucune action à annuler.");
    // No undo is put off until the drag answers. One left here would fire on the drag's answer,
    // when the user is already on another line.
    EXPECT_FALSE(h.app.read(h.app.graph_screen->undo_after).has_value());
    // The answers come in the order of the requests, the old line's drag first, and both must free
    // their keys for the list of writes to end up empty.
    h.drive(std::move(drag));
    h.drive(std::move(graph));
    EXPECT_TRUE(h.app.replies.writes.empty());
}

// A drag out on one line, another line shown, Ctrl+Z: the drag is that line's, so Ctrl+Z acts on
// the line shown at once (here: nothing to undo, said) instead of waiting for an answer that lands
// on the other line.
TEST(GraphUndo, CtrlZOnAnotherLineWhileADragIsOutActsOnTheLineShown) {
    GraphHarness h;
    Task drag = h.app.update(DragGraphTrip{update_id(2), -600});
    ASSERT_FALSE(drag.is_none());
    TimeDistanceGraphDto other;
    other.line.id = update_id(92);
    h.server.on("GET", "/api/lines/" + update_id(92).to_string() + "/graph", Reply::json(200, json::encode(other)));
    // Line and graph are set directly, so here the new graph has already arrived, where the test
    // above stops short of it.
    h.app.enter(Scope::GraphLine, update_id(92));
    h.app.line_graph = other;
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.last_toast(), "Aucune action à annuler.");
    // Waiting would tie this line's Ctrl+Z to an answer that concerns another one.
    EXPECT_FALSE(h.app.read(h.app.graph_screen->undo_after).has_value());
    h.drive(std::move(drag));
}

// Ctrl+Z pressed while its trip's sheet is being saved waits for that save and goes once: its entry
// leaves the history at the press, and a second Ctrl+Z meanwhile says that one is on its way.
TEST(GraphUndo, CtrlZWaitingForItsTripsSheetGoesOnce) {
    GraphHarness h;
    const std::string shift = "/api/trips/shift";
    // Sent to its end, so its entry is in the history before the sheet starts saving.
    h.send(DragGraphTrip{update_id(2), -600});
    ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
    h.server.on("PUT", "/api/trips/" + update_id(2).to_string(), Reply::echo(200));
    h.send(SelectGraphTrip{update_id(2)});
    h.send(TripFormFieldChanged{"headsign", "Lycée"});
    Task sheet = h.app.update(SaveTripForm{});
    ASSERT_FALSE(sheet.is_none());
    // The drag's own shift is already counted, so the undo is looked for from here on.
    const std::size_t from = h.posts(shift).size();
    h.send(UndoGraphAction{});
    // Taking the entry out at the press is what stops a second Ctrl+Z from queuing the same undo
    // again and moving the trip twice.
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty()) << "the undo waiting is the entry's";
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.last_toast(), "Une annulation est déjà en cours : appuyez de nouveau après sa réponse.");
    EXPECT_EQ(h.posts(shift).size(), from) << "the undo waits for the sheet";
    h.drive(std::move(sheet));
    const auto shifts = h.posts(shift);
    ASSERT_EQ(shifts.size(), from + 1);
    // The opposite of the drag's -600, sent after the sheet's save was answered.
    EXPECT_EQ(shifts.back().body, R"({"tripIds":[")" + update_id(2).to_string() + R"("],"seconds":600})");
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    h.send(UndoGraphAction{});
    // After the answer the message is the plain one about an empty history and no longer the one
    // about an undo under way.
    EXPECT_EQ(h.last_toast(), "Aucune action à annuler.");
}

// A profile undone while the sheet of its trip is being saved puts the times back over the trip as
// that save left it: the headsign typed in the sheet stays.
TEST(GraphUndo, AProfileUndoneBehindItsTripsSheetKeepsWhatTheSheetSaved) {
    // Three saves of the same trip follow one another: the profile's, the sheet's and the undo's.
    // The last must combine the old times with the new headsign.
    GraphHarness h;
    const std::string trip = "/api/trips/" + update_id(1).to_string();
    h.server.on("PUT", trip, Reply::json(200, R"({"id":")" + update_id(1).to_string() + R"("})"));
    h.send(SelectGraphTrip{update_id(1)});
    h.send(ScaleSelectedRunningTimes{150});
    h.send(TripFormFieldChanged{"headsign", "Lycée"});
    Task sheet = h.app.update(SaveTripForm{});
    ASSERT_FALSE(sheet.is_none());
    h.send(UndoGraphAction{});
    // Just the profile's save so far; the sheet's is held in its Task and the undo waits behind
    // it.
    ASSERT_EQ(h.posts(trip).size(), 1u) << "the undo waits for the sheet";
    h.drive(std::move(sheet));
    const auto puts = h.posts(trip);
    ASSERT_EQ(puts.size(), 3u);
    // These are the times from before the profile. Built from the trip as it was at the press, the
    // body would lose the headsign that the sheet saved in the meantime.
    EXPECT_NE(puts[2].body.find(R"("departures":[25200,25800,26400])"), std::string::npos) << puts[2].body;
    EXPECT_NE(puts[2].body.find(R"("headsign":"Lycée")"), std::string::npos) << puts[2].body;
}

// Ctrl+Z while a drag is out waits for its answer: accepted, the drag is what is undone; refused,
// or a newer edit answered first, nothing is undone and a toast says why. The edit before it
// stays either way, and a second Ctrl+Z meanwhile says the first one waits.
TEST(GraphUndo, CtrlZWhileADragIsOutWaitsForTheDrag) {
    const std::string shift = "/api/trips/shift";
    // Builds the exact text of a shift's body, so the requests can be compared as whole strings
    // and in order.
    const auto body = [](int trip, int seconds) {
        return R"({"tripIds":[")" + update_id(trip).to_string() + R"("],"seconds":)" + std::to_string(seconds) + "}";
    };
    struct Case {
        const char* name;
        Reply answer;
        std::function<void(GraphHarness&)> meanwhile;
        std::vector<std::string> sent;  ///< the shifts sent after the Ctrl+Z
        std::vector<int> history;       ///< the trips of the entries left, oldest first
        std::string toast;
    };
    const auto nothing = [](GraphHarness&) {};
    // In the accepted case -600 is followed by its undo, +600. In the last case trip 3 answers
    // before trip 2, so the history ends as 1, 3, 2 and no +600 appears: undoing the newest entry
    // would no longer mean the drag the user had in mind.
    const Case cases[] = {
        {"accepted", Reply::empty(204), nothing, {body(2, -600), body(2, 600)}, {1}, "Annulé : décalage A12 (-10m)"},
        {"refused", Reply::json(500, R"({"message":"Refusé"})"), nothing, {body(2, -600)}, {1},
         "Rien n'est annulé : la modification en cours a été refusée."},
        {"a newer drag answered first", Reply::empty(204), [](GraphHarness& h) { h.send(DragGraphTrip{update_id(3), 120}); },
         {body(3, 120), body(2, -600)}, {1, 3, 2},
         "Rien n'est annulé : une modification plus récente a répondu d'abord. Appuyez de nouveau sur Ctrl+Z."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphHarness h;
        // The edit before the drag, fully answered; its entry must survive in all three cases.
        h.send(DragGraphTrip{update_id(1), 60});
        Task drag = h.app.update(DragGraphTrip{update_id(2), -600});
        const std::size_t from = h.posts(shift).size();
        h.send(UndoGraphAction{});
        // Nothing undone yet: the edit before the drag stays.
        EXPECT_EQ(h.posts(shift).size(), from);
        // Trip 1's entry alone: the drag of trip 2 is filed when its answer comes.
        EXPECT_EQ(h.app.read(h.app.undo_history).size(), 1u);
        h.send(UndoGraphAction{});
        EXPECT_EQ(h.last_toast(), "Une annulation attend déjà la réponse de la modification en cours.");
        c.meanwhile(h);
        // The drag goes out and is answered; then its answer lands.
        h.server.on("POST", shift, c.answer);
        // Runs the request against the answer of the case without giving the reply to the app yet.
        h.runtime.run(std::move(drag));
        // Set back before the reply is delivered, so an undo that follows the drag's answer is
        // accepted even when the case refused the drag itself.
        h.server.on("POST", shift, Reply::empty(204));
        // Delivering a finished reply may start further requests, such as the undo that was
        // waiting; drive runs these to their end.
        for (auto& done : h.runtime.take_finished()) h.drive(h.app.update(done.take<Message>()));
        std::vector<std::string> sent;
        for (const auto& r : h.posts(shift)) sent.push_back(r.body);
        // Drops what was sent before the Ctrl+Z, that is trip 1's shift.
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(from));
        EXPECT_EQ(sent, c.sent);
        std::vector<int> history;
        // Turns the ids of an entry back into the trip numbers 1 to 3, so that the expected
        // history can be written as a short list.
        for (const UndoEntry& e : h.app.read(h.app.undo_history))
            for (int n = 1; n <= 3; ++n)
                if (std::get<UndoShift>(e).trip_ids == std::vector<Uuid>{update_id(n)}) history.push_back(n);
        EXPECT_EQ(history, c.history);
        // Looked for among all the toasts, since the answer can bring others after it.
        EXPECT_TRUE(std::any_of(h.app.toasts.begin(), h.app.toasts.end(), [&](const Toast& t) { return t.text == c.toast; }))
            << h.last_toast();
        EXPECT_TRUE(h.app.replies.writes.empty());
    }
}

// A deletion answered once the graph it was made on is no longer shown files no undo there, so
// its toast promises none.
TEST(GraphUndo, ADeletionAnsweredOnAnotherGraphPromisesNoUndo) {
    struct Case {
        const char* name;
        std::function<void(App&)> leave;
    };
    const Case cases[] = {
        {"another line", [](App& a) { a.enter(Scope::GraphLine, update_id(92)); }},
        {"another day", [](App& a) { a.enter_day(Date{2031, 1, 6}); }},
        {"another network", [](App& a) { a.enter(Scope::Network, update_id(93)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphHarness h;
        h.server.on("POST", "/api/trips/get", Reply::json(200, R"([{"id":")" + update_id(1).to_string() + R"("}])"));
        h.server.on("POST", "/api/trips/delete", Reply::empty(204));
        h.send(SelectGraphTrip{update_id(1)});
        // Neither the copy nor the deletion has been asked for when the graph is left: both run
        // from the held Task.
        Task held = h.app.update(DeleteSelectedTrip{});
        c.leave(h.app);
        // Leaves just the toasts of the answer to be counted.
        h.app.toasts.clear();
        h.drive(std::move(held));
        // Leaving the graph does not cancel the deletion, which makes the warning about it being
        // final matter.
        ASSERT_EQ(h.posts("/api/trips/delete").size(), 1u);
        const std::vector<Toast> said = h.toasts_of({ToastKind::Success, ToastKind::Warning});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].kind, ToastKind::Warning);
        EXPECT_EQ(said[0].text, "Course supprimée (graphique quitté depuis : suppression non annulable)");
        // Read on the graph now shown, where an entry would offer to restore a trip that belongs
        // elsewhere.
        EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    }
}

// The sheet is the one trip selected by Ctrl+clicks or a plain press: another trip's sheet is
// filled afresh, and what was typed on a trip stays its own while other trips join the selection
// and leave it, and when its own trip is pressed again.
TEST(GraphForm, TheSheetBelongsToTheTripCtrlClicksLeaveSelected) {
    struct Case {
        const char* name;
        std::function<void(GraphHarness&)> clicks;
        int sheet;  ///< the trip the sheet then shows and saves
        bool typed_kept;
    };
    // A, B and C are trips 1, 2 and 3. Each case starts with C selected and "Gare" typed as its
    // headsign, then ends with a single trip selected; the number says whose sheet is open and the
    // flag whether the typed text is still in it.
    const Case cases[] = {
        {"C off, then A on", [](GraphHarness& h) {
             // A second toggle of a selected trip takes it out, so the selection is empty before A
             // is added and the sheet cannot stay C's.
             h.send(ToggleTripInSelection{update_id(3)});
             h.send(ToggleTripInSelection{update_id(1)});
         }, 1, false},
        {"B on, then off", [](GraphHarness& h) {
             h.send(ToggleTripInSelection{update_id(2)});
             h.send(ToggleTripInSelection{update_id(2)});
         }, 3, true},
        {"B on, a reload, then B off", [](GraphHarness& h) {
             h.send(ToggleTripInSelection{update_id(2)});
             h.drive(h.app.reload_screen());
             h.send(ToggleTripInSelection{update_id(2)});
         }, 3, true},
        // B, the trip last added, pressed in the timetable grid: B's own sheet.
        {"B on, then B pressed alone", [](GraphHarness& h) {
             h.send(ToggleTripInSelection{update_id(2)});
             h.send(SelectGraphTrip{update_id(2)});
         }, 2, false},
        {"B on, then the direction holding only B", [](GraphHarness& h) {
             // Adds a return route and moves trip B onto it, so that direction 1 selects that trip
             // alone.
             GraphRouteDto back = h.app.line_graph->routes[0];
             back.direction = 1;
             h.app.line_graph->routes.push_back(back);
             h.app.line_graph->trips[1].routeIndex = 1;
             h.send(ToggleTripInSelection{update_id(2)});
             h.send(SelectDirectionTrips{1});
         }, 2, false},
        // A plain click back on the sheet's own trip changes nothing.
        {"B on, then C clicked alone", [](GraphHarness& h) {
             h.send(ToggleTripInSelection{update_id(2)});
             h.send(SelectGraphTrip{update_id(3)});
         }, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphHarness h;
        for (int n = 1; n <= 3; ++n) h.server.on("PUT", "/api/trips/" + update_id(n).to_string(), Reply::json(200, "{}"));
        h.send(SelectGraphTrip{update_id(3)});
        h.send(TripFormFieldChanged{"headsign", "Gare"});
        c.clicks(h);
        // Asserted first because the checks after it make no sense with another trip selected.
        ASSERT_EQ(h.app.selected_trip, update_id(c.sheet));
        EXPECT_EQ(h.app.selected_trips, std::vector<Uuid>{update_id(c.sheet)});
        // The sheet remembers its trip apart from the selection; if the two differed here, a save
        // would write one trip's texts onto another.
        EXPECT_EQ(h.app.graph_screen->sheet_trip, update_id(c.sheet));
        EXPECT_EQ(h.app.trip_form_code, "A1" + std::to_string(c.sheet));
        EXPECT_EQ(h.app.trip_form_headsign, c.typed_kept ? "Gare" : "");
        h.send(SaveTripForm{});
        // All three trips are checked, not just the expected one, to show that the typed text did
        // not reach a neighbour.
        for (int n = 1; n <= 3; ++n) {
            const auto puts = h.posts("/api/trips/" + update_id(n).to_string());
            ASSERT_EQ(puts.size(), n == c.sheet ? 1u : 0u) << n;
            if (n != c.sheet) continue;
            EXPECT_NE(puts[0].body.find(R"("code":"A1)" + std::to_string(n) + "\""), std::string::npos) << puts[0].body;
            // The typed headsign must be in the body exactly when it was to be kept: its presence
            // on another trip is as wrong as its loss on its own.
            EXPECT_EQ(puts[0].body.find("Gare") != std::string::npos, c.typed_kept) << puts[0].body;
        }
    }
}

// A press of "Enregistrer la fiche course" that cannot send the sheet says why and keeps what
// was typed.
TEST(GraphForm, ASheetThatCannotBeSentSaysWhy) {
    // Each case brings about one reason for refusing the sheet after something was typed in it,
    // with the toast expected for that reason.
    struct Case {
        const char* name;
        std::function<void(GraphHarness&)> then;
        const char* why;
    };
    const Case cases[] = {
        {"two trips selected", [](GraphHarness& h) { h.send(ToggleTripInSelection{update_id(2)}); },
         "Fiche course non enregistrée : plusieurs courses sont sélectionnées."},
        {"its trip gone from the graph",
         [](GraphHarness& h) {
             TimeDistanceGraphDto without = *h.app.line_graph;
             without.trips.erase(without.trips.begin());
             h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(without)));
             h.drive(h.app.reload_screen());
         },
         "Fiche course non enregistrée : la course n'est plus dans le graphique affiché."},
        {"no trip selected", [](GraphHarness& h) { h.send(SelectDirectionTrips{std::nullopt}); },
         "Fiche course non enregistrée : aucune course sélectionnée."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphHarness h;
        h.server.on("PUT", "/api/trips/" + update_id(1).to_string(), Reply::json(200, "{}"));
        h.send(SelectGraphTrip{update_id(1)});
        h.send(TripFormFieldChanged{"headsign", "Gare"});
        c.then(h);
        // Taken after the case's own steps, whose reload sends a request too, so that what follows
        // is the save's doing alone.
        const std::size_t from = h.mark();
        h.send(SaveTripForm{});
        EXPECT_TRUE(test::refused_with_warning(h, from, c.why));
        // The refusal must not clear the sheet, or the user would have to type it again once the
        // reason is gone.
        EXPECT_EQ(h.app.trip_form_headsign, "Gare");
    }
}

TEST(GraphForm, SaveReadsTheTypedValues) {
    GraphHarness h;
    h.server.on("PUT", "/api/trips/" + update_id(3).to_string(),
                Reply::json(200, R"({"id":")" + update_id(3).to_string() + R"("})"));
    h.send(SelectGraphTrip{update_id(3)});
    // 32400, 33000 and 33600 seconds as HH:MM, one text for each stop.
    EXPECT_EQ(h.app.trip_form_stop_times, (std::vector<std::string>{"09:00", "09:10", "09:20"}));
    // Stops are numbered from 1 in this field, so the last of three reads "3" where its position
    // in the list is 2.
    EXPECT_EQ(h.app.trip_form_term_last, "3");
    // The last stop is the count of the trip's times, at least 1 (a trip without any).
    h.app.line_graph->trips[1].departures.clear();
    h.send(SelectGraphTrip{update_id(2)});
    EXPECT_EQ(h.app.trip_form_term_last, "1");
    // Selecting another trip and coming back fills the sheet again from the graph, with nothing
    // carried over from the trip without times.
    h.send(SelectGraphTrip{update_id(3)});
    EXPECT_EQ(h.app.trip_form_term_last, "3");
    // The text comes first, then the stop's position from 0. "9h05" is read as 9 × 3600 + 5 × 60 =
    // 32700, which replaces the 33000 of the middle stop.
    h.send(TripStopTimeChanged{"9h05", 1});
    // A no-break space and a space: a text made of blanks must not be sent as a headsign that
    // looks empty.
    h.send(TripFormFieldChanged{"headsign", "\u00a0 "});
    h.send(TripFormFieldChanged{"min_cap", " 42 "});
    h.send(TripFormFieldChanged{"code", " B7 "});
    h.send(SaveTripForm{});
    EXPECT_EQ(h.last_toast(), "Fiche course enregistrée");
    const auto puts = h.posts("/api/trips/" + update_id(3).to_string());
    ASSERT_EQ(puts.size(), 1u);
    const std::string& b = puts[0].body;
    // The code goes out with its spaces as typed, while the capacity, typed with spaces too, is
    // read as the number 42.
    EXPECT_NE(b.find(R"("code":" B7 ")"), std::string::npos) << b;
    EXPECT_NE(b.find(R"("departures":[32400,32700,33600])"), std::string::npos) << b;
    EXPECT_NE(b.find(R"("minVehicleCapacity":42)"), std::string::npos) << b;
    EXPECT_EQ(b.find(R"("headsign":" )"), std::string::npos) << b;
    EXPECT_NE(b.find(R"("servicePatternId":")" + update_id(70).to_string()), std::string::npos) << b;
}

TEST(GraphForm, AnUnchangedSheetSendsTheLoadedTimesAndAnEditedStopKeepsItsWait) {
    GraphHarness h;
    GraphTripDto& t = h.app.line_graph->trips[2];
    // With arrivals and departures that differ, and with seconds that HH:MM cannot show, times
    // read back from the sheet's texts would no longer equal those loaded.
    t.arrivals = {32400, 32995, 33600};  // a wait of 5 s at the middle stop, seconds in the times
    t.departures = {32400, 33000, 33615};
    t.headsign = "Gare";
    // The save below is followed by a reload, which would otherwise bring back the harness's round
    // times.
    h.serve_graph();
    h.server.on("PUT", "/api/trips/" + update_id(3).to_string(), Reply::json(200, "{}"));
    h.send(SelectGraphTrip{update_id(3)});
    h.send(TripFormFieldChanged{"headsign", "Gare SNCF"});
    h.send(SaveTripForm{});
    auto puts = h.posts("/api/trips/" + update_id(3).to_string());
    ASSERT_EQ(puts.size(), 1u);
    // Just the headsign was edited, so the times are those of the graph to the second: 32995 is
    // 09:09:55, which no text of the form HH:MM could give back.
    EXPECT_NE(puts[0].body.find(R"("arrivals":[32400,32995,33600],"departures":[32400,33000,33615])"), std::string::npos)
        << puts[0].body;

    // An edited time moves its arrival and departure together.
    h.send(SelectGraphTrip{update_id(3)});
    h.send(TripStopTimeChanged{"09:12", 1});
    h.send(SaveTripForm{});
    puts = h.posts("/api/trips/" + update_id(3).to_string());
    ASSERT_EQ(puts.size(), 2u);
    // "09:12" is 33120 and becomes the departure; the arrival moves with it to 33115, so the wait
    // of 5 s is kept. The 33615 of the last stop, not edited, keeps its 15 seconds.
    EXPECT_NE(puts[1].body.find(R"("arrivals":[32400,33115,33600],"departures":[32400,33120,33615])"), std::string::npos)
        << puts[1].body;

    // A time that does not read sends nothing and stays as typed.
    h.send(TripStopTimeChanged{"8:75", 2});
    // "8:75" has more than 59 minutes. It is neither carried over to 9:15 nor replaced by the old
    // time: the whole sheet is held back.
    h.send(SaveTripForm{});
    EXPECT_EQ(h.posts("/api/trips/" + update_id(3).to_string()).size(), 2u);
    // The message counts stops from 1, so position 2 is named "Arrêt 3".
    EXPECT_EQ(h.last_toast(), "Valeur illisible, fiche course non enregistrée : « Arrêt 3 » (heure HH:MM attendue)");
    EXPECT_EQ(h.app.trip_form_stop_times[2], "8:75");
}

TEST(GraphForm, AReloadShowsTheNewTimesAndKeepsWhatWasTyped) {
    GraphHarness h;
    h.send(SelectGraphTrip{update_id(1)});
    h.send(TripFormFieldChanged{"headsign", "typed"});
    h.send(TripStopTimeChanged{"07:30", 2});
    // Another client shifted the trip by 5 minutes.
    TimeDistanceGraphDto shifted = *h.app.line_graph;
    // Five minutes on each time give 07:05, 07:15 and 07:25 as the new values from the server.
    for (auto& v : shifted.trips[0].departures) v += 300;
    shifted.trips[0].arrivals = shifted.trips[0].departures;
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(shifted)));
    h.drive(h.app.reload_screen());
    // The merge is made stop by stop: the two untouched stops follow the server, and the third
    // keeps the typed 07:30 rather than 07:25.
    EXPECT_EQ(h.app.trip_form_stop_times, (std::vector<std::string>{"07:05", "07:15", "07:30"}));
    EXPECT_EQ(h.app.trip_form_headsign, "typed");
}

TEST(GraphForm, ARefusedSaveKeepsTheTypedSheetThroughAReloadAndAnAcceptedOneRefillsIt) {
    GraphHarness h;
    const std::string put = "/api/trips/" + update_id(1).to_string();
    // A conflict answer refuses the save; the fields typed in the sheet have to remain marked as
    // edited for the reload to leave them alone.
    h.server.on("PUT", put, Reply::json(409, R"({"message":"Course modifiée entre-temps"})"));
    h.send(SelectGraphTrip{update_id(1)});
    h.send(TripFormFieldChanged{"headsign", "typed"});
    h.send(TripStopTimeChanged{"07:30", 2});
    h.send(SaveTripForm{});
    ASSERT_EQ(h.posts(put).size(), 1u);
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.trip_form_headsign, "typed");
    // The first two stops come from the graph and the third from the user: a refusal followed by a
    // reload loses nothing typed.
    EXPECT_EQ(h.app.trip_form_stop_times, (std::vector<std::string>{"07:00", "07:10", "07:30"}));

    // Taken: the sheet shows the trip as the server now holds it.
    h.server.on("PUT", put, Reply::json(200, "{}"));
    h.send(SaveTripForm{});
    EXPECT_EQ(h.last_toast(), "Fiche course enregistrée");
    // The accepted save clears the marks of edited fields, after which a reload fills every field
    // again.
    EXPECT_FALSE(h.app.trip_form_edited.any());
    // The last stop is back at 07:20 because the fake server still serves the graph as it was; the
    // sheet shows what the reload brought, not what was sent.
    EXPECT_EQ(h.app.trip_form_stop_times, (std::vector<std::string>{"07:00", "07:10", "07:20"}));
}

TEST(GraphUndo, UndoOfAProfilePutsTheTimesBackAndKeepsARename) {
    GraphHarness h;
    h.server.on("PUT", "/api/trips/" + update_id(1).to_string(), Reply::json(200, "{}"));
    h.send(SelectGraphTrip{update_id(1)});
    h.send(ScaleSelectedRunningTimes{150});
    // Renamed since, by this client or another.
    TimeDistanceGraphDto renamed = *h.app.line_graph;
    renamed.trips[0].code = "Z9";
    renamed.trips[0].headsign = "Nouvelle";
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(renamed)));
    // The reload replaces the trip in the app, so the undo that follows starts from the renamed
    // one.
    h.drive(h.app.reload_screen());
    h.send(UndoGraphAction{});
    const auto puts = h.posts("/api/trips/" + update_id(1).to_string());
    ASSERT_EQ(puts.size(), 2u);
    // An undo that sent back the trip as it was before the profile would also take back the
    // rename; the entry gives the times and the rest comes from the graph.
    EXPECT_NE(puts[1].body.find(R"("code":"Z9")"), std::string::npos) << puts[1].body;
    EXPECT_NE(puts[1].body.find(R"("headsign":"Nouvelle")"), std::string::npos) << puts[1].body;
    EXPECT_NE(puts[1].body.find(R"("departures":[25200,25800,26400])"), std::string::npos) << puts[1].body;
}

TEST(GraphSelection, ToggleDirectionAndLineChange) {
    GraphHarness h;
    h.send(ToggleTripInSelection{update_id(1)});
    h.send(ToggleTripInSelection{update_id(2)});
    // With several trips selected, the single "selected trip" is the one added last; when that one
    // is taken out, it falls back on the one remaining.
    EXPECT_EQ(h.app.selected_trip, update_id(2));
    h.send(ToggleTripInSelection{update_id(2)});
    EXPECT_EQ(h.app.selected_trip, update_id(1));
    h.send(SelectDirectionTrips{0});
    EXPECT_EQ(h.app.selected_trips.size(), 3u);
    // The graph has no route in direction 1: the result is an empty selection and not the previous
    // one left in place.
    h.send(SelectDirectionTrips{1});
    EXPECT_TRUE(h.app.selected_trips.empty());
    h.app.selected_trips = {update_id(1), update_id(2)};
    h.app.generator_route = update_id(70);
    h.send(SelectGraphLine{update_id(92)});
    EXPECT_TRUE(h.app.selected_trips.empty());
    EXPECT_FALSE(h.app.generator_route);
}

TEST(GraphViewRange, ZoomPanAndReset) {
    GraphHarness h;
    // Forty steps of 0.8 would shrink the window to a few seconds; it stops at 2400 s, that is 40
    // minutes.
    for (int i = 0; i < 40; ++i) h.send(GraphZoom{0.8f});
    EXPECT_NEAR(h.app.graph_view_end - h.app.graph_view_start, 2400, 0.5);
    // Widening ends at the full range, from 0 to 100800 s (28 hours), however many steps are sent.
    for (int i = 0; i < 40; ++i) h.send(GraphZoom{1.25f});
    EXPECT_FLOAT_EQ(h.app.graph_view_start, 0);
    EXPECT_FLOAT_EQ(h.app.graph_view_end, 100800);
    h.send(GraphResetView{});
    // The pan is far longer than the room left: the window stops at the right end with its span of
    // 61200 s (17 hours) unchanged, instead of being cut short.
    h.send(GraphPan{90000});
    EXPECT_FLOAT_EQ(h.app.graph_view_end, 100800);
    EXPECT_FLOAT_EQ(h.app.graph_view_end - h.app.graph_view_start, 61200);
    h.send(GraphResetView{});
    // The reset window runs from 18000 to 79200. With the anchor on its left edge, the start stays
    // and the span is halved to 30600.
    h.send(GraphZoomAt{0.5f, 18000});
    EXPECT_FLOAT_EQ(h.app.graph_view_start, 18000);
    EXPECT_FLOAT_EQ(h.app.graph_view_end, 18000 + 30600);
}

// The anchor keeps its place in the window; where that would leave 0 .. 28 h the window moves
// back inside with the new span kept.
TEST(GraphViewRange, AnchorZoomKeepsItsSpanAtTheEdges) {
    struct Case {
        const char* name;
        float start, end, factor, anchor;
        float new_start, new_end;
    };
    // In the middle case the anchor 48600 is halfway, so the new span of 30600 lies 15300 on each
    // side: 33300 to 63900. At the left edge the same sum gives -1800 to 41400, moved to 0 to
    // 43200. An anchor outside the window counts as being on its nearer edge, and the narrowest
    // case is widened to the minimum of 2400 s.
    const Case cases[] = {
        {"in the middle", 18000, 79200, 0.5f, 48600, 33300, 63900},
        {"out at the left edge", 1800, 37800, 1.2f, 19800, 0, 43200},
        {"out at the right edge", 70800, 100800, 1.2f, 85800, 64800, 100800},
        {"out past both edges", 1000, 100000, 1.18f, 50000, 0, 100800},
        {"in at the left edge", 0, 36000, 0.85f, 0, 0, 30600},
        {"in at the right edge", 64800, 100800, 0.85f, 100800, 70200, 100800},
        {"anchor before the window", 36000, 72000, 0.5f, 0, 0, 18000},
        {"anchor after the window", 36000, 72000, 0.5f, 100800, 82800, 100800},
        {"narrowest span", 36000, 37800, 0.85f, 36900, 36900 - 1200, 36900 + 1200},
    };
    for (const Case& c : cases) {
        GraphHarness h;
        h.app.graph_view_start = c.start;
        h.app.graph_view_end = c.end;
        h.send(GraphZoomAt{c.factor, c.anchor});
        EXPECT_NEAR(h.app.graph_view_start, c.new_start, 0.5) << c.name;
        EXPECT_NEAR(h.app.graph_view_end, c.new_end, 0.5) << c.name;
        // Checked without tolerance, as a window even slightly outside the range would break the
        // rule that the comparisons above allow half a second for.
        EXPECT_GE(h.app.graph_view_start, 0) << c.name;
        EXPECT_LE(h.app.graph_view_end, 100800) << c.name;
    }
}

TEST(GraphTexts, ReadersAndSummaries) {
    struct Case {
        const char* text;
        std::int32_t minutes;
    };
    // Blank and unreadable texts give the default of 5 minutes, and so does 99999999999, too large
    // for 32 bits. A number that can be read but is out of range is brought back to 1440 minutes,
    // one day, on either side.
    for (const Case& c : {Case{"", 5}, Case{"-", 5}, Case{"7.5", 5}, Case{"abc", 5}, Case{" 7 ", 7}, Case{"+3", 3},
                          Case{"0", 0}, Case{"-5", -5}, Case{"99999999999", 5},
                          Case{"40000000", 1440}, Case{"-40000000", -1440}})
        EXPECT_EQ(shift_step_minutes(c.text), c.minutes) << c.text;
    // The percentage is held between 50 and 250; a text that is not a number gives 115.
    EXPECT_EQ(custom_percent("300"), 250);
    EXPECT_EQ(custom_percent("10"), 50);
    EXPECT_EQ(custom_percent("51"), 51);
    EXPECT_EQ(custom_percent("x"), 115);
    // The reader gathers what it could not read. It is still without a failure after these calls,
    // since a blank has a default and a number out of range is adjusted, not refused.
    FormReader r;
    // A step of 0 would give all trips the same number, so it is raised to 1; a blank step is 2.
    EXPECT_EQ(renumber_step(r, "Pas", "0"), 1);
    EXPECT_EQ(renumber_step(r, "Pas", ""), 2);
    // The default start is passed in by the caller, because the day and the selection do not begin
    // at the same number. A negative start is accepted.
    EXPECT_EQ(renumber_start(r, "Début", "", 101), 101);
    EXPECT_EQ(renumber_start(r, "Début", "-3", 101), -3);
    EXPECT_FALSE(r.failed());
    using Stops = std::pair<std::int32_t, std::int32_t>;
    // Turns stop numbers from 1 into positions from 0 and keeps the last at least one after the
    // first: "3" and "2" give 2 and 3, not 2 and 1. The largest 32-bit number must go through
    // without overflowing.
    for (auto [first, last, stops] : {std::tuple{"3", "3", Stops{2, 3}}, {"3", "2", Stops{2, 3}}, {"", "", Stops{0, 1}},
                                      {"-4", "", Stops{0, 1}}, {"+2", "2147483647", Stops{1, 2147483646}}})
        EXPECT_EQ(terminus_positions(r, first, last), stops) << first << " " << last;
    EXPECT_FALSE(r.failed());

    TimeDistanceGraphDto g;
    std::vector<Uuid> sel;
    // Thirteen trips, one more than the summary lists, so that the cut shows.
    for (int n = 1; n <= 13; ++n) {
        GraphTripDto t;
        t.id = update_id(n);
        t.code = "C" + std::to_string(n);
        g.trips.push_back(t);
        sel.push_back(t.id);
    }
    sel.push_back(update_id(99));  // not in the graph: counts nowhere in the summary
    // Twelve codes, then the number of known trips left over: one, although two more ids follow
    // the twelfth in the selection.
    EXPECT_EQ(views::selection_summary(sel, g), "C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12 … (+1)");
    sel.resize(12);
    EXPECT_EQ(views::selection_summary(sel, g), "C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12");
}

TEST(GraphGrid, ColumnsAndCells) {
    TimeDistanceGraphDto g;
    g.stops.resize(3);
    g.routes.resize(2);
    // The second and third stops of this route share a place on the axis, as when a route passes
    // the same stop twice.
    g.routes[0].axisIndexes = {0, 1, 1};
    g.routes[1].direction = 1;
    g.routes[1].axisIndexes = {2, 1, 0};
    GraphTripDto late, early, back, lost;
    // 91500 s is 25:25 on a service day that runs past midnight; the grid shows it so instead of
    // wrapping to 01:25.
    late.departures = {91500, 91600, 91700};
    // A time before midnight and a trip shorter than its route: the first cell is negative and the
    // following ones have no time to show.
    early.departures = {-90};
    back.routeIndex = 1;
    back.departures = {100, 200, 300};
    // Points to a route that does not exist; the trip must still have a column, with no times in
    // it.
    lost.routeIndex = 7;
    g.trips = {late, early, back, lost};
    // The columns are pointers into the graph's own trips, sorted by first departure, so the graph
    // must outlive them unchanged. -1 asks for both directions.
    auto all = views::grid_columns(g, -1);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], &g.trips[1]);
    EXPECT_EQ(all[1], &g.trips[3]);  // no departures: sorts as midnight
    EXPECT_EQ(views::grid_columns(g, 1).size(), 1u);
    // The trip without a valid route is counted with direction 0, next to the two that run on the
    // first route.
    EXPECT_EQ(views::grid_columns(g, 0).size(), 3u);
    EXPECT_EQ(views::grid_cell_text(g, late, 0), "25:25");
    EXPECT_EQ(views::grid_cell_text(g, late, 1), "25:26");  // first passage only
    // 90 seconds before midnight is cut to the minute, not rounded: -00:01.
    EXPECT_EQ(views::grid_cell_text(g, early, 0), "-00:01");
    EXPECT_EQ(views::grid_cell_text(g, early, 1), "—");
    EXPECT_EQ(views::grid_cell_text(g, lost, 0), "—");
    // The return route lists the stops backwards, so axis stop 0 is its third one and takes the
    // third time, 300 s.
    EXPECT_EQ(views::grid_cell_text(g, back, 0), "00:05");
}

/// What the "Grille horaire" tab shows: its column headings left to right, and whether `text` is
/// among its texts.
struct GridSeen {
    std::vector<std::string> headings;
    std::vector<std::string> texts;
    bool shows(std::string_view text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
};

// Builds the tab anew from the app's current state at each call, so two results can be compared
// across a reload. It leaves the app on that tab.
GridSeen grid_seen(App& app) {
    app.graph_tab = 1;
    ui::testing::ViewTester t(views::graph_screen_view(app, theme::dark_palette()), {1400, 800});
    std::vector<ui::testing::Found> heads;
    // Column headings are buttons starting with an arrow, pointing right for the outward direction
    // and left for the return; the other buttons of the screen are left out by that.
    for (const ui::testing::Found& f : t.find_all("button"))
        if (f.text.starts_with("\u25B6") || f.text.starts_with("\u25C0")) heads.push_back(f);
    // The order in which the tester lists buttons is not relied on; the position on screen gives
    // the order a user reads.
    std::sort(heads.begin(), heads.end(), [](const auto& a, const auto& b) { return a.bounds.x < b.bounds.x; });
    GridSeen seen;
    for (const auto& f : heads) seen.headings.push_back(f.text);
    for (const auto& f : t.find_all("text")) seen.texts.push_back(f.text);
    return seen;
}

TEST(GraphGrid, ShowsTheGraphAsReloadedOrReplaced) {
    GraphHarness h;
    GridSeen before = grid_seen(h.app);
    EXPECT_EQ(before.headings, (std::vector<std::string>{"\u25B6A11", "\u25B6A12", "\u25B6A13"}));
    EXPECT_TRUE(before.shows("07:00"));
    EXPECT_TRUE(before.shows("Toutes (3)"));

    // A11 moved after A13 elsewhere: the reload puts its column last, with its new times.
    TimeDistanceGraphDto moved = *h.app.line_graph;
    // 9000 s is two and a half hours, so A11 leaves at 09:30 instead of 07:00 and falls behind
    // A13, which leaves at 09:00.
    for (auto& v : moved.trips[0].departures) v += 9000;
    moved.trips[0].arrivals = moved.trips[0].departures;
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(moved)));
    h.drive(h.app.reload_screen());
    GridSeen after = grid_seen(h.app);
    EXPECT_EQ(after.headings, (std::vector<std::string>{"\u25B6A12", "\u25B6A13", "\u25B6A11"}));
    EXPECT_TRUE(after.shows("09:30"));
    // The old time must be gone too: columns kept from the previous graph would still show it.
    EXPECT_FALSE(after.shows("07:00"));

    // Another graph of the line, with a return route: its trips, counts and direction filter.
    TimeDistanceGraphDto other = moved;
    other.routes.resize(2);
    other.routes[1].direction = 1;
    other.routes[1].axisIndexes = {2, 1, 0};
    // Keeps A11, now at 09:30, and A12, which becomes R21 on the return route and leaves first at
    // 08:00.
    other.trips.resize(2);
    other.trips[1].routeIndex = 1;
    other.trips[1].code = "R21";
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(other)));
    h.drive(h.app.reload_screen());
    GridSeen replaced = grid_seen(h.app);
    EXPECT_EQ(replaced.headings, (std::vector<std::string>{"\u25C0R21", "\u25B6A11"}));
    EXPECT_TRUE(replaced.shows("Toutes (2)"));
    EXPECT_TRUE(replaced.shows("Aller (1)"));
    EXPECT_TRUE(replaced.shows("Retour (1)"));
    // The filter hides the outward column and the count of trips shown follows it.
    h.send(SetGraphDirection{1});
    GridSeen returns = grid_seen(h.app);
    EXPECT_EQ(returns.headings, (std::vector<std::string>{"\u25C0R21"}));
    EXPECT_TRUE(returns.shows("1 course(s) affichée(s)"));
}


// Writes the list of ids as it stands in a request body, quoted, separated by commas and in the
// order given, which several tests check.
std::string ids_json(std::initializer_list<int> ns) {
    std::string out;
    for (int n : ns) out += (out.empty() ? "\"" : ",\"") + update_id(n).to_string() + "\"";
    return "[" + out + "]";
}

TEST(GraphShift, ConfirmationsAndUndoLabels) {
    struct Case {
        int trip;
        std::int32_t seconds;
        const char* toast;
        const char* label;
    };
    // Minutes are cut toward zero, both in the toast and in the label: 89 s reads +1 and 59 s
    // reads +0. A result of zero takes a plus sign even for -59 s, whereas the request still
    // carries the exact seconds.
    const Case cases[] = {
        {1, 300, "Course décalée de +5 min", "décalage A11 (+5m)"},
        {2, 89, "Course décalée de +1 min", "décalage A12 (+1m)"},
        {2, 59, "Course décalée de +0 min", "décalage A12 (+0m)"},
        {3, -59, "Course décalée de +0 min", "décalage A13 (+0m)"},
        {3, -60, "Course décalée de -1 min", "décalage A13 (-1m)"},
        {42, 120, "Course décalée de +2 min", "décalage course (+2m)"},  // not in the loaded graph
    };
    for (const Case& c : cases) {
        GraphHarness h;
        // The trip missing from the graph is sent like the others; just its label falls back on
        // "course" for want of a code.
        h.send(DragGraphTrip{update_id(c.trip), c.seconds});
        EXPECT_EQ(h.last_toast(), c.toast);
        ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
        EXPECT_EQ(std::get<UndoShift>(h.app.read(h.app.undo_history).back()).label, c.label);
        EXPECT_EQ(h.posts("/api/trips/shift").at(0).body,
                  R"({"tripIds":[")" + update_id(c.trip).to_string() + R"("],"seconds":)" + std::to_string(c.seconds) + "}");
    }

    // 31 edits leave the newest 30; the first is out of reach.
    GraphHarness h;
    // The shift grows by a minute each time, so the label of an entry tells which drag it came
    // from.
    for (int i = 1; i <= 31; ++i) h.send(DragGraphTrip{update_id(1), 60 * i});
    ASSERT_EQ(h.app.read(h.app.undo_history).size(), 30u);
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (30) · décalage A11 (+31m)");
    EXPECT_EQ(std::get<UndoShift>(h.app.read(h.app.undo_history).front()).label, "décalage A11 (+2m)");
    // The second drag, 2 × 60 s, is now the oldest entry.
    EXPECT_EQ(std::get<UndoShift>(h.app.read(h.app.undo_history).front()).shift_seconds, 120);
}

TEST(GraphShift, SelectionShiftedTogether) {
    GraphHarness h;
    h.send(ShiftSelectedTrips{600});  // nothing selected
    // Set in an order unlike that of the graph: the request must list the trips as selected, 3
    // then 1.
    h.app.selected_trips = {update_id(3), update_id(1)};
    h.send(ShiftSelectedTrips{0});
    // Neither the shift without a selection nor the shift of zero seconds reached the server.
    EXPECT_TRUE(h.posts("/api/trips/shift").empty());
    h.send(ShiftSelectedTrips{-600});
    const auto shifts = h.posts("/api/trips/shift");
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].body, R"({"tripIds":)" + ids_json({3, 1}) + R"(,"seconds":-600})");
    EXPECT_EQ(h.last_toast(), "2 course(s) décalée(s) de -10 min");
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (1) · décalage 2 c. (-10m)");
    EXPECT_EQ(h.app.selected_trips.size(), 2u);  // the selection stays
    h.send(UndoGraphAction{});
    // The whole selection goes back in one request, as it was moved in one, from a single entry of
    // the history.
    EXPECT_EQ(h.posts("/api/trips/shift").at(1).body, R"({"tripIds":)" + ids_json({3, 1}) + R"(,"seconds":600})");
    EXPECT_EQ(h.last_toast(), "Annulé : décalage 2 c. (-10m)");
}

TEST(GraphRenumber, ASelectionOverBothDirectionsGoesByFirstDeparture) {
    GraphHarness h;
    h.server.on("POST", "/api/trips/renumber", Reply::empty(204));
    h.app.line_graph->routes.resize(2);
    h.app.line_graph->routes[1].direction = 1;
    h.app.line_graph->trips[0].routeIndex = 1;  // the return trip leaves first
    h.serve_graph();
    // Selected in the reverse of their running order, and on two routes of opposite directions.
    h.app.selected_trips = {update_id(2), update_id(1)};
    h.send(RenumberSelectedTrips{});
    const auto sent = h.posts("/api/trips/renumber");
    ASSERT_EQ(sent.size(), 1u);
    // Trip 1 leaves at 07:00 and trip 2 at 08:00: the numbers follow the time alone, neither the
    // order of the clicks nor the direction.
    EXPECT_NE(sent[0].body.find(R"("tripIds":)" + ids_json({1, 2})), std::string::npos) << sent[0].body;
}

TEST(GraphRenumber, DayAndSelectionInRunningOrder) {
    GraphHarness h;
    h.server.on("POST", "/api/trips/renumber", Reply::empty(204));
    auto& trips = h.app.line_graph->trips;
    trips[2].departures = {3600 * 7};  // ties with trip 1: the received order holds
    GraphTripDto bare;
    bare.id = update_id(4);
    bare.code = "X";
    trips.push_back(bare);  // no times: counts as midnight
    // Each renumbering below is followed by a reload, which must bring back the fourth trip and
    // the changed time for the later cases to see the same day.
    h.serve_graph();
    // The spaces are part of the prefix and are sent as typed.
    h.app.renumber_prefix = " X ";
    // Blank means the default, which depends on the action: 101 for the whole day here and 10 for
    // a selection further down.
    h.app.renumber_start = "";
    h.app.renumber_step = "0";
    h.send(RenumberTrips{});
    auto sent = h.posts("/api/trips/renumber");
    ASSERT_EQ(sent.size(), 1u);
    // Trip 4 counts as leaving at midnight, trips 1 and 3 both leave at 07:00 and trip 2 at 08:00.
    // The step typed as 0 goes out as 1.
    EXPECT_EQ(sent[0].body, R"({"tripIds":)" + ids_json({4, 1, 3, 2}) + R"(,"prefix":" X ","start":101,"step":1})");
    EXPECT_EQ(h.last_toast(), "4 course(s) de la journée renumérotée(s)");
    // Renumbering files nothing to undo, even when it succeeds.
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());

    struct Case {
        const char* start;
        const char* step;
        const char* tail;
    };
    // A blank start and step give 10 and 2, a step of -4 is raised to 1, and a negative start is
    // kept with the spaces around it ignored.
    for (const Case& c : {Case{"", "", R"("start":10,"step":2})"}, Case{"0", "-4", R"("start":0,"step":1})"},
                          Case{" -3 ", "10", R"("start":-3,"step":10})"}}) {
        h.app.renumber_start = c.start;
        h.app.renumber_step = c.step;
        h.app.selected_trips = {update_id(2), update_id(9), update_id(1)};  // an id off the graph is left out
        h.send(RenumberSelectedTrips{});
        sent = h.posts("/api/trips/renumber");
        EXPECT_EQ(sent.back().body, R"({"tripIds":)" + ids_json({1, 2}) + R"(,"prefix":" X ",)" + c.tail) << c.start;
        EXPECT_EQ(h.last_toast(), "2 course(s) renumérotée(s)");
    }
    // With no known trip left in the selection there is nothing to number, and no empty request is
    // sent.
    h.app.selected_trips = {update_id(9)};
    const auto before = h.posts("/api/trips/renumber").size();
    h.send(RenumberSelectedTrips{});
    EXPECT_EQ(h.posts("/api/trips/renumber").size(), before);

    h.server.on("POST", "/api/trips/renumber", Reply::json(500, R"({"message":"Codes en double"})"));
    h.send(RenumberTrips{});
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
}

// Each tool text: blank keeps its default, a number is used, anything else warns and sends nothing.
TEST(GraphToolTexts, UnreadableWarnsSendsNothingAndIsKept) {
    struct Case {
        const char* name;
        // A pointer to the member of App that holds the text, so that one loop can write and read
        // back any of the tool fields.
        std::string App::*text;
        Message send;
        const char* unreadable;
        std::string toast;
        std::string blank_sent;  ///< part of the first body sent with the text blank
        const char* readable;
        std::string readable_sent;
    };
    const std::string number = " (nombre entier attendu)";
    // In the custom ratio, 115 % of a 600 s leg is 690 s and goes out as 720: legs are rounded to
    // whole minutes, giving 25200, 25920, 26640. The blank generator interval of 30 minutes
    // becomes 1800 s, and a band typed without a percentage gets 100.
    const Case cases[] = {
        {"renumber start (once 10)", &App::renumber_start, RenumberSelectedTrips{}, "dix",
         "Valeur illisible, courses non renumérotées : « Début »" + number, R"("start":10,)", " 20 ", R"("start":20,)"},
        {"renumber step (once 2)", &App::renumber_step, RenumberSelectedTrips{}, "2.5",
         "Valeur illisible, courses non renumérotées : « Pas »" + number, R"("step":2})", "5", R"("step":5})"},
        {"batch shift (once 5 min)", &App::shift_minutes, ShiftSelectedTrips{300}, "cinq",
         "Valeur illisible, courses non décalées : « DÉCALER EN LOT »" + number, R"("seconds":300})", "5",
         R"("seconds":300})"},
        {"trip shift (once 5 min)", &App::shift_minutes, ShiftSelectedTrip{300}, "5m",
         "Valeur illisible, courses non décalées : « DÉCALER OU TRONQUER (TERMINUS PARTIEL) »" + number,
         R"("seconds":300})", "5", R"("seconds":300})"},
        {"custom ratio (once 115 %)", &App::running_time_percent, ScaleSelectedRunningTimes{115, true}, "150 %",
         "Valeur illisible, temps de parcours non recalculés : « PROFIL TEMPS DE PARCOURS HP / HC (%) »" + number,
         R"("departures":[25200,25920,26640])", "150", R"("departures":[25200,26100,27000])"},
        {"generator interval (once 30 min)", &App::generator_interval, GenerateTrips{}, "trente",
         "Valeur illisible, génération impossible : « Pas (min) »" + number, R"("headwaySeconds":1800,)", "45",
         R"("headwaySeconds":2700,)"},
        {"generator number start (once none)", &App::generator_number_start, GenerateTrips{}, "1O",
         "Valeur illisible, génération impossible : « Début »" + number, R"("transitionSeconds":0,"codeStep":2})",
         "100", R"("codeStart":100,)"},
        {"generator number step (once 2)", &App::generator_number_step, GenerateTrips{}, "99999999999",
         "Valeur illisible, génération impossible : « Pas »" + number, R"("codeStep":2})", "3", R"("codeStep":3})"},
        {"free departures (once the cadence)", &App::generator_free_departures, GenerateTrips{}, "07:00, 8h3O",
         "Valeur illisible, génération impossible : « Départs libres (non cadencés, prioritaire) » "
         "(heures HH:MM attendues, illisible : 8h3O)",
         R"("firstDeparture":21600,"lastDeparture":28800,)", "07:00 08:15",
         R"("explicitDepartures":[25200,29700])"},
        {"time bands (once none, then 100 %)", &App::generator_slices, GenerateTrips{}, "07:00-08:00=15@abc",
         "Valeur illisible, génération impossible : « Tranches horaires & HP/HC (@115%) » "
         "(tranches HH:MM-HH:MM=min[@%] attendues, illisible : 07:00-08:00=15@abc)",
         R"("dwellSeconds":0,"transitionSeconds":0,)", "07:00-08:00=15",
         R"("bands":[{"from":25200,"to":28800,"headwaySeconds":900,"travelPercent":100}])"},
        {"partial terminus first stop (once stop 1)", &App::trip_form_term_first, ApplyPartialTerminus{}, "abc",
         "Valeur illisible, terminus non appliqué : « 1er arrêt # »" + number, R"({"first":0,"last":2})", "2",
         R"({"first":1,"last":2})"},
        {"partial terminus last stop (once stop 2)", &App::trip_form_term_last, ApplyPartialTerminus{}, "3e",
         "Valeur illisible, terminus non appliqué : « Dernier # »" + number, R"({"first":0,"last":1})", " 3 ",
         R"({"first":0,"last":2})"},
    };
    // Gives every case the same ground: a regime and hours for the generator, two selected trips
    // for the batch tools and one open trip for the terminus.
    auto harness = [](GraphHarness& h, const Case& c, const char* text) {
        h.app.line_graph->patterns = std::vector<ServicePatternDto>(1);
        h.app.generator_first_departure = "06:00";
        h.app.generator_last_departure = "08:00";
        h.app.selected_trip = update_id(1);
        h.app.selected_trips = {update_id(1), update_id(2)};
        h.app.trip_form_term_first = "1";
        h.app.trip_form_term_last = "3";
        // Written last, since the field under test may be one of the terminus fields set just
        // above, which would overwrite it.
        h.app.*c.text = text;
        return h.mark();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            GraphHarness h;
            const std::size_t before = harness(h, c, c.unreadable);
            // The message is copied out of the constant case, because sending consumes it and the
            // same case is sent again below.
            h.send(Message(c.send));
            EXPECT_TRUE(test::refused_with_warning(h, before, c.toast));
            // What was typed stays in the field for the user to correct, rather than being
            // replaced by the default.
            EXPECT_EQ(h.app.*c.text, c.unreadable);
            EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
        }
        // A blank text and a readable one, each with a new harness so that no earlier write or
        // answer plays a part.
        for (const auto& [text, sent] : {std::pair{"", c.blank_sent}, {c.readable, c.readable_sent}}) {
            GraphHarness h;
            const std::size_t before = harness(h, c, text);
            h.send(Message(c.send));
            // Asserted to be non-empty before the first body is read; the message says which of
            // the two texts sent nothing.
            const auto writes = h.writes(before);
            ASSERT_FALSE(writes.empty()) << "text '" << text << "'";
            EXPECT_NE(writes[0].body.find(sent), std::string::npos) << writes[0].body;
        }
    }
}

TEST(GraphDelete, SelectionClearedAtOnceUndoneOnlyWithACopy) {
    GraphHarness h;
    const std::string copy = "[{\"id\":\"" + update_id(1).to_string() + "\"},{\"id\":\"" + update_id(2).to_string() + "\"}]";
    h.server.on("POST", "/api/trips/get", Reply::json(200, copy));
    h.server.on("POST", "/api/trips/delete", Reply::empty(204));
    h.app.selected_trips = {update_id(1), update_id(2)};
    h.app.selected_trip = update_id(2);
    // Kept as a Task to look at the app between the press and the first answer.
    auto task = h.app.update(Message{DeleteSelectedTrips{}});
    // Cleared at the press, so a second press of the button finds nothing selected to delete.
    EXPECT_TRUE(h.app.selected_trips.empty());
    EXPECT_FALSE(h.app.selected_trip);
    h.drive(std::move(task));
    // One request for both trips, in the order in which they were selected.
    EXPECT_EQ(h.posts("/api/trips/delete").at(0).body, R"({"tripIds":)" + ids_json({1, 2}) + "}");
    EXPECT_EQ(h.last_toast(), "Course supprimée (Ctrl+Z pour annuler)");
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (1) · suppr. 2 c.");

    // A refused delete files nothing.
    h.server.on("POST", "/api/trips/delete", Reply::json(403, R"({"message":"Interdit"})"));
    h.app.selected_trips = {update_id(3)};
    h.send(DeleteSelectedTrips{});
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    // Still the entry of the first deletion. The refused one added none, although its copy had
    // been fetched before the refusal.
    EXPECT_EQ(h.app.read(h.app.undo_history).size(), 1u);
}

TEST(GraphUndo, CreationUndoneByDeletingTheCreatedTrips) {
    GraphHarness h;
    h.server.on("POST", "/api/trips/delete", Reply::empty(204));
    // Gives the app a preview to drop, so that the check after the failed creation means
    // something.
    h.app.edit(h.app.trip_preview).resize(2);
    TripBatchResultDto none;
    h.send(TripCreated{melvora::failure(api::ApiError::of(api::ApiError::Server, "Refusé"))});
    EXPECT_TRUE(h.app.read(h.app.trip_preview).empty());  // dropped whatever the outcome
    h.send(TripCreated{none});
    // A reply that created no trip is a success with nothing to take back, and an entry for it
    // would send an empty deletion.
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    EXPECT_EQ(h.last_toast(), "0 course(s) créée(s)");

    TripBatchResultDto made;
    made.created = 2;
    made.trips.resize(2);
    // The ids come from the server's reply; they are what the undo deletes, and these trips are
    // not in the app's graph yet.
    made.trips[0].id = update_id(5);
    made.trips[1].id = update_id(6);
    h.send(TripCreated{made});
    EXPECT_EQ(h.last_toast(), "2 course(s) créée(s)");
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (1) · création 2 c.");
    h.send(UndoGraphAction{});
    EXPECT_EQ(h.posts("/api/trips/delete").at(0).body, R"({"tripIds":)" + ids_json({5, 6}) + "}");
    EXPECT_EQ(h.last_toast(), "Annulé : création 2 c.");
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());

    h.send(TripPreviewLoaded{made.trips});
    EXPECT_EQ(h.app.read(h.app.trip_preview).size(), 2u);
    EXPECT_EQ(h.last_toast(), "Aperçu : 2 course(s) tracée(s) en pointillés.");
    h.send(TripPreviewLoaded{melvora::failure(api::ApiError::of(api::ApiError::Server, "Refusé"))});
    // A preview that fails leaves the last one drawn, unlike a failed creation, which drops it.
    EXPECT_EQ(h.app.read(h.app.trip_preview).size(), 2u);
    h.send(ClearTripPreview{});
    EXPECT_TRUE(h.app.read(h.app.trip_preview).empty());
}

// A profile over five trips whose third save is refused is a write done in part: the first two
// are drawn at their new times at once and read again, the refusal names the third, the last two
// are never sent, and Ctrl+Z sends back the first two only.
TEST(GraphProfile, StopsAtTheFirstRefusedSave) {
    GraphHarness h;
    for (int n = 4; n <= 5; ++n) {
        // Trips 4 and 5 are copies of trip 1 under their own ids, so their times are 07:00, 07:10
        // and 07:20 as well.
        GraphTripDto t = h.app.line_graph->trips[0];
        t.id = update_id(n);
        h.app.line_graph->trips.push_back(t);
    }
    for (int n = 1; n <= 5; ++n)
        h.server.on("PUT", "/api/trips/" + update_id(n).to_string(),
                    n == 3 ? Reply::json(500, R"({"message":"Refusé"})")
                           : Reply::json(200, R"({"id":")" + update_id(n).to_string() + R"("})"));
    // What the server holds after it: the first two trips at their running times ×1.2 (10 min
    // legs become 12).
    TimeDistanceGraphDto held = *h.app.line_graph;
    held.trips[0].departures = held.trips[0].arrivals = {25200, 25920, 26640};
    held.trips[1].departures = held.trips[1].arrivals = {28800, 29520, 30240};
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, json::encode(held)));
    h.app.selected_trips = {update_id(1), update_id(2), update_id(3), update_id(4), update_id(5)};
    // Runs the requests but holds back the resulting messages, so what was sent can be checked
    // before the app learns of it.
    std::vector<Message> replies = h.held(h.app.update(ScaleSelectedRunningTimes{120}));
    std::vector<std::string> puts;
    for (const auto& r : h.server.requests())
        if (r.method == "PUT") puts.push_back(r.path);
    // The saves go one after another in the order of the selection, each after the answer to the
    // one before. That is what makes it possible to stop at the third.
    EXPECT_EQ(puts, (std::vector<std::string>{"/api/trips/" + update_id(1).to_string(), "/api/trips/" + update_id(2).to_string(),
                                              "/api/trips/" + update_id(3).to_string()}));
    // Returns the departures of the last PUT sent for a trip, because the loop goes on and
    // overwrites earlier ones. After the undo the same call therefore gives the restored times.
    const auto sent_departures = [&](int n) {
        std::string out = "<none>";
        for (const auto& r : h.server.requests())
            if (r.method == "PUT" && r.path == "/api/trips/" + update_id(n).to_string()) {
                const auto at = r.body.find("\"departures\":[");
                out = at == std::string::npos ? std::string() : r.body.substr(at, r.body.find(']', at) - at + 1);
            }
        return out;
    };
    EXPECT_EQ(sent_departures(1), R"("departures":[25200,25920,26640])");
    EXPECT_EQ(sent_departures(2), R"("departures":[28800,29520,30240])");
    // The third trip's new times were sent, then refused, so they must not be drawn below.
    EXPECT_EQ(sent_departures(3), R"("departures":[32400,33120,33840])");
    const auto drawn = [&](int n) {
        for (const GraphTripDto& t : h.app.line_graph->trips)
            if (t.id == update_id(n)) return t.departures;
        return std::vector<std::int32_t>{};
    };
    // Trips 1 and 2 at the new times and trip 3 at its old ones. Checked twice: after the reply,
    // then after the reload, which must agree with it.
    const auto expect_drawn = [&] {
        EXPECT_EQ(drawn(1), (std::vector<std::int32_t>{25200, 25920, 26640}));
        EXPECT_EQ(drawn(2), (std::vector<std::int32_t>{28800, 29520, 30240}));
        EXPECT_EQ(drawn(3), (std::vector<std::int32_t>{32400, 33000, 33600}));
    };
    // The five trips make one write with one reply, which tells both what was saved and what was
    // refused.
    ASSERT_EQ(replies.size(), 1u);
    const std::size_t before_read = h.server.requests().size();
    // Applies the reply and returns the reload without running it, so the drawing checked next
    // cannot come from the server's graph.
    Task read = h.deliver(std::move(replies[0]));
    // The part done is drawn when the refusal lands; the trips never sent as they were.
    expect_drawn();
    for (int n : {4, 5}) EXPECT_EQ(drawn(n), (std::vector<std::int32_t>{25200, 25800, 26400})) << n;
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_EQ(h.last_toast(), "Course « A13 » : Erreur serveur (500 Internal Server Error). "
                              "Enregistré(s) avant ce refus : 2 sur 5.");
    // The label keeps the name of the whole profile and adds the part that can be undone.
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (1) · profil 120 % (5 c.), 2 course(s) sur 5");
    // Then what the server holds is read again.
    h.drive(std::move(read));
    const auto after_read = h.server.requests();
    EXPECT_TRUE(std::any_of(after_read.begin() + static_cast<std::ptrdiff_t>(before_read), after_read.end(), [](const auto& r) {
        return r.method == "GET" && r.path == "/api/lines/" + update_id(91).to_string() + "/graph";
    }));
    expect_drawn();

    // Ctrl+Z sends back the two trips saved, at their times before the profile.
    const std::size_t before_undo = h.server.requests().size();
    h.send(UndoGraphAction{});
    std::vector<std::string> undone;
    const auto after_undo = h.server.requests();
    // Starts from the requests sent before the undo, so the profile's own PUTs are not counted
    // again; the reload's GET is skipped by the method.
    for (std::size_t i = before_undo; i < after_undo.size(); ++i)
        if (after_undo[i].method == "PUT") undone.push_back(after_undo[i].path);
    // Trip 3 was refused and trips 4 and 5 were not sent, so a save of them here would write to
    // trips the profile left alone.
    EXPECT_EQ(undone, (std::vector<std::string>{"/api/trips/" + update_id(1).to_string(), "/api/trips/" + update_id(2).to_string()}));
    EXPECT_EQ(sent_departures(1), R"("departures":[25200,25800,26400])");
    EXPECT_EQ(sent_departures(2), R"("departures":[28800,29400,30000])");
    EXPECT_EQ(h.last_toast(), "Annulé : profil 120 % (5 c.), 2 course(s) sur 5");
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
}

TEST(GraphPlatforms, ConflictReportAndAssignment) {
    GraphHarness h;
    const std::string network = update_id(90).to_string();
    const std::string report = "/api/networks/" + network + "/track-conflicts";
    const std::string assign = "/api/networks/" + network + "/track-platforms";
    h.app.enter_day(Date{2026, 3, 9});  // the working day, not today
    h.server.on("GET", report, Reply::json(200, R"({"total":2,"sections":1,"stations":1,"conflicts":[{"message":"Quai 2"}]})"));
    h.send(LoadTrackReport{});
    ASSERT_TRUE(h.app.read(h.app.track_report));
    EXPECT_EQ(h.app.read(h.app.track_report)->total, 2);
    // The target carries the query and the path does not, which is why the date is checked here
    // while lookups by path ignore it.
    EXPECT_EQ(h.targets().back(), "GET " + report + "?date=2026-03-09");

    struct Case {
        Reply reply;
        const char* error_part;
    };
    // Three replies with status 200 that are still refused: a field given twice, a fraction where
    // a whole number is due, and an empty body.
    const Case refused[] = {
        {Reply::json(200, R"({"total":1,"total":2})"), "duplicate field `total`"},
        {Reply::json(200, R"({"total":1.5})"), "expected i32"},
        {Reply::empty(200), "Réponse JSON invalide"},
    };
    for (const Case& c : refused) {
        h.server.on("GET", report, c.reply);
        h.send(LoadTrackReport{});
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
        EXPECT_NE(h.last_toast().find(c.error_part), std::string::npos) << h.last_toast();
        EXPECT_EQ(h.app.read(h.app.track_report)->total, 2);  // the held report stays
    }
    // An object without fields can be read: missing fields take their defaults, so this report
    // replaces the held one with zero conflicts.
    h.server.on("GET", report, Reply::json(200, "{}"));
    h.send(LoadTrackReport{});
    EXPECT_EQ(h.app.read(h.app.track_report)->total, 0);
    EXPECT_TRUE(h.app.read(h.app.track_report)->conflicts.empty());

    // A reply without "left" must give the same toast as one that says 0.
    for (const char* body : {R"({"assigned":12,"left":0})", R"({"assigned":12})"}) {
        h.server.on("POST", assign, Reply::json(200, body));
        h.send(AssignTrackPlatforms{});
        EXPECT_EQ(h.last_toast(), "12 voie(s) attribuée(s) (0 sans quai libre)");
    }
    const auto posts = h.posts(assign);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].target, assign + "?date=2026-03-09");
    // The date travels in the query, so the request has no body and no content type to announce.
    EXPECT_EQ(posts[0].body, "");
    EXPECT_FALSE(posts[0].header("Content-Type"));
    h.server.on("POST", assign, Reply::empty(200));
    h.send(AssignTrackPlatforms{});
    EXPECT_NE(h.last_toast().find("Réponse JSON invalide"), std::string::npos) << h.last_toast();

    // Without a network nothing is asked and nothing is said.
    h.app.enter(Scope::Network, std::nullopt);
    const auto asked = h.server.requests().size();
    const auto said = h.app.toasts.size();
    h.send(LoadTrackReport{});
    h.send(AssignTrackPlatforms{});
    EXPECT_EQ(h.server.requests().size(), asked);
    EXPECT_EQ(h.app.toasts.size(), said);
}

TEST(GraphWrites, ASecondPressWhileTheWriteIsInFlightSendsNothing) {
    const std::string trip = "/api/trips/" + update_id(1).to_string();
    const std::string network = "/api/networks/" + update_id(90).to_string();
    const std::string regime = "/api/service-patterns/" + update_id(70).to_string();
    const std::string ok = R"({"id":")" + update_id(70).to_string() + R"(","code":"R1"})";
    struct Case {
        // Shown when a check fails, and compared below to single out the undo case, so renaming
        // that entry means changing the comparison too.
        const char* what;
        Message press;
        const char* method;
        std::string path;
        std::function<void(GraphHarness&)> before = {};
    };
    // Selects the given trips before the press. A lone trip is also pressed plainly, which leaves
    // it selected and its sheet filled for the cases that need one.
    auto select = [](std::vector<int> ids) {
        // The ids are captured by value because the function is called later, when the list passed
        // in no longer exists.
        return [ids](GraphHarness& h) {
            for (int n : ids) h.send(ToggleTripInSelection{update_id(n)});
            if (ids.size() == 1) h.send(SelectGraphTrip{update_id(ids[0])});
        };
    };
    // The generator needs a regime to run on and a route; the route's id 80 is what appears in the
    // path expected for "generate" and "preview".
    auto with_regime = [](GraphHarness& h) {
        ServicePatternDto sp;
        sp.id = update_id(70);
        sp.code = "R1";
        h.app.line_graph->patterns = std::vector<ServicePatternDto>{sp};
        h.app.line_graph->routes[0].id = update_id(80);
    };
    const std::vector<Case> cases = {
        {"drag", Message{DragGraphTrip{update_id(2), -600}}, "POST", "/api/trips/shift"},
        {"shift", Message{ShiftSelectedTrip{300}}, "POST", "/api/trips/shift", select({1})},
        {"batch shift", Message{ShiftSelectedTrips{300}}, "POST", "/api/trips/shift", select({1, 2})},
        {"duplicate", Message{DuplicateSelectedTrip{}}, "POST", trip + "/duplicate", select({1})},
        {"delete", Message{DeleteSelectedTrip{}}, "POST", "/api/trips/delete", select({1})},
        {"batch delete", Message{DeleteSelectedTrips{}}, "POST", "/api/trips/delete", select({1, 2})},
        {"renumber selection", Message{RenumberSelectedTrips{}}, "POST", "/api/trips/renumber", select({1, 2})},
        {"renumber day", Message{RenumberTrips{}}, "POST", "/api/trips/renumber"},
        {"profile", Message{ScaleSelectedRunningTimes{150}}, "PUT", trip, select({1})},
        {"sheet", Message{SaveTripForm{}}, "PUT", trip, select({1})},
        {"terminus", Message{ApplyPartialTerminus{}}, "PUT", trip + "/terminus", select({1})},
        {"undo", Message{UndoGraphAction{}}, "POST", "/api/trips/shift",
         [](GraphHarness& h) {
             // Two entries, so that the second press has something of its own to undo if nothing
             // holds it back.
             for (const char* label : {"first", "second"})
                 push_undo_entry(h.app.edit(h.app.undo_history), UndoShift{{update_id(1)}, 60, label});
         }},
        {"generate", Message{GenerateTrips{}}, "POST", "/api/routes/" + update_id(80).to_string() + "/trips",
         [&](GraphHarness& h) {
             with_regime(h);
             h.send(GeneratorFreeDeparturesChanged{"07:00"});
         }},
        {"preview", Message{PreviewTrips{}}, "POST", "/api/routes/" + update_id(80).to_string() + "/trips",
         [&](GraphHarness& h) {
             with_regime(h);
             h.send(GeneratorFreeDeparturesChanged{"07:00"});
         }},
        {"regime save", Message{SaveRegime{}}, "POST", network + "/service-patterns",
         [](GraphHarness& h) { h.send(RegimeNameChanged{"PS"}); }},
        {"regime duplicate", Message{DuplicateRegime{update_id(70)}}, "POST",
         network + "/service-patterns/" + update_id(70).to_string() + "/duplicate"},
        {"regime extend", Message{ExtendRegime{update_id(70)}}, "POST", regime + "/extend"},
        {"regime delete", Message{DeleteRegime{update_id(70)}}, "DELETE", regime},
        {"track platforms", Message{AssignTrackPlatforms{}}, "POST", network + "/track-platforms"},
    };
    for (const Case& c : cases) {
        GraphHarness h;
        // The paths are accepted for both methods with one readable reply, so a case fails by the
        // number of its requests and not for lack of an answer.
        for (const char* method : {"POST", "PUT"})
            for (const std::string& path : {trip, trip + "/duplicate", trip + "/terminus", std::string("/api/trips/renumber"),
                                            std::string("/api/trips/get"), std::string("/api/trips/delete"),
                                            network + "/service-patterns", regime + "/extend", network + "/track-platforms",
                                            network + "/service-patterns/" + update_id(70).to_string() + "/duplicate",
                                            "/api/routes/" + update_id(80).to_string() + "/trips"})
                h.server.on(method, path, Reply::json(200, ok));
        h.server.on("DELETE", regime, Reply::empty(204));
        if (c.before) c.before(h);
        Task first = h.app.update(Message(c.press));
        // Asked before the first Task has run: the key must already be taken by the first call to
        // update, not by the sending of its request.
        Task second = h.app.update(Message(c.press));
        EXPECT_TRUE(second.is_none()) << c.what;
        h.drive(std::move(first));
        h.drive(std::move(second));
        // Counts requests with both the method and the path of the case, leaving out the reloads
        // and the copy fetched before a deletion.
        std::size_t sent = 0;
        for (const auto& r : h.server.requests())
            if (r.method == c.method && r.path == c.path) ++sent;
        EXPECT_EQ(sent, 1u) << c.what;
        if (std::string(c.what) == "undo") {
            // The second press left its entry in the history.
            ASSERT_EQ(h.app.read(h.app.undo_history).size(), 1u);
            EXPECT_EQ(std::get<UndoShift>(h.app.read(h.app.undo_history).front()).label, "first");
        }
        // Its reply released the key.
        EXPECT_TRUE(h.app.replies.writes.empty()) << c.what;
    }
}

TEST(GraphWrites, ASaveRefusedAfterAnotherRecordWasSelectedShowsOneErrorToast) {
    // Gathers the error toasts that are about the save itself.
    auto errors = [](const GraphHarness& h) {
        std::vector<std::string> out;
        // The reloads' own requests find no route on the fake server: their toasts are not the save's.
        for (const Toast& t : h.app.toasts)
            if (t.kind == ToastKind::Error && t.text.rfind("fake server", 0) != 0) out.push_back(t.text);
        return out;
    };
    // The trip sheet: another trip selected while the save of the first was on its way.
    {
        GraphHarness h;
        h.server.on("PUT", "/api/trips/" + update_id(1).to_string(), Reply::json(409, R"({"detail":"Course modifiée"})"));
        h.send(SelectGraphTrip{update_id(1)});
        h.send(TripFormFieldChanged{"headsign", "typed"});
        // Held so that the other trip can be selected before the refusal arrives.
        Task held = h.app.update(SaveTripForm{});
        h.send(SelectGraphTrip{update_id(2)});
        h.drive(std::move(held));
        const auto shown = errors(h);
        // The refusal no longer has its sheet on screen, so the toast is the one place left to
        // report it, and it must do so once.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("Course modifiée"), std::string::npos) << shown[0];
    }
    // The regime form: another regime opened for editing; the refusal names the regime it refused.
    {
        GraphHarness h;
        ServicePatternDto other;
        other.id = update_id(71);
        other.code = "VS";
        h.app.line_graph->patterns = std::vector<ServicePatternDto>{other};
        h.server.on("POST", "/api/networks/" + update_id(90).to_string() + "/service-patterns",
                    Reply::json(422, R"({"detail":"Période invalide"})"));
        // The name is kept for the refusal: by the time it comes, the form shows another regime.
        h.send(RegimeNameChanged{"PS Vendredi"});
        Task held = h.app.update(SaveRegime{});
        h.send(EditRegime{update_id(71)});
        h.drive(std::move(held));
        const auto shown = errors(h);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("Période invalide"), std::string::npos) << shown[0];
        // The server's detail does not say which regime it is about, so the app has to add the
        // name that was sent.
        EXPECT_NE(shown[0].find("PS Vendredi"), std::string::npos) << shown[0];
        // The form opened since keeps what it shows.
        EXPECT_EQ(h.app.read(h.app.regime_form).editing, update_id(71));
    }
}

TEST(GraphLoad, RefusedReplyKeepsTheHeldGraph) {
    GraphHarness h;
    // The repeated field makes the whole reply unreadable, even though its value is an empty list
    // both times.
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/graph", Reply::json(200, R"({"trips":[],"trips":[]})"));
    // The line shown is loaded again (its chip pressed again changes nothing).
    h.drive(h.app.reload_screen());
    EXPECT_NE(h.last_toast().find("duplicate field `trips`"), std::string::npos) << h.last_toast();
    ASSERT_TRUE(h.app.line_graph);
    // The held graph stays as it was, neither emptied nor partly replaced by the refused reply.
    EXPECT_EQ(h.app.line_graph->trips.size(), 3u);
}

TEST(GraphFiles, GuardsAndTheTimetablePdf) {
    GraphHarness h;
    h.server.on("GET", "/api/lines/" + update_id(91).to_string() + "/timetable.pdf",
                Reply::text(200, "%PDF-1.4", "application/pdf"));
    h.app.enter_day(Date{2026, 3, 9});
    h.send(DownloadLineTimetablePdf{});
    // The day is the one entered in the app, not today's date.
    EXPECT_EQ(h.targets().back(), "GET /api/lines/" + update_id(91).to_string() + "/timetable.pdf?date=2026-03-09");
    EXPECT_EQ(h.last_toast(), "Exporté et ouvert : fiche-horaire.pdf");
    // The harness records the file to be opened instead of launching a viewer.
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_TRUE(h.opened[0].ends_with("fiche-horaire.pdf")) << h.opened[0];

    // Census import: a regime of the graph must be chosen.
    h.app.line_graph->patterns.reset();
    h.send(ImportCensusCsv{});
    EXPECT_EQ(h.last_toast(), "Sélectionnez un régime de circulation.");
    h.app.line_graph->patterns = std::vector<ServicePatternDto>{};
    // A regime is chosen here, but the graph's list is empty: an id that is not in the list counts
    // as no choice.
    h.app.generator_pattern = update_id(70);
    h.send(ImportCensusCsv{});
    EXPECT_EQ(h.last_toast(), "Sélectionnez un régime de circulation.");

    h.app.line_graph.reset();
    // Without a graph the two exports ask for a line, and the import asks for a line and a regime
    // in a single message.
    const std::pair<Message, const char*> guarded[] = {
        {ExportCensusCsv{}, "Sélectionnez d'abord une ligne."},
        {ExportTimetableGridCsv{}, "Sélectionnez d'abord une ligne."},
        {ImportCensusCsv{}, "Sélectionnez d'abord une ligne et un régime."},
    };
    for (const auto& [m, text] : guarded) {
        h.send(m);
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
        EXPECT_EQ(h.last_toast(), text);
    }

    // Logged out: the download asks nothing.
    h.app.api.reset();
    // Counted after the session is dropped, so the equality below shows that the download stops
    // before reaching the server.
    const auto asked = h.server.requests().size();
    h.send(DownloadLineTimetablePdf{});
    EXPECT_EQ(h.server.requests().size(), asked);
}

}  // namespace
}  // namespace melvora::app
