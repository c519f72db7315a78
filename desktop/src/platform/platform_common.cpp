/*
 * Holds the parts of the platform interface that need no system-specific call: checking UTF-8,
 * reading a file whole and building a Windows command line.
 */
#include "platform/platform.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace melvora::platform {

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // len is the sequence length told by the lead byte and cp the code point built from it.
        // Bytes C3 A9 start with 3, then 3 << 6 | 0x29 gives 0xE9.
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs each length, indexed by len; the first two entries
        // only fill the places. C0 80 decodes to 0, below 0x80, and is refused as overlong.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = std::error_code(errno, std::generic_category()).message();
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = "read error";
        return std::nullopt;
    }
    return bytes;
}

std::string windows_command_line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        const bool quote = w.empty() || w.find_first_of(" \t") != std::string::npos;
        if (quote) line += '"';
        // Backslashes are held back until the next character is known, since they double only
        // before a double quote.
        std::size_t backslashes = 0;
        for (const char c : w) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // For a\"b the one held backslash becomes three: two for itself and one to escape the
            // quote.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(quote ? backslashes * 2 : backslashes, '\\');
        if (quote) line += '"';
    }
    return line;
}

}  // namespace melvora::platform
