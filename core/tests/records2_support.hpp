#pragma once
// Helpers of the record tests: those of the first record group, plus UTC instants and failure cases.

#include "records1_support.hpp"

namespace rec2 {

using rec1::date;
using rec1::decoded;
using rec1::expect_forms;
using rec1::failure_of;
using rec1::uuid;

inline melvora::DateTime utc(int y, int m, int d, int h, int min, int s, std::uint32_t nanos = 0) {
    return melvora::DateTime::from_parts(date(y, m, d), h * 3600 + min * 60 + s, nanos);
}

struct Case {
    const char* body;
    const char* expected;  // "ok" or the full failure text
};

}  // namespace rec2
