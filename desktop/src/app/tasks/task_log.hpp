#pragma once
/// Named jobs: every job the update step starts carries a name, which tests read back.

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

/// A job named `name` whose function returns one `Message`.
template <class F>
[[nodiscard]] Task job(std::string name, F f) {
    TaskLog::record(name);
    return Task::perform([f = std::move(f)]() mutable -> Message { return f(); });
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
