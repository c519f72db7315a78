#pragma once
/// The codecs of scalar kinds and of containers (optionals, lists, maps), and the wiping of the
/// secrets a value holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/fields.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/secret.hpp"

namespace melvora::json {

// ---- Codecs of scalar kinds ----

template <>
struct Codec<std::string> {
    static bool read(Reader& r, std::string& out) { return r.read_string(out); }
    static void write(Writer& w, const std::string& v) { w.string(v); }
};
template <>
struct Codec<SecretText> {
    static bool read(Reader& r, SecretText& out) { return r.read_string(out.fill()); }
    static void write(Writer& w, const SecretText& v) { w.string(v.str()); }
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
/// than the memory holds is refused as it is read. All the lists of a read (free values' lists
/// and the members of maps and free objects among them) share `kReadListRoom` besides.
inline constexpr std::size_t kListRoom = std::size_t{128} << 20;

/// The most items of type T a list holds.
template <class T>
constexpr std::size_t most_listed() {
    return std::max<std::size_t>(1, kListRoom / sizeof(T));
}

/// The room one member of a map takes from the lists' room of its read: its key and value and
/// the tree's node around them.
template <class M>
constexpr std::size_t member_room() {
    return sizeof(typename M::value_type) + 4 * sizeof(void*);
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
        if (!r.take_list_room(sizeof(T))) return false;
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
            if (!rr.take_list_room(sizeof(T))) return false;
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

/// A reply's list of records read item by item: an item that does not read (a value of another
/// kind, a date that is none) is left out and counted, the others kept in their order. A text that
/// is not JSON, a list too long and nesting too deep fail the whole read, as for any list. Only a
/// reply's own list: a record's inner list left short would be saved back short.
template <class T>
struct Sifted {
    std::vector<T> items;
    std::size_t left_out = 0;
    friend bool operator==(const Sifted&, const Sifted&) = default;
};

template <class T>
struct Codec<Sifted<T>> {
    static_assert(!holds_secret<T>, "a list of records holding a secret is read whole");
    static bool read(Reader& r, Sifted<T>& out) {
        out.items.clear();
        out.left_out = 0;
        const bool read = read_array(r, [&](Reader& rr) {
            rr.give_back_read();
            if (!Codec<std::vector<T>>::room_for_one(rr, out.items)) return false;
            const Reader::Mark start = rr.mark();
            out.items.emplace_back();
            if (Codec<T>::read(rr, out.items.back())) return true;
            out.items.pop_back();
            if (!rr.skip_from(start)) return false;
            ++out.left_out;
            return true;
        });
        if (read) out.items.shrink_to_fit();
        return read;
    }
    static void write(Writer& w, const Sifted<T>& v) { Codec<std::vector<T>>::write(w, v.items); }
};

/// Map of text to X: a JSON object; a repeated key keeps the later value. Its members take from
/// the room of the read's lists, as a list's items do.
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
            if (!r.colon() || !r.take_list_room(member_room<std::map<std::string, T>>())) return false;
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

}  // namespace melvora::json
