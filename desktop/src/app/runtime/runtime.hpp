#pragma once

#include "app/runtime/task.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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

/// A fixed pool of worker threads; `wake` is called after each finished job (it wakes the loop).
class ThreadPoolRuntime final : public Runtime {
public:
    explicit ThreadPoolRuntime(unsigned threads = std::thread::hardware_concurrency(), std::function<void()> wake = {});
    ~ThreadPoolRuntime() override;
    ThreadPoolRuntime(const ThreadPoolRuntime&) = delete;
    ThreadPoolRuntime& operator=(const ThreadPoolRuntime&) = delete;

    void set_wake(std::function<void()> wake);
    void run(Task task) override;
    [[nodiscard]] std::vector<ui::AnyMessage> take_finished() override;
    [[nodiscard]] std::size_t thread_count() const { return workers_.size(); }
    /// True while a job is running on a worker (a request may be waiting on the network).
    [[nodiscard]] bool busy();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<ui::AnyMessage> finished_;
    std::function<void()> wake_;
    bool stopping_ = false;
    std::size_t running_ = 0;
    std::vector<std::thread> workers_;
};

/// Runs every job at once on the calling thread, for deterministic tests.
class InlineRuntime final : public Runtime {
public:
    void run(Task task) override;
    [[nodiscard]] std::vector<ui::AnyMessage> take_finished() override;
    /// Jobs started so far (detached ones included).
    [[nodiscard]] std::size_t jobs_run() const { return jobs_run_; }

private:
    std::vector<ui::AnyMessage> finished_;
    std::size_t jobs_run_ = 0;
};

}  // namespace melvora::app
