#pragma once
/// Visiting a message group with one lambda per handled message and a no-op for the rest.

#include "app/runtime/task.hpp"

namespace melvora::app {

template <class... Fs>
struct Arms : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Arms(Fs...) -> Arms<Fs...>;

/// Arms of screens whose view has not landed: nothing to do yet.
inline constexpr auto no_arm = [](auto&&) { return Task::none(); };

}  // namespace melvora::app
