// Creates of the map, the graph and the workshop's due list whose reply the session's end dropped: the list loaded after
// the next login tells what the server made (a new line, a route drawn, a draft, a regime, a maintenance order); the
// form takes the record made, and the next press does not make it twice. So for a vehicle block and a driver duty.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/endpoints/offer.hpp"
#include "api/endpoints/scheduling.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"
#include "app/state/day_state.hpp"
#include "app/state/graph_state.hpp"
#include "app/state/map_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace session_end_creates {

using testing::Reply;
using Object = json::Value::Object;

const Uuid kNet = test::numbered_uuid(1, 0xe1);
const Uuid kLine = test::numbered_uuid(2, 0xe1);
const Uuid kStop1 = test::numbered_uuid(3, 0xe1);
const Uuid kStop2 = test::numbered_uuid(4, 0xe1);
const Uuid kSchool = test::numbered_uuid(5, 0xe1);
const Uuid kListed = test::numbered_uuid(10, 0xe1);
const Uuid kMade = test::numbered_uuid(11, 0xe1);
const Uuid kMadeToo = test::numbered_uuid(12, 0xe1);
const Uuid kVehicle = test::numbered_uuid(6, 0xe1);
const Uuid kPlan = test::numbered_uuid(7, 0xe1);

json::Value parsed(const std::string& text) {
    auto v = json::decode<json::Value>(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : json::Value();
}
Object& object(json::Value& v) { return *v.get_if<Object>(); }
json::Value::Array& array(json::Value& v) { return *v.get_if<json::Value::Array>(); }

/// `body` as the server lists it: with `id` and what else the server fills.
json::Value listed_as(json::Value body, const Uuid& id, const Object& more) {
    object(body)["id"] = id.to_string();
    for (const auto& [k, v] : more) object(body)[k] = v;
    return body;
}

json::Value base_map() {
    NetworkMapDto map;
    map.networkId = kNet;
    map.name = "Réseau";
    MapStopDto a, b;
    a.id = kStop1;
    a.code = "GAR";
    a.name = "Gare";
    b.id = kStop2;
    b.code = "MAI";
    b.name = "Mairie";
    map.stops = {a, b};
    MapLineDto line;
    line.id = kLine;
    line.code = "L1";
    line.shortName = "1";
    line.mode = "Bus";
    map.lines = {line};
    return parsed(json::encode(map));
}

json::Value base_graph() {
    TimeDistanceGraphDto g;
    g.line.id = kLine;
    ServicePatternDto school;
    school.id = kSchool;
    school.code = "VS";
    school.name = "Vacances";
    school.weekdays = "Saturday, Sunday";
    g.patterns = std::vector<ServicePatternDto>{school};
    return parsed(json::encode(g));
}

/// Logged in on the network kNet (one line, two stops, a regime), the logout answered.
struct CreateRig : test::LoggedInHarness {
    CreateRig() {
        app.basemap = Basemap::None;
        server.on("POST", "/api/auth/logout", Reply::empty(204));
        server.on("GET", "/api/networks/" + kNet.to_string() + "/travel-time-rules",
                  Reply::json(200, R"({"mode":"AverageSpeed"})"));
        server.on("GET", "/api/networks/" + kNet.to_string() + "/lines", Reply::json(200, "[]"));
    }
    void on_screen(Screen s) {
        send(Logout{});
        app.enter_screen(s);
        app.enter(Scope::Network, kNet);
        app.enter(Scope::GraphLine, kLine);
        relogin("marie.durand");
        app.toasts.clear();
    }
    void relogin(const std::string& user) {
        if (app.api) send(Logout{});
        app.login_username = user;
        app.login_password = "pw";
        send(Login{});
    }
};

bool told_made(const App& a) {
    return std::any_of(a.toasts.begin(), a.toasts.end(), [](const Toast& t) {
        return t.kind == ToastKind::Info && t.text.starts_with("Enregistré avant la fin de la session : ");
    });
}

/// One kind of create: the screen it is on, what is typed, its press, where it posts, how the
/// server lists what it made, and what the form holds.
struct CreateKind {
    const char* name;
    Screen screen;
    void (*type)(CreateRig&);
    Message press;
    std::string post;
    /// What the server fills in the record it lists.
    Object filled;
    /// The lists the screen reads, holding `records` besides the screen's own.
    void (*serve)(CreateRig&, const std::vector<json::Value>& records);
    /// The form (or drawing, or field) took the record `id`.
    bool (*took)(const App&, const Uuid& id);
    /// The write a press after the adoption sends ("PUT /api/lines/{id}"); empty: none.
    std::string again;
    /// The adoption answers a press that waited for the list: that press sends nothing.
    bool answers_waiting_press = false;
    /// What was sent tells the record made from another planner's equal one made meanwhile (a
    /// block or duty without a code does not: no id of the client's, no code).
    bool tells = true;
    /// What the user does after a press that waits for the list, before the list lands: another
    /// record, text or driver on the form.
    void (*after)(CreateRig&) = nullptr;
};

void serve_networks(CreateRig& h, const std::vector<json::Value>& drafts) {
    json::Value list = parsed(R"([{"id":")" + kNet.to_string() + R"(","name":"Réseau","lineCount":1,"stopCount":2}])");
    for (const auto& d : drafts) array(list).push_back(d);
    h.server.on("GET", "/api/networks", Reply::json(200, json::encode(list)));
}
void serve_map(CreateRig& h, const json::Value& map) {
    h.server.on("GET", "/api/networks/" + kNet.to_string() + "/map", Reply::json(200, json::encode(map)));
}

/// The workshop's lists, the work orders holding `orders`; the vehicle's oil change is due, its
/// open order the newest one made (none listed before the create counts).
void serve_workshop(CreateRig& h, const std::vector<json::Value>& orders) {
    for (const char* p : {"/api/vehicle-categories", "/api/maintenance-plans", "/api/vehicle-checks", "/api/vehicle-checks/prepare",
                          "/api/vehicle-checks/consumption", "/api/parts"})
        h.server.on("GET", p, Reply::json(200, "[]"));
    h.server.on("GET", "/api/vehicles", Reply::json(200, R"([{"id":")" + kVehicle.to_string() + R"(","fleetNumber":"12"}])"));
    h.server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":[]})"));
    h.server.on("GET", "/api/work-orders", Reply::json(200, json::encode(json::Value::Array(orders.begin(), orders.end()))));
    Object due{{"planId", kPlan.to_string()}, {"plan", "Vidange"}, {"kind", "Preventive"}, {"vehicleId", kVehicle.to_string()},
               {"vehicle", "12"}, {"state", "Due"}};
    for (const json::Value& o : orders)
        if (const json::Value& id = o.get_if<Object>()->at("id"); !(id == json::Value(kListed.to_string()))) due["openOrderId"] = id;
    h.server.on("GET", "/api/maintenance/due", Reply::json(200, json::encode(json::Value::Array{json::Value(due)})));
}

/// The rosters of the network kNet, holding `rosters`.
void serve_rosters(CreateRig& h, const std::vector<json::Value>& rosters) {
    h.server.on("GET", "/api/rosters", Reply::json(200, json::encode(json::Value::Array(rosters.begin(), rosters.end()))));
    h.server.on("GET", "/api/networks/" + kNet.to_string() + "/duty-summaries", Reply::json(200, "[]"));
    h.server.on("GET", "/api/drivers", Reply::json(200, "[]"));
}

const Uuid kDriver = test::numbered_uuid(8, 0xe1);

const Uuid kOtherDriver = test::numbered_uuid(9, 0xe1);

/// The day's unavailabilities holding `records`, and two drivers.
void serve_unavailabilities(CreateRig& h, const std::vector<json::Value>& records) {
    h.server.on("GET", "/api/unavailabilities", Reply::json(200, json::encode(json::Value::Array(records.begin(), records.end()))));
    h.server.on("GET", "/api/drivers",
                Reply::json(200, R"([{"id":")" + kDriver.to_string() + R"(","firstName":"Jean","lastName":"DUPONT"},{"id":")" +
                                     kOtherDriver.to_string() + R"(","firstName":"Paul","lastName":"MARTIN"}])"));
}

/// The network's adapted transport plans holding `plans`, and the day's lists.
void serve_ptas(CreateRig& h, const std::vector<json::Value>& plans) {
    serve_unavailabilities(h, {});
    h.server.on("GET", "/api/networks/" + kNet.to_string() + "/pta",
                Reply::json(200, json::encode(json::Value::Array(plans.begin(), plans.end()))));
}

/// The operations log holding `incidents`, and the day's lists.
void serve_incidents(CreateRig& h, const std::vector<json::Value>& incidents) {
    serve_unavailabilities(h, {});
    h.server.on("GET", "/api/incidents", Reply::json(200, json::encode(json::Value::Array(incidents.begin(), incidents.end()))));
}

/// The segment chains holding `chains`, and the day's lists.
void serve_chains(CreateRig& h, const std::vector<json::Value>& chains) {
    serve_unavailabilities(h, {});
    h.server.on("GET", "/api/segment-chains", Reply::json(200, json::encode(json::Value::Array(chains.begin(), chains.end()))));
}

/// The settings' lists, the user accounts holding `users`.
void serve_accounts(CreateRig& h, const std::vector<json::Value>& users) {
    for (const char* path : {"/api/vehicle-categories", "/api/driver-accounts", "/api/establishments"})
        h.server.on("GET", path, Reply::json(200, "[]"));
    h.server.on("GET", "/api/driver-accounts/settings", Reply::json(200, R"({"id":1})"));
    h.server.on("GET", "/api/users", Reply::json(200, json::encode(json::Value::Array(users.begin(), users.end()))));
}

/// The members a record of type `T` lists beside what was sent (`sent`), over `more`.
template <class T>
Object listed_beside(std::initializer_list<const char*> sent, Object more) {
    json::Value v = parsed(json::encode(T{}));
    Object all = object(v);
    for (const char* k : sent) all.erase(k);
    all.erase("id");
    for (auto& [k, value] : more) all[k] = value;
    return all;
}

json::Value board_regime_json() {
    ServicePatternDto school;
    school.id = kSchool;
    school.code = "VS";
    school.name = "Vacances";
    return parsed(json::encode(school));
}

/// The vehicle blocks' screen: the board of the network holding `blocks`, one regime, no depot.
void serve_blocks(CreateRig& h, const std::vector<json::Value>& blocks) {
    serve_networks(h, {});
    for (const char* p : {"/api/vehicles", "/api/vehicle-categories"}) h.server.on("GET", p, Reply::json(200, "[]"));
    json::Value board = parsed(json::encode(BlockBoardDto{}));
    object(board)["patterns"] = json::Value::Array{board_regime_json()};
    object(board)["blocks"] = json::Value::Array(blocks.begin(), blocks.end());
    h.server.on("GET", "/api/networks/" + kNet.to_string() + "/vehicle-blocks", Reply::json(200, json::encode(board)));
}

/// The duties' screen: the board of the network holding `duties`, one regime.
void serve_duties(CreateRig& h, const std::vector<json::Value>& duties) {
    serve_networks(h, {});
    json::Value board = parsed(json::encode(DutyBoardDto{}));
    object(board)["patterns"] = json::Value::Array{board_regime_json()};
    object(board)["duties"] = json::Value::Array(duties.begin(), duties.end());
    h.server.on("GET", "/api/networks/" + kNet.to_string() + "/driver-duties", Reply::json(200, json::encode(board)));
}

const std::vector<CreateKind>& kinds() {
    static const std::vector<CreateKind> all = {
        {"a new line", Screen::NetworkMap,
         [](CreateRig& h) {
             h.send(NewLine{});
             h.send(LineFieldChanged{"L7", "code"});
             h.send(LineFieldChanged{"7", "short_name"});
             h.send(LineFieldChanged{"Gare - Lycée", "long_name"});
         },
         Message{SaveLine{}}, "/api/networks/" + kNet.to_string() + "/lines", Object{{"routes", json::Value::Array{}}},
         [](CreateRig& h, const std::vector<json::Value>& lines) {
             serve_networks(h, {});
             json::Value map = base_map();
             for (const auto& l : lines) array(object(map)["lines"]).push_back(l);
             serve_map(h, map);
         },
         [](const App& a, const Uuid& id) { return a.line_form && a.line_form->id == id; }, "PUT /api/lines/{id}"},
        {"a route drawn", Screen::NetworkMap,
         [](CreateRig& h) {
             h.send(SelectLine{kLine});
             h.send(ClearRouteDraft{});
             h.send(RouteDraftStopClicked{kStop1});
             h.send(RouteDraftStopClicked{kStop2});
             h.send(RouteDraftNameChanged{"Gare - Mairie"});
         },
         Message{CreateRoute{}}, "/api/lines/" + kLine.to_string() + "/routes", Object{{"code", "R-12"}, {"tripCount", 0}},
         [](CreateRig& h, const std::vector<json::Value>& routes) {
             serve_networks(h, {});
             json::Value map = base_map();
             object(array(object(map)["lines"]).front())["routes"] = json::Value::Array(routes.begin(), routes.end());
             serve_map(h, map);
         },
         [](const App& a, const Uuid& id) { return a.read(a.route_draft_source) == id; }, "PUT /api/routes/{id}"},
        {"a draft", Screen::NetworkMap, [](CreateRig& h) { h.send(DraftNameChanged{"Rentrée"}); }, Message{CreateDraft{}},
         "/api/networks/" + kNet.to_string() + "/variants",
         Object{{"isVariant", true}, {"referenceId", kNet.to_string()}, {"lineCount", 1}},
         [](CreateRig& h, const std::vector<json::Value>& drafts) {
             serve_networks(h, drafts);
             serve_map(h, base_map());
         },
         // The field is emptied, as the create's own reply would.
         [](const App& a, const Uuid&) { return a.draft_name.empty(); }, ""},
        {"a regime", Screen::Graph,
         [](CreateRig& h) {
             h.send(CancelRegimeEdit{});
             h.send(RegimeNameChanged{"Scolaire"});
         },
         Message{SaveRegime{}}, "/api/networks/" + kNet.to_string() + "/service-patterns",
         Object{{"code", "R-12"}, {"tripCount", 0}},
         [](CreateRig& h, const std::vector<json::Value>& regimes) {
             serve_networks(h, {});
             json::Value graph = base_graph();
             for (const auto& r : regimes) array(object(graph)["patterns"]).push_back(r);
             h.server.on("GET", "/api/lines/" + kLine.to_string() + "/graph", Reply::json(200, json::encode(graph)));
         },
         [](const App& a, const Uuid& id) { return a.read(a.regime_form).editing == id; }, "PUT /api/service-patterns/{id}"},
        {"a maintenance order from the due list", Screen::Workshop, [](CreateRig&) {},
         Message{CreateMaintenanceOrder{"Vidange", kVehicle, kPlan}}, "/api/work-orders", Object{}, serve_workshop,
         // No form: the order made is listed, and its due entry offers no second one.
         [](const App& a, const Uuid& id) { return a.work_orders.find(id) && told_made(a); }, ""},
        {"a roster", Screen::Rosters, [](CreateRig& h) { h.send(NewRosterNameChanged{"Hiver"}); }, Message{CreateRoster{}},
         "/api/rosters", Object{{"cells", json::Value::Array{}}, {"members", json::Value::Array{}}}, serve_rosters,
         // The name field is emptied, as the create's own reply would.
         [](const App& a, const Uuid&) { return a.new_roster_name.empty(); }, ""},
        {"an unavailability", Screen::DayPlanning,
         [](CreateRig& h) {
             h.send(SelectUnavailabilityDriver{0});
             h.send(UnavailabilityFieldChanged{"notes", "Congé"});
         },
         Message{SaveUnavailability{}}, "/api/unavailabilities", Object{}, serve_unavailabilities,
         // Found by its id; the form is a new composer, its driver to choose again.
         [](const App& a, const Uuid&) { return told_made(a) && !a.day_screen->unavailability_driver; }, ""},
        // Vehicle blocks and driver duties: the server gives the id, and the code when none is
        // typed. The block or duty made is selected and the code field emptied; a press after
        // that is a new one without a code.
        {"a vehicle block with its code", Screen::VehicleBlocks, [](CreateRig& h) { h.send(NewBlockCodeChanged{" V7 "}); },
         Message{CreateVehicleBlock{}}, "/api/networks/" + kNet.to_string() + "/vehicle-blocks",
         listed_beside<VehicleBlockDto>({"code", "servicePatternId"}, {{"patternName", "Vacances"}}), serve_blocks,
         [](const App& a, const Uuid& id) { return a.selected_block == id && a.read(a.new_block_code).empty(); },
         "POST /api/networks/" + kNet.to_string() + "/vehicle-blocks", true},
        {"a vehicle block coded by the server", Screen::VehicleBlocks, [](CreateRig&) {}, Message{CreateVehicleBlock{}},
         "/api/networks/" + kNet.to_string() + "/vehicle-blocks",
         listed_beside<VehicleBlockDto>({"servicePatternId"}, {{"code", "V-12"}, {"patternName", "Vacances"}}), serve_blocks,
         [](const App& a, const Uuid& id) { return a.selected_block == id; },
         "POST /api/networks/" + kNet.to_string() + "/vehicle-blocks", true, false},
        {"a duty with its code", Screen::DriverDuties, [](CreateRig& h) { h.send(NewDutyCodeChanged{"S4"}); },
         Message{CreateDriverDuty{}}, "/api/networks/" + kNet.to_string() + "/driver-duties",
         listed_beside<DutyDto>({"code", "servicePatternId"}, {}), serve_duties,
         [](const App& a, const Uuid& id) { return a.selected_duty == id && a.read(a.new_duty_code).empty(); },
         "POST /api/networks/" + kNet.to_string() + "/driver-duties", true},
        // A new PTA, a segment chain (its id the client's) and a user account: the form takes
        // the record made, and a press after that writes it.
        {"a PTA", Screen::DayPlanning,
         [](CreateRig& h) {
             h.send(NewPta{});
             h.send(PtaFieldChanged{"name", "Grève 12"});
             h.send(PtaFieldChanged{"coverage", "50"});
         },
         Message{SavePta{}}, "/api/networks/" + kNet.to_string() + "/pta", Object{{"networkId", kNet.to_string()}}, serve_ptas,
         [](const App& a, const Uuid& id) { return a.pta_editing_id == id; }, "PUT /api/pta/{id}"},
        {"an incident", Screen::DayPlanning,
         [](CreateRig& h) {
             h.send(SelectIncident{std::nullopt});
             h.send(IncidentFieldChanged{"desc", "Porte arrière bloquée"});
         },
         Message{SaveIncident{}}, "/api/incidents", Object{}, serve_incidents,
         [](const App& a, const Uuid& id) { return a.day_screen->incident_form.editing_id == id; }, "PUT /api/incidents/{id}"},
        {"a segment chain", Screen::DayPlanning,
         [](CreateRig& h) {
             h.send(SegmentChainFieldChanged{"code", "E1"});
             h.send(AddChainSegment{kStop1});
             h.send(AddChainSegment{kStop2});
         },
         Message{SaveSegmentChain{}}, "/api/segment-chains", Object{}, serve_chains,
         [](const App& a, const Uuid& id) { return a.chain_editing_id == id; }, "PUT /api/segment-chains/{id}"},
        {"a user account", Screen::Settings,
         [](CreateRig& h) {
             h.send(SelectUserAccount{std::nullopt});
             h.send(UserAccountFieldChanged{"username", "mdurand"});
             h.send(UserAccountFieldChanged{"display_name", "M. Durand"});
             h.send(UserAccountFieldChanged{"password", "Secret-2026!"});
         },
         Message{SaveUserAccount{}}, "/api/users", Object{{"modules", json::Value::Array{}}, {"readOnlyModules", json::Value::Array{}}},
         serve_accounts, [](const App& a, const Uuid& id) { return a.user_account_form.editing_id == id; }, "PUT /api/users/{id}"},
        {"a duty coded by the server", Screen::DriverDuties, [](CreateRig&) {}, Message{CreateDriverDuty{}},
         "/api/networks/" + kNet.to_string() + "/driver-duties", listed_beside<DutyDto>({"servicePatternId"}, {{"code", "S-3"}}),
         serve_duties, [](const App& a, const Uuid& id) { return a.selected_duty == id; },
         "POST /api/networks/" + kNet.to_string() + "/driver-duties", true, false},
    };
    return all;
}

/// What the user changes on the form of each kind after a press that waits (none for the due
/// list's order, which has no form).
void (*changed_after(const CreateKind& k))(CreateRig&) {
    const std::string name = k.name;
    if (name == "a new line") return [](CreateRig& h) { h.send(LineFieldChanged{"L8", "code"}); };
    if (name == "a route drawn") return [](CreateRig& h) { h.send(RouteDraftNameChanged{"Mairie - Gare"}); };
    if (name == "a draft") return [](CreateRig& h) { h.send(DraftNameChanged{"Été"}); };
    if (name == "a regime") return [](CreateRig& h) { h.send(RegimeNameChanged{"Été"}); };
    if (name == "a roster") return [](CreateRig& h) { h.send(NewRosterNameChanged{"Été"}); };
    if (name == "an unavailability") return [](CreateRig& h) { h.send(SelectUnavailabilityDriver{1}); };
    // The working day changed: the incident pressed stays of the day it was pressed on.
    if (name == "an incident") return [](CreateRig& h) { h.app.enter_day(Date{2031, 1, 2}); };
    if (name == "a PTA") return [](CreateRig& h) { h.send(PtaFieldChanged{"name", "Grève 13"}); };
    if (name == "a segment chain") return [](CreateRig& h) { h.send(SegmentChainFieldChanged{"code", "E2"}); };
    if (name == "a user account") return [](CreateRig& h) { h.send(UserAccountFieldChanged{"username", "pmartin"}); };
    if (name.starts_with("a vehicle block")) return [](CreateRig& h) { h.send(NewBlockCodeChanged{"V9"}); };
    if (name.starts_with("a duty")) return [](CreateRig& h) { h.send(NewDutyCodeChanged{"S9"}); };
    return nullptr;
}

std::string with_id(std::string text, const Uuid& id) {
    if (const auto at = text.find("{id}"); at != std::string::npos) text.replace(at, 4, id.to_string());
    return text;
}

/// The writes since `from`, as "POST /api/lines".
std::vector<std::string> sent(const CreateRig& h, std::size_t from) {
    std::vector<std::string> out;
    for (const auto& r : h.writes(from))
        if (r.path != "/api/auth/logout" && r.path != "/api/auth/login") out.push_back(r.method + " " + r.path);
    return out;
}

/// The body the create of `k` sends, typed on the screen's lists as `serve` gives them.
json::Value body_of(const CreateKind& k) {
    CreateRig h;
    k.serve(h, {});
    h.server.on("POST", k.post, Reply::echo(201));
    h.on_screen(k.screen);
    k.type(h);
    const std::size_t from = h.mark();
    h.send(Message(k.press));
    for (const auto& r : h.writes(from))
        if (r.method == "POST" && r.path == k.post) return parsed(r.body);
    ADD_FAILURE() << "no POST " << k.post;
    return json::Value();
}

bool told(const CreateRig& h, ToastKind kind, std::string_view start) {
    return std::any_of(h.app.toasts.begin(), h.app.toasts.end(),
                       [&](const Toast& t) { return t.kind == kind && t.text.starts_with(start); });
}

/// The toasts shown, one a line.
std::string toasts(const CreateRig& h) {
    std::string all;
    for (const Toast& t : h.app.toasts) all += t.text + "\n";
    return all;
}

// Created, the session ended before the reply, logged in again, the screen's lists loaded: made
// once, the form takes it and says so, and the next press does not create it again; made twice,
// none is taken and the user is told; an equal record listed before the create, or another user
// logging in, takes nothing.
TEST(SessionEndCreates, TheMapsAndTheGraphsCreatesAreFoundByWhatTheySent) {
    const struct {
        const char* name;
        bool listed_before;
        int made;
        const char* user;
    } cases[] = {
        {"made once", false, 1, "marie.durand"},
        {"made twice", false, 2, "marie.durand"},
        {"not made, an equal record listed before", true, 0, "marie.durand"},
        {"made once, beside an equal record listed before", true, 1, "marie.durand"},
        {"made once, another user logs in", false, 1, "paul.martin"},
    };
    for (const CreateKind& k : kinds()) {
        const json::Value body = body_of(k);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            CreateRig h;
            std::vector<json::Value> listed;
            if (c.listed_before) listed.push_back(listed_as(body, kListed, k.filled));
            k.serve(h, listed);
            h.server.on("POST", k.post, Reply::echo(201));
            h.on_screen(k.screen);
            k.type(h);
            std::size_t from = h.mark();
            const std::vector<Message> late = h.held(h.app.update(Message(k.press)));
            ASSERT_EQ(sent(h, from), std::vector<std::string>{"POST " + k.post});

            if (c.made >= 1) listed.push_back(listed_as(body, kMade, k.filled));
            if (c.made >= 2) listed.push_back(listed_as(body, kMadeToo, k.filled));
            k.serve(h, listed);
            h.relogin(c.user);
            for (const Message& m : late) (void)h.deliver(Message(m));

            const bool same_user = std::string_view(c.user) == "marie.durand";
            // A block or duty without a code is not told from another planner's made meanwhile.
            const bool adopted = c.made == 1 && same_user && k.tells;
            // Another user's screens start anew: only the message tells.
            if (same_user) {
                EXPECT_EQ(k.took(h.app, kMade), adopted);
            }
            if (c.made == 0) {
                EXPECT_FALSE(k.took(h.app, kListed));
            }
            if (c.made == 2) {
                EXPECT_FALSE(k.took(h.app, kMadeToo));
            }
            EXPECT_EQ(told(h, ToastKind::Info, "Enregistré avant la fin de la session : "), adopted);
            EXPECT_EQ(told(h, ToastKind::Warning, "Plusieurs fiches correspondent"), c.made == 2);
            EXPECT_EQ(told(h, ToastKind::Warning, "Une fiche semblable a été créée"), c.made == 1 && same_user && !k.tells);
            if (!adopted) continue;
            // Pressed again: the record made is written, not made a second time.
            if (k.again.starts_with("PUT "))
                h.server.on("PUT", with_id(k.again, kMade).substr(4), Reply::json(200, json::encode(listed.back())));
            from = h.mark();
            h.send(Message(k.press));
            const std::vector<std::string> expected =
                k.again.empty() ? std::vector<std::string>{} : std::vector<std::string>{with_id(k.again, kMade)};
            EXPECT_EQ(sent(h, from), expected);
        }
    }
}

// Pressed again before the lists of the next login landed: the press waits for a read of its
// list, then writes the record made (or, for a draft, a block or a duty, sends nothing); when that read fails, it
// says so and sends nothing.
TEST(SessionEndCreates, APressBeforeTheListToldWaitsForItsRead) {
    for (const CreateKind& k : kinds()) {
        const json::Value body = body_of(k);
        for (const bool list_loads : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (list_loads ? ", the list loads" : ", the list does not load"));
            CreateRig h;
            k.serve(h, {});
            h.server.on("POST", k.post, Reply::echo(201));
            h.on_screen(k.screen);
            k.type(h);
            const std::vector<Message> late = h.held(h.app.update(Message(k.press)));
            const json::Value made = listed_as(body, kMade, k.filled);
            k.serve(h, {made});
            if (k.again.starts_with("PUT ")) h.server.on("PUT", with_id(k.again, kMade).substr(4), Reply::json(200, json::encode(made)));
            h.send(Logout{});
            h.app.login_username = "marie.durand";
            h.app.login_password = "pw";
            // The login's loads held.
            std::vector<Message> loads;
            for (Message& m : h.held(h.app.update(Message{Login{}})))
                for (Message& load : h.held(h.app.update(std::move(m)))) loads.push_back(std::move(load));
            if (!list_loads) {
                h.server.on("GET", "/api/networks", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/networks/" + kNet.to_string() + "/map", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/lines/" + kLine.to_string() + "/graph", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/work-orders", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/rosters", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/unavailabilities", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/networks/" + kNet.to_string() + "/pta", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/segment-chains", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/incidents", Reply::json(500, R"({"detail":"Erreur"})"));
                h.server.on("GET", "/api/users", Reply::json(500, R"({"detail":"Erreur"})"));
                for (const char* board : {"/vehicle-blocks", "/driver-duties"})
                    h.server.on("GET", "/api/networks/" + kNet.to_string() + board, Reply::json(500, R"({"detail":"Erreur"})"));
            }
            h.app.toasts.clear();
            const std::size_t from = h.mark();
            h.send(Message(k.press));
            if (list_loads && !k.tells) {
                // Not told from another planner's: nothing taken, nothing sent, and the user is told.
                EXPECT_EQ(sent(h, from), std::vector<std::string>{});
                EXPECT_FALSE(told(h, ToastKind::Info, "Enregistré avant la fin de la session : "));
                EXPECT_TRUE(told(h, ToastKind::Warning, "Une fiche semblable a été créée")) << toasts(h);
            } else if (list_loads) {
                const std::vector<std::string> expected = k.again.empty() || k.answers_waiting_press
                                                              ? std::vector<std::string>{}
                                                              : std::vector<std::string>{with_id(k.again, kMade)};
                EXPECT_EQ(sent(h, from), expected);
                EXPECT_TRUE(told(h, ToastKind::Info, "Enregistré avant la fin de la session : "));
                // The press is answered by the record taken: its emptied form is not checked again.
                EXPECT_FALSE(told(h, ToastKind::Warning, "")) << toasts(h);
            } else {
                EXPECT_EQ(sent(h, from), std::vector<std::string>{});
                EXPECT_TRUE(told(h, ToastKind::Warning, "Non enregistré : la liste n'a pas pu être rechargée"));
            }
            for (Message& m : loads) h.drive(h.app.update(std::move(m)));
            for (const Message& m : late) h.drive(h.app.update(Message(m)));
            EXPECT_TRUE(h.app.replies.waiting.empty());
        }
    }
}

/// `body` without its `id` (a client's id is new each press) and its password (the session's end
/// wipes the one typed).
json::Value compared(json::Value body) {
    if (auto* members = body.get_if<Object>()) {
        members->erase("id");
        members->erase("password");
    }
    return body;
}

/// The bodies of the POSTs to `path` since `from`, as `compared`.
std::vector<json::Value> posted(const CreateRig& h, std::size_t from, const std::string& path) {
    std::vector<json::Value> out;
    for (const auto& r : h.writes(from))
        if (r.method == "POST" && r.path == path) out.push_back(compared(parsed(r.body)));
    return out;
}

// Pressed again before the lists of the next login landed, then the form changed (another code,
// name or driver typed) before the list it waits for lands, telling nothing was made: the press
// goes as it was pressed, one POST, its body the press's, never the form shown when the list lands.
TEST(SessionEndCreates, APressThatWaitedForItsListGoesAsItWasPressed) {
    for (const CreateKind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const json::Value pressed = compared(body_of(k));
        CreateRig h;
        k.serve(h, {});
        h.server.on("POST", k.post, Reply::echo(201));
        h.on_screen(k.screen);
        k.type(h);
        const std::vector<Message> late = h.held(h.app.update(Message(k.press)));
        h.send(Logout{});
        h.app.login_username = "marie.durand";
        h.app.login_password = "pw";
        // The login's loads held.
        std::vector<Message> loads;
        for (Message& m : h.held(h.app.update(Message{Login{}})))
            for (Message& load : h.held(h.app.update(std::move(m)))) loads.push_back(std::move(load));
        const std::size_t from = h.mark();
        h.app.toasts.clear();
        // The press waits for a read of its list, held until the form has changed.
        const std::vector<Message> lists = h.held(h.app.update(Message(k.press)));
        if (void (*after)(CreateRig&) = changed_after(k)) after(h);
        for (const Message& m : lists) h.drive(h.app.update(Message(m)));
        EXPECT_EQ(posted(h, from, k.post), std::vector<json::Value>{pressed}) << toasts(h);
        EXPECT_EQ(sent(h, from), std::vector<std::string>{"POST " + k.post});
        for (Message& m : loads) h.drive(h.app.update(std::move(m)));
        for (const Message& m : late) h.drive(h.app.update(Message(m)));
        EXPECT_EQ(sent(h, from), std::vector<std::string>{"POST " + k.post}) << "made once";
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

// A new account saved while a save of another account waits for that account (its delete out):
// keyed by its own account, the create goes at once, and the session ends before its reply. The
// accounts read after the next login tell it was made: the form takes it, and the next save
// writes it, not a second account.
TEST(SessionEndCreates, ACreateBesideASaveOfAnotherAccountIsMadeOnce) {
    const Uuid listed = kListed;
    const std::string account = R"({"id":")" + listed.to_string() +
                                R"(","username":"sylvie","displayName":"Sylvie","role":"Operator","active":true,"modules":[],"readOnlyModules":[]})";
    CreateRig h;
    serve_accounts(h, {parsed(account)});
    h.server.on("DELETE", "/api/users/" + listed.to_string(), Reply::empty(204));
    h.server.on("PUT", "/api/users/" + listed.to_string(), Reply::json(200, account));
    h.server.on("POST", "/api/users", Reply::echo(201));
    h.on_screen(Screen::Settings);
    // The delete's reply held; a save of that account waits for it, and a new account goes beside.
    std::vector<Message> deleted = h.held(h.app.update(Message{DeleteUserAccount{listed}}));
    h.send(SelectUserAccount{listed});
    h.send(UserAccountFieldChanged{"display_name", "Sylvie M."});
    h.send(SaveUserAccount{});
    h.send(SelectUserAccount{std::nullopt});
    h.send(UserAccountFieldChanged{"username", "mdurand"});
    h.send(UserAccountFieldChanged{"display_name", "M. Durand"});
    h.send(UserAccountFieldChanged{"password", "Secret-2026!"});
    const std::size_t from = h.mark();
    // Its reply is held as the session ends.
    std::vector<Message> late = h.held(h.app.update(Message{SaveUserAccount{}}));
    const auto created = [&] {
        const std::vector<std::string> writes = sent(h, from);
        return std::find(writes.begin(), writes.end(), std::string("POST /api/users")) != writes.end();
    };
    // The delete lands and the save that waited for it goes.
    std::vector<Message> pending = std::move(deleted);
    while (!pending.empty()) {
        Message m = std::move(pending.front());
        pending.erase(pending.begin());
        for (Message& next : h.held(h.app.update(std::move(m)))) pending.push_back(std::move(next));
    }
    ASSERT_TRUE(created()) << toasts(h);
    json::Value body;
    for (const auto& r : h.writes(from))
        if (r.method == "POST" && r.path == "/api/users") body = parsed(r.body);
    serve_accounts(h, {listed_as(body, kMade, Object{{"modules", json::Value::Array{}}, {"readOnlyModules", json::Value::Array{}}})});
    h.relogin("marie.durand");
    for (Message& m : late) (void)h.deliver(std::move(m));
    EXPECT_TRUE(told(h, ToastKind::Info, "Enregistré avant la fin de la session : ")) << toasts(h);
    EXPECT_EQ(h.app.user_account_form.editing_id, std::optional<Uuid>(kMade));
    h.server.on("PUT", "/api/users/" + kMade.to_string(), Reply::json(200, json::encode(listed_as(body, kMade, Object{}))));
    const std::size_t again = h.mark();
    h.send(SaveUserAccount{});
    EXPECT_EQ(sent(h, again), std::vector<std::string>{"PUT /api/users/" + kMade.to_string()});
}

}  // namespace session_end_creates
}  // namespace melvora::app
