#pragma once
/// The application's one message type: a variant over the message groups, each itself a
/// variant of small structs named after the messages. Any message struct converts to `Message`.

#include <type_traits>
#include <variant>

#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"

namespace melvora::app {

using MessageGroups = std::variant<AppearanceMessage, NavigationMessage, SessionMessage, DayPlanningMessage,
                                   MapMessage, GraphMessage, BlocksMessage, DutiesMessage, RostersMessage,
                                   RecordsMessage, WorkshopMessage, PayrollMessage, SettingsMessage,
                                   ResultsMessage>;

namespace detail {
template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>> : std::disjunction<std::is_same<T, Ts>...> {};

template <class T, class G>
struct group_of_impl;
template <class T, class... Gs>
struct group_of_impl<T, std::variant<Gs...>> {
    template <class G, class... Rest>
    static constexpr auto pick() {
        if constexpr (is_alternative<T, G>::value)
            return std::type_identity<G>{};
        else if constexpr (sizeof...(Rest) > 0)
            return pick<Rest...>();
        else
            return std::type_identity<void>{};
    }
    using type = typename decltype(pick<Gs...>())::type;
};
}  // namespace detail

/// The group variant that holds the message struct T (void when none does).
template <class T>
using group_of = typename detail::group_of_impl<T, MessageGroups>::type;

template <class T>
concept MessageStruct = !std::is_void_v<group_of<std::decay_t<T>>>;

struct Message {
    MessageGroups value;

    template <MessageStruct T>
    Message(T&& m)  // NOLINT: every message struct is a Message
        : value(group_of<std::decay_t<T>>(std::forward<T>(m))) {}

    // Defined once in message.cpp: the variant's special members are heavy to instantiate.
    Message(const Message&);
    Message(Message&&) noexcept;
    Message& operator=(const Message&);
    Message& operator=(Message&&) noexcept;
    ~Message();

    /// The message struct T when this message holds one, else nullptr.
    template <MessageStruct T>
    [[nodiscard]] const T* get_if() const {
        const auto* g = std::get_if<group_of<T>>(&value);
        return g ? std::get_if<T>(g) : nullptr;
    }
    template <MessageStruct T>
    [[nodiscard]] bool is() const { return get_if<T>() != nullptr; }
};

}  // namespace melvora::app
