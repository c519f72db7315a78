#pragma once
// Helpers of the record tests: decoding, failure texts, and the object/array form check.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace rec2 {

/// "ok", or the full failure text of decoding `body` as T.
template <class T>
std::string failure_of(std::string_view body) {
    auto r = melvora::json::decode<T>(body);
    if (r) return "ok";
    return r.error().to_string();
}

/// The decoded value; a failure fails the test and gives T{}.
template <class T>
T decoded(std::string_view body) {
    auto r = melvora::json::decode<T>(body);
    EXPECT_TRUE(r) << body << "\n" << (r ? std::string() : r.error().to_string());
    if (!r) return T{};
    return *r;
}

/// The object form and the array form of one record read alike, the writer's text reads back to
/// the same record, and one value more than the record holds fails.
template <class T>
T expect_forms(std::string_view object, std::string_view array) {
    T from_object = decoded<T>(object);
    T from_array = decoded<T>(array);
    EXPECT_TRUE(from_object == from_array) << "object and array forms differ for " << T::json_name;
    std::string written = melvora::json::encode(from_object);
    EXPECT_TRUE(decoded<T>(written) == from_object) << "written form does not read back: " << written;
    std::string longer(array);
    longer.insert(longer.rfind(']'), ",0");
    EXPECT_EQ(failure_of<T>(longer).rfind("trailing characters", 0), 0u) << failure_of<T>(longer);
    return from_object;
}

inline melvora::Uuid uuid(std::string_view text) {
    auto r = melvora::Uuid::parse(text);
    EXPECT_TRUE(r) << text;
    return r ? *r : melvora::Uuid{};
}

inline melvora::Date date(int y, int m, int d) { return *melvora::Date::from_ymd(y, m, d); }

inline melvora::DateTime utc(int y, int m, int d, int h, int min, int s, std::uint32_t nanos = 0) {
    return melvora::DateTime::from_parts(date(y, m, d), h * 3600 + min * 60 + s, nanos);
}

struct Case {
    const char* body;
    const char* expected;  // "ok" or the full failure text
};

}  // namespace rec2
