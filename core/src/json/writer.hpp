#pragma once
/// The JSON writer: compact text for request bodies, pretty text for the settings file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::json {

class Writer {
public:
    /// `pretty` writes two-space indented text with ": " after keys.
    explicit Writer(bool pretty = false);
    /// A compact writer for a text holding a secret: the room it outgrows is wiped before it goes.
    [[nodiscard]] static Writer holding_secret();

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    /// Writes a member's key (with the comma before it when needed).
    void key(std::string_view k);

    void null();
    void boolean(bool b);
    void integer(std::int64_t v);
    void unsigned_integer(std::uint64_t v);
    /// Shortest round-trip form; non-finite values as null.
    void number(double v);
    /// A 32-bit float in its own shortest form; non-finite values as null.
    void number(float v);
    void string(std::string_view s);
    void uuid(const Uuid& id);
    void date(const Date& d);
    /// Pre-formed JSON text, written as it is.
    void raw(std::string_view json);

    /// Room for this many characters, so that writing up to them never moves the text.
    void reserve(std::size_t n) { out_.reserve(n); }
    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void before_value();
    void close(char bracket);
    /// For a secret text: room for `n` more characters (and what comes before a value), the room
    /// left wiped when the text moves.
    void room(std::size_t n);

    std::string out_;
    bool pretty_;
    bool secret_ = false;
    // Per open container: whether an element has been written yet.
    std::vector<bool> has_items_;
    bool after_key_ = false;
};

/// Appends `s` escaped as JSON string content (quotes not included).
void escape_string(std::string& out, std::string_view s);

/// Appends the date in "%Y-%m-%d" between quotes; today's local date when absent.
void write_json_date(const std::optional<Date>& date, std::string& out);

}  // namespace melvora::json
