#pragma once
/// A task that writes (a POST, PUT or DELETE). It is move-only and not a `Task`: only
/// `App::start_write`, which takes its operation key, turns it into one, so an update arm cannot
/// return a write without its key (`return task_invoice_quote(app.api, id);` does not compile).

#include <string>
#include <utility>
#include <vector>

#include "app/runtime/task.hpp"

namespace melvora::app {

struct App;

class WriteJob {
public:
    WriteJob(WriteJob&&) noexcept = default;
    WriteJob& operator=(WriteJob&&) noexcept = default;
    WriteJob(const WriteJob&) = delete;
    WriteJob& operator=(const WriteJob&) = delete;

    /// The writing task a task factory built (`write_job` in app/tasks/task_log.hpp).
    [[nodiscard]] static WriteJob of(Task task) { return WriteJob(std::move(task)); }
    /// Several writes under one key, their replies each ending it (the first reply releases it).
    [[nodiscard]] static WriteJob batch(std::vector<WriteJob> jobs) {
        std::vector<Task> tasks;
        tasks.reserve(jobs.size());
        for (WriteJob& j : jobs) tasks.push_back(std::move(j.task_));
        return WriteJob(Task::batch(std::move(tasks)));
    }
    /// The same write with its jobs in `queue`.
    [[nodiscard]] WriteJob on(JobQueue queue) && { return WriteJob(std::move(task_).on(std::move(queue))); }

private:
    explicit WriteJob(Task task) : task_(std::move(task)) {}
    friend struct App;
    Task task_;
};

}  // namespace melvora::app
