#pragma once
/// The application's one message type. The messages are small structs in groups (one header
/// each, `app/message/<group>.hpp`, a `std::variant` over the group's structs); any message
/// struct converts to `Message`, which holds it boxed with its group and its place there.
///
/// This header needs none of the group headers: a file names only the groups it uses. The group
/// variants are type lists only: a message is dispatched by its index (`visit<G>`), so no file
/// instantiates a variant of a hundred message structs.

#include <optional>
#include <string>
#include <string_view>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/message/op_key.hpp"
#include "app/message/write_outcome.hpp"

namespace melvora::app {

struct ReplyContext;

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
// A group's structs as the bases of one class, each with its place: a struct is found in its group,
// and its place read, by the base it converts to. Comparing it with each struct of each group
// instead costs a file that names the hundreds of structs a comparison of every pair of them
// (gigabytes: each `std::is_same_v` of two types is an instantiation of its own).
template <std::size_t I, class T>
struct placed {};
template <class Places, class... Ts>
struct places;
template <std::size_t... Is, class... Ts>
struct places<std::index_sequence<Is...>, Ts...> : placed<Is, Ts>... {};
template <class... Ts>
using places_of = places<std::index_sequence_for<Ts...>, Ts...>;

template <class T, std::size_t I>
constexpr std::size_t place(const placed<I, T>*) {
    return I;
}

template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>>
    : std::bool_constant<requires { place<T>(static_cast<const places_of<Ts...>*>(nullptr)); }> {};

template <class T, class... Ts>
constexpr std::size_t index_in(const std::variant<Ts...>*) {
    return place<T>(static_cast<const places_of<Ts...>*>(nullptr));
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

/// One handler per message struct, with an optional generic fallback: `Arms{[&](Foo& x) {...},
/// [&](auto&) {...}}`. `Message::visit` dispatches on the handlers' own parameter types.
template <class... Fs>
struct Arms : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Arms(Fs...) -> Arms<Fs...>;

/// A reply that carries no loaded state (a file to open, one map tile among many) is applied
/// whenever it comes: `static constexpr bool kUnordered = true;`. Every other reply is a read of its
/// type's channel, applied only while no read of that channel started later was applied.
template <class T>
concept UnorderedReply = requires { requires T::kUnordered; };
/// A load stored side by side with others of its type (one per record) names its record:
/// `std::string channel_key() const`; its channel is its type and that key.
template <class T>
concept KeyedReply = requires(const T& t) {
    { t.channel_key() } -> std::convertible_to<std::string>;
};

/// A reply says whether it holds what was asked for: `bool succeeded() const` when it says so
/// itself, else its `result`; a reply with neither succeeded. Only a read that succeeded makes the
/// older reads of its channel late.
template <class T>
concept DeclaresSuccess = requires(const T& t) {
    { t.succeeded() } -> std::convertible_to<bool>;
};
template <class T>
concept ResultReply = requires(const T& t) {
    { t.result.ok() } -> std::convertible_to<bool>;
};

namespace detail {
struct BoxBase {
    virtual ~BoxBase() = default;
    [[nodiscard]] virtual BoxBase* clone() const = 0;
    /// The outcome of a write's reply; nothing for every other message.
    [[nodiscard]] virtual std::optional<WriteOutcome> outcome() const = 0;
    /// False for an unordered reply; else true, with the record key of a keyed one in `key`.
    [[nodiscard]] virtual bool read_channel(std::string& key) const = 0;
    /// Whether the struct is a request whose arm starts a write (`KeyedRequest`).
    [[nodiscard]] virtual bool request() const = 0;
    /// False for a reply that failed (see `DeclaresSuccess`).
    [[nodiscard]] virtual bool succeeded() const = 0;
};
/// The held struct. Only the files that build a message emit its copy and destruction; a file
/// that reads it only casts.
template <class T>
struct Box final : BoxBase {
    template <class U>
    explicit Box(U&& u) : value(std::forward<U>(u)) {}
    [[nodiscard]] BoxBase* clone() const override { return new Box(value); }
    [[nodiscard]] std::optional<WriteOutcome> outcome() const override {
        if constexpr (WriteReply<T>) return value.outcome();
        else return std::nullopt;
    }
    [[nodiscard]] bool read_channel(std::string& key) const override {
        if constexpr (UnorderedReply<T>) {
            return false;
        } else {
            if constexpr (KeyedReply<T>) key = value.channel_key();
            return true;
        }
    }
    [[nodiscard]] bool request() const override { return KeyedRequest<T>; }
    [[nodiscard]] bool succeeded() const override {
        if constexpr (DeclaresSuccess<T>) return value.succeeded();
        else if constexpr (ResultReply<T>) return value.result.ok();
        else return true;
    }
    T value;
};

/// A handler with one parameter of a message struct type; a generic lambda is the fallback.
template <class F>
struct arm_traits {
    static constexpr bool typed = false;
};
template <class C, class R, class A>
struct arm_signature {
    static constexpr bool typed = true;
    using arg = std::remove_cvref_t<A>;
    using type = arg;
    using result = R;
};
template <class Sig>
struct arm_of;
template <class C, class R, class A>
struct arm_of<R (C::*)(A) const> : arm_signature<C, R, A> {};
template <class C, class R, class A>
struct arm_of<R (C::*)(A)> : arm_signature<C, R, A> {};
template <class F>
    requires requires { &F::operator(); }
struct arm_traits<F> : arm_of<decltype(&F::operator())> {};

template <class... Fs>
struct first_result;
template <class F, class... Fs>
struct first_result<F, Fs...> {
    using type = typename std::conditional_t<arm_traits<F>::typed, arm_traits<F>, first_result<Fs...>>::result;
};
/// The struct a typed handler takes, `void` for the fallback.
template <class F>
using arm_arg_t = typename std::conditional_t<arm_traits<F>::typed, arm_traits<F>, std::type_identity<void>>::type;

template <class T, class... Ts>
constexpr bool distinct_args() {
    if constexpr (sizeof...(Ts) == 0) {
        return true;
    } else {
        return !(std::is_same_v<T, Ts> || ...) && distinct_args<Ts...>();
    }
}
}  // namespace detail

struct Message {
public:
    template <class T>
        requires MessageStruct<std::decay_t<T>>
    Message(T&& m)  // NOLINT: every message struct is a Message
        : group_(message_group_of<std::decay_t<T>>::group),
          index_(message_group_of<std::decay_t<T>>::index),
          box_(new detail::Box<std::decay_t<T>>(std::forward<T>(m))) {}

    Message(const Message& o)
        : group_(o.group_), index_(o.index_), box_(o.box_ ? o.box_->clone() : nullptr), context_(o.context_) {}
    Message(Message&& o) noexcept
        : group_(o.group_), index_(o.index_), box_(std::exchange(o.box_, nullptr)), context_(std::move(o.context_)) {}
    Message& operator=(Message o) noexcept {
        group_ = o.group_;
        index_ = o.index_;
        std::swap(box_, o.box_);
        std::swap(context_, o.context_);
        return *this;
    }
    ~Message() { delete box_; }

    [[nodiscard]] MessageGroup group() const { return group_; }
    /// The place of the held struct in its group variant.
    [[nodiscard]] std::size_t index() const { return index_; }

    /// The message struct T when this message holds one, else nullptr.
    template <MessageStruct T>
    [[nodiscard]] const T* get_if() const {
        return holds<T>() ? &static_cast<const detail::Box<T>*>(box_)->value : nullptr;
    }
    template <MessageStruct T>
    [[nodiscard]] bool is() const { return holds<T>(); }

    /// The context of the task whose job returned this message; nullptr for the user's own.
    [[nodiscard]] const ReplyContext* context() const { return context_.get(); }
    void set_context(std::shared_ptr<const ReplyContext> context) { context_ = std::move(context); }
    /// What the held reply tells of the write it ends (see `WriteReply`); nothing for others.
    [[nodiscard]] std::optional<WriteOutcome> write_outcome() const {
        return box_ ? box_->outcome() : std::nullopt;
    }
    /// Whether the held struct asks for a write (its arm may wait for another write of its record).
    [[nodiscard]] bool is_request() const { return box_ && box_->request(); }
    /// The read channel of the held reply: its type (group and place), and its record for a keyed
    /// one; nothing for an unordered reply.
    [[nodiscard]] std::optional<std::string> read_channel() const {
        std::string key;
        if (!box_ || !box_->read_channel(key)) return std::nullopt;
        return channel_name(group_, index_, key);
    }
    /// Whether the held reply holds what was asked for; true for every other message.
    [[nodiscard]] bool succeeded() const { return !box_ || box_->succeeded(); }
    /// The read channel of the reply type T, and of its record `key` for a keyed one.
    template <MessageStruct T>
    [[nodiscard]] static std::string channel_of(std::string_view key = {}) {
        return channel_name(message_group_of<T>::group, message_group_of<T>::index, key);
    }

    /// Calls the handler of `arms` whose parameter is the held struct of the group G (a variant
    /// naming the group's structs; only a list of types here, never instantiated), else the
    /// generic fallback with this message. Without a fallback every struct of G needs a handler.
    /// Only the handled structs are instantiated.
    template <class G, class... Fs>
    typename detail::first_result<Fs...>::type visit(Arms<Fs...>&& arms) {
        using R = typename detail::first_result<Fs...>::type;
        constexpr bool has_fallback = (!detail::arm_traits<Fs>::typed || ...);
        static_assert(((!detail::arm_traits<Fs>::typed || is_alternative_v<detail::arm_arg_t<Fs>, G>) && ...),
                      "a handler takes a message struct of another group");
        static_assert(detail::distinct_args<detail::arm_arg_t<Fs>...>(), "two handlers take the same message struct");
        static_assert(has_fallback || sizeof...(Fs) == std::variant_size_v<G>,
                      "a message struct of the group has no handler");
        std::optional<R> out;
        const bool done = (try_arm<Fs, R>(static_cast<Fs&>(arms), out) || ...);
        if (!done) {
            if constexpr (has_fallback) return fallback<R, Arms<Fs...>, Fs...>(arms);
        }
        return std::move(*out);
    }

private:
    [[nodiscard]] static std::string channel_name(MessageGroup group, std::size_t index, std::string_view key) {
        std::string channel = std::to_string(static_cast<int>(group)) + "." + std::to_string(index);
        if (!key.empty()) channel += "/" + std::string(key);
        return channel;
    }

    template <class T>
    [[nodiscard]] bool holds() const {
        return box_ != nullptr && group_ == message_group_of<T>::group && index_ == message_group_of<T>::index;
    }

    template <class F, class R>
    bool try_arm(F& f, std::optional<R>& out) {
        if constexpr (detail::arm_traits<F>::typed) {
            using T = typename detail::arm_traits<F>::arg;
            if (!holds<T>()) return false;
            out.emplace(f(static_cast<detail::Box<T>*>(box_)->value));
            return true;
        } else {
            return false;
        }
    }

    template <class R, class A, class F, class... Fs>
    R fallback(A& arms) {
        if constexpr (!detail::arm_traits<F>::typed) {
            return static_cast<F&>(arms)(*this);
        } else {
            return fallback<R, A, Fs...>(arms);
        }
    }

    MessageGroup group_;
    std::uint16_t index_;
    detail::BoxBase* box_;
    std::shared_ptr<const ReplyContext> context_;
};

}  // namespace melvora::app
