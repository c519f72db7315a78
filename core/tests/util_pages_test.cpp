// What the process holds in RAM: memory counts once it is touched, not when it is reserved.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "util/pages.hpp"

namespace melvora {
namespace {

TEST(ResidentBytes, CountMemoryOnceTouched) {
    const std::optional<std::size_t> before = resident_bytes();
#if defined(__linux__) || defined(_WIN32)
    ASSERT_TRUE(before);
#else
    if (!before) GTEST_SKIP() << "no resident size here";
#endif
    constexpr std::size_t kSize = std::size_t{64} << 20;
    const std::unique_ptr<char[]> block(new char[kSize]);
    const std::optional<std::size_t> reserved = resident_bytes();
    ASSERT_TRUE(reserved);
    EXPECT_LT(*reserved, *before + kSize / 2) << "untouched memory counted";
    std::memset(block.get(), 1, kSize);
    const std::optional<std::size_t> touched = resident_bytes();
    ASSERT_TRUE(touched);
    EXPECT_GE(*touched, *reserved + kSize / 2) << "touched memory not counted";
    EXPECT_EQ(block[kSize - 1], 1);
}

}  // namespace
}  // namespace melvora
