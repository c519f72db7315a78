#include "app/tasks/task_log.hpp"

namespace melvora::app {

namespace {
thread_local TaskLog* current_log = nullptr;
}

TaskLog::TaskLog() : previous_(current_log) { current_log = this; }
TaskLog::~TaskLog() { current_log = previous_; }

void TaskLog::record(const std::string& name) {
    if (current_log) current_log->names_.push_back(name);
}

}  // namespace melvora::app
