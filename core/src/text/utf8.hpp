#pragma once
/// Counting the characters of UTF-8 text, and making text of arbitrary bytes.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace melvora::text {

/// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
[[nodiscard]] inline std::size_t code_point_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

/// UTF-8 text of the bytes, each invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

}  // namespace melvora::text
