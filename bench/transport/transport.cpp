// The login batch and a screen reload over TLS against the demo server on loopback, through the
// endpoint functions the program's tasks call, each load on a thread of its own as the network
// pool runs them: the login, then the networks, the map configuration and the day planning
// screen's loads side by side on the new session's client; and that screen's loads alone on a
// logged-in client.

#include "api/api_client.hpp"
#include "api/calls.hpp"
#include "api/endpoints/lists.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/operations.hpp"
#include "demo_server.hpp"
#include "records/day_ops.hpp"
#include "records/network_replies.hpp"
#include "records/operations_replies.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"
#include "util/dates.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace melvora;
using Client = std::shared_ptr<api::ApiClient>;

const Date kToday = *Date::from_ymd(2026, 3, 10);

/// The part of the login reply the session needs.
struct TokenReply {
    std::string token;
    static constexpr std::string_view json_name = "TokenReply";
    template <class S = TokenReply>
    static constexpr auto json_fields() {
        return json::Fields{json::field("token", &S::token)};
    }
};

struct Bench {
    std::ostringstream log;
    demo::DemoServer server{demo::ServerOptions{0, true, kToday, &log, std::nullopt}};
    api::TransportOptions transport = [this] {
        api::TransportOptions o;
        o.extra_roots_pem = server.certificate_pem();
        return o;
    }();

    Client logged_in() const {
        Client c = api::ApiClient::create(server.url(), transport);
        api::Request req = api::detail::prepare(*c, "POST", "api/auth/login");
        req.headers.push_back({"Content-Type", "application/json"});
        req.body = R"({"username":"demo","password":"demo","clientVersion":"2.2.1","deviceId":"bench",)"
                   R"("deviceName":"bench","platform":"linux","forceTakeover":true})";
        auto reply = api::detail::send_and_decode<TokenReply>(*c, req);
        if (!reply) {
            std::fprintf(stderr, "bench: login refused: %s\n", reply.error().fmt().c_str());
            std::exit(1);
        }
        c->set_token(reply->token);
        return c;
    }
};

const Bench& bench() {
    static const Bench b;
    return b;
}

/// Runs every load at once, each on its own thread; counts the failures.
int side_by_side(const std::vector<std::function<bool()>>& loads) {
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    threads.reserve(loads.size());
    for (const auto& load : loads) threads.emplace_back([&] { failed += load() ? 0 : 1; });
    for (auto& t : threads) t.join();
    return failed.load();
}

template <class T>
std::function<bool()> get(const Client& c, std::string path) {
    return [c, path = std::move(path)] { return api::get_json<T>(*c, path).ok(); };
}

/// The day planning screen's loads (the network-bound one left out).
std::vector<std::function<bool()>> day_planning_loads(const Client& c) {
    const std::string day = kToday.to_string();
    return {
        [c] { return api::api_get_day_plan(*c, kToday).ok(); },
        get<std::vector<ActualRowDto>>(c, "api/planning/" + day + "/actuals"),
        [c] { return api::get_list<Unavailability>(*c, "unavailabilities").ok(); },
        [c] { return api::api_list_drivers(*c).ok(); },
        get<std::vector<LeaveRequestDto>>(c, "api/leave-requests?pending=true"),
        [c] { return api::get_list<DriverMessageDto>(*c, "messages").ok(); },
        get<std::vector<DutyExchangeDto>>(c, "api/exchanges?pending=true"),
        get<UnproducedReportDto>(c, "api/planning/unproduced?from=2026-03-01&to=2026-03-31"),
        [c] { return api::get_list<Incident>(*c, "incidents").ok(); },
        [c] { return api::get_list<SegmentChain>(*c, "segment-chains").ok(); },
        [c] { return api::api_list_segments(*c).ok(); },
        [c] { return api::api_list_vehicles(*c).ok(); },
    };
}

void BM_LoginBatch(benchmark::State& state) {
    const Bench& b = bench();
    int failed = 0;
    for (auto _ : state) {
        Client c = b.logged_in();
        auto loads = day_planning_loads(c);
        loads.push_back([c] { return api::api_list_networks(*c).ok(); });
        loads.push_back(get<MapConfigDto>(c, "api/map/config"));
        failed += side_by_side(loads);
    }
    state.counters["failed"] = failed;
}
BENCHMARK(BM_LoginBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenReload(benchmark::State& state) {
    const Bench& b = bench();
    Client c = b.logged_in();
    const auto loads = day_planning_loads(c);
    int failed = 0;
    for (auto _ : state) failed += side_by_side(loads);
    state.counters["failed"] = failed;
}
BENCHMARK(BM_ScreenReload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
