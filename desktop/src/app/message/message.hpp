#pragma once
/// The application's one message type. The messages are small structs in groups (one header
/// each, `app/message/<group>.hpp`, a `std::variant` over the group's structs); any message
/// struct converts to `Message`, which holds it boxed with its group and its place there.
///
/// This header needs none of the group headers: a file names only the groups it uses. The group
/// variants are type lists only: a message is dispatched by its index (`visit<G>`), so no file
/// instantiates a variant of a hundred message structs.

#include <any>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

namespace melvora::app {

/// The message groups, one update function each.
enum class MessageGroup : std::uint8_t {
    Appearance,
    Navigation,
    Session,
    DayPlanning,
    Map,
    Graph,
    Blocks,
    Duties,
    Rosters,
    Records,
    Workshop,
    Payroll,
    Settings,
    Results,
};

namespace detail {
template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>> : std::disjunction<std::is_same<T, Ts>...> {};

template <class T, class... Ts>
constexpr std::size_t index_in(const std::variant<Ts...>*) {
    std::size_t i = 0;
    (void)((std::is_same_v<T, Ts> ? true : (++i, false)) || ...);
    return i;
}
}  // namespace detail

/// True when the group variant G has T among its alternatives (G is not instantiated).
template <class T, class G>
inline constexpr bool is_alternative_v = detail::is_alternative<T, G>::value;

/// The group of a message struct: each group header specialises it for its alternatives,
/// `template <class T> requires is_alternative_v<T, MapMessage> struct message_group_of<T>
/// : group_member<T, MapMessage, MessageGroup::Map> {};`
template <class T>
struct message_group_of;

template <class T, class G, MessageGroup K>
struct group_member {
    using group_type = G;
    static constexpr MessageGroup group = K;
    static constexpr std::size_t index = detail::index_in<T>(static_cast<const G*>(nullptr));
};

template <class T>
concept MessageStruct = requires { message_group_of<T>::group; };

struct Message {
public:
    template <class T>
        requires MessageStruct<std::decay_t<T>>
    Message(T&& m)  // NOLINT: every message struct is a Message
        : group_(message_group_of<std::decay_t<T>>::group),
          index_(message_group_of<std::decay_t<T>>::index),
          value_(std::in_place_type<std::decay_t<T>>, std::forward<T>(m)) {}

    [[nodiscard]] MessageGroup group() const { return group_; }
    /// The place of the held struct in its group variant.
    [[nodiscard]] std::size_t index() const { return index_; }

    /// The message struct T when this message holds one, else nullptr.
    template <MessageStruct T>
    [[nodiscard]] const T* get_if() const {
        return holds<T>() ? std::any_cast<T>(&value_) : nullptr;
    }
    template <MessageStruct T>
    [[nodiscard]] bool is() const { return holds<T>(); }

    /// Calls `f` with the held struct of the group G (a variant naming the group's structs; it is
    /// only a list of types here, never instantiated). Every alternative of G must be callable.
    template <class G, class F>
    decltype(auto) visit(F&& f) {
        return visit_as<G>(f, std::make_index_sequence<std::variant_size_v<G>>{});
    }

private:
    template <class T>
    [[nodiscard]] bool holds() const {
        return group_ == message_group_of<T>::group && index_ == message_group_of<T>::index;
    }

    template <class G, class F, std::size_t... I>
    decltype(auto) visit_as(F& f, std::index_sequence<I...>) {
        using R = std::invoke_result_t<F&, std::variant_alternative_t<0, G>&>;
        using Arm = R (*)(std::any&, F&);
        static constexpr Arm arms[] = {+[](std::any& v, F& g) -> R {
            return g(*std::any_cast<std::variant_alternative_t<I, G>>(&v));
        }...};
        return arms[index_](value_, f);
    }

    MessageGroup group_;
    std::uint16_t index_;
    std::any value_;
};

}  // namespace melvora::app
