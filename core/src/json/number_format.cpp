/*
 * Takes the shortest scientific digits of a finite value from to_chars, splits them into digits
 * and exponent, and lays them out again as plain or scientific text. One template serves both
 * widths, so a float gets digits for 32 bits rather than those of its double. The functions after
 * it fix the width and the sign of a positive exponent, and append to the caller's string.
 */
#include "json/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace melvora::json {

namespace {

// Lays out the shortest scientific digits (d[.ddd]e±XX) of a positive finite value.
template <class F>
void lay_out(std::string& out, F value, bool plus_exponent) {
    // The sign bit is tested instead of value < 0 so that minus zero keeps its sign and gives
    // "-0.0".
    if (std::signbit(value)) out.push_back('-');
    value = std::fabs(value);
    if (value == 0) {
        out.append("0.0");
        return;
    }
    char sci[32];
    auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* e = static_cast<const char*>(std::memchr(sci, 'e', static_cast<std::size_t>(res.ptr - sci)));
    char digits[20];
    int n = 0;
    for (const char* q = sci; q < e; ++q)
        if (*q != '.') digits[n++] = *q;
    int exponent = 0;
    const char* exp_begin = e + 1;
    // from_chars accepts a minus but no plus, so the plus is stepped over.
    if (*exp_begin == '+') ++exp_begin;
    std::from_chars(exp_begin, res.ptr, exponent);

    if (exponent >= -5 && exponent <= 15) {
        // 50 has digits "5" and exponent 1, so one zero and ".0" follow. 1234.5 has five digits
        // and exponent 3, so the point goes after the fourth. 0.001234 has exponent -3, so two
        // zeros precede its digits.
        if (n - 1 <= exponent) {
            out.append(digits, static_cast<std::size_t>(n));
            out.append(static_cast<std::size_t>(exponent - (n - 1)), '0');
            out.append(".0");
        } else if (exponent >= 0) {
            out.append(digits, static_cast<std::size_t>(exponent + 1));
            out.push_back('.');
            out.append(digits + exponent + 1, static_cast<std::size_t>(n - exponent - 1));
        } else {
            out.append("0.");
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits, static_cast<std::size_t>(n));
        }
        return;
    }
    out.push_back(digits[0]);
    if (n > 1) {
        out.push_back('.');
        out.append(digits + 1, static_cast<std::size_t>(n - 1));
    }
    out.push_back('e');
    if (exponent < 0) out.push_back('-');
    else if (plus_exponent) out.push_back('+');
    char ebuf[8];
    auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, std::abs(exponent));
    out.append(ebuf, er.ptr);
}

}  // namespace

void append_shortest(std::string& out, double value, bool plus_exponent) { lay_out(out, value, plus_exponent); }

void append_shortest_float(std::string& out, float value) { lay_out(out, value, true); }

std::string format_shortest(double value, bool plus_exponent) {
    std::string s;
    append_shortest(s, value, plus_exponent);
    return s;
}

}  // namespace melvora::json
