#include "app/runtime/runtime.hpp"

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "util/log.hpp"

namespace melvora::app {
namespace {

enum Pool : std::size_t { kCpu = 0, kNetwork = 1, kTile = 2 };
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

Pool pool_of(const JobQueue& q) {
    switch (q.kind) {
        case JobQueue::Kind::Cpu: return kCpu;
        case JobQueue::Kind::Tile: return kTile;
        case JobQueue::Kind::Network: break;
    }
    return kNetwork;
}

/// One waiting job: a job with a message or a detached one.
struct Pending {
    std::function<ui::AnyMessage()> job;
    std::function<void()> detached;
    std::string host;  ///< tile jobs: the host the per-host cap counts by
};

}  // namespace

/// Everything the workers touch. Held by every worker as well as by the runtime, so that a worker
/// left in a long request when the runtime is destroyed still finds it when the request ends.
struct ThreadPoolRuntime::Shared {
    explicit Shared(const PoolLimits& l) : limits(l) {}

    const PoolLimits limits;
    std::mutex mutex;
    std::array<std::condition_variable, 3> work_cv;
    std::condition_variable idle_cv;  ///< `running` went down to 0
    std::array<std::deque<Pending>, 3> queues;
    std::map<std::string, unsigned> tiles_running;  ///< tile downloads under way, by host
    std::vector<ui::AnyMessage> finished;
    bool stopping = false;
    std::size_t running = 0;
    std::array<unsigned, 3> threads{};  ///< workers started, by pool
    std::array<unsigned, 3> busy{};     ///< workers in a job, by pool
    std::vector<char> worker_busy;      ///< by worker index

    std::mutex wake_mutex;  ///< held while `wake` is called, so the destructor can wait a call out
    std::function<void()> wake;

    /// The first waiting tile job whose host is under its cap; kNone when there is none.
    [[nodiscard]] std::size_t next_tile() const {
        const auto& q = queues[kTile];
        for (std::size_t i = 0; i < q.size(); ++i) {
            auto it = tiles_running.find(q[i].host);
            if (it == tiles_running.end() || it->second < limits.tiles_per_host) return i;
        }
        return kNone;
    }

    /// How many waiting tile jobs could start now if enough workers were free.
    [[nodiscard]] std::size_t startable_tiles() const {
        std::map<std::string, unsigned> taken = tiles_running;
        std::size_t n = 0;
        for (const Pending& p : queues[kTile]) {
            unsigned& t = taken[p.host];
            if (t < limits.tiles_per_host) {
                ++t;
                ++n;
            }
        }
        return n;
    }

    void work(Pool pool, std::size_t index) {
        std::unique_lock lock(mutex);
        for (;;) {
            std::size_t pick = kNone;
            work_cv[pool].wait(lock, [&] {
                if (stopping) return true;
                pick = pool == kTile ? next_tile() : (queues[pool].empty() ? kNone : 0);
                return pick != kNone;
            });
            if (stopping) return;
            auto& q = queues[pool];
            Pending job = std::move(q[pick]);
            q.erase(q.begin() + static_cast<std::ptrdiff_t>(pick));
            ++running;
            ++busy[pool];
            worker_busy[index] = 1;
            if (pool == kTile) ++tiles_running[job.host];
            lock.unlock();

            std::optional<ui::AnyMessage> message;
            // A job that throws (an allocation that failed) ends alone: the worker and the
            // program go on. Jobs made by `job()` turn what they throw into their reply.
            try {
                if (job.job) {
                    message.emplace(job.job());
                } else if (job.detached) {
                    job.detached();
                }
            } catch (const std::exception& e) {
                message.reset();
                log(LogLevel::Error, "melvora_desktop", std::string("a job ended on an exception: ") + e.what());
            } catch (...) {
                message.reset();
                log(LogLevel::Error, "melvora_desktop", "a job ended on an exception");
            }
            job.job = nullptr;
            job.detached = nullptr;

            lock.lock();
            const bool deliver = !stopping && message.has_value();
            if (deliver) finished.push_back(std::move(*message));
            if (pool == kTile) {
                if (auto it = tiles_running.find(job.host); it != tiles_running.end() && --it->second == 0)
                    tiles_running.erase(it);
                work_cv[kTile].notify_all();  // a job of that host may start now
            }
            lock.unlock();
            message.reset();
            if (deliver) {
                std::lock_guard w(wake_mutex);
                if (wake) wake();
            }
            lock.lock();
            --running;
            --busy[pool];
            worker_busy[index] = 0;
            if (running == 0) idle_cv.notify_all();
        }
    }
};

ThreadPoolRuntime::ThreadPoolRuntime(unsigned cpu_threads, std::function<void()> wake)
    : ThreadPoolRuntime(
          [cpu_threads] {
              PoolLimits l;
              l.cpu_threads = cpu_threads;
              return l;
          }(),
          std::move(wake)) {}

ThreadPoolRuntime::ThreadPoolRuntime(PoolLimits limits, std::function<void()> wake) : limits_(limits) {
    limits_.cpu_threads = std::max(1u, limits_.cpu_threads);
    limits_.network_threads = std::max(1u, limits_.network_threads);
    limits_.tile_threads = std::max(1u, limits_.tile_threads);
    limits_.tiles_per_host = std::max(1u, limits_.tiles_per_host);
    shared_ = std::make_shared<Shared>(limits_);
    shared_->wake = std::move(wake);
    std::lock_guard lock(shared_->mutex);
    for (unsigned i = 0; i < limits_.cpu_threads; ++i)
        if (!start_worker(kCpu)) break;
    if (shared_->threads[kCpu] == 0) throw ThreadStartError(start_failure_);
}

bool ThreadPoolRuntime::start_worker(std::size_t pool) {
    // Called with the mutex held: the new worker waits for it before it looks at the queue.
    const std::size_t index = workers_.size();
    std::function<void()> body = [s = shared_, pool, index] { s->work(static_cast<Pool>(pool), index); };
    workers_.reserve(index + 1);
    try {
        workers_.push_back(limits_.start_thread ? limits_.start_thread(std::move(body)) : std::thread(std::move(body)));
    } catch (const std::system_error& e) {
        start_failure_ = e.what();
        return false;
    }
    shared_->worker_busy.push_back(0);
    ++shared_->threads[pool];
    return true;
}

void ThreadPoolRuntime::spawn_needed() {
    Shared& s = *shared_;
    // A pool that cannot grow goes on with the threads it has; one with none cannot go on.
    const std::size_t network_waiting = s.queues[kNetwork].size();
    while (s.threads[kNetwork] < limits_.network_threads && s.threads[kNetwork] - s.busy[kNetwork] < network_waiting)
        if (!start_worker(kNetwork)) break;
    if (network_waiting > 0 && s.threads[kNetwork] == 0) throw ThreadStartError(start_failure_);
    if (s.queues[kTile].empty()) return;
    const std::size_t tiles_startable = s.startable_tiles();
    while (s.threads[kTile] < limits_.tile_threads && s.threads[kTile] - s.busy[kTile] < tiles_startable)
        if (!start_worker(kTile)) break;
    if (tiles_startable > 0 && s.threads[kTile] == 0) throw ThreadStartError(start_failure_);
}

ThreadPoolRuntime::~ThreadPoolRuntime() {
    Shared& s = *shared_;
    std::array<std::deque<Pending>, 3> dropped;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        dropped.swap(s.queues);
    }
    for (auto& cv : s.work_cv) cv.notify_all();
    dropped = {};
    {
        // From here on no worker calls `wake` (the loop it wakes may be gone).
        std::lock_guard w(s.wake_mutex);
        s.wake = nullptr;
    }
    std::vector<char> busy;
    {
        std::unique_lock lock(s.mutex);
        s.idle_cv.wait_for(lock, limits_.shutdown_grace, [&s] { return s.running == 0; });
        busy = s.worker_busy;
    }
    // An idle worker has seen `stopping` or will at once: join it. A worker still in a job (a
    // request the server holds, say) keeps the shared state alive and ends when its job does.
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        if (busy[i]) {
            workers_[i].detach();
        } else {
            workers_[i].join();
        }
    }
}

void ThreadPoolRuntime::set_wake(std::function<void()> wake) {
    std::lock_guard w(shared_->wake_mutex);
    shared_->wake = std::move(wake);
}

std::size_t ThreadPoolRuntime::thread_count() { return workers_.size(); }

bool ThreadPoolRuntime::busy() {
    std::lock_guard lock(shared_->mutex);
    return shared_->running > 0;
}

void ThreadPoolRuntime::run(Task task) {
    Shared& s = *shared_;
    bool exiting = false;
    {
        std::lock_guard lock(s.mutex);
        std::array<bool, 3> added{};
        for (Task::Item& item : task.items()) {
            if (item.kind == Task::Item::Kind::Exit) {
                exiting = true;
                continue;
            }
            if (item.kind == Task::Item::Kind::Focus) continue;  // the run loop's, not a job
            const Pool pool = pool_of(item.queue);
            Pending p;
            if (item.kind == Task::Item::Kind::Job) {
                p.job = std::move(item.job);
            } else {
                p.detached = std::move(item.detached);
            }
            if (pool == kTile) p.host = item.queue.host;
            s.queues[pool].push_back(std::move(p));
            added[pool] = true;
        }
        spawn_needed();
        for (std::size_t i = 0; i < added.size(); ++i)
            if (added[i]) s.work_cv[i].notify_all();
    }
    if (exiting) {
        exit_ = true;
        std::lock_guard w(s.wake_mutex);
        if (s.wake) s.wake();
    }
}

std::vector<ui::AnyMessage> ThreadPoolRuntime::take_finished() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->finished, {});
}

void InlineRuntime::run(Task task) {
    for (Task::Item& item : task.items()) {
        switch (item.kind) {
            case Task::Item::Kind::Exit:
                exit_ = true;
                break;
            case Task::Item::Kind::Detached:
                queues_.push_back(item.queue);
                item.detached();
                break;
            case Task::Item::Kind::Job:
                queues_.push_back(item.queue);
                finished_.push_back(item.job());
                break;
            case Task::Item::Kind::Focus:
                focus_requests_.push_back(item.focus);
                break;
        }
    }
}

std::vector<ui::AnyMessage> InlineRuntime::take_finished() { return std::exchange(finished_, {}); }

}  // namespace melvora::app
