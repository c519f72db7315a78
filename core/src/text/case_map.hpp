#pragma once
/// Lower- and upper-casing of UTF-8 text by the Unicode rules, not by a language's.

#include <string>
#include <string_view>

namespace melvora::text {

/// The text in lower case; invalid sequences become U+FFFD.
[[nodiscard]] std::string lower_case(std::string_view utf8);

/// The text in upper case; invalid sequences become U+FFFD.
[[nodiscard]] std::string upper_case(std::string_view utf8);

}  // namespace melvora::text
