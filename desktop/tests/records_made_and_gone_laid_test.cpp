// A create or a delete laid over the reads of its list record by record: a read of the list that
// started before the write, answered after its acceptance, lands with the record created there and
// the record deleted left out, the other records as it read them, and the list is not read again
// for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/settings.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "app/update/declared_forms.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace made_and_gone_laid_test {

using testing::Reply;

// The same number gives the same id wherever it is used, so a record, the path that names it and
// the check that looks for it agree through n alone.
Uuid mid(int n) { return test::numbered_uuid(n, 0xe7); }
std::string sid(int n) { return mid(n).to_string(); }

/// Logged in; what a case opens is on screen, its list loaded. The server's list, read from now
/// on, holds record 2 as another planner changed it.
struct Rig : test::LoggedInHarness {
    // Gives back the messages the task ends in without handing them to the app, so that a case
    // chooses when each reply lands and in what order.
    std::vector<Message> run_held(Task t) { return held(std::move(t)); }
    /// Hands the replies over; what they start is returned, not run.
    Task deliver_all(std::vector<Message> replies) {
        // A reply can start further work, so the tasks are gathered into one batch: the caller
        // drives it to let that work happen, or keeps it to leave it undone.
        std::vector<Task> started;
        for (Message& m : replies) started.push_back(app.update(std::move(m)));
        return Task::batch(std::move(started));
    }
    // Counts the requests sent since the mark `from` that read exactly this path. The comparison
    // is on the whole target, so a write to the same path does not count.
    std::size_t reads_of(std::size_t from, const std::string& list) const {
        std::size_t n = 0;
        for (const std::string& t : targets(from)) n += t == "GET " + list ? 1 : 0;
        return n;
    }
};

// The timetable graph of line 91 on network 90: trips 1 and 2 run on regime 70, regime 71 has none.

ServicePatternDto regime(int n, std::string name) {
    ServicePatternDto p;
    p.id = mid(n);
    p.code = "R" + std::to_string(n);
    p.name = std::move(name);
    p.weekdays = "MondayToFriday";
    p.startDate = Date{2026, 9, 1};
    p.endDate = Date{2027, 7, 4};
    p.weekParity = "All";
    p.kind = "Regular";
    return p;
}

// Only the name of regime 71 varies from one graph to another. That is how a check tells which
// answer of the server is on screen.
TimeDistanceGraphDto graph(const std::string& other_name) {
    TimeDistanceGraphDto g;
    g.line.id = mid(91);
    g.routes.resize(1);
    g.routes[0].axisIndexes = {0, 1};
    g.stops.resize(2);
    for (int n = 1; n <= 2; ++n) {
        GraphTripDto t;
        t.id = mid(n);
        t.code = "A" + std::to_string(n);
        // One time for each of the two stops, in seconds: trip 1 gets 3600 * 7 = 25200 and 26100,
        // trip 2 gets 28800 and 29700.
        t.departures = {3600 * (6 + n), 3600 * (6 + n) + 900};
        t.arrivals = t.departures;
        t.servicePatternId = mid(70);
        g.trips.push_back(t);
    }
    // Regime 70 carries both trips and can be deleted with them; regime 71 is touched by no case,
    // so its name can only change through a read.
    g.patterns = std::vector<ServicePatternDto>{regime(70, "Semaine"), regime(71, other_name)};
    return g;
}

std::string graph_path() { return "/api/lines/" + sid(91) + "/graph"; }

// Loads the graph once, then changes what the server will answer. The scopes, the screen and the
// day come before the reload, which reads what they have selected.
void open_graph(Rig& h) {
    h.app.enter(Scope::Network, mid(90));
    h.app.enter(Scope::GraphLine, mid(91));
    h.app.enter_screen(Screen::Graph);
    // A Monday between 1 September 2026 and 4 July 2027, so both regimes, which run from Monday to
    // Friday, cover the day shown.
    h.app.enter_day(Date{2027, 3, 15});
    h.server.on("GET", "/api/networks/" + sid(90) + "/lines", Reply::json(200, "[]"));
    h.server.on("GET", graph_path(), Reply::json(200, json::encode(graph("Vacances"))));
    h.drive(h.app.reload_screen());
    // Registered after the first load: the app still shows "Vacances", and "Vacances d'été" can
    // reach it only through a read started from here on.
    h.server.on("GET", graph_path(), Reply::json(200, json::encode(graph("Vacances d'été"))));
}

// Null when no graph is loaded, when the graph came without regimes or when none has this id. The
// pointer looks into the app's own graph, so it must not be kept across an update.
const ServicePatternDto* regime_of(const App& a, const Uuid& id) {
    if (!a.line_graph || !a.line_graph->patterns) return nullptr;
    for (const ServicePatternDto& p : *a.line_graph->patterns)
        if (p.id == id) return &p;
    return nullptr;
}

// Says what is wrong in the graph on screen, or gives an empty string when all is as expected. A
// case passes `made` or `gone`, and the one left empty is not checked.
std::string regimes_wrong(const App& a, std::optional<Uuid> made, std::optional<Uuid> gone) {
    // Checked first, because it proves the older read landed. Had the app dropped that read, the
    // regime created would still be there and the other checks would pass for nothing.
    const ServicePatternDto* other = regime_of(a, mid(71));
    if (!other || other->name != std::optional<std::string>("Vacances d'été")) return "regime 71 not as read";
    if (made && !regime_of(a, *made)) return "the regime created is missing";
    if (gone && regime_of(a, *gone)) return "the regime deleted is shown";
    // The graph can be dereferenced here without a test: regime 71 was found in it above. The
    // older read still holds trips 1 and 2 on regime 70, so leaving out the regime alone is not
    // enough.
    if (gone && std::any_of(a.line_graph->trips.begin(), a.line_graph->trips.end(),
                            [&](const GraphTripDto& t) { return t.servicePatternId == *gone; }))
        return "a trip of the regime deleted is shown";
    return {};
}

// The map of network 90: lines 31 and 32.

NetworkMapDto map_of(const std::string& other_code) {
    NetworkMapDto map;
    map.networkId = mid(90);
    map.name = "Réseau";
    for (int n : {31, 32}) {
        MapLineDto line;
        line.id = mid(n);
        line.code = n == 31 ? "L1" : other_code;
        line.mode = "Bus";
        map.lines.push_back(line);
    }
    return map;
}

std::string map_path() { return "/api/networks/" + sid(90) + "/map"; }

void open_map(Rig& h) {
    h.app.enter_screen(Screen::NetworkMap);
    h.app.enter(Scope::Network, mid(90));
    h.app.basemap = Basemap::None;
    h.server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + sid(90) + R"(","name":"Réseau"}])"));
    h.server.on("GET", map_path(), Reply::json(200, json::encode(map_of("L2"))));
    h.server.on("GET", "/api/networks/" + sid(90) + "/travel-time-rules", Reply::json(200, json::encode(TravelTimeRulesDto{"AverageSpeed", 110, 22, 50, std::map<std::string, double>{}})));
    h.drive(h.app.reload_screen());
    h.server.on("GET", map_path(), Reply::json(200, json::encode(map_of("L2 bis"))));
}

const MapLineDto* line_of(const App& a, const Uuid& id) {
    if (!a.network_map) return nullptr;
    for (const MapLineDto& l : a.network_map->lines)
        if (l.id == id) return &l;
    return nullptr;
}

std::string lines_wrong(const App& a, std::optional<Uuid> made, std::optional<Uuid> gone) {
    const MapLineDto* other = line_of(a, mid(32));
    if (!other || other->code != "L2 bis") return "line 32 not as read";
    if (made && !line_of(a, *made)) return "the line created is missing";
    if (gone && line_of(a, *gone)) return "the line deleted is shown";
    return {};
}

// A declared list: records 1 and 2, named by their first free text field.

template <class D>
typename D::Record declared(const App& app, int n, const std::string& name) {
    // The record starts as the declaration's own fresh one and gets a fixed id, so that the
    // server's answers and the checks can name it.
    typename D::Record r = D::fresh(app, app.selected_date);
    r.id = mid(n);
    typename D::FormType f = D::blank(app);
    FormReader in;
    // The name goes through the form: it is written in the field's text, then read into the record
    // by the field itself. This template therefore needs no knowledge of which member of the
    // record holds the name.
    for (const auto& field : D::fields())
        if (field.key == "name") {
            *field.text(field, f) = name;
            field.read(field, in, f, r);
        }
    return r;
}

template <class D>
std::string declared_path() {
    return "/api/" + std::string(D::key);
}

template <class D>
void open_declared(Rig& h, Screen screen) {
    // Empty answers for the other lists a screen may read. When the declared list is itself one of
    // these paths, the answer registered further down replaces the empty one, so this loop has to
    // come first.
    for (const char* path : {"/api/vehicle-categories", "/api/users", "/api/driver-accounts", "/api/establishments"})
        h.server.on("GET", path, Reply::json(200, "[]"));
    h.server.on("GET", "/api/driver-accounts/settings", Reply::json(200, R"({"id":1})"));
    h.app.enter_screen(screen);
    h.server.on("GET", declared_path<D>(),
                Reply::json(200, json::encode(std::vector<typename D::Record>{declared<D>(h.app, 1, "Un"), declared<D>(h.app, 2, "Deux")})));
    h.drive(h.app.reload_screen());
    // The list on screen now says "Deux" and the server "Deux, changé ailleurs"; record 1 is the
    // same in both.
    h.server.on("GET", declared_path<D>(),
                Reply::json(200, json::encode(std::vector<typename D::Record>{declared<D>(h.app, 1, "Un"),
                                                                             declared<D>(h.app, 2, "Deux, changé ailleurs")})));
}

template <class D>
std::string declared_wrong(const App& a, std::optional<Uuid> made, std::optional<Uuid> gone, const std::string& made_name) {
    // The checks receive a const App, whereas the declaration's list is reached through a mutable
    // one. The cast is only used to look records up.
    App& app = const_cast<App&>(a);
    // No value means the list has no such record, which lets one comparison cover both a missing
    // record and one with another name.
    const auto name_of = [&](const Uuid& id) -> std::optional<std::string> {
        const auto* r = D::list(app).find(id);
        if (!r) return std::nullopt;
        return D::name(*r);
    };
    if (name_of(mid(2)) != std::optional<std::string>("Deux, changé ailleurs")) return "record 2 not as read";
    if (made && name_of(*made) != std::optional<std::string>(made_name)) return "the record created is missing";
    if (gone && name_of(*gone)) return "the record deleted is shown";
    return {};
}

// The user accounts of the settings: accounts 1 and 2.

UserDto account(int n, const std::string& name) {
    UserDto u;
    u.id = mid(n);
    u.username = "compte" + std::to_string(n);
    u.displayName = name;
    u.role = "Operator";
    u.active = true;
    return u;
}

void open_accounts(Rig& h) {
    // The users are not among these empty answers: they are the list under test and get their own
    // accounts below.
    for (const char* path : {"/api/vehicle-categories", "/api/driver-accounts", "/api/establishments"})
        h.server.on("GET", path, Reply::json(200, "[]"));
    h.server.on("GET", "/api/driver-accounts/settings", Reply::json(200, R"({"id":1})"));
    h.app.enter_screen(Screen::Settings);
    h.server.on("GET", "/api/users", Reply::json(200, json::encode(std::vector<UserDto>{account(1, "Un"), account(2, "Deux")})));
    h.drive(h.app.reload_screen());
    // Account 2 is changed on the server only, after the load, to mark the answer of the later
    // read.
    h.server.on("GET", "/api/users",
                Reply::json(200, json::encode(std::vector<UserDto>{account(1, "Un"), account(2, "Deux, changé ailleurs")})));
}

std::string accounts_wrong(const App& a, std::optional<Uuid> made, std::optional<Uuid> gone, const std::string& made_name) {
    const UserDto* other = a.user_accounts.find(mid(2));
    if (!other || other->displayName != "Deux, changé ailleurs") return "account 2 not as read";
    if (made) {
        const UserDto* u = a.user_accounts.find(*made);
        // Presence is not enough here. For the account saved, the older read does hold account 1,
        // but as "Un"; only the name tells whether the saved version was laid over it.
        if (!u || u->displayName != made_name) return "the account written is missing or not as written";
    }
    if (gone && a.user_accounts.find(*gone)) return "the account deleted is shown";
    return {};
}

// One write and the list it touches. `open` loads the screen and also registers the server's
// answer to the write; `press` must hold at least one message, since the last one is taken apart
// from the others.
struct Case {
    const char* name;
    std::function<void(Rig&)> open;
    /// The read of the list, "/api/…".
    std::string list;
    /// The write: its last message sends it.
    std::vector<Message> press;
    // Empty when the screen is right, otherwise the first thing found wrong, which the failure
    // then prints.
    std::function<std::string(const App&)> wrong;
};

// Builds the create and the delete of one declared list. The message types are parameters because
// each list has its own, while the steps are the same: select nothing, type the name, save; or
// delete by id.
template <class D, class Select, class Edit, class Save, class Delete>
std::vector<Case> declared_cases(const char* made_name, const char* gone_name, Screen screen) {
    const std::string key = "name";
    return {
        {made_name,
         [screen](Rig& h) {
             open_declared<D>(h, screen);
             // Record 5 is in neither answer of the list, so it can be on screen only because the
             // app kept it from the reply to the POST.
             h.server.on("POST", declared_path<D>(), Reply::json(201, json::encode(declared<D>(h.app, 5, "Cinq"))));
         },
         declared_path<D>(),
         {Select{std::nullopt}, Edit{key, "Cinq"}, Save{}},
         [](const App& a) { return declared_wrong<D>(a, mid(5), std::nullopt, "Cinq"); }},
        {gone_name,
         [screen](Rig& h) {
             open_declared<D>(h, screen);
             h.server.on("DELETE", declared_path<D>() + "/" + sid(1), Reply::empty(204));
         },
         declared_path<D>(),
         {Delete{mid(1)}},
         [](const App& a) { return declared_wrong<D>(a, std::nullopt, mid(1), ""); }},
    };
}

// Each case goes through the same order: load, start a read and hold its answer, have the write
// accepted, then let the held answer land and look at the screen.
TEST(LaidCreatesAndDeletes, AnOlderReadOfTheListLandsWithTheRecordCreatedOrDeletedSince) {
    std::vector<Case> cases = {
        {"a regime created",
         [](Rig& h) {
             open_graph(h);
             // The regime created comes back with id 72, which no graph the server gives contains.
             h.server.on("POST", "/api/networks/" + sid(90) + "/service-patterns",
                         Reply::json(201, json::encode(regime(72, "Scolaire"))));
         },
         graph_path(),
         {RegimeNameChanged{"Scolaire"}, SaveRegime{}},
         [](const App& a) { return regimes_wrong(a, mid(72), std::nullopt); }},
        {"a regime deleted, with its trips",
         [](Rig& h) {
             open_graph(h);
             // The server's graph keeps regime 70 and its two trips even after this delete, as a
             // read begun earlier would have seen them.
             h.server.on("DELETE", "/api/service-patterns/" + sid(70), Reply::empty(204));
         },
         graph_path(),
         {DeleteRegime{mid(70)}},
         [](const App& a) { return regimes_wrong(a, std::nullopt, mid(70)); }},
        {"a line created",
         [](Rig& h) {
             open_map(h);
             MapLineDto made;
             made.id = mid(33);
             made.code = "L3";
             made.mode = "Bus";
             h.server.on("POST", "/api/networks/" + sid(90) + "/lines", Reply::json(201, json::encode(made)));
         },
         map_path(),
         {NewLine{}, LineFieldChanged{"L3", "code"}, SaveLine{}},
         [](const App& a) { return lines_wrong(a, mid(33), std::nullopt); }},
        {"a line deleted",
         [](Rig& h) {
             open_map(h);
             h.server.on("DELETE", "/api/lines/" + sid(31), Reply::empty(204));
         },
         map_path(),
         {DeleteLine{mid(31)}},
         [](const App& a) { return lines_wrong(a, std::nullopt, mid(31)); }},
        {"a user account created",
         [](Rig& h) {
             open_accounts(h);
             h.server.on("POST", "/api/users", Reply::json(201, json::encode(account(5, "Cinq"))));
         },
         "/api/users",
         {SelectUserAccount{std::nullopt}, UserAccountFieldChanged{"username", "compte5"},
          UserAccountFieldChanged{"display_name", "Cinq"}, SaveUserAccount{}},
         [](const App& a) { return accounts_wrong(a, mid(5), std::nullopt, "Cinq"); }},
        {"a user account saved",
         [](Rig& h) {
             open_accounts(h);
             // The same id as in the held list under a new name: here the record has to be
             // replaced, not added or left out.
             h.server.on("PUT", "/api/users/" + sid(1), Reply::json(200, json::encode(account(1, "Un, renommé"))));
         },
         "/api/users",
         {SelectUserAccount{mid(1)}, UserAccountFieldChanged{"display_name", "Un, renommé"}, SaveUserAccount{}},
         [](const App& a) { return accounts_wrong(a, mid(1), std::nullopt, "Un, renommé"); }},
        {"a user account deleted",
         [](Rig& h) {
             open_accounts(h);
             h.server.on("DELETE", "/api/users/" + sid(1), Reply::empty(204));
         },
         "/api/users",
         {DeleteUserAccount{mid(1)}},
         [](const App& a) { return accounts_wrong(a, std::nullopt, mid(1), ""); }},
    };
    // A record its list no longer holds (deleted elsewhere) saved to its id from the form still open.
    cases.push_back(
        {"an establishment saved once its list no longer held it",
         [](Rig& h) {
             using D = EstablishmentDecl;
             open_declared<D>(h, Screen::Settings);
             // The form is opened while record 1 is still listed; the reload below then takes the
             // record out of the list under it.
             h.send(SelectEstablishment{mid(1)});
             const auto only_two = [&](const char* name) {
                 h.server.on("GET", declared_path<D>(), Reply::json(200, json::encode(std::vector<Establishment>{declared<D>(h.app, 2, name)})));
             };
             only_two("Deux");
             h.drive(h.app.reload_screen());
             // The held read will hold record 2 alone, so record 1 has to be put back by the save,
             // though the app no longer had it in its list.
             only_two("Deux, changé ailleurs");
             h.server.on("PUT", declared_path<D>() + "/" + sid(1), Reply::echo(200));
         },
         declared_path<EstablishmentDecl>(),
         {EstablishmentFieldChanged{"name", "Un, renommé"}, SaveEstablishment{}},
         [](const App& a) { return declared_wrong<EstablishmentDecl>(a, mid(1), std::nullopt, "Un, renommé"); }});
    for (std::vector<Case> more :
         {declared_cases<CustomerDecl, SelectCustomer, CustomerFieldChanged, SaveCustomer, DeleteCustomer>(
              "a customer created", "a customer deleted", Screen::Customers),
          declared_cases<EstablishmentDecl, SelectEstablishment, EstablishmentFieldChanged, SaveEstablishment, DeleteEstablishment>(
              "an establishment created, in the settings' read", "an establishment deleted, in the settings' read", Screen::Settings)})
        cases.insert(cases.end(), more.begin(), more.end());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app and server for each case, so nothing written or registered by one is seen by
        // the next.
        Rig h;
        c.open(h);
        // Notices raised while the screen was opening must not count against the write.
        h.app.toasts.clear();
        // The older read: the server answers it now, before the write is sent, and the app does
        // not see the answer yet.
        std::vector<Message> older = h.run_held(h.app.reload_screen());
        // Without a held reply the case would prove nothing. An ASSERT ends the whole test, so the
        // cases after it do not run.
        ASSERT_FALSE(older.empty());
        // Sends all but the last message, which is the one that writes. A delete has a single
        // message, so the loop does nothing for it.
        for (std::size_t i = 0; i + 1 < c.press.size(); ++i) h.send(c.press[i]);
        // The reload the outcome starts stays held.
        std::vector<Message> write = h.run_held(h.app.update(c.press.back()));
        // The write must be the only request the last message starts; its one reply is the
        // acceptance.
        ASSERT_EQ(write.size(), 1u);
        Task reload = h.deliver_all(std::move(write));
        // The last toast is read only when the check fails, and there is then at least one.
        ASSERT_TRUE(h.toasts_of({ToastKind::Error, ToastKind::Warning}).empty()) << h.app.toasts.back().text;
        // Taken after the write and before the older answers land, so the read held above is not
        // counted as a second one.
        const std::size_t from = h.mark();
        // Whatever the landing starts is run to its end, so that a new read of the list, if the
        // app asked for one, is really sent and counted below.
        h.drive(h.deliver_all(std::move(older)));
        EXPECT_EQ(c.wrong(h.app), "");
        EXPECT_EQ(h.reads_of(from, c.list), 0u) << "read again";
        // Adds a failure for each notice without stopping, so the remaining cases still run.
        for (const Toast& t : h.toasts_of({ToastKind::Error, ToastKind::Warning})) ADD_FAILURE() << t.text;
    }
}

}  // namespace made_and_gone_laid_test
}  // namespace melvora::app
