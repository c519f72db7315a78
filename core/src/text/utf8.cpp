/*
 * Copies bytes into valid UTF-8, keeping well-formed sequences and putting U+FFFD in place of the
 * rest.
 */
#include "text/utf8.hpp"

namespace melvora::text {

std::string utf8_lossy(std::string_view s) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Zero marks bytes that cannot start a sequence: stray continuation bytes, C0, C1, and F5
        // upwards.
        std::size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Four lead bytes narrow the second byte: E0 and F0 would otherwise admit overlong forms,
        // ED surrogates, F4 values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
        // Take the longest valid start of the sequence; a broken one is replaced as one unit.
        std::size_t k = 1;
        while (k < len && i + k < s.size()) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
            ++k;
        }
        if (k == len) out.append(s.substr(i, len));
        else out += kReplacement;
        // E2 82 41 stops at k = 2: one replacement, then 41 is read afresh as "A".
        i += k;
    }
    return out;
}

}  // namespace melvora::text
