#pragma once
/// Every message group: for the dispatch of `App::update` and for tests that send any message.

#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/message.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"

#include <concepts>
#include <tuple>
#include <variant>

namespace melvora::app {

/// Every group's variant, in `MessageGroup` order.
using AllMessageGroups = std::tuple<AppearanceMessage, NavigationMessage, SessionMessage, DayPlanningMessage, MapMessage,
                                    GraphMessage, BlocksMessage, DutiesMessage, RostersMessage, RecordsMessage,
                                    WorkshopMessage, PayrollMessage, SettingsMessage, ResultsMessage>;

namespace detail {
template <class... Ts>
constexpr bool all_classified(const std::variant<Ts...>*) {
    return (!UnclassifiedRequest<Ts> && ...);
}
template <class... Gs>
constexpr bool every_group_classified(const std::tuple<Gs...>*) {
    return (all_classified(static_cast<const Gs*>(nullptr)) && ...);
}
}  // namespace detail

// A request message says what its write does to the loaded data (the type its `op()` returns).
static_assert(detail::every_group_classified(static_cast<const AllMessageGroups*>(nullptr)),
              "a request message's op() must return Confirms, Creates, Deletes or TouchesNone");

/// `f(M{})` for every request message `M` of every group that can be built without a payload.
template <class F>
void each_request_message(F&& f) {
    [&]<class... Gs>(const std::tuple<Gs...>*) {
        (
            [&]<class... Ts>(const std::variant<Ts...>*) {
                (
                    [&] {
                        if constexpr (KeyedRequest<Ts> && std::default_initializable<Ts>) f(Ts{});
                    }(),
                    ...);
            }(static_cast<const Gs*>(nullptr)),
            ...);
    }(static_cast<const AllMessageGroups*>(nullptr));
}

}  // namespace melvora::app
