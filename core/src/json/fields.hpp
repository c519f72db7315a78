#pragma once
/// Field tables: the descriptors a record declares its members with, and the codec each kind names.
/// How a record declares its table: codec.hpp.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace melvora::json {

// ---- Field descriptors ----

/// Marks a field whose kind follows from its member type.
struct Auto {};

template <class C, class M, class K>
struct Field {
    using record_type = C;
    using member_type = M;
    using kind = K;

    std::string_view key;
    M C::*member;
    bool left_out = false;  ///< an absent optional is not written
    bool required = false;  ///< a missing key is "missing field"
    bool bounded = false;   ///< the client loops by or draws the number within [low, high]
    std::int64_t low = 0, high = 0;

    /// Written bodies leave the member out (key included) when it is absent.
    constexpr Field left_out_when_absent() const {
        Field f = *this;
        f.left_out = true;
        return f;
    }
    /// A missing key fails the record.
    constexpr Field required_key() const {
        Field f = *this;
        f.required = true;
        return f;
    }
    /// The client loops by or draws the number (or each number of a list) within [lo, hi], through
    /// `json::bounded`; the record keeps the number as sent, so that a record saved back carries
    /// it unchanged. The bounds observer hears of a number beyond.
    constexpr Field within(std::int64_t lo, std::int64_t hi) const {
        Field f = *this;
        f.bounded = true;
        f.low = lo;
        f.high = hi;
        return f;
    }
};

/// A number read beyond a field's bounds: the record, the key, the value sent (held as sent) and
/// the bound that loops and drawings use instead.
struct Bounded {
    std::string_view record;
    std::string_view key;
    std::int64_t sent = 0;
    std::int64_t bound = 0;
};
using BoundedObserver = void (*)(const Bounded&);
/// Who hears of bounded numbers (none by default); set once at start-up, called from any thread.
void set_bounded_observer(BoundedObserver observer);
void report_bounded(const Bounded& b);

/// A field of kind K (default: the codec of the member's type).
template <class K = Auto, class C, class M>
constexpr Field<C, M, K> field(std::string_view key, M C::*member) {
    return Field<C, M, K>{key, member};
}

/// A record's field table: the descriptors in declaration order. Lighter to compile than
/// std::tuple (one constructor, no recursion), which matters with some 200 tables.
template <std::size_t I, class F>
struct FieldSlot {
    F field;
};

template <class Seq, class... F>
struct FieldSlots;

template <std::size_t... I, class... F>
struct FieldSlots<std::index_sequence<I...>, F...> : FieldSlot<I, F>... {
    constexpr FieldSlots(F... f) : FieldSlot<I, F>{f}... {}
};

template <class... F>
struct Fields : FieldSlots<std::index_sequence_for<F...>, F...> {
    static constexpr std::size_t size = sizeof...(F);
    constexpr Fields(F... f) : FieldSlots<std::index_sequence_for<F...>, F...>(f...) {}
};

template <class... F>
Fields(F...) -> Fields<F...>;

/// The I-th descriptor of a field table.
template <std::size_t I, class F>
constexpr const F& get(const FieldSlot<I, F>& slot) {
    return slot.field;
}

/// Calls `f(descriptors...)` with every descriptor of a field table.
template <class Fn, class... F>
constexpr decltype(auto) apply_fields(Fn&& f, const Fields<F...>& table) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return f(json::get<I>(table)...);
    }(std::index_sequence_for<F...>{});
}

template <class T>
concept Record = requires {
    { T::json_name } -> std::convertible_to<std::string_view>;
};

template <class T, class = void>
struct Codec;

template <class K, class M>
using codec_for = std::conditional_t<std::is_same_v<K, Auto>, Codec<M>, K>;

/// "struct " and the record's name: the expectation text of its type failures.
template <Record T>
std::string struct_name() {
    return "struct " + std::string(T::json_name);
}

}  // namespace melvora::json
