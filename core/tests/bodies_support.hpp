#pragma once
// Helpers of the request body tests.

#include <gtest/gtest.h>

#include <string>

#include "api/request.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

#include "decode_support.hpp"

namespace bodies {

/// The body text `B::to_json` sets on a fresh request; also checks the content type.
template <class B>
std::string body_of(const B& body) {
    melvora::api::Request req;
    req.method = "POST";
    req.url = "https://example.test/api/x";
    auto out = B::to_json(std::move(req), body);
    EXPECT_FALSE(out.failure);
    const auto* type = out.find_header("Content-Type");
    EXPECT_TRUE(type && type->value == "application/json");
    return out.body.value_or("<no body>");
}

using test_support::date;
using test_support::uuid;

/// Fixes the clock `today_local()` reads for the life of the object.
class FixedToday {
public:
    explicit FixedToday(std::time_t t) {
        at_ = t;
        melvora::set_clock_for_tests([] { return at_; });
    }
    ~FixedToday() { melvora::set_clock_for_tests(nullptr); }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;

private:
    static inline std::time_t at_ = 0;
};

}  // namespace bodies
