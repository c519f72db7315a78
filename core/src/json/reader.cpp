/*
 * Reads JSON text in one forward pass, checking grammar, escapes and UTF-8 as it goes, with the
 * place read, the nesting allowance and the first failure held in the reader. Callers look at the
 * next byte with peek, then drive the container steps (next_element, next_key, colon) and the
 * string and number functions. skip_value walks a whole value by the same rules without keeping
 * it, and skip_from uses it to step over an item that did not fit. On a consuming reader, text
 * well behind the place read is handed back, so views into it must be finished with by then.
 */
#include "json/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "json/reader_chars.hpp"
#include "util/pages.hpp"
#include "util/secret.hpp"

namespace melvora::json {
namespace {

// Bytes that end a plain run inside a string: quote, backslash, controls and non-ASCII.
struct StringTable {
    bool stop[256];
    constexpr StringTable() : stop() {
        // Non-ASCII bytes stop the run too, since they must pass through utf8_sequence before they
        // are accepted.
        for (int c = 0; c < 256; ++c) stop[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    }
};
constexpr StringTable kString;

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing here refuses a surrogate: parse_escape sorts those out first. For example U+20AC takes
// the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the well-formed UTF-8 sequence at p (0 when malformed).
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
    unsigned char c = p[0];
    std::size_t n;
    // The bounds of the second byte narrow for four lead bytes: E0 and F0 raise the low one to
    // refuse overlong forms, ED lowers the high one to refuse surrogates, and F4 lowers it to stop
    // at U+10FFFF. Leads C0, C1 and F5 upwards match no case and are malformed.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) { n = 3; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) n = 3;
    else if (c == 0xED) { n = 3; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) n = 3;
    else if (c == 0xF0) { n = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) { n = 4; hi = 0x8F; }
    else return 0;
    // The length is tested before any continuation byte is read, so a sequence cut short by the
    // end of the text counts as malformed.
    if (static_cast<std::size_t>(end - p) < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    return n;
}

}  // namespace

std::string Error::to_string() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The reader holds pointers into the text and copies none of it, so the text must outlive the
// reader and any view it hands out.
Reader::Reader(std::string_view text, int depth, std::size_t list_room)
    : begin_(text.data()),
      p_(text.data()),
      end_(text.data() + text.size()),
      depth_(depth),
      kept_(text.data()),
      list_room_(list_room),
      list_room_whole_(list_room) {}

Reader Reader::consuming(std::string& text, int depth) {
    Reader r(text, depth);
    r.consuming_ = true;
    return r;
}

// give_back_read calls this once 8 MiB lie between kept_ and the place read. With kept_ at the
// start and p_ at 8 MiB, the cut falls at 7 MiB, and the next call comes when p_ reaches 15 MiB.
void Reader::give_back() {
    const char* cut = p_ - kGiveBackMargin;
    if (cut <= kept_) return;
    // The line ends given back are counted, so that a failure further on is placed as before.
    for (const char* q = kept_; q < cut; ++q) {
        // Each pass jumps straight to the next line end, and the loop's own increment then steps
        // past it.
        q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(cut - q)));
        if (!q) break;
        ++lines_given_back_;
        line_start_kept_ = static_cast<std::size_t>(q + 1 - begin_);
    }
    // This must come after the count above, because the bytes read as zeros once discarded and
    // their line ends can no longer be found.
    discard_pages(const_cast<char*>(kept_), const_cast<char*>(cut));
    kept_ = cut;
}

bool Reader::fail_at(std::size_t offset, std::string message) {
    if (failed_) return false;
    failed_ = true;
    std::string_view t = text();
    // fail_peek passes one more than the current offset, which goes beyond the text when the
    // failure is at its end.
    offset = std::min(offset, t.size());
    std::size_t line_start = 0;
    std::size_t line = 1;
    std::size_t from = 0;
    if (const auto kept = static_cast<std::size_t>(kept_ - begin_); offset >= kept) {
        // Counting resumes at kept_ with the totals saved by give_back, as the text before it may
        // already read as zeros.
        from = kept;
        line += lines_given_back_;
        line_start = line_start_kept_;
    }
    for (std::size_t i = from; i < offset; ++i) {
        if (t[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    error_ = Error{std::move(message), line, offset - line_start};
    return false;
}

bool Reader::fail(std::string message) { return fail_at(offset(), std::move(message)); }

bool Reader::fail_too_long(std::size_t most) {
    if (failed_) return false;
    failed_ = true;
    // Marks the failure as one skip_from must not forget; otherwise a list over its limit could be
    // dropped as one bad item of an outer list.
    lasting_ = true;
    error_ = Error{"liste trop longue (plus de " + std::to_string(most) + " éléments)", 0, 0};
    return false;
}

bool Reader::fail_lists_too_large() {
    if (failed_) return false;
    failed_ = true;
    lasting_ = true;
    // The shift turns bytes into units of 2^20, so the default room is said as 192.
    error_ = Error{"listes trop longues (plus de " + std::to_string(list_room_whole_ >> 20) + " Mo en tout)", 0, 0};
    return false;
}

// The item is read a second time, from its start, by skip_value. The failure has to be cleared
// first, because fail_at ignores any failure after the first. List room the item has already taken
// stays spent.
bool Reader::skip_from(const Mark& m) {
    if (!failed_ || lasting_ || m.at < kept_) return false;
    Error met = std::move(error_);
    failed_ = false;
    error_ = Error{};
    p_ = m.at;
    // A read that failed inside nested brackets may not have reached its matching leave calls, so
    // the allowance is set back along with the place.
    depth_ = m.depth;
    if (skip_value()) return true;
    // Not JSON: the failure first met is the one said.
    error_ = std::move(met);
    // failed_ is true again here, set by the failure inside skip_value; only the message and place
    // are put back.
    return false;
}

bool Reader::fail_peek(std::string message) { return fail_at(offset() + 1, std::move(message)); }

// An allowance of 128 lets 127 levels open; the 128th call brings the count to 0 and fails. The
// unit is returned on failure, so the caller owes a leave only after a true result.
bool Reader::enter() {
    if (--depth_ == 0) {
        ++depth_;
        // Only when this is the read's first failure does it become lasting; an earlier one keeps
        // its own standing.
        if (!failed_) lasting_ = true;
        return fail_peek("recursion limit exceeded");
    }
    return true;
}

bool Reader::decode_hex(std::uint32_t& out) {
    if (end_ - p_ < 4) {
        p_ = end_;
        return fail("EOF while parsing a string");
    }
    std::uint32_t v = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
        int d = hex_digit(static_cast<unsigned char>(p_[k]));
        if (d < 0) ok = false;
        v = v * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
    }
    // All four characters are consumed even when one is not a hex digit, so the failure is placed
    // after the group.
    p_ += 4;
    if (!ok) return fail("invalid escape");
    out = v;
    return true;
}

// After the backslash: one escape, appended decoded to scratch.
bool Reader::parse_escape(std::string& scratch) {
    if (p_ >= end_) return fail("EOF while parsing a string");
    char c = *p_++;
    switch (c) {
        case '"': scratch.push_back('"'); return true;
        case '\\': scratch.push_back('\\'); return true;
        case '/': scratch.push_back('/'); return true;
        case 'b': scratch.push_back('\b'); return true;
        case 'f': scratch.push_back('\f'); return true;
        case 'n': scratch.push_back('\n'); return true;
        case 'r': scratch.push_back('\r'); return true;
        case 't': scratch.push_back('\t'); return true;
        case 'u': break;
        default: return fail("invalid escape");
    }
    std::uint32_t n = 0;
    if (!decode_hex(n)) return false;
    if (n >= 0xDC00 && n <= 0xDFFF) return fail("lone leading surrogate in hex escape");
    if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(scratch, n);
        return true;
    }
    if (p_ >= end_) return fail("EOF while parsing a string");
    if (*p_ != '\\') {
        // The offending character is consumed before failing, so that the place reported lies just
        // after it.
        ++p_;
        return fail("unexpected end of hex escape");
    }
    ++p_;
    if (p_ >= end_) return fail("EOF while parsing a string");
    if (*p_ != 'u') {
        ++p_;
        return fail("unexpected end of hex escape");
    }
    ++p_;
    std::uint32_t n2 = 0;
    if (!decode_hex(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail("lone leading surrogate in hex escape");
    // Each half carries ten bits. For D83D and DE00 these are 3D and 200, which join to F600, and
    // adding 10000 gives U+1F600 (all in hex).
    append_utf8(scratch, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
}

// A string without escapes is returned as a view of the text and costs no copy. At the first
// escape the function changes over to scratch, which then receives the plain runs and the decoded
// escapes in turn. The result is therefore valid only while both the text and scratch stay
// untouched.
bool Reader::parse_string_view(std::string_view& out, std::string& scratch) {
    bool copied = false;
    // Start of the plain bytes not yet copied to scratch; it moves only after an escape.
    const char* run = p_;
    for (;;) {
        while (p_ < end_ && !kString.stop[static_cast<unsigned char>(*p_)]) ++p_;
        if (p_ >= end_) return fail("EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            if (copied) {
                // The bytes between the last escape and the closing quote are still to be copied.
                scratch.append(run, p_);
                out = scratch;
            } else {
                out = std::string_view(run, static_cast<std::size_t>(p_ - run));
            }
            ++p_;
            return true;
        }
        if (c == '\\') {
            if (!copied) {
                // Room for the whole text before anything is copied: its written form is at least
                // as long, so the scratch never grows and leaves no room behind holding part of it.
                const char* close = p_;
                while (close < end_ && *close != '"') close += *close == '\\' ? 2 : 1;
                scratch.clear();
                scratch.reserve(static_cast<std::size_t>(std::min(close, end_) - run));
                copied = true;
            }
            scratch.append(run, p_);
            ++p_;
            if (!parse_escape(scratch)) return false;
            run = p_;
            continue;
        }
        if (c < 0x20) {
            ++p_;
            return fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
        std::size_t n = utf8_sequence(reinterpret_cast<const unsigned char*>(p_),
                                      reinterpret_cast<const unsigned char*>(end_));
        if (n == 0) return fail_peek("invalid unicode code point");
        // A checked sequence stays part of the current run and is copied with it, if a copy is
        // needed at all.
        p_ += n;
    }
}

bool Reader::parse_string(std::string& out) {
    std::string_view view;
    std::string scratch;
    // The scratch holds an escaped text unescaped, and the text may be a secret: wiped before it goes.
    struct WipeScratch {
        // Declared after scratch, this guard is destroyed before it, so the wipe still finds the
        // string alive, on the failing return as well.
        std::string& s;
        ~WipeScratch() {
            if (!s.empty()) wipe_secret(s);
        }
    } wipe{scratch};
    if (!parse_string_view(view, scratch)) return false;
    // Made at its size rather than moved from the scratch, whose room may be larger: the text
    // holds its size, and no room it outgrew (or was shrunk from) is left holding it.
    std::string exact(view);
    out.swap(exact);
    return true;
}

// Each byte is consumed before it is compared, which places a mismatch after the wrong letter.
// What follows the literal is not examined here: in "nullx" the x is left for the next step to
// meet.
bool Reader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (p_ >= end_) return fail("EOF while parsing a value");
        if (*p_++ != expected) return fail("expected ident");
    }
    return true;
}

bool Reader::fail_number_at(const char* at, const char* message) {
    return fail_at(static_cast<std::size_t>(at - begin_), message);
}

// Validates the number at p_ (a '-' or a digit); converts it when `out` is given.
bool Reader::scan_number(Number* out) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
        negative = true;
        ++p_;
    }
    if (p_ >= end_) return fail("EOF while parsing a value");
    const char* int_start = p_;
    if (*p_ == '0') {
        // A leading zero must stand alone before the point or exponent, so 01 is refused while 0.1
        // passes.
        ++p_;
        if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
    } else if (is_digit(*p_)) {
        while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
        ++p_;
        return fail("invalid number");
    }
    const char* int_end = p_;
    bool is_float = false;
    if (p_ < end_ && *p_ == '.') {
        is_float = true;
        ++p_;
        if (p_ >= end_) return fail_peek("EOF while parsing a value");
        if (!is_digit(*p_)) return fail_peek("invalid number");
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        is_float = true;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ >= end_) return fail("EOF while parsing a value");
        if (!is_digit(*p_)) {
            ++p_;
            return fail("invalid number");
        }
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    // Without out only the grammar is checked, so skip_value accepts 1e999 where parse_number
    // fails on its range.
    if (!out) return true;

    if (!is_float) {
        std::uint64_t v = 0;
        bool overflow = false;
        for (const char* q = int_start; q < int_end; ++q) {
            unsigned d = static_cast<unsigned>(*q - '0');
            // Tests whether v * 10 + d would pass the 64-bit maximum before computing it.
            // 18446744073709551615 just passes; with a last digit of 6 the quotient is one smaller
            // and the test trips.
            if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                overflow = true;
                break;
            }
            v = v * 10 + d;
        }
        // An integer too large for its kind is not a failure: it falls through and is read as a
        // double. So does a negative one below -2^63.
        if (!overflow) {
            if (!negative) {
                out->kind = Number::Kind::U64;
                out->u = v;
                return true;
            }
            if (v == 0) {  // minus zero is a floating-point value
                out->kind = Number::Kind::F64;
                out->f = -0.0;
                return true;
            }
            // The magnitude may reach 2^63, one more than the largest positive value, because
            // -9223372036854775808 still fits. The subtraction is done unsigned, where wrapping is
            // defined, before the cast.
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
                out->kind = Number::Kind::I64;
                out->i = static_cast<std::int64_t>(0 - v);
                return true;
            }
        }
    }
    double f = 0.0;
    auto res = std::from_chars(start, p_, f);
    // from_chars reports numbers too large and too close to zero with the same code and leaves f
    // unset, yet the first must fail and the second reads as zero.
    if (res.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the decimal magnitude of the number.
        long exponent = 0;
        const char* e = static_cast<const char*>(std::memchr(start, 'e', static_cast<std::size_t>(p_ - start)));
        if (!e) e = static_cast<const char*>(std::memchr(start, 'E', static_cast<std::size_t>(p_ - start)));
        if (e) {
            const char* q = e + 1;
            bool neg_exp = *q == '-';
            if (*q == '+' || *q == '-') ++q;
            // Stopping once the value reaches 100000 keeps a very long exponent from overflowing
            // the long, and the sign of the magnitude is still clear for ordinary digit counts.
            for (; q < p_ && exponent < 100000; ++q) exponent = exponent * 10 + (*q - '0');
            if (neg_exp) exponent = -exponent;
        }
        // Leading digits before the point move the magnitude up, leading zeros after it down.
        long magnitude = exponent;
        if (!(int_end - int_start == 1 && *int_start == '0')) {
            magnitude += int_end - int_start;
        } else if (is_float && int_end < p_ && *int_end == '.') {
            const char* q = int_end + 1;
            while (q < p_ && *q == '0') {
                --magnitude;
                ++q;
            }
        }
        // 1e400 has magnitude 400 + 1 = 401 and fails. 0.001e-400 has -400 - 2 = -402 and becomes
        // zero with the sign it was written with.
        if (magnitude > 0) return fail("number out of range");
        f = negative ? -0.0 : 0.0;
    }
    out->kind = Number::Kind::F64;
    out->f = f;
    return true;
}

bool Reader::parse_number(Number& out) { return scan_number(&out); }

// Open brackets are kept on an explicit stack instead of the call stack. The outer loop reads one
// value; the inner loop then closes containers, takes a comma and reads an object key, until the
// next value is due. On success the allowance is back where it began and whatever follows the
// value is left unread.
bool Reader::skip_value() {
    std::vector<char> stack;
    for (;;) {
        // One value.
        int c = peek();
        bool opened = false;
        switch (c) {
            case -1: return fail_peek("EOF while parsing a value");
            case 'n': bump(); if (!parse_ident("ull")) return false; break;
            case 't': bump(); if (!parse_ident("rue")) return false; break;
            case 'f': bump(); if (!parse_ident("alse")) return false; break;
            case '"': {
                bump();
                std::string_view v;
                std::string scratch;
                // Skipped strings go through the same escape and UTF-8 checks as kept ones, so
                // malformed text cannot hide in an ignored member.
                if (!parse_string_view(v, scratch)) return false;
                break;
            }
            case '[':
            case '{':
                // A skipped value spends the nesting allowance as a read one does.
                if (!enter()) return false;
                bump();
                stack.push_back(static_cast<char>(c));
                opened = true;
                break;
            default:
                if (c == '-' || is_digit(c)) {
                    if (!scan_number(nullptr)) return false;
                    break;
                }
                return fail_peek("expected value");
        }
        // Close what ends here and find where the next value starts.
        bool first = opened;
        for (;;) {
            if (stack.empty()) return true;
            char frame = stack.back();
            int d = peek();
            char closer = frame == '[' ? ']' : '}';
            if (d == closer) {
                bump();
                stack.pop_back();
                leave();
                // The container just closed is itself a finished item of the one around it, so a
                // comma or closer must follow there.
                first = false;
                continue;
            }
            if (d < 0) return fail_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            if (!first) {
                if (d != ',') return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
                bump();
                d = peek();
                // A closer straight after a comma is refused here, before the loop could take it
                // for a normal end.
                if (d == closer) return fail_peek("trailing comma");
            }
            if (frame == '{') {
                if (d < 0) return fail_peek("EOF while parsing a value");
                if (d != '"') return fail_peek("key must be a string");
                bump();
                std::string_view key;
                std::string scratch;
                if (!parse_string_view(key, scratch) || !colon()) return false;
            }
            break;
        }
    }
}

// Callers start with first true and pass the same variable each time; it is cleared once the first
// item is announced. The closing bracket is left for the caller to consume, unlike the brace in
// next_key. A comma before the first item is not caught here but goes on to whatever reads the
// value.
Reader::Step Reader::next_element(bool& first) {
    int c = peek();
    if (c == ']') return Step::End;
    if (c == ',' && !first) {
        bump();
        c = peek();
    } else if (c < 0) {
        fail_peek("EOF while parsing a list");
        return Step::Fail;
    } else if (!first) {
        fail_peek("expected `,` or `]`");
        return Step::Fail;
    }
    first = false;
    if (c == ']') {
        fail_peek("trailing comma");
        return Step::Fail;
    }
    if (c < 0) {
        fail_peek("EOF while parsing a value");
        return Step::Fail;
    }
    return Step::Item;
}

// Another element after the expected ones fails as trailing characters, while a comma directly
// before the bracket is named a trailing comma.
bool Reader::end_array() {
    int c = peek();
    if (c == ']') {
        bump();
        return true;
    }
    if (c == ',') {
        bump();
        if (peek() == ']') return fail_peek("trailing comma");
        return fail_peek("trailing characters");
    }
    if (c < 0) return fail_peek("EOF while parsing a list");
    return fail_peek("trailing characters");
}

// On Item the key has been read but its colon has not, so the caller must call colon before the
// value. The key may view scratch and is then lost when scratch is used for another string.
Reader::Step Reader::next_key(bool& first, std::string_view& key, std::string& scratch) {
    int c = peek();
    if (c == '}') {
        bump();
        return Step::End;
    }
    if (c == ',' && !first) {
        bump();
        c = peek();
    } else if (c < 0) {
        fail_peek("EOF while parsing an object");
        return Step::Fail;
    } else if (!first) {
        fail_peek("expected `,` or `}`");
        return Step::Fail;
    }
    first = false;
    if (c == '"') {
        bump();
        return parse_string_view(key, scratch) ? Step::Item : Step::Fail;
    }
    // This point is reached with a brace only after a comma, since a brace met first has already
    // ended the object above.
    if (c == '}') fail_peek("trailing comma");
    else if (c < 0) fail_peek("EOF while parsing a value");
    else fail_peek("key must be a string");
    return Step::Fail;
}

bool Reader::colon() {
    int c = peek();
    if (c == ':') {
        bump();
        return true;
    }
    if (c < 0) return fail_peek("EOF while parsing an object");
    return fail_peek("expected `:`");
}

}  // namespace melvora::json
