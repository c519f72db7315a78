#pragma once
// Saves and deletes of the record collections (drivers, vehicles, … establishments, users).

#include <string>

#include "app/runtime/task.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct App;

/// Starts a save unless one of the same collection is in flight (its button then waits); only the
/// form instance open now adopts its reply. The collection names the form and the write.
[[nodiscard]] Task start_save(App& app, const std::string& resource, Task task);
/// No session, or a save of the collection is in flight.
[[nodiscard]] bool save_blocked(const App& app, const std::string& resource);
/// Deletes a record whose form was just emptied: a save reply still on its way belongs to the
/// record gone and is dropped.
[[nodiscard]] Task delete_record(App& app, std::string resource, const Uuid& id, std::string text);

}  // namespace melvora::app
