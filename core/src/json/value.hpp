#pragma once
/// Free JSON values held whole by a record, and raw JSON text kept byte for byte.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace melvora::json {

/// Any JSON value; objects keep their members ordered by key (a repeated key keeps the later value).
class Value {
public:
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(std::uint64_t u) : v_(u) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}

    bool is_null() const { return v_.index() == 0; }
    template <class T>
    const T* get_if() const { return std::get_if<T>(&v_); }
    template <class T>
    T* get_if() { return std::get_if<T>(&v_); }

    /// Reads one value of any shape (nesting spends the allowance; its lists and members take from
    /// the room of the read's lists, as a record's lists do).
    static bool read(Reader& r, Value& out);
    void write(Writer& w) const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> v_;
};

/// A JSON value kept as the exact text the server sent, written back unchanged.
struct RawValue {
    std::string text = "null";

    static bool read(Reader& r, RawValue& out);
    void write(Writer& w) const { w.raw(text); }
    friend bool operator==(const RawValue&, const RawValue&) = default;
};

}  // namespace melvora::json
