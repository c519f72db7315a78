/*
 * Turns a record type's `json_fields()` table into reading and writing code at compile time, so a
 * record needs no parser of its own. `read_record` looks at the opening bracket and hands over to
 * a loop over keys or to a pass over positions; both end in `read_field`, which picks the codec by
 * the field's kind and reports numbers beyond the field's bounds. `write_record` walks the same
 * table. Reading leaves a number beyond its bounds in the record, so code that needs it within
 * them goes through `bounded`, which looks the bounds up by member pointer and clamps a copy.
 */
#pragma once
/// The codec of records, read and written through their field tables, and the bounded numbers
/// those tables declare.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/fields.hpp"
#include "json/reader.hpp"
#include "json/value_codecs.hpp"
#include "json/writer.hpp"

namespace melvora::json {

// ---- Records ----

namespace detail {

// A record opts in by declaring `json_strict_array`; one without it counts as not strict.
template <class T>
constexpr bool strict_array() {
    if constexpr (requires { T::json_strict_array; }) return T::json_strict_array;
    else return false;
}

// Only types with `has_value()` can be absent; an empty string or list counts as present.
template <class M>
bool is_absent(const M& v) {
    if constexpr (requires { v.has_value(); }) return !v.has_value();
    else return false;
}

template <Record T>
inline constexpr auto fields_of = T::json_fields();

template <Record T>
inline constexpr std::size_t field_count = std::decay_t<decltype(T::json_fields())>::size;

// Reports a number outside lo to hi without changing it. Optionals and lists are unwrapped by
// recursion, so each number in a list is judged by itself; any other member type stops the build.
template <class M>
void report_beyond(const M& v, std::int64_t lo, std::int64_t hi, std::string_view record, std::string_view key) {
    if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) {
        std::int64_t n = 0;
        if constexpr (std::is_unsigned_v<M>)
            n = static_cast<std::int64_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int64_t>::max()));
        else
            n = v;
        const std::int64_t bound = std::clamp(n, lo, hi);
        // The second test catches unsigned numbers above the int64 maximum, which were cut down to
        // it in `n`. With `hi` at that maximum, 18446744073709551615 gives `bound == n`, yet its
        // cast is -1, so it is still reported.
        if (bound != n || static_cast<std::int64_t>(v) != n) report_bounded({record, key, n, bound});
    } else if constexpr (requires { v.has_value(); *v; }) {
        if (v) report_beyond(*v, lo, hi, record, key);
    } else if constexpr (requires { v.begin(); typename M::value_type; }) {
        for (const auto& item : v) report_beyond(item, lo, hi, record, key);
    } else {
        static_assert(sizeof(M) == 0, "within() bounds numbers, optional numbers and lists of them");
    }
}

template <std::size_t I, Record T>
bool read_field(Reader& r, T& out) {
    constexpr auto f = json::get<I>(fields_of<T>);
    using F = std::decay_t<decltype(f)>;
    if (!codec_for<typename F::kind, typename F::member_type>::read(r, out.*(f.member))) return false;
    if constexpr (f.bounded) report_beyond(out.*(f.member), f.low, f.high, T::json_name, f.key);
    return true;
}

template <Record T, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> keys_of(std::index_sequence<I...>) {
    return {json::get<I>(fields_of<T>).key...};
}

// Reads members in whatever order they come. Unknown keys are skipped with their values, a known
// key given twice fails, and required fields are checked once the object has ended.
template <Record T, std::size_t... I>
bool read_object(Reader& r, T& out, std::index_sequence<I...> seq) {
    constexpr std::size_t N = sizeof...(I);
    static constexpr auto keys = keys_of<T>(seq);
    std::bitset<N == 0 ? 1 : N> seen;
    bool first = true;
    std::string scratch;
    std::size_t hint = 0;
    for (;;) {
        std::string_view key;
        auto step = r.next_key(first, key, scratch);
        if (step == Reader::Step::Fail) return false;
        if (step == Reader::Step::End) break;
        std::size_t idx = N;
        // `hint` is the field after the last one matched, so keys sent in table order cost one
        // comparison each. With fields a, b, c and input a, c, the hint points at b, the scan
        // finds c, and the hint becomes 3, past the table, hence the `hint < N` test.
        if (hint < N && keys[hint] == key) {
            idx = hint;
        } else {
            for (std::size_t k = 0; k < N; ++k) {
                if (keys[k] == key) {
                    idx = k;
                    break;
                }
            }
        }
        if (idx == N) {
            if (!r.colon() || !r.skip_value()) return false;
            continue;
        }
        if (seen[idx]) return r.fail("duplicate field `" + std::string(key) + "`");
        seen[idx] = true;
        if (!r.colon()) return false;
        bool ok = false;
        (void)((idx == I && (ok = read_field<I>(r, out), true)) || ...);
        if (!ok) return false;
        hint = idx + 1;
    }
    // `complete &&` stops the checks at the first missing field in table order, so one error is
    // raised and not overwritten by later ones.
    bool complete = true;
    ((complete = complete && (!json::get<I>(fields_of<T>).required || seen[I] ||
                              r.fail("missing field `" + std::string(keys[I]) + "`"))),
     ...);
    return complete;
}

// Matches elements to fields by position. Once the list ends, the remaining calls do nothing and
// their fields keep the values they had. For three fields and `[1,2]`, `count` stays 2: a strict
// record fails with "invalid length 2", another succeeds.
template <Record T, std::size_t... I>
bool read_array_form(Reader& r, T& out, std::index_sequence<I...>) {
    constexpr std::size_t N = sizeof...(I);
    bool first = true;
    bool ended = false;
    std::size_t count = 0;
    auto element = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        if (ended) return true;
        auto step = r.next_element(first);
        if (step == Reader::Step::Fail) return false;
        if (step == Reader::Step::End) {
            ended = true;
            return true;
        }
        ++count;
        return read_field<J>(r, out);
    };
    if (!(element(std::integral_constant<std::size_t, I>{}) && ...)) return false;
    // Here the list's end has not been met yet, because the fields ran out first, so end_array has
    // to deal with it.
    if (N == 0 || !ended) return r.end_array();
    r.bump();  // the closing bracket
    if constexpr (strict_array<T>()) {
        return r.fail("invalid length " + std::to_string(count) + ", expected " + struct_name<T>() + " with " +
                      std::to_string(N) + (N == 1 ? " element" : " elements"));
    }
    return true;
}

template <Record T, std::size_t... I>
void write_members(Writer& w, const T& v, std::index_sequence<I...>) {
    auto member = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        constexpr auto f = json::get<J>(fields_of<T>);
        using F = std::decay_t<decltype(f)>;
        const auto& value = v.*(f.member);
        // An absent field marked `left_out` loses its key as well; without the mark, an absent
        // optional is handed to its codec, which writes null.
        if (f.left_out && is_absent(value)) return;
        w.key(f.key);
        codec_for<typename F::kind, typename F::member_type>::write(w, value);
    };
    (member(std::integral_constant<std::size_t, I>{}), ...);
}

}  // namespace detail

/// Reads a record in object or array form.
template <Record T>
bool read_record(Reader& r, T& out) {
    constexpr auto seq = std::make_index_sequence<detail::field_count<T>>{};
    int c = r.peek();
    if (c == '{' || c == '[') {
        if (!r.enter()) return false;
        r.bump();
        bool ok = c == '{' ? detail::read_object(r, out, seq) : detail::read_array_form(r, out, seq);
        if (!ok) return false;
        r.leave();
        return true;
    }
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    return r.invalid_type(struct_name<T>());
}

/// Writes a record as one object with its members in declaration order.
template <Record T>
void write_record(Writer& w, const T& v) {
    w.begin_object();
    detail::write_members(w, v, std::make_index_sequence<detail::field_count<T>>{});
    w.end_object();
}

// Makes a record usable wherever a codec is looked up, so records nest inside other records,
// lists, optionals and maps.
template <Record T>
struct Codec<T> {
    static bool read(Reader& r, T& out) { return read_record(r, out); }
    static void write(Writer& w, const T& v) { write_record(w, v); }
};

// ---- Bounded numbers ----

/// The bounds a field declares with `within(lo, hi)`.
struct Bounds {
    std::int64_t low = 0, high = 0;

    /// The nearer bound for a number beyond, the number itself otherwise.
    template <class N>
        requires std::is_integral_v<N>
    constexpr N clamp(N v) const {
        // std::cmp_less compares by mathematical value. With a plain `<`, a low of -1 against an
        // unsigned 64-bit 0 would convert to the largest unsigned number, and 0 would wrongly
        // count as below it.
        if (std::cmp_less(v, low)) return static_cast<N>(low);
        if (std::cmp_greater(v, high)) return static_cast<N>(high);
        return v;
    }
};

namespace detail {

// Declared without a body: it is used only inside decltype, to get the record type from a member
// pointer.
template <class C, class M>
C record_of_member(M C::*);

struct FoundBounds {
    bool found = false;
    Bounds bounds;
};

template <auto Member>
constexpr FoundBounds find_bounds() {
    using T = decltype(record_of_member(Member));
    FoundBounds out;
    apply_fields(
        [&](const auto&... f) {
            (
                [&](const auto& one) {
                    // Pointers to members of different types cannot be compared, so the types are
                    // matched at compile time before the values are.
                    if constexpr (std::is_same_v<std::decay_t<decltype(one.member)>, decltype(Member)>)
                        if (one.member == Member && one.bounded) out = {true, {one.low, one.high}};
                }(f),
                ...);
        },
        fields_of<T>);
    return out;
}

}  // namespace detail

/// The bounds declared for `Member` (`&Record::member`) in its record's field table.
template <auto Member>
constexpr Bounds bounds_of() {
    constexpr detail::FoundBounds b = detail::find_bounds<Member>();
    // Asking for the bounds of a member declared without `within` stops the build instead of
    // giving the 0 to 0 default.
    static_assert(b.found, "the member is not declared within bounds");
    return b.bounds;
}

/// A bounded number (or optional number) of a record as loops and drawings use it: within the
/// bounds its field declares. The record itself holds the number as sent.
template <auto Member, Record T>
auto bounded(const T& record) {
    // The bounds are settled at compile time, so a call costs just the clamp. The result is a
    // copy, and an empty optional stays empty.
    constexpr Bounds b = bounds_of<Member>();
    const auto& v = record.*Member;
    if constexpr (requires { v.has_value(); *v; }) {
        return v ? std::optional(b.clamp(*v)) : std::nullopt;
    } else {
        return b.clamp(v);
    }
}

}  // namespace melvora::json
