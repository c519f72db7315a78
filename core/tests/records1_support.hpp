#pragma once
// Helpers of the network, timetable and scheduling record tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

#include "decode_support.hpp"

namespace rec1 {

using test_support::decoded;
using test_support::failure_of;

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

/// Runs a reader taking `json::Reader&` over `text`; "ok" or the failure text. Only whitespace
/// may follow what the reader read.
template <class F>
std::string reader_failure(F&& read, std::string_view text) {
    melvora::json::Reader r(text);
    auto result = read(r);
    if (!result) return result.error().to_string();
    if (!r.end()) return r.take_error().to_string();
    return "ok";
}

/// The value a reader taking `json::Reader&` gives for `text`; a failure fails the test.
template <class F>
auto reader_value(F&& read, std::string_view text) {
    melvora::json::Reader r(text);
    auto result = read(r);
    EXPECT_TRUE(result) << text << "\n" << (result ? std::string() : result.error().to_string());
    using V = std::decay_t<decltype(*result)>;
    if (!result) return V{};
    return V(*result);
}

using test_support::date;
using test_support::uuid;

inline constexpr const char* kId1 = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
inline constexpr const char* kId2 = "0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5";

}  // namespace rec1
