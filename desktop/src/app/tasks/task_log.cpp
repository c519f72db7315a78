/*
 * Keeps a per-thread stack of name recorders and turns an exception thrown in a job into an
 * ordinary result message. Each recorder remembers the one it replaced, so recorders must end in
 * reverse order of creation.
 */
#include "app/tasks/task_log.hpp"

#include <new>
#include <stdexcept>

#include "app/message/results.hpp"
#include "util/log.hpp"

namespace melvora::app {

namespace {
thread_local TaskLog* current_log = nullptr;
}

TaskLog::TaskLog() : previous_(current_log) { current_log = this; }
TaskLog::~TaskLog() { current_log = previous_; }

void TaskLog::record(const std::string& name) {
    if (current_log) current_log->names_.push_back(name);
}

Message job_failed(const std::exception_ptr& thrown) {
    std::string text = "Opération interrompue : erreur interne.";
    std::string why = "unknown exception";
    try {
        // Rethrowing lets the handlers sort by type; the two memory cases must precede
        // std::exception, their base class.
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc& e) {
        text = "Opération interrompue : la mémoire manque.";
        why = e.what();
    } catch (const std::length_error& e) {
        text = "Opération interrompue : la mémoire manque.";
        why = e.what();
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
    }
    log(LogLevel::Error, "melvora_desktop", "job failed: " + why);
    return TaskDone{failure(api::ApiError::of(api::ApiError::Server, std::move(text)))};
}

}  // namespace melvora::app
