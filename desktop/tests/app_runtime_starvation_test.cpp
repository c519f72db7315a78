// Issue 18: held live polls must not starve the screen loads. A runtime with two CPU workers, the
// fake server holding every live poll; a screen load through the real task functions still
// arrives at once, and neither the runtime nor the server keeps the test waiting at the end.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "app/message/records.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/session_tasks.hpp"
#include "fake_server/fake_server.hpp"

namespace melvora::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::size_t live_polls(const testing::FakeServer& server) {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == "/api/live" ? 1 : 0;
    return n;
}

TEST(RuntimeStarvation, AScreenLoadArrivesWhileTheServerHoldsEveryLivePoll) {
    testing::FakeServer server;
    testing::Reply held = testing::Reply::json(200, R"({"seq":1,"peopleVersion":1,"people":[],"changes":[]})");
    held.delay = 35s;  // what a server may do with a poll; cut short when the server stops
    server.on("GET", "/api/live", held);
    server.on("GET", "/api/drivers", testing::Reply::json(200, "[]"));

    Client client =
        make_client(server.url(), api::TransportOptions{std::chrono::milliseconds(2000), std::chrono::milliseconds(5000), ""});
    client->set_token("secret-token");

    PoolLimits limits;
    limits.cpu_threads = 2;  // a small office computer
    std::optional<ThreadPoolRuntime> runtime(std::in_place, limits);

    // Six overlapping polls: one started every 8 s, each held up to 35 s.
    constexpr std::size_t kPolls = 6;
    for (std::size_t i = 0; i < kPolls; ++i) runtime->run(task_live_feed(client, "Tableau de bord", -1, -1));
    const auto polls_deadline = Clock::now() + 5s;
    while (live_polls(server) < kPolls && Clock::now() < polls_deadline) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(live_polls(server), kPolls) << "every poll is on the wire and held";

    const auto t0 = Clock::now();
    runtime->run(task_load_drivers(client));
    std::optional<Message> loaded;
    while (!loaded && Clock::now() - t0 < 5s) {
        for (auto& any : runtime->take_finished()) {
            Message m = any.take<Message>();
            EXPECT_FALSE(m.is<LiveLoaded>()) << "a held poll came back early";
            if (m.is<DriversLoaded>()) loaded.emplace(std::move(m));
        }
        if (!loaded) std::this_thread::sleep_for(1ms);
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    ASSERT_TRUE(loaded) << "no DriversLoaded within 5 s";
    const auto* drivers = loaded->get_if<DriversLoaded>();
    ASSERT_TRUE(drivers->result.ok()) << drivers->result.error().fmt();
    EXPECT_TRUE(drivers->result->empty());
    EXPECT_LT(waited, 5s);
    std::printf("[ starvation ] screen load with %zu held polls and 2 CPU workers: %lld ms\n", kPolls,
                static_cast<long long>(waited.count()));
    EXPECT_TRUE(runtime->busy());  // the polls are still held

    // Closing: the runtime does not wait out the held polls...
    const auto c0 = Clock::now();
    runtime.reset();
    const auto closing = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c0);
    EXPECT_LT(closing, 2s);
    std::printf("[ starvation ] runtime destroyed with the polls held: %lld ms\n",
                static_cast<long long>(closing.count()));
    // ...and the server, destroyed at the end of the test, releases them.
}

}  // namespace
}  // namespace melvora::app
