/*
 * Reads JSON of unknown shape into a tree and writes it back, or keeps a value as text without
 * building a tree. `Value::read` chooses by the first character and recurses, directly for an
 * object's members and through the list codec for an array's items. `Value::write` recurses over
 * the variant in the same way. `RawValue::read` skips the value and copies the stretch it passed.
 */
#include "json/value.hpp"

#include "json/value_codecs.hpp"

namespace melvora::json {

bool Value::read(Reader& r, Value& out) {
    int c = r.peek();
    switch (c) {
        case -1: return r.fail_peek("EOF while parsing a value");
        // For the three literals `out` is set before the rest of the word is checked, so it may
        // have changed even when the read fails.
        case 'n': r.bump(); out = Value(); return r.parse_ident("ull");
        case 't': r.bump(); out = Value(true); return r.parse_ident("rue");
        case 'f': r.bump(); out = Value(false); return r.parse_ident("alse");
        case '"': {
            r.bump();
            std::string s;
            if (!r.parse_string(s)) return false;
            out = Value(std::move(s));
            return true;
        }
        case '[': {
            // A list like any other: within the most a list holds and the room of the read's lists.
            Array items;
            // The list codec calls enter and leave itself, so this case does not; the object case
            // below has to.
            if (!Codec<Array>::read(r, items)) return false;
            out = Value(std::move(items));
            return true;
        }
        case '{': {
            if (!r.enter()) return false;
            r.bump();
            Object members;
            bool first = true;
            std::string scratch;
            for (;;) {
                std::string_view key;
                auto step = r.next_key(first, key, scratch);
                if (step == Reader::Step::Fail) return false;
                if (step == Reader::Step::End) break;
                // The key is copied out of its view before the value is read, and the copy is
                // later moved into the map.
                std::string k(key);
                // Room is taken before the value is read, and for a repeated key too, so repeating
                // one key still uses up the allowance.
                if (!r.colon() || !r.take_list_room(member_room<Object>())) return false;
                Value v;
                if (!read(r, v)) return false;
                members.insert_or_assign(std::move(k), std::move(v));
            }
            r.leave();
            out = Value(std::move(members));
            return true;
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!r.parse_number(n)) return false;
                // The stored type follows the number's kind, and get_if finds it only when asked
                // for that exact type.
                switch (n.kind) {
                    case Number::Kind::U64: out = Value(n.u); break;
                    case Number::Kind::I64: out = Value(n.i); break;
                    case Number::Kind::F64: out = Value(n.f); break;
                }
                return true;
            }
            return r.fail_peek("expected value");
    }
}

void Value::write(Writer& w) const {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) w.null();
            else if constexpr (std::is_same_v<T, bool>) w.boolean(v);
            else if constexpr (std::is_same_v<T, std::int64_t>) w.integer(v);
            else if constexpr (std::is_same_v<T, std::uint64_t>) w.unsigned_integer(v);
            else if constexpr (std::is_same_v<T, double>) w.number(v);
            else if constexpr (std::is_same_v<T, std::string>) w.string(v);
            else if constexpr (std::is_same_v<T, Array>) {
                w.begin_array();
                for (const auto& item : v) item.write(w);
                w.end_array();
            } else {
                w.begin_object();
                // Members come out in key order, not in the order they were read: `{"b":1,"a":2}`
                // is written as `{"a":2,"b":1}`.
                for (const auto& [k, item] : v) {
                    w.key(k);
                    item.write(w);
                }
                w.end_object();
            }
        },
        v_);
}

bool RawValue::read(Reader& r, RawValue& out) {
    if (r.peek() < 0) return r.fail_peek("EOF while parsing a value");
    std::size_t start = r.offset();
    if (!r.skip_value()) return false;
    // The slice runs from the offset before the skip to the one after it. It is copied, so it does
    // not depend on the reader's text, and a failed skip leaves `out` unchanged.
    out.text.assign(r.text().substr(start, r.offset() - start));
    return true;
}

}  // namespace melvora::json

