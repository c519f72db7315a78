#pragma once
/// Shortest round-trip text of a finite double.

#include <string>

namespace melvora::json {

/// Plain decimal for exponents -5..15 ("50.0", "0.001234"), else "1e+16" / "1.5e-7"
/// (`plus_exponent` false gives "1e16"). The value must be finite.
std::string format_shortest(double value, bool plus_exponent = true);
/// Appends the same text to `out`.
void append_shortest(std::string& out, double value, bool plus_exponent = true);

}  // namespace melvora::json
