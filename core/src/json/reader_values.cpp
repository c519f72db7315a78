// The reader's typed reads: a value of each kind, and the texts of a value of the wrong type.
#include "json/reader.hpp"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "json/number_format.hpp"
#include "json/reader_chars.hpp"

namespace melvora::json {

// Reads far enough to name the value found, then fails with a text such as `invalid type: string
// "a", expected a boolean`. The value's first character must still be unread, since the switch
// peeks at it again. A literal, string or number that is itself malformed fails with its own error
// instead of the type error.
bool Reader::invalid_type(std::string_view expected) {
    int c = peek();
    std::string found;
    switch (c) {
        case 'n': bump(); if (!parse_ident("ull")) return false; found = "null"; break;
        case 't': bump(); if (!parse_ident("rue")) return false; found = "boolean `true`"; break;
        case 'f': bump(); if (!parse_ident("alse")) return false; found = "boolean `false`"; break;
        case '"': {
            bump();
            std::string_view v;
            std::string scratch;
            if (!parse_string_view(v, scratch)) return false;
            // describe_string copies the text, so `found` stays valid after `v` and `scratch` go
            // out of scope.
            found = describe_string(v);
            break;
        }
        // A list or map is named from its opening bracket alone; its contents stay unread.
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (c == '-' || is_digit(c)) {
                Number n;
                if (!scan_number(&n)) return false;
                found = describe_number(n);
                break;
            }
            if (c < 0) return fail_peek("EOF while parsing a value");
            return fail_peek("expected value");
    }
    std::string message = "invalid type: ";
    message += found;
    message += ", expected ";
    message += expected;
    return fail(std::move(message));
}

// Call it once the whole value is read: after the number in `1]`, the `]` left over makes it fail.
bool Reader::end() {
    if (peek() >= 0) return fail_peek("trailing characters");
    return true;
}

std::string describe_number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::U64: return "integer `" + std::to_string(n.u) + "`";
        case Number::Kind::I64: return "integer `" + std::to_string(n.i) + "`";
        case Number::Kind::F64: break;
    }
    return "floating point `" + format_shortest(n.f, false) + "`";
}

std::string describe_string(std::string_view s) {
    std::string out = "string \"";
    // Bytes are taken as unsigned: where char is signed, the bytes of a multi-byte UTF-8 character
    // would be negative and pass the `c < 0x20` test, so they would be escaped instead of copied.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 15];
                    out += '}';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

bool Reader::read_string(std::string& out) {
    int c = peek();
    if (c == '"') {
        bump();
        return parse_string(out);
    }
    if (c < 0) return fail_peek("EOF while parsing a value");
    return invalid_type("a string");
}

// The first letter decides `out` before the rest of the word is checked, so `tru` returns false
// with `out` already true. Use `out` only when the read succeeds.
bool Reader::read_bool(bool& out) {
    int c = peek();
    if (c == 't') {
        bump();
        out = true;
        return parse_ident("rue");
    }
    if (c == 'f') {
        bump();
        out = false;
        return parse_ident("alse");
    }
    if (c < 0) return fail_peek("EOF while parsing a value");
    return invalid_type("a boolean");
}

// Reads a whole number within min and max; `max` must not be negative, as it is compared unsigned.
// A number with the F64 kind is a wrong type, while a whole number out of range is a wrong value:
// for an i32, 3000000000 gives "invalid value: integer `3000000000`, expected i32".
bool Reader::read_integer(std::int64_t min, std::int64_t max, std::int64_t& out, std::string_view expected) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(c)) return invalid_type(expected);
    Number n;
    if (!scan_number(&n)) return false;
    bool in_range = false;
    if (n.kind == Number::Kind::U64) {
        // The comparison is made unsigned, before the cast below. Cast first, 9223372036854775808
        // would turn negative and pass as no greater than `max`.
        in_range = n.u <= static_cast<std::uint64_t>(max);
        out = static_cast<std::int64_t>(n.u);
    } else if (n.kind == Number::Kind::I64) {
        in_range = n.i >= min;
        out = n.i;
    } else {
        return fail("invalid type: " + describe_number(n) + ", expected " + std::string(expected));
    }
    if (!in_range) return fail("invalid value: " + describe_number(n) + ", expected " + std::string(expected));
    return true;
}

// Reads into a 64-bit number first, so the narrowing cast runs only on a number known to fit, and
// `out` is untouched on failure.
bool Reader::read_i32(std::int32_t& out) {
    std::int64_t v = 0;
    if (!read_integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v, "i32"))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool Reader::read_i64(std::int64_t& out) {
    return read_integer(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), out,
                        "i64");
}

// Does not go through read_integer, whose signed 64-bit bounds cannot express the upper half of
// this range. A number of the I64 kind is refused as a wrong value, a floating one as a wrong
// type.
bool Reader::read_u64(std::uint64_t& out) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(c)) return invalid_type("u64");
    Number n;
    if (!scan_number(&n)) return false;
    if (n.kind == Number::Kind::U64) {
        out = n.u;
        return true;
    }
    if (n.kind == Number::Kind::I64) return fail("invalid value: " + describe_number(n) + ", expected u64");
    return fail("invalid type: " + describe_number(n) + ", expected u64");
}

// Whole numbers are accepted too and converted, which rounds those a double cannot hold:
// 9007199254740993 becomes 9007199254740992.
bool Reader::read_f64(double& out) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(c)) return invalid_type("f64");
    Number n;
    if (!scan_number(&n)) return false;
    switch (n.kind) {
        case Number::Kind::U64: out = static_cast<double>(n.u); break;
        case Number::Kind::I64: out = static_cast<double>(n.i); break;
        case Number::Kind::F64: out = n.f; break;
    }
    return true;
}

bool Reader::read_f32(float& out) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a value");
    // Tested here although read_f64 tests it again, so that the error names f32 and not f64.
    if (c != '-' && !is_digit(c)) return invalid_type("f32");
    double d = 0.0;
    if (!read_f64(d)) return false;
    out = static_cast<float>(d);
    return true;
}

bool Reader::read_uuid(Uuid& out) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a value");
    if (c != '"') return invalid_type("a formatted UUID string");
    bump();
    std::string_view v;
    std::string scratch;
    if (!parse_string_view(v, scratch)) return false;
    // `v` excludes the opening quote, which the bump above has passed. A well-formed JSON string
    // that is no UUID fails here with the parser's own reason, and `out` changes only on success.
    auto parsed = Uuid::parse(v);
    if (!parsed) return fail("UUID parsing failed: " + parsed.error());
    out = *parsed;
    return true;
}

bool Reader::read_date(Date& out) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a value");
    if (c != '"') return invalid_type("a formatted date string");
    bump();
    std::string_view v;
    std::string scratch;
    if (!parse_string_view(v, scratch)) return false;
    auto parsed = parse_date(v);
    if (!parsed) return fail(std::move(parsed).error());
    out = *parsed;
    return true;
}

bool Reader::read_datetime(DateTime& out) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a value");
    if (c != '"') return invalid_type("an RFC 3339 formatted date and time string");
    bump();
    std::string_view v;
    std::string scratch;
    if (!parse_string_view(v, scratch)) return false;
    auto parsed = parse_rfc3339(v);
    if (!parsed) return fail(std::move(parsed).error());
    out = *parsed;
    return true;
}

// False means either that no null was there, with nothing consumed, or that a word starting with
// `n` was malformed. A caller that goes on to try another kind must check `failed_` to tell these
// apart.
bool Reader::take_null() {
    if (peek() != 'n') return false;
    bump();
    return parse_ident("ull");
}

// Lenient about the text of a string, not about the kind of value: a string that is no date gives
// none and succeeds, while a number or a list still fails the read.
bool Reader::read_lenient_datetime(std::optional<DateTime>& out) {
    out.reset();
    if (take_null()) return true;
    // Without this check a malformed null would be followed by an attempt to read a string from a
    // reader that has already failed.
    if (failed_) return false;
    std::string text;
    if (!read_string(text)) return false;
    out = parse_lenient_datetime(text);
    return true;
}

// Wraps the member function for callers that work with Result: the reader's error is taken out of
// it and becomes the failure.
Result<std::optional<DateTime>> read_lenient_datetime(Reader& r) {
    std::optional<DateTime> out;
    if (!r.read_lenient_datetime(out)) return failure(r.take_error());
    return out;
}

}  // namespace melvora::json
