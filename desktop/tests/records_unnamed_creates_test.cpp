// A create the client cannot name (its reply holds no id), and a save after an earlier session's
// create whose reply never came: a read of the list started before the write lands record by
// record (the other records as read, another planner's change shown), and the read started after
// the acceptance names the record made; the list is read once more, not twice, and nothing is
// created twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/update/declared_forms.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace unnamed_creates_test {

using testing::Reply;

Uuid uid(int n) { return test::numbered_uuid(n, 0xe9); }
std::string sid(int n) { return uid(n).to_string(); }

struct Rig : test::LoggedInHarness {
    /// Hands the replies over; what they start is returned, not run.
    Task deliver_all(std::vector<Message> replies) {
        std::vector<Task> started;
        for (Message& m : replies) started.push_back(app.update(std::move(m)));
        return Task::batch(std::move(started));
    }
    /// `press` sent, the reads it starts answered, its write's reply held.
    std::vector<Message> write_held(Message press) {
        std::vector<Message> pending = held(app.update(std::move(press)));
        std::vector<Message> reply;
        for (int guard = 0; guard < 10 && !pending.empty(); ++guard) {
            std::vector<Message> next;
            for (Message& m : pending) {
                if (m.write_outcome()) reply.push_back(std::move(m));
                else
                    for (Message& more : held(deliver(std::move(m)))) next.push_back(std::move(more));
            }
            pending = std::move(next);
        }
        return reply;
    }
    std::size_t reads_of(std::size_t from, const std::string& list) const {
        std::size_t n = 0;
        const auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i) n += all[i].method == "GET" && all[i].path == list ? 1 : 0;
        return n;
    }
    /// The creates to `create` and the writes of `record` since `from`.
    std::vector<std::string> writes_to(std::size_t from, const std::string& create, const std::string& record) const {
        std::vector<std::string> out;
        for (const auto& r : writes(from))
            if (r.path == create || r.path == record) out.push_back(r.method + " " + r.path);
        return out;
    }
};

/// A list of records 1 and 2 (record 2 the one another planner changes) and the record 5 a
/// create makes, each kind with its screen, its reads and its form.
struct Kind {
    const char* name;
    /// What a read of the list answers: record 2 named `other`, record 5 listed or not.
    std::function<void(Rig&, const std::string& other, bool made)> serve;
    /// Opens the screen with the list read (records 1 and 2 as "Deux").
    std::function<void(Rig&)> open;
    Screen screen;
    /// The path of the list's read, the create's path and its record's.
    std::string list;
    std::string create;
    std::string record;
    /// The create's press: its last message sends it.
    std::vector<Message> press;
    /// The answer of a write of record 5 (a create with its id, an update).
    Reply saved;
    /// The name shown of record `n`, if listed.
    std::function<std::optional<std::string>(const App&, int n)> shown;
    /// The form stays on the record it created (its next press writes it).
    bool form_stays;
};

// A declared list: the customers.

Customer customer(const App& app, int n, const std::string& name) {
    Customer c = CustomerDecl::fresh(app, app.selected_date);
    c.id = uid(n);
    c.name = name;
    return c;
}

// The regimes of the graph of line 91 on network 90.

ServicePatternDto regime(int n, const std::string& name) {
    ServicePatternDto p;
    p.id = uid(n);
    p.code = "R" + std::to_string(n);
    p.name = name;
    p.weekdays = "MondayToFriday";
    p.startDate = Date{2026, 9, 1};
    p.endDate = Date{2027, 7, 4};
    p.weekParity = "All";
    p.kind = "Regular";
    return p;
}

TimeDistanceGraphDto graph(const std::string& other, bool made) {
    TimeDistanceGraphDto g;
    g.line.id = uid(91);
    g.routes.resize(1);
    g.routes[0].axisIndexes = {0, 1};
    g.stops.resize(2);
    g.patterns = std::vector<ServicePatternDto>{regime(1, "Semaine"), regime(2, other)};
    if (made) {
        // As the form sends it on 15/03/2027.
        ServicePatternDto p = regime(5, "Cinq");
        p.startDate = Date{2027, 3, 15};
        p.endDate = Date{2028, 3, 14};
        g.patterns->push_back(p);
    }
    return g;
}

std::optional<std::string> regime_shown(const App& a, int n) {
    if (!a.line_graph || !a.line_graph->patterns) return std::nullopt;
    for (const ServicePatternDto& p : *a.line_graph->patterns)
        if (p.id == uid(n)) return p.name;
    return std::nullopt;
}

// The user accounts of the settings.

UserDto account(int n, const std::string& name) {
    UserDto u;
    u.id = uid(n);
    u.username = "compte" + std::to_string(n);
    u.displayName = name;
    u.role = "Operator";
    u.active = true;
    return u;
}

void serve_settings_lists(Rig& h) {
    for (const char* path : {"/api/vehicle-categories", "/api/driver-accounts", "/api/establishments"})
        h.server.on("GET", path, Reply::json(200, "[]"));
    h.server.on("GET", "/api/driver-accounts/settings", Reply::json(200, R"({"id":1})"));
}

std::vector<Kind> kinds() {
    return {
        {"customers, a declared list",
         [](Rig& h, const std::string& other, bool made) {
             std::vector<Customer> list{customer(h.app, 1, "Un"), customer(h.app, 2, other)};
             if (made) list.push_back(customer(h.app, 5, "Cinq"));
             h.server.on("GET", "/api/customers", Reply::json(200, json::encode(list)));
         },
         [](Rig& h) {
             h.app.services.new_uuid = [] { return uid(5); };
             h.app.enter_screen(Screen::Customers);
         },
         Screen::Customers,
         "/api/customers", "/api/customers", "/api/customers/" + sid(5),
         {SelectCustomer{std::nullopt}, CustomerFieldChanged{"name", "Cinq"}, SaveCustomer{}},
         Reply::echo(200),
         [](const App& a, int n) -> std::optional<std::string> {
             const Customer* c = a.customers.find(uid(n));
             return c ? std::optional<std::string>(c->name) : std::nullopt;
         },
         true},
        {"regimes, in the line's graph",
         [](Rig& h, const std::string& other, bool made) {
             h.server.on("GET", "/api/lines/" + sid(91) + "/graph", Reply::json(200, json::encode(graph(other, made))));
         },
         [](Rig& h) {
             h.server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + sid(90) + R"(","name":"Réseau"}])"));
             h.server.on("GET", "/api/networks/" + sid(90) + "/lines", Reply::json(200, "[]"));
             h.app.enter(Scope::Network, uid(90));
             h.app.enter(Scope::GraphLine, uid(91));
             h.app.enter_screen(Screen::Graph);
             h.app.enter_day(Date{2027, 3, 15});
         },
         Screen::Graph,
         "/api/lines/" + sid(91) + "/graph", "/api/networks/" + sid(90) + "/service-patterns", "/api/service-patterns/" + sid(5),
         {RegimeNameChanged{"Cinq"}, SaveRegime{}},
         Reply::json(200, json::encode(regime(5, "Cinq"))),
         regime_shown,
         false},
        {"user accounts, in the settings",
         [](Rig& h, const std::string& other, bool made) {
             std::vector<UserDto> list{account(1, "Un"), account(2, other)};
             if (made) list.push_back(account(5, "Cinq"));
             h.server.on("GET", "/api/users", Reply::json(200, json::encode(list)));
         },
         [](Rig& h) {
             serve_settings_lists(h);
             h.app.enter_screen(Screen::Settings);
         },
         Screen::Settings,
         "/api/users", "/api/users", "/api/users/" + sid(5),
         {SelectUserAccount{std::nullopt}, UserAccountFieldChanged{"username", "compte5"},
          UserAccountFieldChanged{"display_name", "Cinq"}, SaveUserAccount{}},
         Reply::json(200, json::encode(account(5, "Cinq"))),
         [](const App& a, int n) -> std::optional<std::string> {
             const UserDto* u = a.user_accounts.find(uid(n));
             return u ? std::optional<std::string>(u->displayName) : std::nullopt;
         },
         true},
    };
}

/// The kind's screen opened, its list read with records 1 and 2.
void opened(Rig& h, const Kind& k) {
    k.open(h);
    k.serve(h, "Deux", false);
    h.drive(h.app.reload_screen());
    ASSERT_EQ(k.shown(h.app, 2), std::optional<std::string>("Deux"));
    h.app.toasts.clear();
}

void no_warnings(const Rig& h) {
    for (const Toast& t : h.toasts_of({ToastKind::Error, ToastKind::Warning})) ADD_FAILURE() << t.text;
}

// The create answered 201 or 204 without the record (no id) while a read of the list is on its way:
// that read lands (record 2 as another planner changed it), the read the acceptance starts names
// the record made, and the list is read once more. A form still on the record it created waits for
// that read, then writes the record made: it is not created twice.
TEST(UnnamedCreates, AnOlderReadLandsAndTheReadAfterTheCreateNamesTheRecordMade) {
    for (const Kind& k : kinds())
        for (const int status : {201, 204}) [&] {
            SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(status));
            Rig h;
            opened(h, k);
            if (HasFatalFailure()) return;
            h.server.on("POST", k.create, Reply::empty(status));
            h.server.on("PUT", k.record, k.saved);
            k.serve(h, "Deux, changé ailleurs", false);
            std::vector<Message> older = h.held(h.app.reload_screen());
            ASSERT_FALSE(older.empty());
            for (std::size_t i = 0; i + 1 < k.press.size(); ++i) h.send(k.press[i]);
            std::vector<Message> write = h.held(h.app.update(k.press.back()));
            ASSERT_EQ(write.size(), 1u);
            // The server made record 5; the reads from now on list it.
            k.serve(h, "Deux, changé ailleurs", true);
            const std::size_t from = h.mark();
            Task after = h.deliver_all(std::move(write));
            no_warnings(h);
            // Saved again before the list is read: it waits for the read that names the record.
            std::vector<Message> again;
            if (k.form_stays) again = h.held(h.app.update(k.press.back()));
            h.drive(h.deliver_all(std::move(older)));
            EXPECT_EQ(k.shown(h.app, 2), std::optional<std::string>("Deux, changé ailleurs")) << "the older read was dropped";

            // The read the acceptance started lands.
            Task then = h.deliver_all(h.held(std::move(after)));
            EXPECT_EQ(k.shown(h.app, 5), std::optional<std::string>("Cinq")) << "the record made is not shown";
            EXPECT_EQ(k.shown(h.app, 2), std::optional<std::string>("Deux, changé ailleurs"));
            EXPECT_EQ(h.reads_of(from, k.list), 1u);
            h.drive(std::move(then));
            h.drive(h.deliver_all(std::move(again)));
            const std::vector<std::string> expected =
                k.form_stays ? std::vector<std::string>{"PUT " + k.record} : std::vector<std::string>{};
            EXPECT_EQ(h.writes_to(from, k.create, k.record), expected) << "created twice, or not written";
            EXPECT_TRUE(h.app.replies.waiting.empty());
            no_warnings(h);
        }();
}

// A create sent, the session ended before its reply, logged in again, the form saved again: the
// save waits for the list, which names the record made; the save writes it. A read of the list
// started before the save's acceptance then lands with the record as saved and record 2 as
// another planner changed it since, and the list is read once more.
TEST(UnnamedCreates, AnOlderReadLandsOverASaveAfterAnEarlierSessionsUnansweredCreate) {
    for (const Kind& k : kinds()) [&] {
        SCOPED_TRACE(k.name);
        Rig h;
        opened(h, k);
        if (HasFatalFailure()) return;
        h.server.on("POST", "/api/auth/logout", Reply::empty(204));
        h.server.on("POST", k.create, Reply::empty(204));
        h.server.on("PUT", k.record, k.saved);
        h.server.on("GET", "/api/contracts", Reply::json(200, "[]"));
        for (std::size_t i = 0; i + 1 < k.press.size(); ++i) h.send(k.press[i]);
        const std::vector<Message> late = h.held(h.app.update(k.press.back()));
        ASSERT_EQ(late.size(), 1u);
        // The server made record 5. Logged out and in again elsewhere, back on the list's screen
        // before its list is read again.
        k.serve(h, "Deux, changé ailleurs", true);
        h.app.enter_screen(Screen::Contracts);
        h.send(Logout{});
        h.app.login_password = "pw";
        h.send(Login{});
        for (const Message& m : late) (void)h.deliver(Message(m));
        h.app.enter_screen(k.screen);
        h.app.toasts.clear();

        const std::size_t pressed = h.mark();
        std::vector<Message> save = h.write_held(k.press.back());
        ASSERT_EQ(h.writes_to(pressed, k.create, k.record), std::vector<std::string>{"PUT " + k.record});

        k.serve(h, "Deux, changé encore", true);
        std::vector<Message> older = h.held(h.app.reload_screen());
        ASSERT_FALSE(older.empty());
        const std::size_t from = h.mark();
        Task after = h.deliver_all(std::move(save));
        h.drive(h.deliver_all(std::move(older)));
        EXPECT_EQ(k.shown(h.app, 2), std::optional<std::string>("Deux, changé encore")) << "the older read was dropped";
        EXPECT_EQ(k.shown(h.app, 5), std::optional<std::string>("Cinq"));

        h.drive(std::move(after));
        EXPECT_EQ(k.shown(h.app, 5), std::optional<std::string>("Cinq"));
        EXPECT_EQ(h.reads_of(from, k.list), 1u);
        EXPECT_TRUE(h.writes_to(from, k.create, k.record).empty());
        EXPECT_TRUE(h.app.replies.waiting.empty());
        no_warnings(h);
    }();
}

}  // namespace unnamed_creates_test
}  // namespace melvora::app

