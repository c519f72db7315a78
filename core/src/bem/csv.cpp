/*
 * Writes a text as one cell, copying it unchanged when nothing in it needs quoting and otherwise
 * building the quoted form in one pass.
 */
#include "bem/csv.hpp"

namespace melvora::bem {

std::string csv_escape_field(std::string_view text) {
    if (text.find_first_of(";\"\n\r") == std::string_view::npos) return std::string(text);
    std::string out;
    // Room for the two outer quotes; inner quotes, each doubled, may still make it grow.
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        // A cell holding 5" is written "5""".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace melvora::bem
