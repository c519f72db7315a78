#include "app/runtime/runtime.hpp"

namespace melvora::app {

ThreadPoolRuntime::ThreadPoolRuntime(unsigned threads, std::function<void()> wake) : wake_(std::move(wake)) {
    if (threads == 0) threads = 1;
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPoolRuntime::~ThreadPoolRuntime() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    cv_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void ThreadPoolRuntime::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void ThreadPoolRuntime::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        job();
        std::lock_guard lock(mutex_);
        --running_;
    }
}

bool ThreadPoolRuntime::busy() {
    std::lock_guard lock(mutex_);
    return running_ > 0;
}

void ThreadPoolRuntime::run(Task task) {
    std::lock_guard lock(mutex_);
    for (Task::Item& item : task.items()) {
        switch (item.kind) {
            case Task::Item::Kind::Exit:
                exit_ = true;
                break;
            case Task::Item::Kind::Detached:
                jobs_.push_back(std::move(item.detached));
                break;
            case Task::Item::Kind::Job:
                jobs_.push_back([this, job = std::move(item.job)]() mutable {
                    ui::AnyMessage m = job();
                    std::function<void()> wake;
                    {
                        std::lock_guard l(mutex_);
                        finished_.push_back(std::move(m));
                        wake = wake_;
                    }
                    if (wake) wake();
                });
                break;
        }
    }
    cv_.notify_all();
    if (exit_ && wake_) wake_();
}

std::vector<ui::AnyMessage> ThreadPoolRuntime::take_finished() {
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

void InlineRuntime::run(Task task) {
    for (Task::Item& item : task.items()) {
        switch (item.kind) {
            case Task::Item::Kind::Exit:
                exit_ = true;
                break;
            case Task::Item::Kind::Detached:
                ++jobs_run_;
                item.detached();
                break;
            case Task::Item::Kind::Job:
                ++jobs_run_;
                finished_.push_back(item.job());
                break;
        }
    }
}

std::vector<ui::AnyMessage> InlineRuntime::take_finished() { return std::exchange(finished_, {}); }

}  // namespace melvora::app
