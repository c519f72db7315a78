// Reads apply in the order they were started: a reply is dropped once a read of its channel
// started later was applied with success (a refusal drops only the older refusals).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/chrome/form_fields.hpp"
#include "app/message/groups.hpp"
#include "app/state/day_state.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "read_order_types.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace read_order_test {

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using test::Harness;
using testing::Reply;

/// `reply` as the message of a job, with the context its task was started in.
Message started_reply(Harness& h, const Message& reply) {
    h.runtime.run(h.app.within(Task::perform([reply]() { return reply; }), Within{}));
    auto done = h.runtime.take_finished();
    EXPECT_EQ(done.size(), 1u);
    return done.front().take<Message>();
}

struct TypeResult {
    std::string type;
    bool built = false;
    bool ordered = false;
    bool newer_late = false;
    bool older_late = false;  ///< the older read reads as late once the newer one was applied
    bool older_ran = false;   ///< the older read's arm ran (its refusal was told again)
    bool good_built = false;
    bool good_late_after_refusal = false;  ///< a good read reads as late once a newer refused one was applied
    bool oldest_late_after_good = false;   ///< a read reads as late once a newer good one was applied
};

/// Two refused reads of the type started in turn, the newer answered first; then two good reads
/// and a refused one started in turn, the refused one answered first, then the newer good one.
TypeResult order_of(const ReplyOfType& of) {
    TypeResult r;
    r.type = of.type;
    if (!of.refused) return r;
    const Message& no = *of.refused;
    r.built = true;
    Harness h;
    Message older = started_reply(h, no);
    Message newer = started_reply(h, no);
    r.ordered = App::read_channel(*older.context(), older).has_value();
    if (!r.ordered) return r;
    r.newer_late = h.app.order_reason(*newer.context(), newer).has_value();
    (void)h.app.update(std::move(newer));
    r.older_late = h.app.order_reason(*older.context(), older).has_value();
    const std::size_t toasts = h.app.toasts.size();
    (void)h.app.update(std::move(older));
    // A write's outcome is told whatever becomes of its reply; a read's refusal only by its arm.
    r.older_ran = !of.write_reply && h.app.toasts.size() != toasts;

    if (!of.succeeded) return r;
    const Message& yes = *of.succeeded;
    r.good_built = true;
    Harness g;
    Message oldest = started_reply(g, yes);
    Message good = started_reply(g, yes);
    Message bad = started_reply(g, no);
    (void)g.app.update(std::move(bad));
    r.good_late_after_refusal = g.app.order_reason(*good.context(), good).has_value();
    (void)g.app.update(std::move(good));
    r.oldest_late_after_good = g.app.order_reason(*oldest.context(), oldest).has_value();
    return r;
}

TEST(ReadOrder, EveryReplyTypeIsOrderedByItsTypeUnlessItSaysOtherwise) {
    std::vector<TypeResult> results;
    for (auto types : {map_and_shell_reply_types, day_graph_and_duties_reply_types, records_and_rosters_reply_types})
        for (const ReplyOfType& of : types()) results.push_back(order_of(of));
    std::size_t built = 0, ordered = 0;
    for (const TypeResult& r : results) {
        built += r.built;
        if (!r.ordered) continue;
        ++ordered;
        EXPECT_FALSE(r.newer_late) << r.type;
        EXPECT_TRUE(r.older_late) << r.type;
        EXPECT_FALSE(r.older_ran) << r.type;
        EXPECT_TRUE(r.good_built) << r.type << " is not built around a result that succeeded";
        if (!r.good_built) continue;
        // Only a read that succeeded makes the older ones late: a refusal leaves the last good
        // read to land.
        EXPECT_FALSE(r.good_late_after_refusal) << r.type;
        EXPECT_TRUE(r.oldest_late_after_good) << r.type;
    }
    // Every reply with a result is built here; only the few that hold no loaded state opt out.
    EXPECT_GT(built, 90u);
    EXPECT_GT(ordered, built - 10);
}

TEST(ReadOrder, RepliesThatCarryNoStateOrOneRecordEachAreNotOrderedAgainstEachOther) {
    Harness h;
    const Uuid a = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000001");
    const Uuid b = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000002");
    // Two exports: both tell the user.
    Message first = started_reply(h, FileExported{std::string("/tmp/a.csv")});
    Message second = started_reply(h, FileExported{std::string("/tmp/b.csv")});
    h.drive(h.app.update(std::move(second)));
    EXPECT_FALSE(h.app.order_reason(*first.context(), first));
    // The replacements of two services are kept side by side.
    Message of_a = started_reply(h, ReplacementsLoaded{a, std::vector<ReplacementDto>{}});
    Message of_b = started_reply(h, ReplacementsLoaded{b, std::vector<ReplacementDto>{}});
    h.drive(h.app.update(std::move(of_b)));
    EXPECT_FALSE(h.app.order_reason(*of_a.context(), of_a));
    Message again_b = started_reply(h, ReplacementsLoaded{b, std::vector<ReplacementDto>{}});
    Message later_b = started_reply(h, ReplacementsLoaded{b, std::vector<ReplacementDto>{}});
    h.drive(h.app.update(std::move(later_b)));
    EXPECT_TRUE(h.app.order_reason(*again_b.context(), again_b));
}

/// The replies of a task, held to be applied later; the server answered them now.
std::vector<Message> hold(Harness& h, Task t) {
    h.runtime.run(std::move(t));
    std::vector<Message> out;
    for (auto& any : h.runtime.take_finished()) out.push_back(any.take<Message>());
    return out;
}
/// Applies held replies, each with what it starts run to the end.
void land(Harness& h, std::vector<Message> replies) {
    for (Message& m : replies) h.drive(h.app.update(std::move(m)));
}

std::string audit_entries(const std::string& subject) {
    return R"([{"at":"2026-03-05T08:00:00Z","user":"marie","action":"update","entityType":"WorkOrder","entityId":null,"subject":")" +
           subject + R"(","changes":null}])";
}

TEST(ReadOrder, TheAuditLogEndsOnTheLastSearchStartedWhateverAnswersFirst) {
    Harness h;
    h.login();
    (void)h.app.update(AuditFilterChanged{"vidange"});
    Task slow = h.app.update(LoadAuditLog{});
    (void)h.app.update(AuditFilterChanged{""});
    Task fast = h.app.update(LoadAuditLog{});
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("tout")));
    h.drive(std::move(fast));
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("vidange")));
    h.drive(std::move(slow));
    ASSERT_EQ(h.app.audit_entries.size(), 1u);
    EXPECT_EQ(h.app.audit_entries[0].subject, "tout");
}

// A search, then a second one that the server refuses and that answers first: the first search's
// entries show, under the refusal's toast.
TEST(ReadOrder, AnOlderGoodReadLandsAfterANewerOneFailed) {
    Harness h;
    h.login();
    (void)h.app.update(AuditFilterChanged{"vidange"});
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("vidange")));
    std::vector<Message> good = hold(h, h.app.update(LoadAuditLog{}));
    h.server.on("GET", "/api/audit", Reply::json(500, R"({"message":"Base indisponible"})"));
    std::vector<Message> failed = hold(h, h.app.update(LoadAuditLog{}));
    h.app.toasts.clear();
    land(h, std::move(failed));
    EXPECT_FALSE(h.app.toasts.empty());
    land(h, std::move(good));
    ASSERT_EQ(h.app.audit_entries.size(), 1u);
    EXPECT_EQ(h.app.audit_entries[0].subject, "vidange");
}

TEST(ReadOrder, AReadStartedAfterSessionsEndIsNotHeldBackByTheLastSession) {
    Harness h;
    h.login();
    (void)h.app.update(AuditFilterChanged{""});
    Task before = h.app.update(LoadAuditLog{});
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("avant")));
    Task newer = h.app.update(LoadAuditLog{});
    h.drive(std::move(newer));
    h.app.close_session_replies();
    h.login();
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("après")));
    h.send(LoadAuditLog{});
    ASSERT_EQ(h.app.audit_entries.size(), 1u);
    EXPECT_EQ(h.app.audit_entries[0].subject, "après");
    // The last session's read lands nowhere.
    h.drive(std::move(before));
    EXPECT_EQ(h.app.audit_entries[0].subject, "après");
}

Uuid nid(int n) { return test::numbered_uuid(n, 0x72); }
std::string nids(int n) { return nid(n).to_string(); }

std::string one_stop_map(const char* lon) {
    return R"({"networkId":")" + nids(1) + R"(","name":"Réseau","stops":[{"id":")" + nids(11) +
           R"(","code":"GAR","name":"Gare","kind":1,"lon":)" + lon + R"(,"lat":45.9}],"links":[],"lines":[]})";
}

// F5, then a drag whose own reload answers first, then F5's older map: the stop stays where it
// was dragged, in the map, the form and the next save.
TEST(ReadOrder, AnOlderMapLandingAfterADragsReloadLeavesTheStopDragged) {
    Harness h;
    h.login();
    h.server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + nids(1) + R"(","name":"Réseau"}])"));
    h.server.on("GET", "/api/networks/" + nids(1) + "/travel-time-rules",
                Reply::json(200, R"({"mode":"AverageSpeed","percent":110,"avgSpeed":22,"maxSpeed":50})"));
    h.server.on("GET", "/api/networks/" + nids(1) + "/map", Reply::json(200, one_stop_map("3.1")));
    h.app.enter_screen(Screen::NetworkMap);
    h.app.enter(Scope::Network, nid(1));
    h.app.basemap = Basemap::None;
    h.drive(h.app.reload_screen());
    h.send(SelectStop{nid(11)});
    std::vector<Message> f5 = hold(h, h.app.update(KeyPressed{ui::Key::F5, {}, {}}));
    ASSERT_FALSE(f5.empty());
    h.server.on("PUT", "/api/stops/" + nids(11), Reply::empty(204));
    h.server.on("GET", "/api/networks/" + nids(1) + "/map", Reply::json(200, one_stop_map("3.15")));
    std::vector<Message> move = hold(h, h.app.update(MoveStop{nid(11), 3.15, 45.9}));
    ASSERT_EQ(move.size(), 1u);
    land(h, hold(h, h.app.update(std::move(move[0]))));
    land(h, std::move(f5));
    ASSERT_TRUE(h.app.network_map);
    EXPECT_EQ(h.app.network_map->stops.at(0).lon, 3.15);
    const std::size_t from = h.mark();
    h.send(SaveStop{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("lon":3.15)"), std::string::npos) << sent[0].body;
}

std::string one_service_plan(const char* notes) {
    return R"({"circulations":[{"segmentId":")" + nids(101) + R"(","code":"C1","start":25200,"end":28800,"notes":")" +
           notes + R"("}],"drivers":[]})";
}

// A plan load on its way when a bar is dropped lands after the drop's reply: it is late, so the
// panel shows the drop and its save, sent at once, carries it.
TEST(ReadOrder, AnOlderPlanLandingAfterADropLeavesTheDropShown) {
    Harness h;
    h.login();
    h.app.enter_screen(Screen::ControlStation);
    h.server.on("GET", "/api/alerts", Reply::json(200, "[]"));
    h.server.on("GET", "/api/planning/2026-03-05", Reply::json(200, one_service_plan("avant")));
    h.drive(h.app.reload_screen());
    h.send(SelectPlanningItem{nid(101)});
    std::vector<Message> older = hold(h, h.app.reload_screen());
    h.server.on("PUT", "/api/planning/2026-03-05/segments/" + nids(101), Reply::empty(204));
    h.server.on("GET", "/api/planning/2026-03-05", Reply::json(200, one_service_plan("après")));
    std::vector<Message> drop = hold(h, h.app.update(PlanningItemDropped{nid(1), nid(101)}));
    ASSERT_EQ(drop.size(), 1u);
    std::vector<Message> reload = hold(h, h.app.update(std::move(drop[0])));
    land(h, std::move(older));
    EXPECT_EQ(h.app.day_screen->item_driver, nid(1)) << "the older plan put the driver before the drop back";
    const std::size_t from = h.mark();
    h.send(SaveItemOverride{nid(101)});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("driverId":")" + nids(1) + R"(")"), std::string::npos) << sent[0].body;
}

// A list the user edits beside its loaded copy: how it opens, the change and its save, what the
// server holds once it took the save, and what the screen shows.
struct OlderReadCase {
    const char* name;
    std::function<void(test::LoggedInHarness&)> open;
    std::function<void(test::LoggedInHarness&)> edit;
    Message save;
    std::function<void(test::LoggedInHarness&)> saved;
    std::function<std::string(const App&)> shown;
    std::string expected;
};

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : ",") + i;
    return out;
}

const std::string kAppSettings =
    R"({"id":7,"planningDaysAhead":14,"counters":false,"leaveRequests":true,"leaveBalance":false,"exchanges":false,)"
    R"("availabilities":false,"incidents":false,"vehicleReports":false,"vehicleChecks":false,"validities":true,)"
    R"("roadSheet":false,"payroll":false,"helpContact":null,"varonquelleCode":null})";

RosterDto two_week_roster(std::optional<Uuid> first_cell) {
    RosterDto r;
    r.id = nid(10);
    r.networkId = nid(1);
    r.name = "Urbain";
    r.weekCount = 2;
    r.cells.resize(14);
    r.cells[0].dutyId = first_cell;
    return r;
}

std::vector<OlderReadCase> older_read_cases() {
    return {
        {"check list",
         [](test::LoggedInHarness& h) {
             h.app.enter_screen(Screen::Workshop);
             for (const char* p : {"/api/vehicle-categories", "/api/maintenance-plans", "/api/vehicle-checks", "/api/vehicles",
                                   "/api/work-orders", "/api/maintenance/due", "/api/vehicle-checks/prepare",
                                   "/api/vehicle-checks/consumption", "/api/parts"})
                 h.server.on("GET", p, Reply::json(200, "[]"));
             h.server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes"]})"));
             h.drive(h.app.reload_screen());
         },
         [](test::LoggedInHarness& h) {
             h.send(CheckItemTextChanged{"Gilet"});
             h.send(AddCheckItem{});
         },
         SaveCheckList{},
         [](test::LoggedInHarness& h) {
             h.server.on("PUT", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes","Gilet"]})"));
             h.server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes","Gilet"]})"));
         },
         [](const App& a) { return joined(shown_check_points(a)); }, "Feux,Portes,Gilet"},
        {"drivers' app switches",
         [](test::LoggedInHarness& h) {
             for (const char* path : {"/api/vehicle-categories", "/api/users", "/api/driver-accounts", "/api/establishments"})
                 h.server.on("GET", path, Reply::json(200, "[]"));
             h.server.on("GET", "/api/driver-accounts/settings", Reply::json(200, kAppSettings));
             h.app.enter_screen(Screen::Settings);
             h.drive(h.app.reload_screen());
         },
         [](test::LoggedInHarness& h) { h.send(ToggleDriverAppFeature{"counters", true}); }, SaveDriverAppSettings{},
         [](test::LoggedInHarness& h) {
             std::string saved = kAppSettings;
             saved.replace(saved.find(R"("counters":false)"), 16, R"("counters":true)");
             h.server.on("PUT", "/api/driver-accounts/settings", Reply::json(200, saved));
             h.server.on("GET", "/api/driver-accounts/settings", Reply::json(200, saved));
         },
         [](const App& a) {
             const auto s = shown_driver_app_settings(a);
             return std::string(!s ? "<none>" : s->counters ? "counters" : "no counters");
         },
         "counters"},
        {"roster grid",
         [](test::LoggedInHarness& h) {
             h.app.enter(Scope::Network, nid(1));
             h.app.enter_screen(Screen::Rosters);
             h.server.on("GET", "/api/rosters", Reply::json(200, json::encode(std::vector<RosterDto>{two_week_roster(std::nullopt)})));
             h.server.on("GET", "/api/networks/" + nids(1) + "/duty-summaries", Reply::json(200, "[]"));
             h.server.on("GET", "/api/drivers", Reply::json(200, "[]"));
             h.server.on("GET", "/api/rosters/" + nids(10) + "/day", Reply::json(200, R"({"entries":[]})"));
             h.drive(h.app.reload_screen());
         },
         [](test::LoggedInHarness& h) {
             h.send(SelectRosterBrush{nid(40)});
             h.send(PaintRosterCell{0});
         },
         SaveRoster{},
         [](test::LoggedInHarness& h) {
             const std::string saved = json::encode(two_week_roster(nid(40)));
             h.server.on("PUT", "/api/rosters/" + nids(10), Reply::json(200, saved));
             h.server.on("GET", "/api/rosters", Reply::json(200, "[" + saved + "]"));
         },
         [](const App& a) {
             const auto r = shown_roster(a);
             return std::string(!r ? "<none>" : r->cells.at(0).dutyId == nid(40) ? "painted" : "rest");
         },
         "painted"},
    };
}

// A load started before a save's acceptance lands after it: the accepted change stays shown
// over the older data, and the load read after the acceptance takes it over.
TEST(ReadOrder, AReadStartedBeforeASavesAcceptanceKeepsTheAcceptedEditsShown) {
    for (const OlderReadCase& c : older_read_cases()) {
        SCOPED_TRACE(c.name);
        test::LoggedInHarness h;
        c.open(h);
        std::vector<Message> older = hold(h, h.app.reload_screen());
        c.edit(h);
        c.saved(h);
        std::vector<Message> save = hold(h, h.app.update(Message(c.save)));
        ASSERT_EQ(save.size(), 1u);
        std::vector<Message> reload = hold(h, h.app.update(std::move(save[0])));
        land(h, std::move(older));
        EXPECT_EQ(c.shown(h.app), c.expected) << "after the older read";
        land(h, std::move(reload));
        EXPECT_EQ(c.shown(h.app), c.expected) << "after the reload";
    }
}

// Two quick "Relève" presses answered out of order: the reliefs shown are the last trip's.
TEST(ReadOrder, TheReliefsShownAreTheLastTripsAsked) {
    Harness h;
    h.login();
    const auto reliefs = [&](int trip, const char* name) {
        h.server.on("GET", "/api/driver-duties/reliefs/" + nids(trip),
                    Reply::json(200, std::string(R"({"trip":")") + name + R"(","current":null,"stops":[]})"));
        return hold(h, h.app.update(LoadTripReliefs{nid(trip)}));
    };
    std::vector<Message> first = reliefs(40, "Course 12");
    std::vector<Message> second = reliefs(41, "Course 13");
    land(h, std::move(second));
    land(h, std::move(first));
    ASSERT_TRUE(h.app.read(h.app.relief_choice));
    EXPECT_EQ(h.app.read(h.app.relief_choice)->first, nid(41));
    EXPECT_EQ(h.app.read(h.app.relief_choice)->second.trip, "Course 13");
}

}  // namespace read_order_test
}  // namespace melvora::app
