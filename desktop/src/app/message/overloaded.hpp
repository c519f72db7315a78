#pragma once
/// Visiting a message group with one lambda per handled message and a no-op for the rest.

#include "app/message/message.hpp"
#include "app/runtime/task.hpp"

namespace melvora::app {

/// Arms of screens whose view has not landed: nothing to do yet.
inline constexpr auto no_arm = [](auto&&) { return Task::none(); };

}  // namespace melvora::app
