// Numeric: a value of xsd:integer, xsd:decimal, xsd:float or xsd:double, with
// the arithmetic and comparison of XPath (numeric type promotion).
//
//   Numeric a = Integer(7), b = Integer(2);
//   divide(a, b);                  // Decimal 3.5: integer division gives a decimal
//   add(a, Numeric(0.5f));         // float 7.5: integer is promoted to float
//   divide(a, Numeric(Integer())); // ArithmeticError::DivisionByZero
//   compare(Numeric(1.0), Numeric(std::nan(""))); // none
//
// Promotion goes integer → decimal → float → double: a binary operation works
// in the later kind of its two operands. Integer and decimal arithmetic is
// exact (division aside, see Decimal::divide); float arithmetic is done in
// single precision.
#pragma once

#include <expected>
#include <optional>
#include <variant>

#include "lib/xsd/decimal.h"
#include "lib/xsd/integer.h"
#include "lib/xsd/order.h"

namespace rdf::xsd {

// Alternatives in promotion order.
using Numeric = std::variant<Integer, Decimal, float, double>;

enum class NumericKind : uint8_t { Integer = 0, Decimal = 1, Float = 2, Double = 3 };

enum class ArithmeticError : uint8_t {
  DivisionByZero,  // integer or decimal division by zero
  NotFinite,       // a NaN or infinity where an integer or decimal is needed
};

inline NumericKind kind_of(const Numeric& n) { return static_cast<NumericKind>(n.index()); }

// The value in a later kind (integer → decimal exactly; integer or decimal →
// float or double, nearest; float → double exactly). A target earlier than the
// value's own kind returns the value unchanged.
Numeric promote(const Numeric& n, NumericKind target);

std::expected<Numeric, ArithmeticError> add(const Numeric& a, const Numeric& b);
std::expected<Numeric, ArithmeticError> subtract(const Numeric& a, const Numeric& b);
std::expected<Numeric, ArithmeticError> multiply(const Numeric& a, const Numeric& b);
// Two integers give a decimal; integer or decimal division by zero is an
// error; float and double division follow IEEE 754 (x/0 is ±INF or NaN).
std::expected<Numeric, ArithmeticError> divide(const Numeric& a, const Numeric& b);

Numeric negate(const Numeric& n);
Numeric numeric_abs(const Numeric& n);
// fn:ceiling, fn:floor, fn:round (halves toward +infinity), fn:round-half-to-even;
// the kind is kept; NaN, infinities and zeros of floats and doubles stay as they are.
Numeric numeric_ceil(const Numeric& n);
Numeric numeric_floor(const Numeric& n);
Numeric numeric_round(const Numeric& n);
Numeric numeric_round_half_even(const Numeric& n);

// Numeric comparison after promotion to the later kind; NaN is incomparable.
PartialOrder compare(const Numeric& a, const Numeric& b);

// The effective boolean value: false for zero and NaN, true otherwise.
bool is_true(const Numeric& n);
bool is_nan(const Numeric& n);

// Casts between the numeric kinds (XPath): to integer truncates toward zero;
// to decimal takes the shortest decimal that reads back as the float or double;
// NaN and infinities cannot become integers or decimals (NotFinite).
std::expected<Integer, ArithmeticError> to_integer(const Numeric& n);
std::expected<Decimal, ArithmeticError> to_decimal(const Numeric& n);
double to_double(const Numeric& n);
float to_float(const Numeric& n);

}  // namespace rdf::xsd
