// Logins and rights, the live feed's change counter, logout, HTTPS, and the data set's size and
// dates.

#include <set>

#include "api/endpoints/lists.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/operations.hpp"
#include "api/endpoints/session.hpp"
#include "demo_support.hpp"
#include "records/session.hpp"
#include "records/staff.hpp"

namespace {

using namespace melvora;
using demo_test::Demo;
using demo_test::log_in;
using demo_test::quick;

std::shared_ptr<api::ApiClient> fresh_client(const Demo& demo) {
    return api::ApiClient::create(demo.server.url(), quick(demo.server.certificate_pem()));
}

TEST(DemoSession, LoginsAreCheckedAndTheReadOnlyAccountCannotWrite) {
    Demo demo;
    struct Login {
        const char* user;
        const char* password;
        bool accepted;
    };
    const std::vector<Login> logins = {
        {"demo", "demo", true}, {"consultation", "consultation", true}, {"demo", "wrong", false},
        {"nobody", "demo", false}, {"b.malzac", "ancien", false},  // an inactive account
    };
    for (const auto& l : logins) {
        auto client = fresh_client(demo);
        auto token = log_in(*client, l.user, l.password);
        EXPECT_EQ(static_cast<bool>(token), l.accepted) << l.user << " / " << l.password;
        if (!token) {
            EXPECT_EQ(token.error().kind, api::ApiError::Server) << l.user;
            EXPECT_NE(token.error().message.find("incorrect"), std::string::npos) << token.error().message;
        }
    }

    auto reader = fresh_client(demo);
    reader->set_token(*log_in(*reader, "consultation", "consultation"));
    auto drivers = api::api_list_drivers(*reader);
    ASSERT_TRUE(drivers);
    Driver changed = drivers->front();
    changed.phone = "00";
    auto refused = api::put_json<Driver>(*reader, "api/drivers/" + changed.id.to_string(), changed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(api::api_list_drivers(*reader)->front(), drivers->front());

    auto anonymous = fresh_client(demo);
    auto no_token = api::api_list_drivers(*anonymous);
    ASSERT_FALSE(no_token);
    EXPECT_EQ(no_token.error().kind, api::ApiError::Server);
    EXPECT_EQ(demo.server.unknown_route_count(), 0u);
}

TEST(DemoSession, TheLiveFeedCountsChangesAndLogoutEndsTheToken) {
    Demo demo;
    auto& c = *demo.client;
    const auto live = [&](std::int64_t after) {
        return api::get_json<LiveStateDto>(c, "api/live?session=0123456789abcdef&after=" + std::to_string(after) + "&people=0&page=map");
    };
    auto before = live(0);
    ASSERT_TRUE(before);
    const std::int64_t seq = before->seq;
    EXPECT_EQ(demo.server.seq(), seq);

    auto customers = api::api_list_customers(c);
    ASSERT_TRUE(customers);
    ASSERT_TRUE(api::put_json<Customer>(c, "api/customers/" + customers->front().id.to_string(), customers->front()));
    auto after = live(seq);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->seq, seq + 1);
    ASSERT_EQ(after->changes.size(), 1u);
    EXPECT_EQ(after->changes.front().type, "customers");
    EXPECT_EQ(after->changes.front().id, std::optional<Uuid>(customers->front().id));
    EXPECT_EQ(after->changes.front().user, "demo");
    // Reads change nothing.
    ASSERT_TRUE(api::api_list_customers(c));
    EXPECT_EQ(demo.server.seq(), seq + 1);

    const auto token = c.token();
    api::task_logout(demo.client);
    auto other = fresh_client(demo);
    other->set_token("demo-forged");
    auto forged = api::api_list_customers(*other);
    ASSERT_FALSE(forged);
    EXPECT_EQ(forged.error().kind, api::ApiError::SessionExpired);
    // The logged-out token is no longer accepted either.
    c.set_token(token);
    auto ended = api::api_list_customers(c);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().kind, api::ApiError::SessionExpired);
    EXPECT_EQ(demo.server.unknown_route_count(), 0u);
}

TEST(DemoSession, HttpsServesTheSameApi) {
    Demo demo("demo", true);
    EXPECT_EQ(demo.server.url().rfind("https://127.0.0.1:", 0), 0u);
    auto networks = api::api_list_networks(*demo.client);
    ASSERT_TRUE(networks) << networks.error().fmt();
    EXPECT_EQ(networks->size(), 2u);
}

TEST(DemoData, TheDataSetHasTheOperatorsSizeAndIsDatedFromToday) {
    melvora::demo::ServerOptions options;
    std::ostringstream log;
    options.log = &log;
    options.today = Date{2031, 3, 4};  // a Tuesday
    melvora::demo::DemoServer server(options);
    auto c = api::ApiClient::create(server.url(), quick());
    c->set_token(*log_in(*c, "demo", "demo"));

    auto networks = api::api_list_networks(*c);
    ASSERT_TRUE(networks);
    ASSERT_EQ(networks->size(), 2u);
    EXPECT_FALSE((*networks)[0].isVariant);
    EXPECT_TRUE((*networks)[1].isVariant);
    EXPECT_EQ((*networks)[1].referenceId, std::optional<Uuid>((*networks)[0].id));
    auto map = api::api_get_network_map(*c, (*networks)[0].id);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->lines.size(), 12u);
    EXPECT_GE(map->stops.size(), 140u);
    for (const auto& line : map->lines) {
        EXPECT_EQ(line.routes.size(), 2u) << line.shortName;
        for (const auto& r : line.routes) EXPECT_GT(r.tripCount, 0) << r.code;
    }
    for (const auto& link : map->links) EXPECT_GE(link.geometry.size(), 4u);
    EXPECT_GE(api::api_list_drivers(*c)->size(), 40u);
    EXPECT_EQ(api::api_list_vehicles(*c)->size(), 30u);

    auto plan = api::api_get_day_plan(*c, Date{2031, 3, 4});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->date, std::optional<Date>(Date{2031, 3, 4}));
    EXPECT_GT(plan->circulations.size(), 40u);
    std::size_t uncovered = 0;
    for (const auto& circ : plan->circulations) uncovered += !circ.driverId && !circ.subcontractorId ? 1 : 0;
    EXPECT_GT(uncovered, 0u);
    EXPECT_LT(uncovered, 10u);
    EXPECT_FALSE(plan->conflicts.empty());
    ASSERT_TRUE(plan->dayNote);
    EXPECT_EQ(plan->dayNote->date, std::optional<Date>(Date{2031, 3, 4}));

    auto invoices = api::get_list<Invoice>(*c, "invoices");
    ASSERT_TRUE(invoices);
    std::set<std::pair<int, int>> months;
    for (const auto& inv : *invoices)
        if (inv.issuedOn) months.insert({inv.issuedOn->year, inv.issuedOn->month});
    EXPECT_GE(months.size(), 2u);  // the current month's are still drafts
    EXPECT_EQ(server.unknown_route_count(), 0u);
}

}  // namespace

namespace {

TEST(DemoData, TheSameDayGivesTheSameDataSet) {
    using namespace melvora;
    std::ostringstream log;
    melvora::demo::ServerOptions options;
    options.log = &log;
    options.today = Date{2030, 11, 20};
    melvora::demo::DemoServer first(options), second(options);
    std::vector<std::string> bodies;
    for (auto* server : {&first, &second}) {
        auto c = api::ApiClient::create(server->url(), demo_test::quick());
        c->set_token(*demo_test::log_in(*c, "demo", "demo"));
        std::string all;
        for (const char* path : {"api/networks", "api/drivers", "api/vehicles", "api/invoices", "api/planning/2030-11-20"}) {
            auto body = api::get_json<json::RawValue>(*c, path);
            ASSERT_TRUE(body) << path;
            all += body->text;
        }
        bodies.push_back(std::move(all));
    }
    EXPECT_EQ(bodies[0], bodies[1]);
}

}  // namespace
