#pragma once

#include "app/runtime/task.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace melvora::app {

/// Runs tasks and collects the messages of finished jobs for the run loop.
class Runtime {
public:
    virtual ~Runtime() = default;
    virtual void run(Task task) = 0;
    /// Messages of the jobs finished since the last call, in the order they finished.
    [[nodiscard]] virtual std::vector<ui::AnyMessage> take_finished() = 0;
    [[nodiscard]] bool exit_requested() const { return exit_.load(); }

protected:
    std::atomic<bool> exit_{false};
};

/// The threads of each queue of `ThreadPoolRuntime` (see `JobQueue`).
struct PoolLimits {
    /// CPU jobs: one thread per core (at least one).
    unsigned cpu_threads = std::max(1u, std::thread::hardware_concurrency());
    /// Network jobs: threads that mostly wait, so many more than the cores, yet bounded.
    unsigned network_threads = 32;
    /// Tile downloads: threads of their own, so tiles never hold back a network job...
    unsigned tile_threads = 8;
    /// ...and at most this many downloads from one host at a time.
    unsigned tiles_per_host = 4;
    /// How long the destructor waits for running jobs before it leaves them behind (a job stuck
    /// in a long request then ends on its own; its message is dropped).
    std::chrono::milliseconds shutdown_grace{500};
    /// Starts one worker thread, throwing `std::system_error` when it cannot; empty: `std::thread`.
    /// Tests make it fail.
    std::function<std::thread(std::function<void()>)> start_thread;
};

/// A pool that cannot start a thread it needs: none of the CPU threads at construction, or the
/// first of the network or tile pool when a job waits for it.
class ThreadStartError : public std::runtime_error {
public:
    explicit ThreadStartError(const std::string& why)
        : std::runtime_error("cannot start a worker thread (" + why + ")") {}
};

/// Three pools of worker threads, one per `JobQueue` kind: CPU threads started at once, network
/// and tile threads started as jobs wait for them, up to their limits. `wake` is called after each
/// finished job (it wakes the loop).
class ThreadPoolRuntime final : public Runtime {
public:
    explicit ThreadPoolRuntime(PoolLimits limits, std::function<void()> wake = {});
    /// Throws `ThreadStartError` when not a single CPU thread starts; fewer start when some cannot.
    /// `cpu_threads` CPU workers, the other limits as `PoolLimits` gives them.
    explicit ThreadPoolRuntime(unsigned cpu_threads = std::thread::hardware_concurrency(),
                               std::function<void()> wake = {});
    /// Drops the jobs that have not started and waits up to `shutdown_grace` for the running ones;
    /// the workers still in a job then are left to finish it alone: it never blocks longer.
    ~ThreadPoolRuntime() override;
    ThreadPoolRuntime(const ThreadPoolRuntime&) = delete;
    ThreadPoolRuntime& operator=(const ThreadPoolRuntime&) = delete;

    void set_wake(std::function<void()> wake);
    /// Throws `ThreadStartError` when a job waits in a pool that has no thread and cannot start one.
    void run(Task task) override;
    [[nodiscard]] std::vector<ui::AnyMessage> take_finished() override;
    [[nodiscard]] const PoolLimits& limits() const { return limits_; }
    /// Worker threads started so far, every pool counted.
    [[nodiscard]] std::size_t thread_count();
    /// True while a job is running on a worker (a request may be waiting on the network).
    [[nodiscard]] bool busy();

private:
    struct Shared;

    /// False when the thread could not start.
    bool start_worker(std::size_t pool);
    void spawn_needed();

    PoolLimits limits_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;  ///< touched by the owning thread only
    std::string start_failure_;         ///< why the last thread that failed could not start
};

/// Runs every job at once on the calling thread, for deterministic tests.
class InlineRuntime final : public Runtime {
public:
    void run(Task task) override;
    [[nodiscard]] std::vector<ui::AnyMessage> take_finished() override;
    /// Jobs started so far (detached ones included).
    [[nodiscard]] std::size_t jobs_run() const { return queues_.size(); }
    /// The queue of every job started so far, in order (detached ones included).
    [[nodiscard]] const std::vector<JobQueue>& queues() const { return queues_; }
    /// The focus requests of the tasks run so far, in order (a window would apply them).
    [[nodiscard]] const std::vector<std::string>& focus_requests() const { return focus_requests_; }

private:
    std::vector<ui::AnyMessage> finished_;
    std::vector<JobQueue> queues_;
    std::vector<std::string> focus_requests_;
};

}  // namespace melvora::app
