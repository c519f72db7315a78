/*
 * Reads, writes, generates and hashes 128-bit identifiers. Uuid::parse picks a form from the
 * text's length alone, and the readers for the four forms end in the same digit loop. Only when
 * that fails does explain walk the text again to word the reason, so valid ids never pay for it.
 * The generators fill all 16 bytes at random and then overwrite the bits that the version and
 * variant fix.
 */
#include "util/uuid.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/rand.h>
#endif

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace melvora {
namespace {

/// Each character's value as a hex digit, -1 when it is none (every id read goes through it).
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> v{};
    for (int c = 0; c < 256; ++c)
        v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                          : -1);
    return v;
}();

// The unsigned parameter matters: a char above 0x7F may be negative, and here it becomes an index
// from 128 to 255.
int hex_value(unsigned char c) { return kHexValues[c]; }

/// The 32 hex digits, the ith at `s[at(i)]`, into `out`.
template <class At>
bool parse_digits(std::string_view s, At at, Uuid& out) {
    for (int i = 0; i < 16; ++i) {
        const int hi = hex_value(s[at(2 * i)]);
        const int lo = hex_value(s[at(2 * i + 1)]);
        if (hi < 0 || lo < 0) return false;
        // The digits "6b" give 6 * 16 + 11 = 107. On a later bad digit the bytes already written
        // stay in `out`, so callers use it only after success.
        out.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

// Does not check the length: the caller must pass at least 32 characters.
bool parse_plain(std::string_view s, Uuid& out) {
    return parse_digits(s, [](int i) { return static_cast<std::size_t>(i); }, out);
}

// Digit 8 is read at index 9, digit 20 at index 24 and digit 31 at index 35, the last character.
// The size check comes first so that the hyphen positions exist.
bool parse_hyphenated(std::string_view s, Uuid& out) {
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    // 8-4-4-4-12: the nth digit lies past the hyphens before it.
    return parse_digits(s, [](int i) { return static_cast<std::size_t>(i + (i >= 8) + (i >= 12) + (i >= 16) + (i >= 20)); }, out);
}

bool starts_with_urn(std::string_view s) {
    static constexpr std::string_view prefix = "urn:uuid:";
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Folds the input only, so the prefix must stay in lower case. "URN:UUID:" is accepted.
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(prefix[i])) return false;
    }
    return true;
}

// Length of the UTF-8 sequence starting at s[i] (1 when malformed).
std::size_t utf8_length(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence that would run past the end counts as one byte, which keeps the quoted piece
    // inside the text.
    return i + n <= s.size() ? n : 1;
}

// Why `input` is not a UUID, once every accepted form has failed.
std::string explain(std::string_view input) {
    std::string_view body = input;
    std::size_t offset = 0;
    bool plain = true;
    if (body.size() >= 2 && body.front() == '{' && body.back() == '}') {
        body = body.substr(1, body.size() - 2);
        // Carries the removed prefix into the reported position, which counts bytes from 1 in the
        // whole input: "{x}" reports `x` at 2.
        offset = 1;
        plain = false;
    } else if (starts_with_urn(body)) {
        body = body.substr(9);
        offset = 9;
        plain = false;
    }
    int hyphens = 0;
    std::size_t bounds[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < body.size();) {
        unsigned char c = static_cast<unsigned char>(body[i]);
        std::size_t len = c < 0x80 ? 1 : utf8_length(body, i);
        if (c >= 0x80 || (c != '-' && hex_value(c) < 0)) {
            return "invalid character: found `" + std::string(body.substr(i, len)) + "` at " +
                   std::to_string(i + offset + 1);
        }
        if (c == '-') {
            // Positions are kept for the first four hyphens only; later ones are just counted for
            // the group message.
            if (hyphens < 4) bounds[hyphens] = i;
            ++hyphens;
        }
        i += len;
    }
    // Only a bare text gets the length message. Thirty-two digits in braces have no hyphens
    // either, and are reported as 1 group found where 5 are expected.
    if (hyphens == 0 && plain) return "invalid length: found " + std::to_string(input.size());
    if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
    static constexpr std::size_t starts[5] = {0, 9, 14, 19, 24};
    static constexpr int expected[5] = {8, 4, 4, 4, 12};
    for (int g = 0; g < 4; ++g) {
        // Groups are checked left to right, so the first wrong one is named. With seven digits
        // before the first hyphen, bounds[0] is 7 instead of 8, and the text says group 1 expected
        // 8, found 7.
        if (bounds[g] != starts[g + 1] - 1) {
            std::size_t begin = g == 0 ? 0 : bounds[g - 1] + 1;
            return "invalid group length in group " + std::to_string(g + 1) + ": expected " +
                   std::to_string(expected[g]) + ", found " + std::to_string(bounds[g] - begin);
        }
    }
    return "invalid group length in group 5: expected 12, found " +
           std::to_string(body.size() - starts[4]);
}

void random_bytes(std::uint8_t* out, int n) {
#ifdef _WIN32
    const bool ok = BCryptGenRandom(nullptr, out, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
    const bool ok = RAND_bytes(out, n) == 1;
#endif
    // Throws rather than let an id be built from bytes that were never filled.
    if (!ok) throw std::runtime_error("random source unavailable");
}

}  // namespace

bool Uuid::is_nil() const {
    for (auto b : bytes)
        if (b != 0) return false;
    return true;
}

void format_uuid(const Uuid& id, char* out) {
    static constexpr char hex[] = "0123456789abcdef";
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, giving 32 digits and 4 hyphens. No NUL is
        // written.
        if (i == 4 || i == 6 || i == 8 || i == 10) out[o++] = '-';
        out[o++] = hex[id.bytes[i] >> 4];
        out[o++] = hex[id.bytes[i] & 15];
    }
}

std::string Uuid::to_string() const {
    std::string s(36, '0');
    format_uuid(*this, s.data());
    return s;
}

Result<Uuid, std::string> Uuid::parse(std::string_view text) {
    Uuid out;
    bool ok = false;
    // The lengths are 32 digits, 36 with hyphens, 38 with braces around those, and 45 with the
    // nine-character URN prefix.
    switch (text.size()) {
        case 32: ok = parse_plain(text, out); break;
        case 36: ok = parse_hyphenated(text, out); break;
        case 38: ok = text.front() == '{' && text.back() == '}' && parse_hyphenated(text.substr(1, 36), out); break;
        case 45: ok = starts_with_urn(text) && parse_hyphenated(text.substr(9), out); break;
        default: break;
    }
    if (ok) return out;
    return failure(explain(text));
}

Uuid Uuid::new_v4() {
    Uuid id;
    random_bytes(id.bytes.data(), 16);
    // The high half of byte 6 becomes the version, so 0xAB turns into 0x4B. In byte 8 the top two
    // bits become 10, so 0xFF turns into 0xBF.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

Uuid Uuid::new_v7() {
    Uuid id;
    random_bytes(id.bytes.data(), 16);
    auto ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
    // The low 48 bits of the time, highest byte first (shifts 40 down to 0), so comparing bytes
    // orders ids by millisecond. Ids made in the same millisecond fall in random order.
    for (int i = 0; i < 6; ++i) id.bytes[i] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x70);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

}  // namespace melvora

std::size_t std::hash<melvora::Uuid>::operator()(const melvora::Uuid& id) const noexcept {
    std::uint64_t a, b;
    std::memcpy(&a, id.bytes.data(), 8);
    std::memcpy(&b, id.bytes.data() + 8, 8);
    // Multiplying one half first keeps ids with two equal halves from all hashing to zero. The
    // halves are read in the machine's byte order, so the value must not be stored or sent
    // elsewhere.
    return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}
