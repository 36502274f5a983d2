// compare_literals: orders two terms by their literal values, or finds them
// incomparable.
//
//   PartialOrder r = compare_literals(a, b, store, vocab);
//   bool passes = r == Order::Less || r == Order::Equal;   // none never passes
#pragma once

#include "src/datatypes/literal_value.h"

namespace shacl {

// The order of the value of `a` relative to that of `b`. Numbers compare
// across xsd:integer (and its derived types), xsd:decimal, xsd:float and
// xsd:double; texts (xsd:string, xsd:anyURI, language-tagged) by their bytes;
// booleans, dateTimes, dates, times and durations each among themselves, by
// the partial orders of XML Schema. Every other pair, and every term without a
// value, is incomparable (none).
PartialOrder compare_literals(TermId a, TermId b, const TermStore& store, const Vocabulary& vocab);

// The same on two values already read.
PartialOrder compare_literal_values(const LiteralValue& a, const LiteralValue& b);

}  // namespace shacl
