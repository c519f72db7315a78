#pragma once
/// Matching of the command palette: full Unicode lower-casing, accents kept significant.

#include <string>
#include <string_view>

namespace melvora::views {

/// `text` in lower case by the full Unicode mapping (root locale); invalid UTF-8 is replaced.
[[nodiscard]] std::string unicode_lower(std::string_view text);

/// The search needle of a typed query: white space trimmed at both ends, then lower-cased.
[[nodiscard]] std::string palette_needle(std::string_view query);

/// Whether the lower-cased `candidate` contains `needle`; an empty needle matches everything.
[[nodiscard]] bool palette_matches(std::string_view candidate, std::string_view needle);

}  // namespace melvora::views
