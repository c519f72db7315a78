// A work order created as the session ended, its reply dropped: the list read at the next login
// takes it back only when it is the order sent, never another user's order that only shares its
// texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/message/session.hpp"
#include "app/message/workshop.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"
#include "workshop_form_rig.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace workshop_session_end_create {

using test::WorkshopFormRig;
using testing::Reply;
using Object = json::Value::Object;

const Uuid kSent = WorkshopFormRig::id(20);
const Uuid kOther = WorkshopFormRig::id(21);
const Uuid kListed = WorkshopFormRig::id(22);

/// The order sent, as the server lists it with `changes` on top.
std::string listed(const json::Value& sent, const Object& changes) {
    json::Value v = sent;
    for (const auto& [k, value] : changes) (*v.get_if<Object>())[k] = value;
    return json::encode(v);
}

/// On the workshop with two vehicles, the logout answered and the create echoed.
struct OrderRig : WorkshopFormRig {
    OrderRig() {
        server.on("POST", "/api/auth/logout", Reply::empty(204));
        server.on("GET", "/api/vehicles", Reply::json(200, R"([{"id":")" + ids(1) + R"(","fleetNumber":"12"},{"id":")" + ids(2) +
                                                                 R"(","fleetNumber":"14"}])"));
        server.on("POST", "/api/work-orders", Reply::echo(201));
        app.services.new_uuid = [] { return kSent; };
    }
    /// A new order typed and saved, its reply held.
    std::vector<Message> create_held() {
        send(SelectWorkOrder{std::nullopt});
        send(WorkOrderFieldChanged{"title", "Vidange"});
        send(WorkOrderFieldChanged{"notes", "Filtre à huile"});
        return held(app.update(Message{SaveWorkOrder{}}));
    }
};

/// The body a new order's save sends.
json::Value sent_body() {
    OrderRig h;
    h.drive(h.app.reload_screen());
    const std::size_t from = h.mark();
    (void)h.create_held();
    const auto posted = h.writes(from);
    if (posted.size() != 1) {
        ADD_FAILURE() << posted.size() << " writes";
        return json::Value();
    }
    return *json::decode<json::Value>(posted[0].body);
}

// The list after the next login: the order sent (by its id, or every field under another id) is
// taken; an order with the same texts but another vehicle or start date, an equal order listed
// before, an order listed before the create's list had been read, or another user's login takes
// nothing.
TEST(WorkshopSessionEnd, AWorkOrderIsTakenBackOnlyWhenItIsTheOrderSent) {
    const std::string other_vehicle = WorkshopFormRig::ids(2);
    const struct {
        const char* name;
        bool list_read;        ///< the list had been read when the create went
        bool listed_before;    ///< an equal order under kListed was listed then
        std::vector<Object> after;
        std::optional<Uuid> taken;
        const char* user;
    } cases[] = {
        {"kept with the id sent", true, false, {{}}, kSent, "marie.durand"},
        {"made under another id", true, false, {{{"id", kOther.to_string()}}}, kOther, "marie.durand"},
        {"another order, another vehicle", true, false, {{{"id", kOther.to_string()}, {"vehicleId", other_vehicle}}}, std::nullopt,
         "marie.durand"},
        {"another order, another start", true, false, {{{"id", kOther.to_string()}, {"startDate", "2026-04-01"}}}, std::nullopt,
         "marie.durand"},
        {"an equal order listed before", true, true, {{{"id", kListed.to_string()}}}, std::nullopt, "marie.durand"},
        {"sent before the list was read, an equal order already there", false, false, {{{"id", kOther.to_string()}}},
         std::nullopt, "marie.durand"},
        {"made, another user logs in", true, false, {{}}, std::nullopt, "paul.martin"},
    };
    const json::Value sent = sent_body();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRig h;
        if (c.listed_before) h.server.on("GET", "/api/work-orders", Reply::json(200, "[" + listed(sent, {{"id", kListed.to_string()}}) + "]"));
        std::vector<Message> loads;
        if (c.list_read) {
            h.drive(h.app.reload_screen());
        } else {
            // The vehicles answer; the list's read is still out when the order is saved.
            for (Message& m : h.held(h.app.reload_screen())) {
                if (m.get_if<WorkshopLoaded>()) loads.push_back(std::move(m));
                else h.drive(h.app.update(std::move(m)));
            }
        }
        const std::size_t from = h.mark();
        const std::vector<Message> late = h.create_held();
        const auto posted = h.writes(from);
        ASSERT_EQ(posted.size(), 1u);
        ASSERT_EQ(*json::decode<json::Value>(posted[0].body), sent);

        std::string list = "[";
        for (const Object& changes : c.after) list += (list.size() > 1 ? "," : "") + listed(sent, changes);
        list += "]";
        h.server.on("GET", "/api/work-orders", Reply::json(200, list));
        h.send(Logout{});
        h.app.login_username = c.user;
        h.app.login_password = "pw";
        h.send(Login{});
        for (const Message& m : late) (void)h.deliver(Message(m));
        for (Message& m : loads) (void)h.deliver(std::move(m));

        EXPECT_EQ(h.app.work_order_form.editing_id, c.taken);
        const bool told = std::any_of(h.app.toasts.begin(), h.app.toasts.end(), [](const Toast& t) {
            return t.kind == ToastKind::Info && t.text.starts_with("Enregistré avant la fin de la session : ");
        });
        EXPECT_EQ(told, c.taken.has_value());
    }
}

}  // namespace workshop_session_end_create
}  // namespace melvora::app
