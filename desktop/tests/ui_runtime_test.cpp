/*
 * Tests the job runtimes, the queue a task is put in, and the subscriptions for timers and keys.
 * Jobs go in through run() and their messages come out when the test calls take_finished(), so the
 * threaded tests poll for them under a limit. Gate holds jobs still so that a test can look at a
 * full pool, and Gauge counts how many run at once. A test has to release its gate before it can
 * collect the messages of the jobs held there. The subscription tests pass in their own times and
 * never wait on a clock.
 */
#include "app/runtime/runtime.hpp"
#include "app/runtime/subscription.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace melvora::app {
namespace {

using namespace std::chrono_literals;

/// Holds the jobs that wait on it until it opens.
struct Gate {
    // Guards `open`; `cv` is waited on with this mutex.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock l(m);
        // The predicate lets a job that comes after release() pass straight through, and sends a
        // spurious wake-up back to sleep.
        cv.wait(l, [this] { return open; });
    }
    void release() {
        {
            // The flag changes under the mutex, so a waiter that has just seen it false cannot
            // miss the notification before it sleeps.
            std::lock_guard l(m);
            open = true;
        }
        // One gate may hold many jobs, so all are woken. The gate does not close again.
        cv.notify_all();
    }
};

/// Counts the jobs of one kind running at once and the most seen.
struct Gauge {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    void enter() {
        // The increment returns this job's own count, itself included, so two jobs entering
        // together get different numbers.
        const int n = ++now;
        int m = most.load();
        // A failed exchange reloads `m`, so the loop ends once another job has recorded as much.
        // With n = 2 and m = 1, if another job stores 3 first, the exchange fails, m becomes 3 and
        // nothing is overwritten.
        while (n > m && !most.compare_exchange_weak(m, n)) {
        }
    }
    void leave() { --now; }
};

/// Takes finished messages until `n` have come or `limit` has passed.
std::vector<ui::AnyMessage> collect(ThreadPoolRuntime& rt, std::size_t n, std::chrono::milliseconds limit = 5000ms) {
    // May hold more than `n`, since each take moves out everything finished, or fewer when the
    // limit passes. It reports no failure itself, so callers check the size.
    std::vector<ui::AnyMessage> got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        for (auto& m : rt.take_finished()) got.push_back(std::move(m));
        if (got.size() < n) std::this_thread::sleep_for(1ms);
    }
    return got;
}

// Polls `p` until it holds or `limit` has passed, for states that no message announces. `p` is
// tried at least once, even with a limit of zero.
template <typename P>
bool eventually(P p, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!p()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(InlineRuntime, RunsJobsBatchesAndExit) {
    InlineRuntime rt;
    rt.run(Task::batch([] {
        std::vector<Task> v;
        v.push_back(Task::perform([] { return 1; }));
        v.push_back(Task::none());
        v.push_back(Task::done(std::string("deux")));
        return v;
    }()));
    int side = 0;
    rt.run(Task::detached([&side] { side = 7; }));
    // Four tasks ran but two messages are due: none() and detached() deliver nothing, and the
    // others keep the order of the batch.
    auto done = rt.take_finished();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(*done[0].get_if<int>(), 1);
    EXPECT_EQ(*done[1].get_if<std::string>(), "deux");
    EXPECT_EQ(side, 7);
    EXPECT_TRUE(rt.take_finished().empty());
    EXPECT_FALSE(rt.exit_requested());
    rt.run(Task::exit());
    EXPECT_TRUE(rt.exit_requested());
}

/// A thread starter that starts `allowed` threads, then fails as the system does when it has none left.
std::function<std::thread(std::function<void()>)> starter_allowing(int allowed) {
    // Copies of the returned function share this count through the pointer. The atomic could not
    // be captured by value, because std::function needs a copyable callable.
    auto left = std::make_shared<std::atomic<int>>(allowed);
    return [left](std::function<void()> body) {
        // With `allowed` = 1 the first call brings the count to 0 and starts a thread; the second
        // brings it to -1 and throws.
        if (--*left < 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
}

TEST(ThreadPoolRuntime, AThreadThatCannotStartIsAnErrorToReportNotTheEnd) {
    PoolLimits none;
    none.cpu_threads = 2;
    none.start_thread = starter_allowing(0);
    try {
        ThreadPoolRuntime rt(none);
        ADD_FAILURE() << "a pool without a thread started";
    } catch (const ThreadStartError& e) {
        // Only the start of the text is compared; what follows the parenthesis is left open.
        EXPECT_TRUE(std::string(e.what()).starts_with("cannot start a worker thread (")) << e.what();
    }

    // One CPU thread of two starts: the pool goes on with it; a network job finds no thread.
    PoolLimits one;
    one.cpu_threads = 2;
    one.start_thread = starter_allowing(1);
    ThreadPoolRuntime rt(one);
    EXPECT_EQ(rt.thread_count(), 1u);
    rt.run(Task::perform_cpu([] { return 1; }));
    rt.run(Task::perform_cpu([] { return 2; }));
    EXPECT_EQ(collect(rt, 2).size(), 2u);
    // The one allowed start went to the CPU thread. Network threads start on demand, so the
    // failure comes out of run() and not out of the constructor.
    EXPECT_THROW(rt.run(Task::perform([] { return 3; })), ThreadStartError);
}

TEST(ThreadPoolRuntime, DeliversEveryMessageAndWakesTheLoop) {
    // Declared before the runtime, so it is destroyed after it and the wake callback never refers
    // to a dead counter.
    std::atomic<int> wakes{0};
    ThreadPoolRuntime rt(4, [&wakes] { ++wakes; });
    std::vector<Task> jobs;
    for (int i = 0; i < 50; ++i) jobs.push_back(Task::perform([i] { return i; }));
    rt.run(Task::batch(std::move(jobs)));
    std::vector<ui::AnyMessage> got;
    for (int spin = 0; spin < 2000 && got.size() < 50; ++spin) {
        for (auto& m : rt.take_finished()) got.push_back(std::move(m));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(got.size(), 50u);
    int sum = 0;
    for (auto& m : got) sum += *m.get_if<int>();
    // The sum of 0 to 49 is 1225. It catches one message lost and another delivered twice, which
    // the count alone would let through.
    EXPECT_EQ(sum, 49 * 50 / 2);
    EXPECT_EQ(wakes.load(), 50);
}

// A job that throws (an allocation that failed) ends alone: the same worker runs the next job and
// delivers it, and the program goes on.
TEST(ThreadPoolRuntime, AJobThatThrowsEndsAloneAndTheWorkerGoesOn) {
    PoolLimits limits;
    limits.cpu_threads = 1;
    // With a single network thread the three jobs below share one worker, so the third arrives
    // only if that worker outlives both throws.
    limits.network_threads = 1;
    ThreadPoolRuntime rt(limits);
    rt.run(Task::perform([]() -> int { throw std::bad_alloc(); }));
    rt.run(Task::detached([] { throw std::runtime_error("lost"); }));
    rt.run(Task::perform([] { return 7; }));
    const std::vector<ui::AnyMessage> got = collect(rt, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(*got[0].get_if<int>(), 7);
    // One CPU and one network thread: none was lost to the exceptions.
    EXPECT_EQ(rt.thread_count(), 2u);
}

TEST(Task, JobsWaitInTheNetworkQueueUnlessMarked) {
    InlineRuntime rt;
    std::vector<Task> v;
    v.push_back(Task::perform([] { return 1; }));
    v.push_back(Task::perform_cpu([] { return 2; }));
    v.push_back(Task::perform_tile("tile.example", [] { return 3; }));
    v.push_back(Task::detached([] {}));
    // The mark is set on the batch as a whole and must reach both jobs inside it, the detached one
    // too.
    v.push_back(Task::batch([] {
                    std::vector<Task> w;
                    w.push_back(Task::perform([] { return 4; }));
                    w.push_back(Task::detached([] {}));
                    return w;
                }())
                    .on(JobQueue::cpu()));
    rt.run(Task::batch(std::move(v)));
    const std::vector<JobQueue> want{JobQueue::network(), JobQueue::cpu(), JobQueue::tile("tile.example"),
                                     JobQueue::network(), JobQueue::cpu(), JobQueue::cpu()};
    EXPECT_EQ(rt.queues(), want);
    EXPECT_EQ(rt.jobs_run(), 6u);
    // Six jobs give four messages, as the two detached ones deliver none.
    EXPECT_EQ(rt.take_finished().size(), 4u);
}

TEST(Task, ATileQueueIsNamedByTheHostOfItsAddress) {
    // The host is lowercased, so spellings that differ only in case share one queue and one cap.
    EXPECT_EQ(JobQueue::tile_from_url("https://Tile.OpenStreetMap.org/12/2074/1409.png").host, "tile.openstreetmap.org");
    // The port stays in the name, so two ports of one machine are two queues.
    EXPECT_EQ(JobQueue::tile_from_url("http://127.0.0.1:8080/api/map/tiles/1/2/3?x=1").host, "127.0.0.1:8080");
    // The user part before the @ is dropped, and so is the query.
    EXPECT_EQ(JobQueue::tile_from_url("https://user@data.geopf.fr/wmts?SERVICE=WMTS").host, "data.geopf.fr");
    EXPECT_EQ(JobQueue::tile_from_url("https://a.example").kind, JobQueue::Kind::Tile);
}

TEST(ThreadPoolRuntime, TileDownloadsAreCappedPerHostAndASlowHostLeavesTheOthersFree) {
    PoolLimits limits;
    limits.cpu_threads = 2;
    limits.tile_threads = 8;
    limits.tiles_per_host = 2;
    ThreadPoolRuntime rt(limits);
    // Each job holds its own share of the gate and gauges. If an assertion ends the test early,
    // these locals go before the runtime does, and jobs still running need them.
    auto gate = std::make_shared<Gate>();
    auto slow = std::make_shared<Gauge>();
    auto fast = std::make_shared<Gauge>();
    std::vector<Task> jobs;
    for (int i = 0; i < 12; ++i) {
        jobs.push_back(Task::perform_tile("slow.example", [gate, slow, i] {
            slow->enter();
            gate->wait();
            slow->leave();
            return i;
        }));
    }
    for (int i = 100; i < 106; ++i) {
        jobs.push_back(Task::perform_tile("fast.example", [fast, i] {
            fast->enter();
            // The pause makes the downloads overlap; without it the gauge might never see two at
            // once.
            std::this_thread::sleep_for(5ms);
            fast->leave();
            return i;
        }));
    }
    rt.run(Task::batch(std::move(jobs)));
    // The slow host's twelve downloads wait behind its two running ones; the other host's six
    // come through all the same.
    auto early = collect(rt, 6);
    ASSERT_EQ(early.size(), 6u);
    // Results from 100 up mark the fast host, so no slow download has got through the closed gate.
    for (auto& m : early) EXPECT_GE(*m.get_if<int>(), 100);
    EXPECT_EQ(slow->now.load(), 2);
    EXPECT_EQ(slow->most.load(), 2);
    EXPECT_EQ(fast->most.load(), 2);
    EXPECT_LE(rt.thread_count(), 2u + 8u);
    gate->release();
    auto rest = collect(rt, 12);
    ASSERT_EQ(rest.size(), 12u);
    EXPECT_EQ(slow->most.load(), 2);
}

TEST(ThreadPoolRuntime, AScreenLoadIsNotHeldBehindTilesOrCpuWork) {
    PoolLimits limits;
    limits.cpu_threads = 2;
    limits.tile_threads = 4;
    limits.tiles_per_host = 4;
    ThreadPoolRuntime rt(limits);
    auto gate = std::make_shared<Gate>();
    std::vector<Task> busy;
    // 32 tile jobs for four threads and four CPU jobs for two: both pools are full, with more
    // waiting behind.
    for (int i = 0; i < 32; ++i) busy.push_back(Task::perform_tile("t.example", [gate] { gate->wait(); return 0; }));
    for (int i = 0; i < 4; ++i) busy.push_back(Task::perform_cpu([gate] { gate->wait(); return 0; }));
    rt.run(Task::batch(std::move(busy)));
    const auto t0 = std::chrono::steady_clock::now();
    rt.run(Task::perform([] { return std::string("chargé"); }));
    auto got = collect(rt, 1);
    const auto waited = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(*got[0].get_if<std::string>(), "chargé");
    // Tighter than the 5 s that collect() allows, so a load that arrives late fails here.
    EXPECT_LT(waited, 1s);
    gate->release();
    EXPECT_EQ(collect(rt, 36).size(), 36u);
}

TEST(ThreadPoolRuntime, HeldNetworkJobsLeaveCpuWorkFreeAndTheNetworkPoolStopsAtItsLimit) {
    PoolLimits limits;
    limits.cpu_threads = 2;
    limits.network_threads = 4;
    ThreadPoolRuntime rt(limits);
    EXPECT_EQ(rt.thread_count(), 2u);  // network threads start as jobs wait for them
    auto gate = std::make_shared<Gate>();
    auto held = std::make_shared<Gauge>();
    std::vector<Task> jobs;
    for (int i = 0; i < 6; ++i) {
        jobs.push_back(Task::perform([gate, held] {
            held->enter();
            gate->wait();
            held->leave();
            return 0;
        }));
    }
    rt.run(Task::batch(std::move(jobs)));
    // The CPU job must go in only once all four network threads are held, or it would prove
    // nothing. The other two of the six jobs are still queued.
    ASSERT_TRUE(eventually([&] { return held->now.load() == 4; }));
    rt.run(Task::perform_cpu([] { return 7; }));
    auto got = collect(rt, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(*got[0].get_if<int>(), 7);
    EXPECT_EQ(rt.thread_count(), 2u + 4u);
    EXPECT_EQ(held->most.load(), 4);
    EXPECT_TRUE(rt.busy());
    gate->release();
    EXPECT_EQ(collect(rt, 6).size(), 6u);
    EXPECT_EQ(held->most.load(), 4);
    // Polled, as a worker may still be winding up just after its last message was taken.
    ASSERT_TRUE(eventually([&] { return !rt.busy(); }));
}

TEST(ThreadPoolRuntime, TheDestructorLeavesAJobStuckInARequestBehindAndDropsWhatWaits) {
    // Shared, because the job left behind outlives the runtime and still uses the gate and flags.
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto wakes = std::make_shared<std::atomic<int>>(0);
    auto never = std::make_shared<std::atomic<bool>>(false);
    PoolLimits limits;
    limits.cpu_threads = 1;
    limits.shutdown_grace = 50ms;
    // Held in an optional so that reset() runs the destructor at a chosen moment, with the gate
    // still closed.
    std::optional<ThreadPoolRuntime> rt(std::in_place, limits, [wakes] { ++*wakes; });
    std::vector<Task> v;
    v.push_back(Task::perform([gate, ended, started] {
        *started = true;
        gate->wait();
        *ended = true;
        return 1;
    }));
    v.push_back(Task::perform_cpu([gate] { gate->wait(); return 2; }));
    v.push_back(Task::perform_cpu([never] { *never = true; return 3; }));  // waits behind the one above
    rt->run(Task::batch(std::move(v)));
    // Without this wait the first job might still be queued at the reset and be dropped; `ended`
    // would then never come true.
    ASSERT_TRUE(eventually([&] { return started->load(); }));
    const auto t0 = std::chrono::steady_clock::now();
    rt.reset();
    const auto took = std::chrono::steady_clock::now() - t0;
    // The gate is still closed, so the destructor can only return this soon by giving up on the
    // held jobs after its 50 ms grace.
    EXPECT_LT(took, 1s);
    gate->release();
    ASSERT_TRUE(eventually([&] { return ended->load(); }));
    // Leaves time for a late wake, or a job that should have been dropped, to show itself before
    // the checks.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(wakes->load(), 0);  // the loop the runtime woke may be gone: finished jobs say nothing
    EXPECT_FALSE(never->load());
}

TEST(Subscriptions, ATimerKeepsItsRhythmWhileDeclaredAndStopsWhenDropped) {
    Subscriptions subs;
    const Clock::time_point t0{};
    // Builds a new declaration at each call; the timer is carried over from one update to the
    // next.
    auto tick = [] { return Subscription::every("tick", 8s, [] { return std::string("Tick"); }); };
    subs.update(tick(), t0);
    EXPECT_EQ(subs.next_deadline(), t0 + 8s);
    subs.update(tick(), t0 + 5s);  // declared again by an unrelated update: not restarted
    EXPECT_EQ(subs.next_deadline(), t0 + 8s);
    EXPECT_TRUE(subs.fire_due(t0 + 7s).empty());
    EXPECT_EQ(subs.fire_due(t0 + 8s).size(), 1u);
    EXPECT_EQ(subs.next_deadline(), t0 + 16s);
    // The deadlines at 16, 24, 32 and 40 s have all passed, yet one message comes and the next
    // deadline lies ahead, at 48 s.
    EXPECT_EQ(subs.fire_due(t0 + 40s).size(), 1u);  // a late loop fires once
    EXPECT_EQ(subs.next_deadline(), t0 + 48s);
    subs.update(Subscription::none(), t0 + 41s);
    EXPECT_FALSE(subs.next_deadline());
}

TEST(Subscriptions, TheKeyboardListenerSeesKeysWithTheirStatus) {
    Subscriptions subs;
    subs.update(Subscription::batch([] {
                    std::vector<Subscription> v;
                    // An empty optional means no message for that key. Escape carries no text, so
                    // its name is sent instead.
                    v.push_back(Subscription::keyboard([](const ui::event::KeyPressed& k, ui::EventStatus) -> std::optional<std::string> {
                        if (k.modifiers.control || k.key == ui::Key::Escape) return k.text.empty() ? "Escape" : k.text;
                        return std::nullopt;
                    }));
                    v.push_back(Subscription::every("t", 1s, [] { return 0; }));
                    return v;
                }()),
                Clock::time_point{});
    ui::event::KeyPressed ctrl_k{ui::Key::Character, "k", {false, true, false, false}, false, 0};
    ui::event::KeyPressed plain_k{ui::Key::Character, "k", {}, false, 0};
    ui::event::KeyPressed escape{ui::Key::Escape, "", {}, false, 0};
    // A key a text field used still reaches the listener.
    EXPECT_EQ(*subs.on_key(ctrl_k, ui::EventStatus::Captured).at(0).get_if<std::string>(), "k");
    // Reaches the listener too, but with neither Control nor Escape it returns nothing.
    EXPECT_TRUE(subs.on_key(plain_k, ui::EventStatus::Ignored).empty());
    EXPECT_EQ(*subs.on_key(escape, ui::EventStatus::Ignored).at(0).get_if<std::string>(), "Escape");
    // The keyboard listener in the same batch is not counted as a timer.
    EXPECT_EQ(subs.timer_count(), 1u);
}

}  // namespace
}  // namespace melvora::app
