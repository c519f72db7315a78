#include "views/chrome/palette_match.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace melvora::views {

namespace {

icu::UnicodeString from_utf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    icu::UnicodeString s = from_utf8(text);
    s.toLower(icu::Locale::getRoot());
    return to_utf8(s);
}

std::string palette_needle(std::string_view query) {
    const icu::UnicodeString s = from_utf8(query);
    std::int32_t start = 0;
    std::int32_t end = s.length();
    while (start < end && u_isUWhiteSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start) {
        const std::int32_t prev = s.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(s.char32At(prev))) break;
        end = prev;
    }
    icu::UnicodeString trimmed(s, start, end - start);
    trimmed.toLower(icu::Locale::getRoot());
    return to_utf8(trimmed);
}

bool palette_matches(std::string_view candidate, std::string_view needle) {
    if (needle.empty()) return true;
    return unicode_lower(candidate).find(needle) != std::string::npos;
}

}  // namespace melvora::views
