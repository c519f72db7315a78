/*
 * Runs screen reloads against the harness's scripted server and checks what is asked, what is kept
 * and what the user is told. In most tests a screen is entered and its reload task is driven to
 * the end, so replies pass through the app's update before the state is read. Elsewhere the task
 * is split from its replies, to land them late or one at a time, or a reply is handed to update
 * with no request behind it. Session, network, day and screen have to be set before the reload,
 * since they decide which requests it makes. Routes stay on the harness's server until replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app_test_support.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"

namespace melvora::app {
namespace {

using test::Harness;

// Requests sent since the mark `from`, as a multiset: the order in which a batch goes out does not
// matter, but a target asked twice counts twice and breaks the equality with the expected set.
std::multiset<std::string> gets_after(const Harness& h, std::size_t from) {
    std::multiset<std::string> out;
    for (const auto& t : h.targets(from)) out.insert(t);
    return out;
}

// The expected targets keep their query strings, so the dates derived from the day shown are
// checked as well. With 5 March 2026, the unproduced services cover the whole month (1 to 31
// March), while the workshop's checks and consumption start 30 days earlier, on 3 February.
TEST(Reload, EachScreenAsksForItsBatch) {
    const std::string n = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
    const std::string net = "GET /api/networks/" + n;
    struct Case {
        Screen screen;
        std::multiset<std::string> gets;
    };
    const std::vector<Case> cases = {
        {Screen::ControlStation, {"GET /api/planning/2026-03-05", "GET /api/alerts?days=60"}},
        {Screen::DayPlanning,
         {"GET /api/planning/2026-03-05", "GET /api/planning/2026-03-05/actuals", "GET /api/unavailabilities",
          "GET /api/drivers", "GET /api/leave-requests?pending=true", "GET /api/messages",
          "GET /api/exchanges?pending=true", "GET /api/planning/unproduced?from=2026-03-01&to=2026-03-31",
          "GET /api/incidents", "GET /api/segment-chains", "GET /api/segments", "GET /api/vehicles",
          net + "/pta"}},
        {Screen::Staff, {"GET /api/drivers", "GET /api/vehicles", "GET /api/establishments"}},
        {Screen::NetworkMap, {net + "/map", net + "/travel-time-rules"}},
        {Screen::Graph, {net + "/lines"}},
        {Screen::VehicleBlocks,
         {net + "/vehicle-blocks?date=2026-03-05&minLayover=300", "GET /api/vehicles", net + "/lines",
          "GET /api/vehicle-categories"}},
        {Screen::DriverDuties, {net + "/driver-duties?date=2026-03-05"}},
        {Screen::Rosters, {"GET /api/rosters?networkId=" + n, net + "/duty-summaries", "GET /api/drivers"}},
        {Screen::AgentServices, {net + "/crew"}},
        {Screen::RegularServices,
         {"GET /api/segments", "GET /api/customers", "GET /api/contracts", "GET /api/drivers", "GET /api/vehicles",
          "GET /api/vehicle-categories", "GET /api/subcontractors"}},
        {Screen::Contracts, {"GET /api/contracts", "GET /api/customers"}},
        {Screen::Quotes, {"GET /api/quotes", "GET /api/customers", "GET /api/vehicle-categories"}},
        {Screen::Invoices, {"GET /api/invoices", "GET /api/customers"}},
        {Screen::Subcontracting, {"GET /api/subcontractors", "GET /api/subcontracting?year=2026&month=3"}},
        {Screen::Customers, {"GET /api/customers"}},
        {Screen::Payroll,
         {"GET /api/payroll?year=2026&month=3", "GET /api/payroll/year?year=2026", "GET /api/payroll/leaves?year=2026",
          "GET /api/payroll/rules"}},
        {Screen::Fleet, {"GET /api/vehicles", "GET /api/vehicle-categories"}},
        {Screen::Workshop,
         {"GET /api/vehicles", "GET /api/vehicle-categories", "GET /api/maintenance-plans",
          "GET /api/vehicle-checks/list", "GET /api/vehicle-checks?from=2026-02-03&to=2026-03-05&defects=false",
          "GET /api/work-orders", "GET /api/maintenance/due", "GET /api/parts",
          "GET /api/vehicle-checks/prepare?date=2026-03-05",
          "GET /api/vehicle-checks/consumption?from=2026-02-03&to=2026-03-05"}},
        {Screen::Settings,
         {"GET /api/vehicle-categories", "GET /api/users", "GET /api/driver-accounts",
          "GET /api/driver-accounts/settings", "GET /api/establishments"}},
    };
    // A screen added without its row stops the test here, before any request is compared.
    ASSERT_EQ(cases.size(), screen_count);
    Harness h;
    h.login();
    // Entered once for the whole table: the screens that need a network load nothing without one,
    // and day planning would leave out its `/pta` request.
    h.app.enter(Scope::Network, Uuid::parse(n).value());
    for (const Case& c : cases) {
        // Every request answers 200 "[]" or an object, so that multi-request loaders go on.
        for (const auto& g : c.gets) {
            // Drops the four characters of "GET ", then the query, because routes are set by path
            // alone: "GET /api/alerts?days=60" gives "/api/alerts". Without a '?', find returns
            // npos and substr keeps the whole target.
            const std::string target = g.substr(4);
            const std::string path = target.substr(0, target.find('?'));
            h.server.on("GET", path, testing::Reply::json(200, "[]"));
        }
        h.app.enter_screen(c.screen);
        // The harness serves all the cases, so the count is taken just before the reload to leave
        // out the requests of earlier screens.
        const std::size_t before = h.server.requests().size();
        h.drive(h.app.reload_screen());
        // Driving runs the follow-up requests too, so a loader that asks in several steps is
        // compared with its full set.
        EXPECT_EQ(gets_after(h, before), c.gets) << screen_title(c.screen);
    }
}

// A screen loads while any read of its load is out, whatever the others answered: on every
// screen, the replies of its load held and handed over one by one (the last started first), it
// is loading until the last one lands, refused or not (nothing is routed here).
TEST(Reload, AScreenLoadsWhileAnyReadOfItsLoadIsOut) {
    Harness h;
    h.login();
    h.app.enter(Scope::Network, Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b").value());
    for (Screen s : all_screens()) {
        const std::string title(screen_title(s));
        h.app.enter_screen(s);
        std::vector<Message> replies = h.held(h.app.reload_screen());
        // With no reply held the loop below would check nothing, and the screen would pass unseen.
        ASSERT_FALSE(replies.empty()) << title;
        EXPECT_TRUE(h.app.loading()) << title;
        while (!replies.empty()) {
            Message m = std::move(replies.back());
            replies.pop_back();
            // What the reply starts (a follow-up read of another record) is no load of the screen.
            (void)h.held(h.app.update(std::move(m)));
            // The reply just applied has already left the list, so an empty list means the last
            // one landed. With three replies, loading must read true, true, then false.
            EXPECT_EQ(h.app.loading(), !replies.empty()) << title << ", " << replies.size() << " still out";
        }
    }
}

// A reload that has nothing to ask returns an empty task and must not leave the screen marked as
// loading, as no reply would ever come to end it.
TEST(Reload, NothingWithoutSessionOrNetwork) {
    Harness h;
    for (Screen s : all_screens()) {
        h.app.enter_screen(s);
        EXPECT_TRUE(h.app.reload_screen().is_none());
        EXPECT_FALSE(h.app.loading());  // nothing asked without a session
    }
    h.login();
    for (Screen s : all_screens()) {
        // The other screens do load with a session alone, so an empty task is not expected of
        // them.
        if (!screen_needs_network(s)) continue;
        h.app.enter_screen(s);
        EXPECT_TRUE(h.app.reload_screen().is_none()) << screen_title(s);
        EXPECT_FALSE(h.app.loading());
    }
    h.app.enter_screen(Screen::DayPlanning);
    // Has to exist before the reload: it notes the tasks as they are built, and this one is
    // discarded without being run.
    TaskLog log;
    (void)h.app.reload_screen();
    // The table's day planning row has 13 requests; without the network's `/pta` 12 remain.
    EXPECT_EQ(log.names().size(), 12u);  // no adapted plans without a network
}

TEST(Reload, StaleDayResultIsDropped) {
    Harness h;
    h.login();
    h.app.enter_screen(Screen::ControlStation);
    h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, R"({"date":"2026-03-05"})"));
    h.server.on("GET", "/api/planning/2026-03-06", testing::Reply::json(200, R"({"date":"2026-03-06"})"));
    Task late = h.app.reload_screen();  // the 5th, answering after the move to the 6th
    h.app.enter_day(Date{2026, 3, 6});
    h.drive(std::move(late));
    // The 5th is routed with a good answer, so the plan is missing because its day is no longer
    // the one shown, not because the request failed.
    EXPECT_FALSE(h.app.day_plan);
    h.drive(h.app.reload_screen());
    ASSERT_TRUE(h.app.day_plan);
    EXPECT_EQ(h.app.day_plan->date, (Date{2026, 3, 6}));
}

TEST(Reload, LoadedRepliesAreStoredAsRecords) {
    const std::string n = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
    const std::string line = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a60";
    Harness h;
    h.login();
    h.app.enter(Scope::Network, Uuid::parse(n).value());
    h.server.on("GET", "/api/networks/" + n + "/map",
                testing::Reply::json(200, R"({"networkId":")" + n + R"(","stops":[{"code":"GARE"}],"links":[],)" +
                                              R"("lines":[{"id":")" + line + R"(","shortName":"12"}]})"));
    h.server.on("GET", "/api/networks/" + n + "/travel-time-rules",
                testing::Reply::json(200, R"({"mode":"AverageSpeed","averageSpeedKmh":22.5})"));
    h.app.enter_screen(Screen::NetworkMap);
    h.drive(h.app.reload_screen());
    ASSERT_TRUE(h.app.network_map);
    EXPECT_EQ(h.app.network_map->networkId.to_string(), n);
    ASSERT_EQ(h.app.network_map->lines.size(), 1u);
    EXPECT_EQ(h.app.network_map->lines[0].shortName, "12");
    EXPECT_EQ(h.app.network_map->stops.at(0).code, "GARE");
    // The rules are reached through the app's `read`, unlike the map, which is tested directly.
    ASSERT_TRUE(h.app.read(h.app.travel_time_rules));
    EXPECT_EQ(h.app.read(h.app.travel_time_rules)->mode, "AverageSpeed");
    EXPECT_EQ(h.app.read(h.app.travel_time_rules)->averageSpeedKmh, 22.5);

    // A reply the record does not read fails the load like any other error.
    h.app.toasts.clear();
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, R"({"conflicts":{}})"));
    h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
    h.app.enter_screen(Screen::ControlStation);
    h.drive(h.app.reload_screen());
    EXPECT_FALSE(h.app.day_plan);
    // The alerts answer well, so the single toast comes from the plan that could not be decoded.
    ASSERT_EQ(h.app.toasts.size(), 1u);
    // rfind from position 0 matches at the start only; the decoder's detail after the prefix is
    // left free.
    EXPECT_EQ(h.app.toasts[0].text.rfind("Réponse JSON invalide : ", 0), 0u) << h.app.toasts[0].text;
}

TEST(Reload, RosterLoadFailsWhenItsDutySummariesFail) {
    const std::string n = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
    Harness h;
    h.login();
    h.app.enter(Scope::Network, Uuid::parse(n).value());
    // One roster with an empty name stands for the earlier list. The server's list also has one
    // entry, so only the name tells which of the two is held.
    h.app.rosters = Loaded(std::vector<RosterDto>(1));
    h.server.on("GET", "/api/rosters", testing::Reply::json(200, R"([{"name":"Hiver"}])"));
    h.server.on("GET", "/api/networks/" + n + "/duty-summaries", testing::Reply::json(500, R"({"detail":"x"})"));
    h.server.on("GET", "/api/drivers", testing::Reply::json(200, "[]"));
    h.app.enter_screen(Screen::Rosters);
    h.drive(h.app.reload_screen());
    ASSERT_EQ(h.app.rosters.size(), 1u);
    EXPECT_TRUE(h.app.rosters[0].name.empty());  // the earlier list stays

    // Replaces the refusal on the same path. Now that both answers are good, the rosters and the
    // summaries land together.
    h.server.on("GET", "/api/networks/" + n + "/duty-summaries", testing::Reply::json(200, R"([{"code":"S12"}])"));
    h.drive(h.app.reload_screen());
    ASSERT_EQ(h.app.rosters.size(), 1u);
    EXPECT_EQ(h.app.rosters[0].name, "Hiver");
    ASSERT_EQ(h.app.duty_summaries.size(), 1u);
    EXPECT_EQ(h.app.duty_summaries[0].code, "S12");
}

TEST(Reload, StaleNetworkResultIsDropped) {
    Harness h;
    h.login();
    const Uuid a = Uuid::new_v4(), b = Uuid::new_v4();
    h.app.enter(Scope::Network, a);
    h.app.enter_screen(Screen::Graph);
    h.server.on("GET", "/api/networks/" + a.to_string() + "/lines", testing::Reply::json(200, "[{},{}]"));
    Task late = h.app.reload_screen();
    h.app.enter(Scope::Network, b);
    h.drive(std::move(late));
    // The late reply holds two lines of the first network; stored, they would show under the
    // second.
    EXPECT_TRUE(h.app.lines.empty());
    h.app.enter(Scope::Network, a);
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.lines.size(), 2u);
}

TEST(Reload, ListFailuresAreDroppedBoardFailuresReported) {
    Harness h;
    h.login();
    // Clears whatever login may have left, so the counts below belong to the two failures.
    h.app.toasts.clear();
    h.app.drivers = std::vector<Driver>(1);
    (void)h.app.update(DriversLoaded{failure(api::ApiError::of(api::ApiError::Server, "x"))});
    // A failed list load keeps the list already held and says nothing, whereas the failed day plan
    // below adds a toast. Its key carries the selected day, so it is not taken for a stale reply.
    EXPECT_EQ(h.app.drivers.size(), 1u);
    EXPECT_TRUE(h.app.toasts.empty());
    (void)h.app.update(DayPlanLoaded{LoadKey{std::nullopt, h.app.selected_date, std::nullopt, std::nullopt},
                                     failure(api::ApiError::of(api::ApiError::Server, "x"))});
    EXPECT_EQ(h.app.toasts.size(), 1u);
}

TEST(Reload, NavigateKeepsHistoryAndReloads) {
    Harness h;
    h.login();
    // Created after login, so the names hold only what the navigation starts.
    TaskLog log;
    (void)h.app.update(Navigate{Screen::Customers});
    EXPECT_EQ(h.app.screen, Screen::Customers);
    // The screen being left goes into the history, here the one shown after login.
    EXPECT_EQ(h.app.screen_history, std::vector<Screen>{Screen::ControlStation});
    EXPECT_EQ(log.names(), std::vector<std::string>{"task_load_customers"});
}

}  // namespace
}  // namespace melvora::app
