// Writes change what the lists return; unknown routes are refused and logged.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/endpoints/lists.hpp"
#include "demo_support.hpp"
#include "records/commerce.hpp"
#include "records/day_ops.hpp"
#include "records/fleet.hpp"
#include "records/staff.hpp"
#include "records/workshop.hpp"

namespace {

using namespace melvora;
using demo_test::Demo;

template <class T>
std::optional<T> find_in(const std::vector<T>& list, const Uuid& id) {
    for (const auto& r : list)
        if (r.id == id) return r;
    return std::nullopt;
}

/// Creates the record, changes it, then deletes it, reading the whole list after each step.
template <class T>
void save_then_delete(Demo& demo, const std::string& resource, T record, void (*change)(T&)) {
    auto& client = *demo.client;
    auto before = api::get_list<T>(client, resource);
    ASSERT_TRUE(before) << before.error().fmt();

    auto created = api::post_json<T>(client, "api/" + resource, record);
    ASSERT_TRUE(created) << created.error().fmt();
    EXPECT_FALSE(created->id.is_nil());
    auto listed = api::get_list<T>(client, resource);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), before->size() + 1);
    auto found = find_in(*listed, created->id);
    ASSERT_TRUE(found) << resource;
    EXPECT_EQ(*found, *created);

    T changed = *created;
    change(changed);
    auto saved = api::put_json<T>(client, "api/" + resource + "/" + created->id.to_string(), changed);
    ASSERT_TRUE(saved) << saved.error().fmt();
    EXPECT_EQ(*saved, changed);
    auto relisted = api::get_list<T>(client, resource);
    ASSERT_TRUE(relisted);
    EXPECT_EQ(find_in(*relisted, created->id), std::optional<T>(changed));

    ASSERT_TRUE(api::api_delete(client, resource, created->id));
    auto after = api::get_list<T>(client, resource);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size(), before->size());
    EXPECT_FALSE(find_in(*after, created->id));
    EXPECT_EQ(demo.server.unknown_route_count(), 0u);
}

TEST(DemoRecords, SaveListChangeAndDeleteEveryKindOfRecord) {
    Demo demo;
    Driver d;
    d.employeeNumber = "C9999";
    d.lastName = "Nouvel";
    d.firstName = "Arthur";
    d.active = true;
    save_then_delete<Driver>(demo, "drivers", d, [](Driver& x) { x.phone = "06 00 00 00 01"; });

    Customer c;
    c.code = "NEW";
    c.name = "Association des Amis du Viaduc";
    save_then_delete<Customer>(demo, "customers", c, [](Customer& x) { x.city = "Sorvignac"; });

    Vehicle v;
    v.fleetNumber = "199";
    v.energy = "Electric";
    v.status = "Reserve";
    save_then_delete<Vehicle>(demo, "vehicles", v, [](Vehicle& x) { x.status = "InService"; });

    WorkOrder o;
    o.kind = "Corrective";
    o.status = "Planned";
    o.title = "Changer le rétroviseur";
    save_then_delete<WorkOrder>(demo, "work-orders", o, [](WorkOrder& x) { x.status = "Done"; });

    Part p;
    p.reference = "X-1";
    p.name = "Fusible 10 A";
    p.unit = "pièce";
    save_then_delete<Part>(demo, "parts", p, [](Part& x) { x.stock = 12; });

    Incident i;
    i.description = "Retard au Pont Vieux";
    save_then_delete<Incident>(demo, "incidents", i, [](Incident& x) { x.closed = true; });
}

TEST(DemoRecords, RefusedWritesChangeNothing) {
    Demo demo;
    auto& client = *demo.client;
    const auto drivers = api::api_list_drivers(client);
    ASSERT_TRUE(drivers);

    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    const std::vector<Case> cases = {
        {"replace a record that does not exist",
         [&] { return api::put_json<Driver>(client, "api/drivers/" + Uuid::new_v4().to_string(), drivers->front()).ok(); }},
        {"delete a record that does not exist", [&] { return api::api_delete(client, "drivers", Uuid::new_v4()).ok(); }},
        {"a body that is not the record", [&] { return api::post_json<Driver>(client, "api/drivers", std::string("x")).ok(); }},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.call()) << c.name;
    auto after = api::api_list_drivers(client);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *drivers);
}

// A test goes back to the data saved before its writes: every record as it was, the client still
// logged in, and a record changed since read back as it was saved.
TEST(DemoRecords, RestoredDataIsEveryRecordAsSavedAndKeepsTheLogins) {
    Demo demo;
    auto& client = *demo.client;
    const auto before = demo.server.records();
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& r) { return r.first.starts_with("collections/drivers/"); }));
    const auto saved = demo.server.save();
    auto drivers = api::api_list_drivers(client);
    ASSERT_TRUE(drivers);
    Driver changed = drivers->front();
    changed.lastName += " (changé)";
    ASSERT_TRUE(api::put_json<Driver>(client, "api/drivers/" + changed.id.to_string(), changed));
    ASSERT_TRUE(api::post_json<Driver>(client, "api/drivers", changed));
    EXPECT_NE(demo.server.records(), before);

    demo.server.restore(*saved);
    EXPECT_EQ(demo.server.records(), before);
    auto after = api::api_list_drivers(client);
    ASSERT_TRUE(after) << after.error().fmt();
    EXPECT_EQ(*after, *drivers);
}

// A test that goes back to saved data many times reads it from what it read of the same data
// before: a read after a change sees the change, after the restore the saved data again, and the
// same change of the same data reads as it did the first time.
TEST(DemoRecords, CachedReadsFollowTheDataTheyRead) {
    Demo demo;
    auto& client = *demo.client;
    demo.server.cache_reads(true);
    const auto saved = demo.server.save();
    auto drivers = api::api_list_drivers(client);
    ASSERT_TRUE(drivers);
    Driver changed = drivers->front();
    changed.lastName += " (changé)";
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(api::put_json<Driver>(client, "api/drivers/" + changed.id.to_string(), changed));
        auto after = api::api_list_drivers(client);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->front().lastName, changed.lastName) << "read after the change, time " << again + 1;
        demo.server.restore(*saved);
        auto restored = api::api_list_drivers(client);
        ASSERT_TRUE(restored);
        EXPECT_EQ(*restored, *drivers) << "read after the restore, time " << again + 1;
    }
    demo.server.cache_reads(false);
}

// The observer of writes sees each change request before it applies, with the records it names
// as the server holds them then; a read goes unseen.
TEST(DemoRecords, TheWriteObserverSeesTheRecordBeforeTheWriteApplies) {
    Demo demo;
    auto& client = *demo.client;
    auto drivers = api::api_list_drivers(client);
    ASSERT_TRUE(drivers);
    const std::string id = drivers->front().id.to_string();
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> seen;
    demo.server.observe_writes([&](const demo::DemoServer::ArrivingWrite& w) {
        seen.emplace_back(w.method + " " + w.path, w.records({id}));
    });
    Driver changed = drivers->front();
    changed.lastName += " (changé)";
    ASSERT_TRUE(api::api_list_drivers(client));
    ASSERT_TRUE(api::put_json<Driver>(client, "api/drivers/" + id, changed));
    demo.server.observe_writes({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "PUT api/drivers/" + id);
    ASSERT_EQ(seen[0].second.size(), 1u);
    EXPECT_EQ(seen[0].second.begin()->first, "collections/drivers/" + id);
    EXPECT_EQ(seen[0].second.begin()->second.find("(changé)"), std::string::npos) << seen[0].second.begin()->second;
}

// What the observer is given of the records it names is what the whole list holds at the places
// whose last piece is one of the names (a network's rules, a day's note, a driver, an account).
TEST(DemoRecords, TheObserverFindsEachRecordByTheLastPieceOfItsPlace) {
    Demo demo;
    auto& client = *demo.client;
    auto drivers = api::api_list_drivers(client);
    ASSERT_TRUE(drivers);
    const std::string id = drivers->front().id.to_string();
    const std::map<std::string, std::string> all = demo.server.records();
    const auto last_piece = [](const std::string& place) { return place.substr(place.rfind('/') + 1); };
    std::set<std::string> every;
    for (const auto& [place, text] : all) every.insert(last_piece(place));
    const std::set<std::string> some = {id, "rules", "demo", "nobody"};
    std::map<std::string, std::string> of_every, of_some;
    demo.server.observe_writes([&](const demo::DemoServer::ArrivingWrite& w) {
        of_every = w.records(every);
        of_some = w.records(some);
    });
    ASSERT_TRUE(api::put_json<Driver>(client, "api/drivers/" + id, drivers->front()));
    demo.server.observe_writes({});
    EXPECT_EQ(of_every, all);
    std::map<std::string, std::string> want;
    for (const auto& [place, text] : all)
        if (some.count(last_piece(place))) want.emplace(place, text);
    EXPECT_EQ(of_some, want);
    EXPECT_TRUE(want.count("collections/drivers/" + id));
}

TEST(DemoRecords, ADecidedRequestLeavesThePendingLists) {
    Demo demo;
    auto& client = *demo.client;
    for (const std::string name : {"leave-requests", "exchanges"}) {
        auto before = api::get_json<std::vector<json::Value>>(client, "api/" + name + "?pending=true");
        ASSERT_TRUE(before) << before.error().fmt();
        ASSERT_FALSE(before->empty()) << name;
        const auto& first = *before->front().get_if<json::Value::Object>();
        const std::string id = *first.at("id").get_if<std::string>();
        json::Value::Object decision;
        decision["accept"] = false;
        decision["answer"] = json::Value();
        auto decided = api::post_json<json::Value>(client, "api/" + name + "/" + id + "/decision", json::Value(decision));
        ASSERT_TRUE(decided) << decided.error().fmt();
        auto after = api::get_json<std::vector<json::Value>>(client, "api/" + name + "?pending=true");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->size(), before->size() - 1) << name;
        auto all = api::get_json<std::vector<json::Value>>(client, "api/" + name + "?pending=false");
        ASSERT_TRUE(all);
        EXPECT_GT(all->size(), after->size()) << name;
    }
}

TEST(DemoRoutes, UnknownRoutesAre404WithADetailAndLogged) {
    Demo demo;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GET", "api/nothing-here"},
        {"POST", "api/drivers/extra/deep"},
        {"DELETE", "api/networks"},
        {"PUT", "api/health"},
        {"GET", "favicon.ico"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [method, path] = cases[i];
        auto req = demo.client->authorize(api::detail::prepare(*demo.client, method, path));
        auto reply = demo.client->send(req);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << method << " " << path;
        auto body = json::decode<json::Value>(reply->body);
        ASSERT_TRUE(body) << reply->body;
        ASSERT_TRUE(body->get_if<json::Value::Object>());
        EXPECT_TRUE(body->get_if<json::Value::Object>()->count("detail"));
        EXPECT_NE(demo.log.str().find("unknown route: " + method + " /" + path + "\n"), std::string::npos) << demo.log.str();
        EXPECT_EQ(demo.server.unknown_route_count(), i + 1);
    }
}

}  // namespace
