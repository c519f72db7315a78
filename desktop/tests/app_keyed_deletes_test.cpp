// The deletes and saves of the records of a board, a graph or a tab are keyed by their record:
// another record's write goes while the first is on its way, and its button presses; a second
// delete of the first record sends nothing and says why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "app/message/rosters.hpp"
#include "test_ids.hpp"
#include "views/common/write_button.hpp"

namespace melvora::app::keyed_deletes {

using test::Harness;
using testing::Reply;

// Two table-driven tests run the application's update step against a scripted server. The delete
// test walks the rows of kinds() and the save test those of sheets(); a row bundles closures that
// prepare the state, build the messages and name the expected request. Both tests start a write on
// one record, keep its answer back, write to the other record, and only then deliver the answers.
// That order matters: once the first answer is delivered, its write has ended and the checks on
// waiting buttons would prove nothing.
Uuid kd_id(int n) { return test::numbered_uuid(n, 0x4d); }
// Records 1 and 2 are written to; 90 and 91 are the scopes around them. The chain steps below use
// 11 and 12, so no number stands for two things.
const Uuid kFirst = kd_id(1), kOther = kd_id(2), kNet = kd_id(90), kLine = kd_id(91);

/// The graph of line 91 with the two trips.
void on_graph(Harness& h) {
    h.app.enter(Scope::Network, kNet);
    h.app.enter(Scope::GraphLine, kLine);
    h.app.enter_screen(Screen::Graph);
    TimeDistanceGraphDto g;
    g.line.id = kLine;
    g.routes.resize(1);
    // Indexes 0 and 1 point at the two stops made on the next line, and each trip below has two
    // times, one per stop. Change these sizes together.
    g.routes[0].axisIndexes = {0, 1};
    g.stops.resize(2);
    for (const Uuid& id : {kFirst, kOther}) {
        GraphTripDto t;
        t.id = id;
        t.code = id == kFirst ? "A11" : "A12";
        t.departures = {25200, 25800};
        t.arrivals = t.departures;
        g.trips.push_back(t);
    }
    // Set after the scopes and the screen are entered, so that nothing done on entering can
    // replace it.
    h.app.line_graph = g;
    h.server.on("POST", "/api/trips/get", Reply::json(200, "[]"));
}

void on_blocks(Harness& h) {
    h.app.enter(Scope::Network, kNet);
    BlockBoardDto board;
    // emplace_back returns the new block, so only its id is set and the other fields keep their
    // defaults.
    for (const Uuid& id : {kFirst, kOther}) board.blocks.emplace_back().id = id;
    h.app.block_board = board;
}

void on_duties(Harness& h) {
    h.app.enter(Scope::Network, kNet);
    DutyBoardDto board;
    for (const Uuid& id : {kFirst, kOther}) board.duties.emplace_back().id = id;
    h.app.duty_board = board;
}

void on_network(Harness& h) { h.app.enter(Scope::Network, kNet); }

/// One kind of record: its delete of a record, whether its button waits, and the request it sends.
struct Kind {
    const char* what;
    // Runs once on a fresh harness, before any write is sent.
    std::function<void(Harness&)> ready;
    std::function<Message(const Uuid&)> del;
    // Takes the record's id, so the same app state can be asked about both records while one write
    // is out.
    std::function<bool(const App&, const Uuid&)> button_waits;
    std::function<OpKey(const Uuid&)> op;
    std::string method;
    // May ignore the id: the trip row gives one path for both records, and deletes_of then relies
    // on the body.
    std::function<std::string(const Uuid&)> path;
};

// M must be named at the call, since it cannot be deduced from a lambda. The concrete type is
// needed for write_held and op(); the closures hide it, so rows of different message types fit in
// one vector.
template <class M>
Kind kind(const char* what, std::function<void(Harness&)> ready, std::function<M(const Uuid&)> make, std::string method,
          std::function<std::string(const Uuid&)> path) {
    // Three closures each keep their own copy of make, so the row stays valid after the parameters
    // are gone.
    return Kind{what,
                std::move(ready),
                [make](const Uuid& id) { return Message{make(id)}; },
                [make](const App& a, const Uuid& id) { return views::write_held(a, make(id)); },
                [make](const Uuid& id) { return OpKey(make(id).op()); },
                std::move(method),
                std::move(path)};
}

// The id is appended directly, so the root must end with a slash: "/api/rosters/" gives
// "/api/rosters/<id>".
std::function<std::string(const Uuid&)> under(std::string root) {
    return [root](const Uuid& id) { return root + id.to_string(); };
}

std::vector<Kind> kinds() {
    // For the kinds whose delete needs no scope or board, only the login.
    const auto nothing = [](Harness&) {};
    return {
        kind<DeleteSelectedTrip>("trip", on_graph, [](const Uuid& id) { return DeleteSelectedTrip{{id}}; }, "POST",
                                 [](const Uuid&) { return std::string("/api/trips/delete"); }),
        kind<DeleteVehicleBlock>("vehicle block", on_blocks, [](const Uuid& id) { return DeleteVehicleBlock{id}; }, "DELETE",
                                 under("/api/vehicle-blocks/")),
        kind<DeleteDriverDuty>("driver duty", on_duties, [](const Uuid& id) { return DeleteDriverDuty{id}; }, "DELETE",
                               under("/api/driver-duties/")),
        kind<DeleteRoster>("roster", on_network, [](const Uuid& id) { return DeleteRoster{id}; }, "DELETE", under("/api/rosters/")),
        kind<DeleteInvoiceDraft>("invoice draft", nothing, [](const Uuid& id) { return DeleteInvoiceDraft{id}; }, "DELETE",
                                 under("/api/invoices/")),
        kind<DeleteNetwork>("network", nothing, [](const Uuid& id) { return DeleteNetwork{id}; }, "DELETE", under("/api/networks/")),
        kind<DeleteUnavailability>("unavailability", nothing, [](const Uuid& id) { return DeleteUnavailability{id}; }, "DELETE",
                                   under("/api/unavailabilities/")),
        kind<DeletePta>("PTA", on_network, [](const Uuid& id) { return DeletePta{id}; }, "DELETE", under("/api/pta/")),
        kind<DeleteDriverMessage>("driver's message", nothing, [](const Uuid& id) { return DeleteDriverMessage{id}; }, "DELETE",
                                  under("/api/messages/")),
        kind<DeleteSegmentChain>("segment chain", nothing, [](const Uuid& id) { return DeleteSegmentChain{id}; }, "DELETE",
                                 under("/api/segment-chains/")),
    };
}

/// The deletes of `id` the server saw: by their path, or by the id in the body of a shared path.
std::size_t deletes_of(const Harness& h, const Kind& k, const Uuid& id) {
    std::size_t n = 0;
    // For trips, path(kFirst) equals path(kOther), so the search in the body tells the records
    // apart; for the other kinds the id is already in the path. Each comparison adds 0 or 1.
    for (const auto& r : h.server.requests())
        n += r.method == k.method && r.path == k.path(id) && (r.path + r.body).find(id.to_string()) != std::string::npos;
    return n;
}

TEST(KeyedDeletes, AnotherRecordsDeleteGoesWhileTheFirstIsOnItsWay) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.what);
        // A new harness for each kind, so open writes, toasts and recorded requests do not carry
        // over.
        test::LoggedInHarness h;
        k.ready(h);
        for (const Uuid& id : {kFirst, kOther}) h.server.on(k.method, k.path(id), Reply::empty(204));
        // Leaves out toasts raised during the setup, so they cannot satisfy the warning check
        // below.
        h.app.toasts.clear();

        // The answer's messages are kept here and not fed back, so the application still counts
        // this write as open.
        std::vector<Message> first = h.held(h.app.update(k.del(kFirst)));
        // A failed ASSERT leaves the whole test, later kinds included; without an open write the
        // next checks would mean nothing.
        ASSERT_EQ(first.size(), 1u) << "the first delete did not go";
        EXPECT_TRUE(h.app.writing(k.op(kFirst)));
        EXPECT_TRUE(k.button_waits(h.app, kFirst)) << "the first record's button presses while its delete is out";
        EXPECT_FALSE(k.button_waits(h.app, kOther)) << "the other record's button waits";

        // The first record again: nothing goes, and the user is told why.
        const std::size_t from = h.mark();
        // No task comes back and, counted from the mark, no request either; the first delete lies
        // before the mark.
        EXPECT_TRUE(h.app.update(k.del(kFirst)).is_none());
        EXPECT_TRUE(h.writes(from).empty()) << "a second delete of the first record went";
        EXPECT_TRUE(h.toasted(ToastKind::Warning,
                              "Suppression non envoyée : celle de cette fiche est déjà en cours. Attendez sa réponse."));

        std::vector<Message> other = h.held(h.app.update(k.del(kOther)));
        EXPECT_EQ(other.size(), 1u) << "the other record's delete waits";
        // Both answers arrive after both requests went, so the two writes were really open
        // together.
        for (Message& m : first) h.drive(h.deliver(std::move(m)));
        for (Message& m : other) h.drive(h.deliver(std::move(m)));
        // A repeat that got through would make this 2.
        EXPECT_EQ(deletes_of(h, k, kFirst), 1u);
        EXPECT_EQ(deletes_of(h, k, kOther), 1u);
        EXPECT_FALSE(h.app.writing(k.op(kFirst))) << "the answer ends the write";
        EXPECT_FALSE(h.app.writing(k.op(kOther)));
    }
}

/// A sheet of one record: opened on a record, edited, saved; the save's request of a record.
struct Sheet {
    const char* what;
    std::function<void(Harness&)> ready;
    std::function<Message(const Uuid&)> open;
    // Carries no id: it applies to whichever record was opened last, so open must come first.
    Message edit;
    // Built without an id as well, so the same message saves kFirst and later kOther, depending on
    // the open sheet.
    Message save;
    std::function<bool(const App&, const Uuid&)> button_waits;
    std::function<std::string(const Uuid&)> path;
};

// Unlike the row's save message, this one names the record: M{id} asks about that record's write
// alone.
template <class M>
std::function<bool(const App&, const Uuid&)> save_waits() {
    return [](const App& a, const Uuid& id) { return views::write_held(a, M{id}); };
}

std::vector<Sheet> sheets() {
    return {
        {"PTA",
         [](Harness& h) {
             on_network(h);
             std::vector<AdaptedTransportPlanDto> plans;
             for (const Uuid& id : {kFirst, kOther}) {
                 AdaptedTransportPlanDto p;
                 p.id = id;
                 // Matches the network entered by on_network, so the plans belong to the current
                 // scope.
                 p.networkId = kNet;
                 p.name = "Grève";
                 // Starts at 60 while the edit types 55, so the sheet has a real change to save.
                 p.coveragePercent = 60;
                 plans.push_back(p);
             }
             h.app.put(h.app.adapted_plans, RecordList<AdaptedTransportPlanDto>(std::move(plans)));
         },
         [](const Uuid& id) { return Message{EditPta{id}}; }, PtaFieldChanged{"coverage", "55"}, SavePta{}, save_waits<SavePta>(),
         under("/api/pta/")},
        {"segment chain",
         [](Harness& h) {
             std::vector<SegmentChain> chains;
             for (const Uuid& id : {kFirst, kOther}) {
                 SegmentChain c;
                 c.id = id;
                 c.code = "E1";
                 c.steps = {{kd_id(11), 10}, {kd_id(12), 10}};
                 chains.push_back(c);
             }
             // The chains come in through the update step as a loaded message, not by setting a
             // field.
             h.send(SegmentChainsLoaded{chains});
         },
         [](const Uuid& id) { return Message{SelectSegmentChain{id}}; }, SegmentChainFieldChanged{"label", "Matin"}, SaveSegmentChain{},
         save_waits<SaveSegmentChain>(), under("/api/segment-chains/")},
        {"vehicle block", on_blocks, [](const Uuid& id) { return Message{SelectVehicleBlock{id}}; },
         VehicleBlockFieldChanged{"notes", "PMR"}, SaveVehicleBlock{}, save_waits<SaveVehicleBlock>(), under("/api/vehicle-blocks/")},
        {"driver duty",
         [](Harness& h) {
             on_duties(h);
             // on_duties must run first: it creates the board dereferenced here, with duties that
             // have only an id.
             for (DutyDto& d : h.app.duty_board->duties) d.code = "S01";
         },
         [](const Uuid& id) { return Message{SelectDriverDuty{id}}; }, DutyFieldChanged{"notes", "Clé au dépôt"}, SaveDriverDuty{},
         save_waits<SaveDriverDuty>(), under("/api/driver-duties/")},
    };
}

TEST(KeyedSaves, AnotherRecordsSaveGoesWhileTheFirstIsOnItsWay) {
    for (const Sheet& s : sheets()) {
        SCOPED_TRACE(s.what);
        test::LoggedInHarness h;
        s.ready(h);
        // Each PUT is answered with an object holding just the record's id.
        for (const Uuid& id : {kFirst, kOther})
            h.server.on("PUT", s.path(id), Reply::json(200, R"({"id":")" + id.to_string() + R"("})"));
        // Open, edit, save: the later steps name no record and depend on the one opened here.
        h.send(s.open(kFirst));
        h.send(s.edit);
        std::vector<Message> first = h.held(h.app.update(s.save));
        ASSERT_EQ(first.size(), 1u) << "the first save did not go";
        EXPECT_TRUE(s.button_waits(h.app, kFirst));

        // The sheet changes record while the first save is still unanswered; the button must
        // follow the record now open.
        h.send(s.open(kOther));
        EXPECT_FALSE(s.button_waits(h.app, kOther)) << "the other record's save button waits";
        h.send(s.edit);
        std::vector<Message> other = h.held(h.app.update(s.save));
        EXPECT_EQ(other.size(), 1u) << "the other record's save waits";
        for (Message& m : first) h.drive(h.deliver(std::move(m)));
        for (Message& m : other) h.drive(h.deliver(std::move(m)));
        std::size_t puts = 0;
        // Counts the second record only; the first one's single save was asserted when it went.
        for (const auto& r : h.server.requests()) puts += r.method == "PUT" && r.path == s.path(kOther);
        EXPECT_EQ(puts, 1u) << "the other record saved once";
    }
}

}  // namespace melvora::app::keyed_deletes
