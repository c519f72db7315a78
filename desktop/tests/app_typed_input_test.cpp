// What the user typed survives the server's answer and a press of what is already open: a create
// form keeps its text through a refusal and is emptied once by its own acceptance; a list, board or
// chip pressed again on its open record keeps the form as typed and asks nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/records.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"
#include "app/state/day_state.hpp"
#include "app_test_support.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace typed_input {

using testing::Reply;

Uuid tid(int n) { return test::numbered_uuid(n, 0x70, 0x80); }
std::string tids(int n) { return tid(n).to_string(); }
const std::string kNet = "/api/networks/" + tids(1);

/// Logged in, network 1 chosen, fresh ids numbered from 200.
struct Rig : test::Harness {
    int next_id = 200;
    Rig() {
        login();
        app.enter(Scope::Network, tid(1));
        app.services.new_uuid = [this] { return tid(next_id++); };
        // Reloads after a success stay quiet.
        app.enter_screen(Screen::Customers);
        server.on("GET", "/api/customers", Reply::json(200, "[]"));
    }
    std::size_t requests_since(std::size_t from) const { return server.requests().size() - from; }
    std::vector<Toast> errors() const { return toasts_of({ToastKind::Error}); }
};

ServicePatternDto active_regime(int n) {
    ServicePatternDto p;
    p.id = tid(n);
    p.code = "R" + std::to_string(n);
    p.activeOnDate = true;
    return p;
}

AdaptedTransportPlanDto plan(int n, std::string name, std::int32_t coverage) {
    AdaptedTransportPlanDto p;
    p.id = tid(n);
    p.name = std::move(name);
    p.kind = "Strike";
    p.defaultReason = "Strike";
    p.coveragePercent = coverage;
    return p;
}

/// A create form of one text beside its button.
struct CreateForm {
    const char* name;
    std::function<void(App&)> prepare;
    std::function<Message(std::string)> type;
    Message press;
    std::string method;
    std::string path;
    std::function<std::string(const App&)> typed;
    /// A blank text still creates (a record the server names); else the press sends nothing.
    bool blank_creates;
};

std::vector<CreateForm> create_forms() {
    return {
        {"block",
         [](App& a) {
             BlockBoardDto board;
             board.patterns = {active_regime(3)};
             a.block_board = board;
         },
         [](std::string t) { return Message{NewBlockCodeChanged{std::move(t)}}; }, CreateVehicleBlock{}, "POST",
         kNet + "/vehicle-blocks", [](const App& a) { return a.read(a.new_block_code); }, true},
        {"duty",
         [](App& a) {
             DutyBoardDto board;
             board.patterns = {active_regime(3)};
             a.duty_board = board;
         },
         [](std::string t) { return Message{NewDutyCodeChanged{std::move(t)}}; }, CreateDriverDuty{}, "POST",
         kNet + "/driver-duties", [](const App& a) { return a.read(a.new_duty_code); }, true},
        {"network draft", [](App&) {}, [](std::string t) { return Message{DraftNameChanged{std::move(t)}}; }, CreateDraft{},
         "POST", kNet + "/variants", [](const App& a) { return a.draft_name; }, false},
        {"adapted plan", [](App&) {}, [](std::string t) { return Message{PtaFieldChanged{"name", std::move(t)}}; }, SavePta{},
         "POST", kNet + "/pta", [](const App& a) { return a.pta_form.get("name"); }, false},
    };
}

std::string created_reply(const CreateForm& f) {
    if (std::string(f.name) == "network draft") return R"({"id":")" + tids(40) + R"(","name":"V12"})";
    if (std::string(f.name) == "adapted plan") return R"({"id":")" + tids(40) + R"(","name":"V12","kind":"Strike"})";
    return R"({"id":")" + tids(40) + R"("})";
}

// Type, press, answer: a refusal (409 or 500) keeps the text with one error toast; an acceptance
// empties the form, and pressing again does not send the text a second time.
TEST(CreateForms, TheTextStaysUntilItsOwnAcceptanceEmptiesIt) {
    for (const CreateForm& f : create_forms())
        for (const int status : {0, 409, 500}) {
            SCOPED_TRACE(std::string(f.name) + " answered " + (status ? std::to_string(status) : "200"));
            Rig h;
            f.prepare(h.app);
            h.server.on(f.method, f.path,
                        status ? Reply::json(status, R"({"detail":"Code déjà pris"})") : Reply::json(200, created_reply(f)));
            h.send(f.type("V12"));
            h.app.toasts.clear();
            const std::size_t from = h.mark();
            h.send(f.press);
            ASSERT_EQ(h.writes(from).size(), 1u);
            EXPECT_EQ(h.writes(from)[0].method + " " + h.writes(from)[0].path, f.method + " " + f.path);
            if (status) {
                EXPECT_EQ(f.typed(h.app), "V12");
                ASSERT_EQ(h.errors().size(), 1u);
                EXPECT_NE(h.errors()[0].text.find("Code déjà pris"), std::string::npos) << h.errors()[0].text;
                continue;
            }
            EXPECT_TRUE(h.errors().empty());
            EXPECT_EQ(f.typed(h.app), "");
            const std::size_t again = h.mark();
            h.send(f.press);
            const auto sent = h.writes(again);
            if (!f.blank_creates) {
                EXPECT_TRUE(sent.empty()) << "the second press sent";
            } else {
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(sent[0].body.find("V12"), std::string::npos) << sent[0].body;
            }
        }
}

// Type, press, type another text while the create is on its way, then its acceptance: the text
// typed since stays, and the next press creates it.
TEST(CreateForms, TextTypedWhileTheCreateIsOnItsWayStays) {
    for (const CreateForm& f : create_forms()) {
        SCOPED_TRACE(f.name);
        Rig h;
        f.prepare(h.app);
        h.server.on(f.method, f.path, Reply::json(200, created_reply(f)));
        h.send(f.type("V12"));
        h.runtime.run(h.app.update(f.press));
        std::vector<Message> held;
        for (auto& any : h.runtime.take_finished()) held.push_back(any.take<Message>());
        ASSERT_EQ(held.size(), 1u);
        h.send(f.type("V13"));
        h.send(std::move(held[0]));
        EXPECT_EQ(f.typed(h.app), "V13") << "the create's acceptance emptied what was typed since";
    }
}

// "Code voiture…" and "Code service…" belong to their network: typed on network 1, they are empty
// on network 2, whose create sends none of it.
TEST(CreateForms, TheCodeFieldsBelongToTheirNetwork) {
    for (const CreateForm& f : create_forms()) {
        if (std::string(f.name) != "block" && std::string(f.name) != "duty") continue;
        SCOPED_TRACE(f.name);
        Rig h;
        h.send(f.type("V12"));
        h.app.enter(Scope::Network, tid(2));
        f.prepare(h.app);
        EXPECT_EQ(f.typed(h.app), "");
        const std::string path = "/api/networks/" + tids(2) + f.path.substr(kNet.size());
        h.server.on(f.method, path, Reply::json(200, created_reply(f)));
        const std::size_t from = h.mark();
        h.send(f.press);
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].path, path);
        EXPECT_EQ(sent[0].body.find("V12"), std::string::npos) << sent[0].body;
    }
}

// "Éditer" on "Grève", coverage 55, "Enregistrer PTA" accepted: the form is a new plan again,
// wholly empty, and the next "+ Créer PTA" sends nothing.
TEST(CreateForms, AnEditedPlanSavedLeavesAnEmptyFormThatSendsNothing) {
    Rig h;
    h.app.enter_screen(Screen::DayPlanning);
    h.app.put(h.app.adapted_plans, {plan(5, "Neige", 60), plan(6, "Grève", 70)});
    h.server.on("PUT", "/api/pta/" + tids(6), Reply::json(200, R"({"id":")" + tids(6) + R"("})"));
    h.send(EditPta{tid(6)});
    h.send(PtaFieldChanged{"coverage", "55"});
    const std::size_t from = h.mark();
    h.send(SavePta{});
    ASSERT_EQ(h.writes(from).size(), 1u);
    EXPECT_EQ(h.app.pta_editing_id, std::nullopt);
    EXPECT_EQ(h.app.pta_form.get("name"), "");
    EXPECT_EQ(h.app.pta_form.get("coverage"), "70");
    EXPECT_FALSE(h.app.pta_form.edited.any());
    const std::size_t again = h.mark();
    h.send(SavePta{});
    EXPECT_TRUE(h.writes(again).empty()) << "a second plan was created";
}

// An apply or a revert the server accepts with an empty summary is still told, and the day
// reloads to show the services it cancelled or brought back.
TEST(AdaptedPlanDays, AnEmptySummaryStillToastsAndReloads) {
    for (const bool revert : {false, true}) {
        SCOPED_TRACE(revert ? "revert" : "apply");
        Rig h;
        h.app.enter_screen(Screen::DayPlanning);
        const std::string day = h.app.selected_date.get().to_string();
        const std::string path = revert ? "/api/planning/" + day + "/pta/revert" : "/api/pta/" + tids(6) + "/apply";
        h.server.on("POST", path, Reply::json(200, R"({"date":")" + day + R"(","planName":"Grève","message":""})"));
        h.app.toasts.clear();
        const std::size_t from = h.mark();
        if (revert) h.send(RevertAdaptedPlan{});
        else h.send(ApplyAdaptedPlan{tid(6)});
        ASSERT_EQ(h.writes(from).size(), 1u);
        const auto successes = h.toasts_of({ToastKind::Success});
        ASSERT_EQ(successes.size(), 1u);
        EXPECT_EQ(successes[0].text, revert ? "PTA annulé sur la journée" : "PTA appliqué sur la journée");
        bool reloaded = false;
        for (const std::string& t : h.targets(from)) reloaded = reloaded || t.find("GET /api/planning/" + day) == 0;
        EXPECT_TRUE(reloaded) << "the day was not loaded again";
    }
}

/// A list, board or chip that opens a record of two (ids 10 and 11) in a form.
struct OpenRecord {
    const char* name;
    std::function<void(App&)> prepare;
    std::function<Message(int)> open;
    Message type;  ///< types "tapé" into a text of the form
    std::function<std::string(const App&)> typed;
};

Driver listed_driver(int n) {
    Driver d;
    d.id = tid(n);
    d.lastName = "NOM" + std::to_string(n);
    d.notes = "notes " + std::to_string(n);
    return d;
}

DayPlanDto two_services() {
    DayPlanDto plan;
    for (int n : {10, 11}) {
        CirculationDto& c = plan.circulations.emplace_back();
        c.segmentId = tid(n);
        c.code = "S" + std::to_string(n);
        c.notes = "notes " + std::to_string(n);
    }
    return plan;
}

NetworkMapDto two_stops() {
    NetworkMapDto m;
    m.networkId = tid(1);
    for (int n : {10, 11}) {
        MapStopDto& s = m.stops.emplace_back();
        s.id = tid(n);
        s.code = "A" + std::to_string(n);
        s.name = "Arrêt " + std::to_string(n);
        s.lon = 4.6;
        s.lat = 44.7;
    }
    return m;
}

/// Two stops and the two links between them, ids 10 and 11.
NetworkMapDto two_links() {
    NetworkMapDto m = two_stops();
    for (int n : {10, 11}) {
        MapLinkDto& l = m.links.emplace_back();
        l.id = tid(n);
        l.from = tid(n == 10 ? 10 : 11);
        l.to = tid(n == 10 ? 11 : 10);
        l.travelTime = 60.0 * n;
    }
    return m;
}

TimeDistanceGraphDto two_trips() {
    TimeDistanceGraphDto g;
    g.routes.emplace_back();
    for (int n : {10, 11}) {
        GraphTripDto& t = g.trips.emplace_back();
        t.id = tid(n);
        t.code = "C" + std::to_string(n);
        t.departures = {28800, 29400};
        t.arrivals = {28800, 29400};
        t.servicePatternId = tid(3);
    }
    return g;
}

std::vector<OpenRecord> open_records() {
    return {
        {"driver list", [](App& a) { a.enter_screen(Screen::Staff); a.drivers = {listed_driver(10), listed_driver(11)}; },
         [](int n) { return Message{SelectDriver{tid(n)}}; }, DriverFieldChanged{"notes", "tapé"},
         [](const App& a) { return a.driver_form.notes; }},
        {"establishment list",
         [](App& a) {
             Establishment e;
             for (int n : {10, 11}) {
                 e.id = tid(n);
                 e.name = "Dépôt " + std::to_string(n);
                 a.establishments.confirm(e);
             }
         },
         [](int n) { return Message{SelectEstablishment{tid(n)}}; }, EstablishmentFieldChanged{"name", "tapé"},
         [](const App& a) { return a.establishment_form.name; }},
        {"parts list",
         [](App& a) {
             for (int n : {10, 11}) {
                 Part p;
                 p.id = tid(n);
                 p.name = "Pièce " + std::to_string(n);
                 a.parts.confirm(p);
             }
         },
         [](int n) { return Message{SelectPart{tid(n)}}; }, PartFieldChanged{"name", "tapé"},
         [](const App& a) { return a.part_form.name; }},
        {"incident list",
         [](App& a) {
             std::vector<Incident> list;
             for (int n : {10, 11}) {
                 Incident i;
                 i.id = tid(n);
                 i.description = "incident " + std::to_string(n);
                 list.push_back(i);
             }
             a.incidents = list;
         },
         [](int n) { return Message{SelectIncident{tid(n)}}; }, IncidentFieldChanged{"desc", "tapé"},
         [](const App& a) { return a.day_screen->incident_form.desc; }},
        {"chain list",
         [](App& a) {
             std::vector<SegmentChain> list;
             for (int n : {10, 11}) {
                 SegmentChain c;
                 c.id = tid(n);
                 c.code = "E" + std::to_string(n);
                 list.push_back(c);
             }
             a.segment_chains = list;
         },
         [](int n) { return Message{SelectSegmentChain{tid(n)}}; }, SegmentChainFieldChanged{"label", "tapé"},
         [](const App& a) { return a.chain_form.label; }},
        {"adapted plan \"Éditer\"", [](App& a) { a.put(a.adapted_plans, {plan(10, "Neige", 60), plan(11, "Grève", 70)}); },
         [](int n) { return Message{EditPta{tid(n)}}; }, PtaFieldChanged{"name", "tapé"},
         [](const App& a) { return a.pta_form.get("name"); }},
        {"planning board", [](App& a) { a.enter_screen(Screen::DayPlanning); a.day_plan = two_services(); },
         [](int n) { return Message{SelectPlanningItem{tid(n)}}; }, ItemNotesChanged{"tapé"},
         [](const App& a) { return a.item_notes; }},
        {"map stop list", [](App& a) { a.network_map = two_stops(); }, [](int n) { return Message{SelectStop{tid(n)}}; },
         StopFieldChanged{"tapé", "name"}, [](const App& a) { return a.stop_form ? a.stop_form->name : std::string("<closed>"); }},
        {"map \"Arrêts\" list", [](App& a) { a.network_map = two_stops(); }, [](int n) { return Message{FocusStop{tid(n)}}; },
         StopFieldChanged{"tapé", "name"}, [](const App& a) { return a.stop_form ? a.stop_form->name : std::string("<closed>"); }},
        {"map link", [](App& a) { a.network_map = two_links(); }, [](int n) { return Message{SelectLink{tid(n)}}; },
         LinkTravelTimeChanged{"tapé"}, [](const App& a) { return a.link_travel_time_text; }},
        {"graph grid", [](App& a) { a.line_graph = two_trips(); }, [](int n) { return Message{SelectGraphTrip{tid(n)}}; },
         TripFormFieldChanged{"notes", "tapé"}, [](const App& a) { return a.trip_form_notes; }},
        {"block board",
         [](App& a) {
             BlockBoardDto board;
             for (int n : {10, 11}) {
                 VehicleBlockDto& b = board.blocks.emplace_back();
                 b.id = tid(n);
                 b.code = "V" + std::to_string(n);
             }
             a.block_board = board;
         },
         [](int n) { return Message{SelectVehicleBlock{tid(n)}}; }, VehicleBlockFieldChanged{"notes", "tapé"},
         [](const App& a) { return a.block_form_notes; }},
    };
}

// Open record 10, type, press record 10 again: the form keeps what was typed and nothing is
// asked of the server; record 11 then fills the form afresh.
TEST(OpenRecords, PressingTheOpenRecordAgainKeepsWhatWasTyped) {
    for (const OpenRecord& r : open_records()) {
        SCOPED_TRACE(r.name);
        Rig h;
        r.prepare(h.app);
        h.send(r.open(10));
        h.send(Message(r.type));
        ASSERT_EQ(r.typed(h.app), "tapé");
        const std::size_t from = h.mark();
        h.send(r.open(10));
        EXPECT_EQ(r.typed(h.app), "tapé");
        EXPECT_EQ(h.requests_since(from), 0u) << h.targets(from).front();
        h.send(r.open(11));
        EXPECT_NE(r.typed(h.app), "tapé");
    }
}

// The chip of the line already shown keeps the generator's regime and its preview.
TEST(OpenRecords, TheShownLinesChipKeepsTheGeneratorsChoices) {
    Rig h;
    h.app.enter_screen(Screen::Graph);
    h.app.enter(Scope::GraphLine, tid(20));
    h.app.line_graph = two_trips();
    h.send(SelectGeneratorPattern{tid(4)});
    ASSERT_EQ(h.app.generator_pattern, tid(4));
    const std::size_t from = h.mark();
    h.send(SelectGraphLine{tid(20)});
    EXPECT_EQ(h.app.generator_pattern, tid(4));
    EXPECT_EQ(h.requests_since(from), 0u);
}

// "Santé" with a stop form and a link editor holding edits, or with a route's stops being
// edited: they stay as they are, and the route keeps its source.
TEST(OpenRecords, TheHealthReportClosesNoFormThatHoldsEdits) {
    Rig h;
    h.app.enter_screen(Screen::NetworkMap);
    h.app.network_map = two_stops();
    h.server.on("GET", kNet + "/health", Reply::json(200, R"({"networkId":")" + tids(1) + R"(","score":80,"items":[]})"));
    h.send(SelectStop{tid(10)});
    h.send(StopFieldChanged{"tapé", "name"});
    h.send(LoadNetworkHealth{});
    ASSERT_TRUE(h.app.stop_form);
    EXPECT_EQ(h.app.stop_form->name, "tapé");

    h.app.enter(Scope::MapLine, tid(30));
    h.app.put(h.app.route_draft_source, tid(31));
    h.app.map_tool = MapTool::DrawRoute;
    h.send(LoadNetworkHealth{});
    EXPECT_EQ(h.app.selected_line.get(), tid(30));
    EXPECT_EQ(h.app.read(h.app.route_draft_source), tid(31));
}

// "Éditer arrêts" on R1, "Santé" answered, then the builder's button, straight away or after the
// line pressed again in the list: R1's itinerary goes out as an update of R1, and no new route is
// created on its line.
TEST(OpenRecords, AnItineraryEditedAcrossTheHealthReportUpdatesItsRoute) {
    for (const bool line_pressed_again : {false, true}) {
        SCOPED_TRACE(line_pressed_again ? "line pressed again" : "straight away");
        Rig h;
        h.app.enter_screen(Screen::NetworkMap);
        h.app.basemap = Basemap::None;
        NetworkMapDto map = two_stops();
        MapLineDto& line = map.lines.emplace_back();
        line.id = tid(30);
        line.shortName = "1";
        MapRouteDto& r1 = line.routes.emplace_back();
        r1.id = tid(31);
        r1.code = "R1";
        r1.name = "Gare → Campus";
        r1.stopIds = {tid(10), tid(11)};
        h.app.network_map = map;
        h.server.on("GET", kNet + "/health", Reply::json(200, R"({"networkId":")" + tids(1) + R"(","score":80,"items":[]})"));
        h.server.on("GET", kNet + "/map", Reply::json(200, R"({"networkId":")" + tids(1) + R"("})"));
        h.server.on("PUT", "/api/routes/" + tids(31), Reply::empty(204));
        h.server.on("POST", "/api/lines/" + tids(30) + "/routes", Reply::json(200, R"({"id":")" + tids(32) + R"("})"));
        h.send(SelectLine{tid(30)});
        h.send(EditRouteStops{tid(31)});
        h.send(LoadNetworkHealth{});
        if (line_pressed_again) h.send(SelectLine{tid(30)});
        const std::size_t from = h.mark();
        h.send(CreateRoute{});
        const auto sent = h.writes(from);
        EXPECT_EQ(sent.size(), 1u) << (h.app.toasts.empty() ? std::string() : h.app.toasts.back().text);
        if (sent.empty()) continue;
        EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT /api/routes/" + tids(31));
        EXPECT_NE(sent[0].body.find(R"("code":"R1")"), std::string::npos) << sent[0].body;
    }
}

// Incident or chain X open, X deleted by another client and the list reloaded: each save sends
// X's own id, never a fresh one.
TEST(DayRecordSaves, ARecordGoneFromTheListKeepsItsIdOverSaves) {
    struct Case {
        const char* name;
        std::function<void(App&)> list;
        Message open;
        Message save;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"incident",
         [](App& a) {
             Incident i;
             i.id = tid(10);
             i.description = "Porte";
             a.incidents = {i};
         },
         SelectIncident{tid(10)}, SaveIncident{}, "/api/incidents"},
        {"chain",
         [](App& a) {
             SegmentChain c;
             c.id = tid(10);
             c.code = "E1";
             c.steps = {{tid(50), 10}, {tid(51), 10}};
             a.segment_chains = {c};
         },
         SelectSegmentChain{tid(10)}, SaveSegmentChain{}, "/api/segment-chains"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig h;
        h.app.enter_screen(Screen::DayPlanning);
        c.list(h.app);
        h.send(Message(c.open));
        if (std::string(c.name) == "incident") h.app.incidents.clear();
        else h.app.segment_chains.clear();
        h.server.on("POST", c.path, Reply::json(500, R"({"detail":"Indisponible"})"));
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 2u);
        for (const auto& s : sent) EXPECT_NE(s.body.find(tids(10)), std::string::npos) << s.body;
    }
}

}  // namespace typed_input
}  // namespace melvora::app
