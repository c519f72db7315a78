#pragma once
/// Field tables and the generic reading and writing of records, lists, maps and optionals.
///
/// A record declares, beside its members:
///   static constexpr std::string_view json_name = "MapStopDto";
///   template <class S = MapStopDto>
///   static constexpr auto json_fields() { return json::Fields{json::field("id", &S::id), ...}; }
/// in declaration order. The table is a template so that a file including the record's header
/// pays for it only when it reads or writes the record. Defaults are the members' initialisers. From the table follow the object
/// form, the array form, skipping of unknown keys, duplicate detection and the "struct X" texts.
/// A record whose array form needs every value sets `static constexpr bool json_strict_array = true`.
///
/// Sections: field descriptors · codecs of scalar kinds · containers · records · entry points.

#include <algorithm>
#include <array>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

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

// ---- Codecs of scalar kinds ----

template <>
struct Codec<std::string> {
    static bool read(Reader& r, std::string& out) { return r.read_string(out); }
    static void write(Writer& w, const std::string& v) { w.string(v); }
};
template <>
struct Codec<bool> {
    static bool read(Reader& r, bool& out) { return r.read_bool(out); }
    static void write(Writer& w, bool v) { w.boolean(v); }
};
template <>
struct Codec<std::int32_t> {
    static bool read(Reader& r, std::int32_t& out) { return r.read_i32(out); }
    static void write(Writer& w, std::int32_t v) { w.integer(v); }
};
template <>
struct Codec<std::int64_t> {
    static bool read(Reader& r, std::int64_t& out) { return r.read_i64(out); }
    static void write(Writer& w, std::int64_t v) { w.integer(v); }
};
template <>
struct Codec<std::uint64_t> {
    static bool read(Reader& r, std::uint64_t& out) { return r.read_u64(out); }
    static void write(Writer& w, std::uint64_t v) { w.unsigned_integer(v); }
};
template <>
struct Codec<double> {
    static bool read(Reader& r, double& out) { return r.read_f64(out); }
    static void write(Writer& w, double v) { w.number(v); }
};
template <>
struct Codec<float> {
    static bool read(Reader& r, float& out) { return r.read_f32(out); }
    static void write(Writer& w, float v) { w.number(v); }
};
template <>
struct Codec<Uuid> {
    static bool read(Reader& r, Uuid& out) { return r.read_uuid(out); }
    static void write(Writer& w, const Uuid& v) { w.uuid(v); }
};
template <>
struct Codec<Date> {
    static bool read(Reader& r, Date& out) { return r.read_date(out); }
    static void write(Writer& w, const Date& v) { w.date(v); }
};
/// RFC 3339 date-time with its offset, held in UTC.
template <>
struct Codec<DateTime> {
    static bool read(Reader& r, DateTime& out) { return r.read_datetime(out); }
    static void write(Writer& w, const DateTime& v) { w.string(format_rfc3339(v)); }
};
template <>
struct Codec<Value> {
    static bool read(Reader& r, Value& out) { return Value::read(r, out); }
    static void write(Writer& w, const Value& v) { v.write(w); }
};
template <>
struct Codec<RawValue> {
    static bool read(Reader& r, RawValue& out) { return RawValue::read(r, out); }
    static void write(Writer& w, const RawValue& v) { v.write(w); }
};

// ---- Containers ----

template <class T>
struct Codec<std::optional<T>> {
    static bool read(Reader& r, std::optional<T>& out) {
        if (r.peek() == 'n') {
            r.bump();
            out.reset();
            return r.parse_ident("ull");
        }
        out.emplace();
        return Codec<T>::read(r, *out);
    }
    static void write(Writer& w, const std::optional<T>& v) {
        if (v) Codec<T>::write(w, *v);
        else w.null();
    }
};

// ---- Secrets ----

/// A record holding a secret wipes it (`void wipe_secrets()`, which leaves the record empty of
/// it): a list of such records is read without leaving a copy in the room it gives up, a record
/// that fails to read is wiped, and a reply holding one is wiped once read.
template <class T>
inline constexpr bool holds_secret = requires(T& v) { v.wipe_secrets(); };
template <class T>
inline constexpr bool holds_secret<std::vector<T>> = holds_secret<T>;
template <class T>
inline constexpr bool holds_secret<std::optional<T>> = holds_secret<T>;

template <class T>
    requires requires(T& v) { v.wipe_secrets(); }
void wipe_held_secrets(T& v) {
    v.wipe_secrets();
}
template <class T>
void wipe_held_secrets(std::vector<T>& v) {
    for (T& e : v) wipe_held_secrets(e);
}
template <class T>
void wipe_held_secrets(std::optional<T>& v) {
    if (v) wipe_held_secrets(*v);
}

/// Reads a JSON array, calling `element(reader)` before each element's value.
template <class F>
bool read_array(Reader& r, F&& element) {
    int c = r.peek();
    if (c != '[') {
        if (c < 0) return r.fail_peek("EOF while parsing a value");
        return r.invalid_type("a sequence");
    }
    if (!r.enter()) return false;
    r.bump();
    bool first = true;
    for (;;) {
        auto step = r.next_element(first);
        if (step == Reader::Step::Fail) return false;
        if (step == Reader::Step::End) break;
        if (!element(r)) return false;
    }
    r.leave();
    return r.end_array();
}

/// The room a list's items may take: a list of more items than fit in it (their own bytes, what
/// they hold elsewhere aside) fails its read before it takes more, so that a reply of more items
/// than the memory holds is refused as it is read.
inline constexpr std::size_t kListRoom = std::size_t{128} << 20;

/// The most items of type T a list holds.
template <class T>
constexpr std::size_t most_listed() {
    return std::max<std::size_t>(1, kListRoom / sizeof(T));
}

template <class T>
struct Codec<std::vector<T>> {
    static bool read(Reader& r, std::vector<T>& out) {
        if constexpr (holds_secret<T>) return read_secrets(r, out);
        out.clear();
        const bool read = read_array(r, [&](Reader& rr) {
            rr.give_back_read();
            if (!room_for_one(rr, out)) return false;
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                if (!Codec<bool>::read(rr, b)) return false;
                out.push_back(b);
                return true;
            } else {
                out.emplace_back();
                return Codec<T>::read(rr, out.back());
            }
        });
        // A long reply holds many lists: none keeps the room its growth left.
        if (read) out.shrink_to_fit();
        return read;
    }
    /// Moves the records into room for `room`, and wipes what the moves left behind (a short
    /// text stays in its record's own bytes) before the old room goes.
    static void move_to_room(std::vector<T>& v, std::size_t room) {
        std::vector<T> moved;
        moved.reserve(room);
        for (T& e : v) moved.push_back(std::move(e));
        wipe_held_secrets(v);
        v.swap(moved);
    }
    /// Room for one more item, growing by doubling up to the most the list holds; false (the
    /// read's failure) past it.
    static bool room_for_one(Reader& r, std::vector<T>& v) {
        constexpr std::size_t most = most_listed<T>();
        if (v.size() < v.capacity()) return true;
        if (v.size() >= most) return r.fail_too_long(most);
        v.reserve(std::min(most, std::max<std::size_t>(4, 2 * v.size())));
        return true;
    }
    static bool read_secrets(Reader& r, std::vector<T>& out) {
        wipe_held_secrets(out);
        out.clear();
        const bool read = read_array(r, [&](Reader& rr) {
            if (out.size() >= most_listed<T>()) return rr.fail_too_long(most_listed<T>());
            if (out.size() == out.capacity())
                move_to_room(out, std::min(most_listed<T>(), std::max<std::size_t>(4, 2 * out.size())));
            out.emplace_back();
            return Codec<T>::read(rr, out.back());
        });
        if (!read) wipe_held_secrets(out);
        else if (out.capacity() > out.size()) move_to_room(out, out.size());
        return read;
    }
    static void write(Writer& w, const std::vector<T>& v) {
        w.begin_array();
        for (const auto& item : v) Codec<T>::write(w, item);
        w.end_array();
    }
};

/// Map of text to X: a JSON object; a repeated key keeps the later value.
template <class T>
struct Codec<std::map<std::string, T>> {
    static bool read(Reader& r, std::map<std::string, T>& out) {
        int c = r.peek();
        if (c != '{') {
            if (c < 0) return r.fail_peek("EOF while parsing a value");
            return r.invalid_type("a map");
        }
        if (!r.enter()) return false;
        r.bump();
        out.clear();
        bool first = true;
        std::string scratch;
        for (;;) {
            std::string_view key;
            auto step = r.next_key(first, key, scratch);
            if (step == Reader::Step::Fail) return false;
            if (step == Reader::Step::End) break;
            std::string k(key);
            if (!r.colon()) return false;
            T value{};
            if (!Codec<T>::read(r, value)) return false;
            out.insert_or_assign(std::move(k), std::move(value));
        }
        r.leave();
        return true;
    }
    static void write(Writer& w, const std::map<std::string, T>& v) {
        w.begin_object();
        for (const auto& [k, item] : v) {
            w.key(k);
            Codec<T>::write(w, item);
        }
        w.end_object();
    }
};

/// Kind of `std::optional<DateTime>` fields read leniently: null or unreadable text give none.
struct LenientDateTime {
    static bool read(Reader& r, std::optional<DateTime>& out) { return r.read_lenient_datetime(out); }
    static void write(Writer& w, const std::optional<DateTime>& v) {
        if (v) w.string(format_rfc3339(*v));
        else w.null();
    }
};

/// Kind of `std::optional<Date>` body members written as today's local date when absent.
struct DateTodayWhenAbsent {
    static bool read(Reader& r, std::optional<Date>& out) { return Codec<std::optional<Date>>::read(r, out); }
    static void write(Writer& w, const std::optional<Date>& v) { w.date(v ? *v : today_local()); }
};

// ---- Records ----

namespace detail {

template <class T>
constexpr bool strict_array() {
    if constexpr (requires { T::json_strict_array; }) return T::json_strict_array;
    else return false;
}

template <class M>
bool is_absent(const M& v) {
    if constexpr (requires { v.has_value(); }) return !v.has_value();
    else return false;
}

template <Record T>
inline constexpr auto fields_of = T::json_fields();

template <Record T>
inline constexpr std::size_t field_count = std::decay_t<decltype(T::json_fields())>::size;

template <class M>
void report_beyond(const M& v, std::int64_t lo, std::int64_t hi, std::string_view record, std::string_view key) {
    if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) {
        std::int64_t n = 0;
        if constexpr (std::is_unsigned_v<M>)
            n = static_cast<std::int64_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int64_t>::max()));
        else
            n = v;
        const std::int64_t bound = std::clamp(n, lo, hi);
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
    bool complete = true;
    ((complete = complete && (!json::get<I>(fields_of<T>).required || seen[I] ||
                              r.fail("missing field `" + std::string(keys[I]) + "`"))),
     ...);
    return complete;
}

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
        if (std::cmp_less(v, low)) return static_cast<N>(low);
        if (std::cmp_greater(v, high)) return static_cast<N>(high);
        return v;
    }
};

namespace detail {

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
    static_assert(b.found, "the member is not declared within bounds");
    return b.bounds;
}

/// A bounded number (or optional number) of a record as loops and drawings use it: within the
/// bounds its field declares. The record itself holds the number as sent.
template <auto Member, Record T>
auto bounded(const T& record) {
    constexpr Bounds b = bounds_of<Member>();
    const auto& v = record.*Member;
    if constexpr (requires { v.has_value(); *v; }) {
        return v ? std::optional(b.clamp(*v)) : std::nullopt;
    } else {
        return b.clamp(v);
    }
}

// ---- Entry points ----

/// Reads one value of type T at the reader's position (no end test).
template <class T>
Result<T> read(Reader& r) {
    T out{};
    if (!Codec<T>::read(r, out)) return failure(r.take_error());
    return out;
}

/// True for a reply body made only of spaces, tabs, line feeds, form feeds and carriage returns.
inline bool is_blank_body(std::string_view body) {
    for (char c : body)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
    return true;
}

/// Decodes a whole reply body: a blank body reads as null, only whitespace may follow the value.
template <class T>
Result<T> decode(std::string_view body) {
    if (is_blank_body(body)) body = "null";
    Reader r(body);
    T out{};
    if (!Codec<T>::read(r, out) || !r.end()) {
        if constexpr (holds_secret<T>) wipe_held_secrets(out);
        return failure(r.take_error());
    }
    return out;
}

/// Decodes a whole reply body the caller gives up, as `decode` does; the pages read are given back
/// to the system as the read goes, so that a long body and its records are not held whole at once.
template <class T>
Result<T> decode_owned(std::string body) {
    if (is_blank_body(body)) return decode<T>("null");
    Reader r = Reader::consuming(body);
    T out{};
    if (!Codec<T>::read(r, out) || !r.end()) return failure(r.take_error());
    return out;
}

/// Decodes a text that must hold exactly one value (an empty text is an early end).
template <class T>
Result<T> decode_text(std::string_view text) {
    Reader r(text);
    T out{};
    if (!Codec<T>::read(r, out) || !r.end()) return failure(r.take_error());
    return out;
}

/// Decodes a whole body into a copy of `base`, as `decode` does: the keys the body holds take its
/// values, those it leaves out keep base's (a record read over the one sent).
template <Record T>
Result<T> decode_over(std::string_view body, T base) {
    if (is_blank_body(body)) body = "null";
    Reader r(body);
    if (!Codec<T>::read(r, base) || !r.end()) return failure(r.take_error());
    return base;
}

/// The compact JSON text of a value.
template <class T>
std::string encode(const T& v) {
    Writer w;
    Codec<T>::write(w, v);
    return w.take();
}

/// The pretty (two-space indented) JSON text of a value.
template <class T>
std::string encode_pretty(const T& v) {
    Writer w(true);
    Codec<T>::write(w, v);
    return w.take();
}

}  // namespace melvora::json

/// In a record's header: its reader and writer are compiled once, in the record's .cpp file.
#define MELVORA_JSON_EXTERN(T)                                                      \
    extern template bool melvora::json::read_record<T>(melvora::json::Reader&, T&); \
    extern template void melvora::json::write_record<T>(melvora::json::Writer&, const T&);
/// In a record's .cpp file: compiles its reader and writer.
#define MELVORA_JSON_INSTANTIATE(T)                                          \
    template bool melvora::json::read_record<T>(melvora::json::Reader&, T&); \
    template void melvora::json::write_record<T>(melvora::json::Writer&, const T&);

