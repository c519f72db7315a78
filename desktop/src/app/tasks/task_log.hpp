#pragma once
/// Named jobs: every job the update step starts carries a name, which tests read back.

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/message/message.hpp"
#include "app/runtime/task.hpp"
#include "app/runtime/write_job.hpp"

namespace melvora::app {

/// Records the names of the jobs started on this thread while it lives (tests only).
class TaskLog {
public:
    TaskLog();
    ~TaskLog();
    TaskLog(const TaskLog&) = delete;
    TaskLog& operator=(const TaskLog&) = delete;
    [[nodiscard]] const std::vector<std::string>& names() const { return names_; }
    void clear() { names_.clear(); }
    static void record(const std::string& name);

private:
    std::vector<std::string> names_;
    TaskLog* previous_ = nullptr;
};

/// The message of a job whose function threw (an allocation that failed, say): a `TaskDone`
/// holding the French error the update step shows, so that the reply still comes and ends what
/// waited for it.
[[nodiscard]] Message job_failed(const std::exception_ptr& thrown);

/// A job named `name` whose function returns one `Message`; what it throws is its reply's error.
template <class F>
[[nodiscard]] Task job(std::string name, F f) {
    TaskLog::record(name);
    return Task::perform([f = std::move(f)]() mutable -> Message {
        try {
            return f();
        } catch (...) {
            return job_failed(std::current_exception());
        }
    });
}

/// A job named `name` that writes on the server: only `App::start_write` starts it, with its key.
template <class F>
[[nodiscard]] WriteJob write_job(std::string name, F f) {
    return WriteJob::of(job(std::move(name), std::move(f)));
}

/// A detached job named `name`; nothing comes back.
template <class F>
[[nodiscard]] Task detached_job(std::string name, F f) {
    TaskLog::record(name);
    return Task::detached(std::move(f));
}

}  // namespace melvora::app
