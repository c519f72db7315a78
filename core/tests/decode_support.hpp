#pragma once
// Helpers shared by the core tests: decoding a body, its failure text, ids and dates.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace test_support {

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

inline melvora::Uuid uuid(std::string_view text) {
    auto r = melvora::Uuid::parse(text);
    EXPECT_TRUE(r) << text;
    return r ? *r : melvora::Uuid{};
}

inline melvora::Date date(int y, int m, int d) { return *melvora::Date::from_ymd(y, m, d); }

}  // namespace test_support
