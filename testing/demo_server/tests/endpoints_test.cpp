// Every endpoint function of the core (the list read from its headers), and every reply record the
// screens read, against the demo data: each call succeeds and decodes, and the server meets no
// route it does not know.

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "api/endpoints/accounts.hpp"
#include "api/endpoints/downloads.hpp"
#include "api/endpoints/lists.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/offer.hpp"
#include "api/endpoints/operations.hpp"
#include "api/endpoints/paths.hpp"
#include "api/endpoints/payroll.hpp"
#include "api/endpoints/scheduling.hpp"
#include "api/endpoints/screen_loads.hpp"
#include "api/endpoints/session.hpp"
#include "api/endpoints/user_message_calls.hpp"
#include "api/endpoints/workshop.hpp"
#include "bodies/day_ops_bodies.hpp"
#include "bodies/network_bodies.hpp"
#include "bodies/scheduling_bodies.hpp"
#include "bodies/staff_bodies.hpp"
#include "demo_support.hpp"
#include "records/audit.hpp"
#include "records/network_replies.hpp"
#include "records/operations_replies.hpp"
#include "records/scheduling_replies.hpp"
#include "records/session.hpp"
#include "records/work_order_parts.hpp"
#include "settings/server_control.hpp"

namespace {

using namespace melvora;
using demo_test::Demo;

/// "ok", or the error's text.
template <class T>
std::string outcome(const api::ApiResult<T>& r) {
    // The decoded value is dropped and only success or the error's text is kept, so calls with
    // different reply types fit one list and a failed EXPECT_EQ prints the reason.
    return r ? "ok" : r.error().fmt();
}

// A named call that is not made until run() reaches it. Because of that delay a case can use what
// an earlier one left behind, such as the id of a user just created.
struct Case {
    std::string name;
    // Returns "ok" on success; any other text counts as a failure and is printed beside the name.
    std::function<std::string()> call;
};

/// Ids of the demo data that the calls name.
struct Ids {
    // Filled once by ids_of() before the cases run. The block and the duty stay default Uuids when
    // the day's board has none; the other ids come from the first item of a list.
    Uuid network, line, route, link, stop, trip, pattern, roster, driver, segment, quote, invoice, subcontractor, pta, block,
        duty, work_order, part, vehicle;
    // The day the boards and the plan were asked for; the segment, block and duty ids belong to
    // it.
    Date day;
};

// Asks the server for its ids, so the tests hold no fixed ones. The client must already be logged
// in, which the Demo constructor does. The order matters: the network id leads to the map, and the
// line found there leads to the graph.
Ids ids_of(api::ApiClient& c, const Date& today) {
    Ids ids;
    ids.day = today;
    ids.network = api::api_list_networks(c)->front().id;
    // One reply gives the line, route, link and stop. The route is taken from the chosen line, so
    // cases that use the line and the route together name a pair that belongs together.
    const auto map = api::api_get_network_map(c, ids.network);
    ids.line = map->lines.front().id;
    ids.route = map->lines.front().routes.front().id;
    ids.link = map->links.front().id;
    ids.stop = map->stops.front().id;
    // No date is passed, so the graph is not asked for one day. The trip and the pattern come from
    // the same entry, which means the pattern is one that has at least this trip.
    const auto graph = api::api_get_line_graph(c, ids.line, std::nullopt);
    ids.trip = graph->trips.front().id;
    ids.pattern = graph->trips.front().servicePatternId;
    ids.roster = api::api_list_rosters(c, ids.network)->front().id;
    ids.driver = api::api_list_drivers(c)->front().id;
    // A service that runs today: the demo week has days without every service.
    const auto plan = api::api_get_day_plan(c, today);
    // A failed plan and a plan without circulations are treated alike: the first segment of the
    // full list is used instead. The test of the pointer comes first, so the plan is read only
    // when the call succeeded.
    ids.segment = plan && !plan->circulations.empty() ? plan->circulations.front().segmentId
                                                       : api::api_list_segments(c)->front().id;
    ids.quote = api::get_list<Quote>(c, "quotes")->front().id;
    ids.invoice = api::get_list<Invoice>(c, "invoices")->front().id;
    ids.subcontractor = api::api_list_subcontractors(c)->front().id;
    ids.pta = api::get_json<std::vector<AdaptedTransportPlanDto>>(c, "api/networks/" + ids.network.to_string() + "/pta")->front().id;
    const auto blocks = api::api_get_block_board(c, ids.network, today, 300, std::nullopt);
    // A day without blocks gives an empty list, on which front() must not be called, so the id
    // falls back to a default Uuid. The duty below follows the same rule.
    ids.block = blocks->blocks.empty() ? Uuid{} : blocks->blocks.front().id;
    const auto duties = api::api_get_duty_board(c, ids.network, today, std::nullopt);
    ids.duty = duties->duties.empty() ? Uuid{} : duties->duties.front().id;
    ids.work_order = api::get_list<WorkOrder>(c, "work-orders")->front().id;
    ids.part = api::get_list<Part>(c, "parts")->front().id;
    ids.vehicle = api::api_list_vehicles(c)->front().id;
    return ids;
}

// Goes through the day count, so month and year ends need no care: one day added to 31 January
// gives 1 February, and a negative number goes back, as in add(today, -30).
Date add(const Date& d, int days) { return Date::from_days_since_epoch(d.days_since_epoch() + days); }

// Makes the calls strictly in list order, which the cases rely on: a part is issued before it is
// removed, and a user is created before it is updated and deleted. EXPECT_EQ does not stop the
// loop, so one run reports every failing case.
void run(Demo& demo, const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.call(), "ok") << c.name;
    // The count is read from the server object and not through the client, so it still works after
    // a logout. It covers the whole life of this demo, including the requests ids_of() made, and
    // the log is printed when it is not zero.
    EXPECT_EQ(demo.server.unknown_route_count(), 0u) << demo.log.str();
}

/// The request functions the endpoint headers declare, read from the headers themselves.
std::set<std::string> endpoint_functions() {
    // Matches names that start with api_ or task_, or that start with load_ and end with _task,
    // when an opening parenthesis follows directly. For "load_rosters_task(" the first group holds
    // "load_rosters_task". The word boundary keeps a match from starting inside a longer
    // identifier, since an underscore counts as a word character. Being static, the expression is
    // built once.
    static const std::regex declared(R"(\b((?:api|task)_[a-z0-9_]+|load_[a-z0-9_]+_task)\()");
    std::set<std::string> names;
    // The folder comes from a macro set by the build. The iterator does not go down into
    // subfolders, so only headers placed directly in it are read.
    for (const auto& entry : std::filesystem::directory_iterator(MELVORA_ENDPOINT_HEADERS)) {
        if (entry.path().extension() != ".hpp") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const auto first = line.find_first_not_of(" \t");
            // Blank lines and lines whose first text is "//" are skipped, so a function that is
            // only mentioned in a comment line does not count as declared.
            if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
            // A line may hold several matches, and a default iterator marks the end. Only the
            // first group is kept, which leaves the parenthesis out, and the set folds overloads
            // and repeated mentions into one name.
            for (std::sregex_iterator m(line.begin(), line.end(), declared), e; m != e; ++m) names.insert((*m)[1]);
        }
    }
    return names;
}

/// The function a case calls: its name up to the first space.
std::string function_of(const Case& c) { return c.name.substr(0, c.name.find(' ')); }

// Works in two steps: the names of the cases are compared with the names found in the headers,
// then every case is called. Adding an endpoint function to a header without adding a case here
// makes the first step fail.
TEST(DemoEndpoints, EveryEndpointFunctionIsAnsweredFromTheDemoData) {
    Demo demo;
    auto& c = *demo.client;
    const Date today = today_local();
    // The ids are read before any case runs, so they describe the demo data as it was before the
    // cases changed it.
    const Ids id = ids_of(c, today);
    const std::string net = "api/networks/" + id.network.to_string();

    // One input serves both the create and the update case, so the existing stop named by id.stop
    // is sent the same code, name and position as the new one.
    StopInput stop;
    stop.code = "NEW-01";
    stop.name = "Nouvel arrêt";
    stop.lat = 45.41;
    stop.lon = 3.22;
    RouteInput route;
    route.name = "Essai";
    // The stops are copied from an existing route, so the new route names only stops the server
    // gave out itself.
    route.stopIds = api::api_get_network_map(c, id.network)->lines.front().routes.front().stopIds;
    // The times are copied from a trip of the line and only the code changes, by an added "x". The
    // arrivals and departures therefore keep matching each other in number when the trip is saved.
    auto trip = api::api_get_line_graph(c, id.line, std::nullopt)->trips.front();
    TripInput trip_input;
    trip_input.code = trip.code + "x";
    trip_input.arrivals = trip.arrivals;
    trip_input.departures = trip.departures;
    TripGenerationInput generation;
    generation.servicePatternId = id.pattern;
    // Times are in seconds: 6 * 3600 is 21600 and 8 * 3600 is 28800, that is 06:00 to 08:00. With
    // a headway of 1800 the window holds four half-hour intervals.
    generation.firstDeparture = 6 * 3600;
    generation.lastDeparture = 8 * 3600;
    generation.headwaySeconds = 1800;
    RosterInput roster;
    roster.networkId = id.network;
    roster.name = "Roulement d'essai";
    // The same roster input is used to create a new roster and to update the one in id.roster.
    roster.startDate = today;
    roster.weekCount = 2;
    WorkOrder order;
    order.kind = "Corrective";
    order.status = "Planned";
    order.title = "Essai";
    TimetableImportInput timetable;
    timetable.lineShortName = "L7";
    timetable.csv = "Gare;07:00\n";
    UserInput user;
    user.username = "essai";
    user.displayName = "Compte d'essai";
    user.role = "Planner";
    user.active = true;
    user.password = "essai-essai";
    DriverMessageInput message;
    message.title = "Essai";
    message.body = "Texte";
    // A list with a single driver, unlike the null in the day's message test, so the message is
    // addressed to this driver alone.
    message.driverIds = std::vector<Uuid>{id.driver};
    // Covers today and the 30 days after it. Both audit functions are called with this same input.
    const OfferAuditInput audit{today, add(today, 30), std::nullopt, true};
    // Written by the cases while they run: the user creation fills the first and the message list
    // fills the second. The lambdas capture them by reference, so the later cases see the new
    // values; captured by copy they would still hold the defaults.
    Uuid created_user, sent_message;

    // One case or more for every function, named by it; the logout ends the session, so it is last.
    const std::vector<Case> cases = {
        {"api_list_networks", [&] { return outcome(api::api_list_networks(c)); }},
        {"api_list_lines", [&] { return outcome(api::api_list_lines(c, id.network)); }},
        {"api_get_network_map", [&] { return outcome(api::api_get_network_map(c, id.network)); }},
        {"api_create_stop", [&] { return outcome(api::api_create_stop(c, id.network, stop)); }},
        {"api_update_stop", [&] { return outcome(api::api_update_stop(c, id.stop, stop)); }},
        {"api_save_route (create)", [&] { return outcome(api::api_save_route(c, api::line_routes_path(id.line), "POST", route)); }},
        {"api_create_route", [&] { return outcome(api::api_create_route(c, id.line, route)); }},
        {"api_update_route", [&] { return outcome(api::api_update_route(c, id.route, route)); }},
        {"api_route_link_by_road (preview)", [&] { return outcome(api::api_route_link_by_road(c, id.link, std::string("Standard"), {}, true)); }},
        {"api_route_by_road", [&] { return outcome(api::api_route_by_road(c, id.route, true, std::nullopt)); }},
        {"api_save_link_geometry", [&] { return outcome(api::api_save_link_geometry(c, id.link, LinkGeometryInput{{3.21, 45.41, 3.22, 45.42}, 420.0, std::nullopt})); }},
        {"api_set_link_travel_time", [&] { return outcome(api::api_set_link_travel_time(c, id.link, 95.0)); }},
        {"api_save_travel_time_rules", [&] { return outcome(api::api_save_travel_time_rules(c, id.network, *api::get_json<TravelTimeRulesDto>(c, net + "/travel-time-rules"))); }},
        {"api_geocode", [&] { return outcome(api::api_geocode(c, "gare", 45.41, 3.22)); }},
        {"api_network_health", [&] { return outcome(api::api_network_health(c, id.network, today)); }},
        {"api_create_draft", [&] { return outcome(api::api_create_draft(c, id.network, "Variante d'essai")); }},
        {"api_get_line_graph (of a day)", [&] { return outcome(api::api_get_line_graph(c, id.line, today)); }},
        {"api_get_line_graph", [&] { return outcome(api::api_get_line_graph(c, id.line, std::nullopt)); }},
        {"api_save_trip", [&] { return outcome(api::api_save_trip(c, id.trip, trip_input)); }},
        {"api_shift_trips", [&] { return outcome(api::api_shift_trips(c, {id.trip}, 300)); }},
        {"api_get_trips", [&] { return outcome(api::api_get_trips(c, {id.trip})); }},
        {"api_renumber_trips", [&] { return outcome(api::api_renumber_trips(c, TripRenumberInput{{id.trip}, "T", 1, 1})); }},
        {"api_generate_route_trips (preview)", [&] { return outcome(api::api_generate_route_trips(c, id.route, generation, true)); }},
        {"api_generate_route_trips", [&] { return outcome(api::api_generate_route_trips(c, id.route, generation, false)); }},
        {"api_generate_trips", [&] { return outcome(api::api_generate_trips(c, "api/routes/" + id.route.to_string() + "/trips?preview=true", generation)); }},
        {"api_audit_network", [&] { return outcome(api::api_audit_network(c, id.network, audit)); }},
        {"api_run_audit", [&] { return outcome(api::api_run_audit(c, net + "/audit", audit)); }},
        {"api_import_timetable", [&] { return outcome(api::api_import_timetable(c, id.network, timetable)); }},
        {"api_get_day_plan", [&] { return outcome(api::api_get_day_plan(c, today)); }},
        {"api_save_segment_override", [&] { return outcome(api::api_save_segment_override(c, today, id.segment, SegmentOverrideInput{})); }},
        {"api_get_replacements", [&] { return outcome(api::api_get_replacements(c, today, id.segment)); }},
        {"api_post_pta (apply)", [&] { return outcome(api::api_post_pta(c, api::pta_apply_path(id.pta, add(today, 1)))); }},
        {"api_post_pta (revert)", [&] { return outcome(api::api_post_pta(c, api::pta_revert_path(add(today, 1)))); }},
        {"api_get_duty_board", [&] { return outcome(api::api_get_duty_board(c, id.network, today, std::nullopt)); }},
        {"api_get_duty_board (of a pattern)", [&] { return outcome(api::api_get_duty_board(c, id.network, today, id.pattern)); }},
        {"api_get_block_board", [&] { return outcome(api::api_get_block_board(c, id.network, today, 300, std::nullopt)); }},
        {"api_get_block_board (of a line)", [&] { return outcome(api::api_get_block_board(c, id.network, today, 300, id.line)); }},
        {"api_get_crew_board", [&] { return outcome(api::api_get_crew_board(c, id.network, std::nullopt)); }},
        {"api_get_crew_board (of a pattern)", [&] { return outcome(api::api_get_crew_board(c, id.network, id.pattern)); }},
        {"api_save_roster (create)", [&] { return outcome(api::api_save_roster(c, roster, std::nullopt)); }},
        {"api_save_roster (update)", [&] { return outcome(api::api_save_roster(c, roster, id.roster)); }},
        {"api_get_roster_day", [&] { return outcome(api::api_get_roster_day(c, id.roster, today)); }},
        {"api_list_rosters", [&] { return outcome(api::api_list_rosters(c, id.network)); }},
        {"api_list_duty_summaries", [&] { return outcome(api::api_list_duty_summaries(c, id.network)); }},
        {"load_rosters_task", [&] { return outcome(api::load_rosters_task(demo.client, id.network)); }},
        {"api_get_payroll (month)", [&] { return outcome(api::api_get_payroll(c, api::payroll_month_path(today.year, today.month))); }},
        {"api_get_payroll (year)", [&] { return outcome(api::api_get_payroll(c, api::payroll_year_path(today.year))); }},
        {"api_create_work_order", [&] { return outcome(api::api_create_work_order(c, "work-orders", order)); }},
        {"task_load_workshop", [&] { return outcome(api::task_load_workshop(demo.client, today)); }},
        {"api_save_check_list", [&] { return outcome(api::api_save_check_list(c, CheckListDto{{"Pneus", "Feux", "Rétroviseurs"}})); }},
        {"api_receive_part_stock", [&] { return outcome(api::api_receive_part_stock(c, id.part, StockReceiptInput{5.0, 2.5, std::nullopt})); }},
        {"api_count_part_stock", [&] { return outcome(api::api_count_part_stock(c, id.part, StockCountInput{12.0, std::string("Comptage inventaire")})); }},
        {"api_work_order_parts", [&] { return outcome(api::api_work_order_parts(c, id.work_order)); }},
        {"api_issue_work_order_part", [&] { return outcome(api::api_issue_work_order_part(c, id.work_order, PartIssueInput{id.part, 1.0})); }},
        {"api_remove_work_order_part", [&] {
             // The parts are read when the case runs, not when the list is built, because the part
             // to remove is the one issued by the case just before. The last line of the work
             // order is taken.
             const auto parts = api::api_work_order_parts(c, id.work_order);
             // Guards back() against an empty list, and returns its own text so that a work order
             // without parts is told apart from an error of the removal call.
             if (!parts || parts->parts.empty()) return std::string("no part on the work order");
             return outcome(api::api_remove_work_order_part(c, id.work_order, parts->parts.back().id));
         }},
        {"api_list_alerts", [&] { return outcome(api::api_list_alerts(c, 60)); }},
        {"api_send_driver_message", [&] { return outcome(api::api_send_driver_message(c, message)); }},
        {"api_list_driver_messages", [&] {
             const auto messages = api::api_list_driver_messages(c);
             // The message sent by the case before should make the list non-empty. The id of its
             // first entry is kept for the delete case that follows, so these three cases must
             // stay in this order.
             if (messages && !messages->empty()) sent_message = messages->front().id;
             return outcome(messages);
         }},
        {"api_delete_driver_message", [&] { return outcome(api::api_delete_driver_message(c, sent_message)); }},
        {"api_get_unproduced_report", [&] { return outcome(api::api_get_unproduced_report(c, add(today, -30), today)); }},
        {"api_get_subcontracting", [&] { return outcome(api::api_get_subcontracting(c, today.year, today.month)); }},
        {"api_list_vehicle_checks", [&] { return outcome(api::api_list_vehicle_checks(c, add(today, -7), today, false)); }},
        {"api_list_vehicle_checks (with defects)", [&] { return outcome(api::api_list_vehicle_checks(c, add(today, -7), today, true)); }},
        {"api_list_establishments", [&] { return outcome(api::api_list_establishments(c)); }},
        {"api_list_subcontractors", [&] { return outcome(api::api_list_subcontractors(c)); }},
        {"api_list_contracts", [&] { return outcome(api::api_list_contracts(c)); }},
        {"api_list_vehicle_categories", [&] { return outcome(api::api_list_vehicle_categories(c)); }},
        {"api_list_drivers", [&] { return outcome(api::api_list_drivers(c)); }},
        {"api_list_segments", [&] { return outcome(api::api_list_segments(c)); }},
        {"api_list_vehicles", [&] { return outcome(api::api_list_vehicles(c)); }},
        {"api_list_customers", [&] { return outcome(api::api_list_customers(c)); }},
        {"api_create_user", [&] {
             const auto made = api::api_create_user(c, user);
             // The update, the password change and the deletion below all use this id. If the
             // creation fails, it keeps its default value and those cases name no created user.
             if (made) created_user = made->id;
             return outcome(made);
         }},
        {"api_update_user", [&] { return outcome(api::api_update_user(c, created_user, user)); }},
        {"api_set_user_password", [&] { return outcome(api::api_set_user_password(c, created_user, "autre-essai")); }},
        {"api_delete_user", [&] { return outcome(api::api_delete_user(c, created_user)); }},
        {"task_load_accounts", [&] {
             // This loader hands back plain lists instead of a result with an error, so the case
             // judges it by what it holds. It runs after the test user is deleted, so the users it
             // must find are others.
             const auto accounts = api::task_load_accounts(demo.client);
             if (accounts.establishments.empty() || accounts.vehicle_categories.empty() || accounts.users.empty() ||
                 accounts.driver_accounts.empty() || !accounts.driver_app_settings)
                 return std::string("a list of the accounts load is empty");
             return std::string("ok");
         }},
        {"api_download", [&] { return outcome(api::api_download(c, api::quote_pdf_path(id.quote))); }},
        {"api_delete_trips", [&] { return outcome(api::api_delete_trips(c, {id.trip})); }},
        {"task_logout", [&] {
             // The call gives no outcome to compare, so the case answers "ok" itself. A logout
             // route the server does not know would still show in the count that run() checks at
             // the end.
             api::task_logout(demo.client);
             return std::string("ok");
         }},
    };

    std::set<std::string> called;
    // Names are cut at the first space, so "api_get_payroll (month)" and "api_get_payroll (year)"
    // both count as api_get_payroll, and a function may have as many variants as it needs.
    for (const auto& k : cases) called.insert(function_of(k));
    const auto declared = endpoint_functions();
    // Stops here with the folder's path when no function was found; otherwise every case below
    // would be reported as naming no endpoint function, which hides the real cause.
    ASSERT_FALSE(declared.empty()) << MELVORA_ENDPOINT_HEADERS;
    // The sets are compared in both directions. This loop finds a declared function that nobody
    // calls; the next one finds a case whose name was mistyped or whose function was renamed or
    // removed.
    for (const auto& name : declared) EXPECT_TRUE(called.count(name)) << name << " has no case";
    for (const auto& name : called) EXPECT_TRUE(declared.count(name)) << name << " is no endpoint function";

    run(demo, cases);
}

/// GET the path, the reply read as T.
template <class T>
Case read(std::string name, api::ApiClient& c, std::string path) {
    // The client is captured by reference and must outlive the case; the path is captured by copy
    // because the parameter is gone when the case is called. The caller names T, so a reply that
    // does not decode as that record is a failure.
    return {std::move(name), [&c, path] { return outcome(api::get_json<T>(c, path)); }};
}
/// POST the JSON body, the reply read as T.
template <class T>
Case post(std::string name, api::ApiClient& c, std::string path, json::Value body) {
    // The body is copied into the case as well, so it is fixed when the list is built and cannot
    // pick up anything a previous case changed.
    return {std::move(name), [&c, path, body] { return outcome(api::post_json<T>(c, path, body)); }};
}
template <class T>
Case put(std::string name, api::ApiClient& c, std::string path, json::Value body) {
    return {std::move(name), [&c, path, body] { return outcome(api::put_json<T>(c, path, body)); }};
}
/// Sends without reading the reply.
Case send(std::string name, api::ApiClient& c, std::string method, std::string path, std::optional<json::Value> body = {}) {
    // The optional body decides which call is made. Leaving it out sends none, as for the reset of
    // a segment override, while object({}) sends an empty JSON object.
    return {std::move(name), [&c, method, path, body] {
                return outcome(body ? api::send_json_no_content(c, method, path, *body) : api::send_no_content(c, method, path));
            }};
}

// Lets a body be written in place as a list of names and values; an empty list gives an empty
// object, not null.
json::Value object(std::initializer_list<std::pair<const std::string, json::Value>> members) { return json::Value::Object(members); }
// A JSON array with one id as text, for fields such as tripIds and driverIds that take a list even
// for a single item.
json::Value ids_array(const Uuid& id) { return json::Value::Array{json::Value(id.to_string())}; }

// Here the paths are written out and each reply type is named beside its path, instead of going
// through the endpoint functions. It has its own Demo, so the changes and the logout of the
// previous test do not reach this client.
TEST(DemoEndpoints, EveryReplyRecordOfTheScreensDecodes) {
    Demo demo;
    auto& c = *demo.client;
    const Date today = today_local();
    const Ids id = ids_of(c, today);
    const std::string net = "api/networks/" + id.network.to_string();
    const std::string day = "api/planning/" + today.to_string();
    // Shared by the bodies that create, build and compare blocks and duties, so they all work on
    // the pattern of the trip in id.trip.
    const auto pattern = json::Value(id.pattern.to_string());

    // Paths and bodies are worked out while this list is built. The two cases that look up a first
    // segment chain and a first leave request therefore send those lookups before any case has
    // run, and they see the data as it was at the start.
    const std::vector<Case> cases = {
        read<ClientStatusDto>("status", c, "api/client/status?clientVersion=2.2.1"),
        read<std::optional<UpdateInfoDto>>("update offer", c, "api/updates/offer?clientVersion=2.2.1"),
        read<HealthResponse>("health", c, "api/health"),
        read<LiveStateDto>("live feed", c, "api/live?session=0123456789abcdef&after=999999&people=0&page=map"),
        read<MapConfigDto>("map config", c, "api/map/config"),
        read<std::vector<GeocodeResultDto>>("geocode", c, "api/geocode?q=gare"),
        read<TravelTimeRulesDto>("travel-time rules", c, net + "/travel-time-rules"),
        read<StopUsageDto>("stop usages", c, "api/stops/" + id.stop.to_string() + "/usages"),
        read<std::vector<StopMergeGroupDto>>("stop merges", c, net + "/stop-merges?meters=400"),
        post<StopMergeResultDto>("merge stops", c, net + "/stop-merges", object({})),
        read<RouteAnalysisDto>("route analysis", c, "api/routes/" + id.route.to_string() + "/analyze?gauge=Coach&osm=true"),
        read<NetworkHealthDto>("network health", c, net + "/health?date=" + today.to_string()),
        read<NetworkHistoryDto>("network history", c, net + "/history"),
        read<OfferDiffDto>("offer differences", c, net + "/differences"),
        read<OfferCompareDto>("offer comparison", c, net + "/compare"),
        read<AdoptionReportDto>("adoption preview", c, net + "/adoption?from=" + today.to_string()),
        post<DraftApplyDto>("apply draft (preview)", c, net + "/apply?preview=true", object({})),
        post<RecomputeReportDto>("recompute travel times", c, net + "/travel-times/recompute?replaceSchedule=false", object({})),
        post<RoadMatrixResultDto>("road matrix", c, net + "/road-matrix?refresh=false", object({})),
        read<TrackReportDto>("track conflicts", c, net + "/track-conflicts?date=" + today.to_string()),
        post<PlatformAssignDto>("track platforms", c, net + "/track-platforms?date=" + today.to_string(), object({})),
        post<TimetableImportReportDto>("timetable import", c, net + "/import/timetable", object({{"line", "1"}})),
        post<ServicePatternDto>("duplicate pattern", c, net + "/service-patterns/" + id.pattern.to_string() + "/duplicate?date=" + today.to_string(), object({})),
        post<ServicePatternDto>("extend pattern", c, "api/service-patterns/" + id.pattern.to_string() + "/extend?date=" + today.to_string(),
                                object({{"years", 1}, {"excludeFrenchHolidays", true}})),
        post<GraphTripDto>("duplicate trip", c, "api/trips/" + id.trip.to_string() + "/duplicate", object({{"shiftSeconds", 900}})),
        send("assign trip to block", c, "POST", "api/vehicle-blocks/assign", object({{"tripIds", ids_array(id.trip)}, {"blockId", id.block.to_string()}})),
        send("force depot return", c, "POST", "api/vehicle-blocks/" + id.block.to_string() + "/force-depot", object({{"tripId", id.trip.to_string()}})),
        send("assign trip to duty", c, "POST", "api/driver-duties/assign", object({{"tripIds", ids_array(id.trip)}, {"dutyId", id.duty.to_string()}})),
        post<CreatedId>("create block", c, net + "/vehicle-blocks", object({{"servicePatternId", pattern}})),
        post<BlockAutoResultDto>("build blocks", c, net + "/vehicle-blocks/auto", object({{"servicePatternId", pattern}, {"minLayoverSeconds", 300}})),
        post<BlockCompareResultDto>("compare blocks", c, net + "/vehicle-blocks/compare", object({{"servicePatternId", pattern}})),
        read<EnergyBoardDto>("battery check", c, net + "/vehicle-blocks/energy?patternId=" + id.pattern.to_string() + "&vehicleId=" + id.vehicle.to_string()),
        post<CreatedId>("create duty", c, net + "/driver-duties", object({{"servicePatternId", pattern}})),
        post<DutyAutoResultDto>("build duties", c, net + "/driver-duties/auto", object({{"servicePatternId", pattern}, {"allowSplit", true}})),
        post<DutyCompareResultDto>("compare duties", c, net + "/driver-duties/compare", object({{"servicePatternId", pattern}, {"allowSplit", true}})),
        read<TripReliefDto>("trip reliefs", c, "api/driver-duties/reliefs/" + id.trip.to_string()),
        post<RosterProposalDto>("roster proposal", c, "api/rosters/" + id.roster.to_string() + "/propose", object({})),
        read<WorkRulesDto>("work rules", c, "api/work-rules"),
        read<std::vector<AdaptedTransportPlanDto>>("PTAs", c, net + "/pta"),
        post<AdaptedTransportPlanDto>("create PTA", c, net + "/pta", object({{"name", "Essai"}, {"kind", "Strike"}, {"coveragePercent", 50}})),
        read<std::vector<ActualRowDto>>("realised hours", c, day + "/actuals"),
        read<OperationalDayNoteDto>("day note", c, day + "/day-note"),
        put<OperationalDayNoteDto>("save day note", c, day + "/day-note", object({{"summary", "Essai"}})),
        post<DriverAutoAssignDto>("assign drivers", c, day + "/drivers/auto", object({})),
        post<VehicleAutoAssignDto>("assign vehicles", c, day + "/vehicles/auto?strategy=ElectricFirst", object({})),
        read<std::vector<Unavailability>>("unavailabilities", c, "api/unavailabilities"),
        read<std::vector<Incident>>("incidents", c, "api/incidents"),
        read<std::vector<LeaveRequestDto>>("leave requests", c, "api/leave-requests?pending=true"),
        read<std::vector<DutyExchangeDto>>("exchanges", c, "api/exchanges?pending=true"),
        read<std::vector<SegmentChain>>("segment chains", c, "api/segment-chains"),
        read<std::vector<Quote>>("quotes", c, "api/quotes"),
        read<std::vector<Invoice>>("invoices", c, "api/invoices"),
        read<std::vector<MaintenancePlan>>("maintenance plans", c, "api/maintenance-plans"),
        post<Invoice>("invoice a quote", c, "api/quotes/" + id.quote.to_string() + "/invoice", object({})),
        post<Quote>("mission from a quote", c, "api/quotes/" + id.quote.to_string() + "/mission", object({})),
        post<RegularBillingReportDto>("monthly billing", c, "api/invoices/regular?year=" + std::to_string(today.year) + "&month=1", object({})),
        read<LeaveBalancesDto>("leave balances", c, "api/payroll/leaves?year=" + std::to_string(today.year)),
        read<AllowanceRulesDto>("allowance rules", c, "api/payroll/rules"),
        read<LeaveRulesDto>("leave rules", c, "api/payroll/leaves/rules"),
        read<CheckListDto>("check list", c, "api/vehicle-checks/list"),
        read<std::vector<AuditEntryDto>>("audit journal", c, "api/audit?days=30&search=bus"),
        read<std::vector<DriverAccountDto>>("driver accounts", c, "api/driver-accounts"),
        post<std::vector<DriverCredentialsDto>>("issue driver accounts", c, "api/driver-accounts", object({{"driverIds", nullptr}})),
        post<std::vector<DriverCredentialsDto>>("reset a driver account", c, "api/driver-accounts/reset", object({{"driverIds", ids_array(id.driver)}})),
        read<WorkOrderPartsDto>("work-order parts", c, "api/work-orders/" + id.work_order.to_string() + "/parts"),
        post<WorkOrderPartsDto>("issue a part", c, "api/work-orders/" + id.work_order.to_string() + "/parts",
                                object({{"partId", id.part.to_string()}, {"quantity", 1}})),
        post<Part>("count stock", c, "api/parts/" + id.part.to_string() + "/count", object({{"stock", 10}, {"note", "Comptage inventaire"}})),
        post<Part>("receive stock", c, "api/parts/" + id.part.to_string() + "/receipts", object({{"quantity", 5}, {"unitCost", 2.5}})),
        send("save relief", c, "PUT", "api/driver-duties/reliefs/" + id.trip.to_string(), object({{"stop", 3}})),
        send("assign a chain", c, "POST", "api/segment-chains/" + api::get_list<SegmentChain>(c, "segment-chains")->front().id.to_string() + "/assign",
             object({{"driverId", id.driver.to_string()}})),
        send("decide leave", c, "POST", "api/leave-requests/" + api::get_list<LeaveRequestDto>(c, "leave-requests")->front().id.to_string() + "/decision",
             object({{"accept", true}, {"answer", nullptr}})),
        send("reset segment override", c, "DELETE", day + "/segments/" + id.segment.to_string()),
        send("undo revision", c, "POST", "api/revisions/" + id.trip.to_string() + "/undo"),
        send("send a message", c, "POST", "api/messages", object({{"title", "Essai"}, {"body", "Texte"}, {"driverIds", ids_array(id.driver)}})),
        send("leave the live feed", c, "POST", "api/live/leave?session=0123456789abcdef"),
    };
    // Every case is called in the order above, so the reads at the top see the data before the
    // changes made further down.
    run(demo, cases);
}

// Does not use run(), because a successful reply is not enough here: the first bytes of each file
// are compared with those its format starts with.
TEST(DemoEndpoints, EveryDownloadIsAFileOfItsKind) {
    Demo demo;
    auto& c = *demo.client;
    // Not simply today: on a Sunday or a public holiday the day moves on to the next one that is
    // neither, because the tickets and road sheets depend on trips running that day.
    const Date today = demo_test::a_running_day();
    const Ids id = ids_of(c, today);
    // The opening bytes of each format. A hex escape in a literal takes in every hex digit after
    // it; \x89 ends before the P only because P is not one.
    const std::string pdf = "%PDF-", zip = "PK\x03\x04", png = "\x89PNG";
    // Each path goes with the text its file must start with. The invoice export is plain text and
    // has no signature, so its first column heading is checked instead.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {api::map_tile_path(13, 4120, 2950), png},
        {api::network_gtfs_path(id.network), zip},
        {api::network_export_path(id.network, "netex"), zip},
        {api::line_timetable_pdf_path(id.line, today), pdf},
        {api::crew_template_path(id.network), zip},
        {api::collective_tickets_path(today), pdf},
        {api::segment_collective_ticket_path(id.segment, today), pdf},
        {api::quote_pdf_path(id.quote), pdf},
        {api::invoice_pdf_path(id.invoice), pdf},
        {api::invoice_export_path(add(today, -90), today), "Numéro;"},
        {api::subcontracting_order_path(id.subcontractor, add(today, -30), today), pdf},
        {api::road_sheets_path(today, std::nullopt), pdf},
        {api::road_sheets_path(today, id.driver), pdf},
    };
    for (const auto& [path, magic] : cases) {
        auto file = api::api_download(c, path);
        // An ASSERT and not an EXPECT, because the lines below read the file. A failed download
        // therefore ends the test, and the paths after it are not tried.
        ASSERT_TRUE(file) << path << ": " << file.error().fmt();
        // For a file shorter than the expected start, substr returns what there is, so an empty
        // file fails the comparison instead of throwing.
        EXPECT_EQ(file->substr(0, magic.size()), magic) << path;
        if (magic == pdf) {
            // The end marker of a PDF must be present as well, which catches a document that
            // starts correctly but was cut short.
            EXPECT_NE(file->find("%%EOF"), std::string::npos) << path;
        }
    }
    // Reached when every download succeeded; it also covers the requests ids_of() made for the ids
    // above.
    EXPECT_EQ(demo.server.unknown_route_count(), 0u) << demo.log.str();
}

}  // namespace
