// xsd:double and xsd:float: the exact XML Schema 1.1 lexical space, correctly
// rounded reading, and the canonical and string forms of their values.
//
//   rdf::xsd::parse_double("-1.5e3");      // -1500
//   rdf::xsd::parse_double("1e400");       // +infinity (overflow)
//   rdf::xsd::parse_double("inf");         // none: only INF, +INF, -INF, NaN
//   rdf::xsd::double_canonical(1500.0);    // "1.5E3"
//   rdf::xsd::double_string(1500.0);       // "1500"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rdf::xsd {

// Accepts exactly the xsd:double lexical space of XML Schema 1.1:
//   "INF", "+INF", "-INF", "NaN", spelled so;
//   an optional sign, digits with an optional '.' and fraction (at least one
//   digit in all), and an optional exponent ('E' or 'e', optional sign, one or
//   more digits).
// The value is the nearest double, ties to even; magnitudes beyond the double
// range become infinities of the numeral's sign, magnitudes below half the
// smallest subnormal become zeros of its sign. Every other text (other
// spellings of infinity or NaN, spaces, hexadecimal forms) gives none.
std::optional<double> parse_double(std::string_view text);
// The same lexical space, read as the nearest float.
std::optional<float> parse_float(std::string_view text);

// Canonical XML Schema 1.1 forms: "NaN", "INF", "-INF", "0.0E0", "-0.0E0", or
// the shortest digits that read back as the value, one digit before the point,
// at least one after it, and an exponent without '+' or leading zeros
// ("1.0E0", "-1.02E4", "1.5E-7").
std::string double_canonical(double value);
std::string float_canonical(float value);

// The string value of a double or float (XPath cast to xs:string): magnitudes
// from 0.000001 up to, not including, 1000000 in plain decimal notation ("1",
// "1.25", "-0.001"), "0" and "-0" for zeros, and the canonical form otherwise.
std::string double_string(double value);
std::string float_string(float value);

}  // namespace rdf::xsd
