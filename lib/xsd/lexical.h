// Scanning helpers shared by the lexical parsers of the XML Schema values.
#pragma once

#include <cstddef>
#include <string_view>

namespace rdf::xsd::lexical {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Removes a leading '+' or '-'; true when it was '-'.
inline bool take_sign(std::string_view& text) {
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
  bool negative = text[0] == '-';
  text.remove_prefix(1);
  return negative;
}

// The end of the run of ASCII digits that starts at `from`.
inline size_t digits_end(std::string_view text, size_t from) {
  while (from < text.size() && is_digit(text[from])) ++from;
  return from;
}

}  // namespace rdf::xsd::lexical
