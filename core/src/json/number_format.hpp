#pragma once
/// Shortest round-trip text of a finite double.

#include <string>

namespace melvora::json {

/// Plain decimal for exponents -5..15 ("50.0", "0.001234"), else "1e+16" / "1.5e-7"
/// (`plus_exponent` false gives "1e16"). The value must be finite.
std::string format_shortest(double value, bool plus_exponent = true);
/// Appends the same text to `out`.
void append_shortest(std::string& out, double value, bool plus_exponent = true);
/// The same layout with the shortest digits that read back as the same 32-bit float (0.42f → "0.42").
void append_shortest_float(std::string& out, float value);

}  // namespace melvora::json
