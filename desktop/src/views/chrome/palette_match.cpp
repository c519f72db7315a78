/*
 * Folds case on both sides of a palette search so that a plain substring search decides the match.
 */
#include "views/chrome/palette_match.hpp"

#include "text/case_map.hpp"
#include "util/dates.hpp"

namespace melvora::views {

std::string unicode_lower(std::string_view text) { return text::lower_case(text); }

std::string palette_needle(std::string_view query) { return text::lower_case(trim_unicode_whitespace(query)); }

bool palette_matches(std::string_view candidate, std::string_view needle) {
    if (needle.empty()) return true;
    // The needle is taken as already folded by palette_needle.
    return unicode_lower(candidate).find(needle) != std::string::npos;
}

}  // namespace melvora::views
