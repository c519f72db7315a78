// The end of a session with a driver's writes on their way: a create whose reply the logout
// dropped is told by the list loaded at the next login (adopted, or still a new record, never
// sent twice), and the writes waiting for their record are named in one warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "app/message/session.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace records_session_end {

using testing::Reply;

constexpr const char* kListed = "0190a1b2-c3d4-7e5f-8a9b-0000000000c1";
constexpr const char* kMade = "0190a1b2-c3d4-7e5f-8a9b-0000000000c2";
constexpr const char* kRecorded = "Enregistré avant la fin de la session : Conducteur « DUPONT Jean »";

Uuid uuid(const char* text) { return *Uuid::parse(text); }

std::string driver_json(const char* id, const std::string& last = "DUPONT", const std::string& first = "Jean") {
    return R"({"id":")" + std::string(id) + R"(","employeeNumber":"C-12","lastName":")" + last + R"(","firstName":")" + first +
           R"(","active":true})";
}

/// Logged in on the staff screen, the drivers listed as `drivers`.
struct StaffSession : test::LoggedInHarness {
    explicit StaffSession(const std::string& drivers) {
        server.on("POST", "/api/auth/logout", Reply::empty(204));
        server.on("GET", "/api/vehicles", Reply::json(200, "[]"));
        server.on("GET", "/api/establishments", Reply::json(200, "[]"));
        server.on("GET", "/api/drivers", Reply::json(200, drivers));
        send(Navigate{Screen::Staff});
        app.toasts.clear();
    }
    /// A new driver typed and saved, its reply held.
    std::vector<Message> create_held() {
        send(SelectDriver{std::nullopt});
        send(DriverFieldChanged{"employee_number", "C-12"});
        send(DriverFieldChanged{"last_name", "DUPONT"});
        send(DriverFieldChanged{"first_name", "Jean"});
        return held(app.update(Message{SaveDriver{}}));
    }
    /// Logged out and in again as `user`, every reply answered, then the held ones of the ended
    /// session handed over.
    void relogin(const std::vector<Message>& late, const std::string& user = "marie.durand") {
        send(Logout{});
        app.login_username = user;
        app.login_password = "pw";
        send(Login{});
        for (const Message& m : late) drive(app.update(Message(m)));
    }
    bool toasted_kind(ToastKind kind) const {
        return std::any_of(app.toasts.begin(), app.toasts.end(), [&](const Toast& t) { return t.kind == kind; });
    }
    /// The writes of drivers since `from`, as "POST /api/drivers".
    std::vector<std::string> sent(std::size_t from) const {
        std::vector<std::string> out;
        for (const auto& r : writes(from))
            if (r.target.starts_with("/api/drivers")) out.push_back(r.method + " " + r.target);
        return out;
    }
};

// A new driver saved, the session ended before the reply, logged in again: the list loaded tells
// whether the server made it. Made: the form edits it, says so, and the next save is a PUT to it.
// Not made, or only an equal driver listed before the create, or another user: no adoption.
TEST(SessionEndCreates, TheListLoadedAtTheNextLoginTellsWhatBecameOfTheCreate) {
    const std::string listed = driver_json(kListed);
    const std::string made = driver_json(kMade);
    const struct {
        const char* name;
        std::string before, after;
        bool made;
        const char* user;
    } cases[] = {
        {"the server made it", "[]", "[" + made + "]", true, "marie.durand"},
        {"the server did not make it", "[]", "[]", false, "marie.durand"},
        {"an equal driver was listed before the create", "[" + listed + "]", "[" + listed + "]", false, "marie.durand"},
        {"made, beside an equal driver listed before", "[" + listed + "]", "[" + listed + "," + made + "]", true,
         "marie.durand"},
        {"made, then another user logs in", "[]", "[" + made + "]", false, "paul.martin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaffSession h(c.before);
        h.server.on("POST", "/api/drivers", c.made ? Reply::json(201, made) : Reply::json(503, R"({"detail":"Indisponible"})"));
        const std::vector<Message> late = h.create_held();
        h.server.on("GET", "/api/drivers", Reply::json(200, c.after));
        h.relogin(late, c.user);
        const bool adopted = c.made && std::string(c.user) == "marie.durand";
        EXPECT_EQ(h.app.driver_form.editing_id, adopted ? std::optional<Uuid>(uuid(kMade)) : std::nullopt);
        EXPECT_EQ(h.toasted(ToastKind::Info, kRecorded), adopted);
        if (std::string(c.user) != "marie.durand") continue;
        EXPECT_EQ(h.app.driver_form.last_name, "DUPONT") << "what was typed stays";
        h.server.on("PUT", std::string("/api/drivers/") + kMade, Reply::json(200, made));
        const std::size_t from = h.mark();
        h.send(DriverFieldChanged{"phone", "06 12 34 56 78"});
        h.send(SaveDriver{});
        const std::string again = adopted ? std::string("PUT /api/drivers/") + kMade : "POST /api/drivers";
        EXPECT_EQ(h.sent(from), std::vector<std::string>{again});
    }
}

// Saved again before a load told what became of the create (the login's loads held): the save
// waits for a load of the list and goes as a PUT to the record made; when that load fails, it
// warns and sends nothing.
TEST(SessionEndCreates, ASaveBeforeTheListToldWaitsForItsLoad) {
    for (const bool list_loads : {true, false}) {
        SCOPED_TRACE(list_loads ? "the list loads" : "the list does not load");
        StaffSession h("[]");
        h.server.on("POST", "/api/drivers", Reply::json(201, driver_json(kMade)));
        const std::vector<Message> late = h.create_held();
        h.send(Logout{});
        h.server.on("GET", "/api/drivers", list_loads ? Reply::json(200, "[" + driver_json(kMade) + "]")
                                                     : Reply::json(500, R"({"detail":"Erreur"})"));
        h.server.on("PUT", std::string("/api/drivers/") + kMade, Reply::json(200, driver_json(kMade)));
        h.app.login_password = "pw";
        std::vector<Message> loads;
        for (Message& m : h.held(h.app.update(Message{Login{}})))
            for (Message& load : h.held(h.app.update(std::move(m)))) loads.push_back(std::move(load));
        h.app.toasts.clear();
        const std::size_t from = h.mark();
        h.send(SaveDriver{});
        if (list_loads) {
            EXPECT_EQ(h.sent(from), std::vector<std::string>{std::string("PUT /api/drivers/") + kMade});
            EXPECT_TRUE(h.toasted(ToastKind::Info, kRecorded));
        } else {
            EXPECT_EQ(h.sent(from), std::vector<std::string>{});
            EXPECT_TRUE(h.toasted_kind(ToastKind::Warning));
            EXPECT_EQ(h.app.driver_form.last_name, "DUPONT");
        }
        for (Message& m : loads) h.drive(h.app.update(std::move(m)));
        for (const Message& m : late) h.drive(h.app.update(Message(m)));
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

// Saved again before a load told what became of the create, then another driver opened (or
// the form typed on) before that load lands, telling the driver was not made: the save goes as
// it was pressed, one POST of what was typed then; the driver opened since is not written.
TEST(SessionEndCreates, ASaveThatWaitedGoesAsItWasPressed) {
    const struct {
        const char* name;
        void (*after)(StaffSession&);
    } cases[] = {
        {"another driver opened", [](StaffSession& h) { h.send(SelectDriver{uuid(kListed)}); }},
        {"the new driver's name typed again", [](StaffSession& h) { h.send(DriverFieldChanged{"last_name", "MARTIN"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaffSession h("[" + driver_json(kListed, "DURAND", "Luc") + "]");
        h.server.on("POST", "/api/drivers", Reply::echo(201));
        h.server.on("PUT", std::string("/api/drivers/") + kListed, Reply::json(200, driver_json(kListed, "DURAND", "Luc")));
        std::size_t from = h.mark();
        const std::vector<Message> late = h.create_held();
        ASSERT_EQ(h.writes(from).size(), 1u);
        json::Value pressed = *json::decode<json::Value>(h.writes(from)[0].body);
        h.send(Logout{});
        h.app.login_password = "pw";
        std::vector<Message> loads;
        for (Message& m : h.held(h.app.update(Message{Login{}})))
            for (Message& load : h.held(h.app.update(std::move(m)))) loads.push_back(std::move(load));
        from = h.mark();
        const std::vector<Message> list = h.held(h.app.update(Message{SaveDriver{}}));
        c.after(h);
        for (const Message& m : list) h.drive(h.app.update(Message(m)));
        ASSERT_EQ(h.sent(from), std::vector<std::string>{"POST /api/drivers"});
        json::Value body = *json::decode<json::Value>(h.writes(from)[0].body);
        pressed.get_if<json::Value::Object>()->erase("id");
        body.get_if<json::Value::Object>()->erase("id");
        EXPECT_EQ(body, pressed);
        for (Message& m : loads) h.drive(h.app.update(std::move(m)));
        for (const Message& m : late) h.drive(h.app.update(Message(m)));
        EXPECT_EQ(h.sent(from), std::vector<std::string>{"POST /api/drivers"});
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

// A delete waiting behind the driver's held save when the session ends: the user is told it was
// not sent, and nothing sends it after the next login.
TEST(SessionEndWrites, AWriteWaitingForItsRecordIsNamedAndNotSentAfterTheLogin) {
    StaffSession h("[" + driver_json(kListed) + "]");
    h.server.on("PUT", std::string("/api/drivers/") + kListed, Reply::json(200, driver_json(kListed)));
    h.server.on("DELETE", std::string("/api/drivers/") + kListed, Reply::empty(204));
    h.send(SelectDriver{uuid(kListed)});
    h.send(DriverFieldChanged{"phone", "06 12 34 56 78"});
    const std::size_t from = h.mark();
    const std::vector<Message> late = h.held(h.app.update(Message{SaveDriver{}}));
    h.send(DeleteDriver{uuid(kListed)});
    ASSERT_EQ(h.sent(from), std::vector<std::string>{std::string("PUT /api/drivers/") + kListed})
        << "the delete waits for the save";
    h.app.toasts.clear();
    h.relogin(late);
    EXPECT_TRUE(h.toasted(ToastKind::Warning, "Non envoyé, la session a pris fin : Conducteur « DUPONT Jean »"));
    EXPECT_EQ(h.sent(from), std::vector<std::string>{std::string("PUT /api/drivers/") + kListed}) << "no delete after the login";
    EXPECT_TRUE(h.app.replies.waiting.empty());
}

}  // namespace records_session_end
}  // namespace melvora::app
