// ASCII case folding: language tags, language ranges and other names that compare without
// regard to ASCII case (no locale; bytes outside A-Z are left as they are).
#pragma once

#include <string>
#include <string_view>

namespace rdf {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with A-Z made lower case.
inline std::string ascii_lower(std::string text) {
  for (char& c : text) c = ascii_lower(c);
  return text;
}
inline std::string ascii_lower(std::string_view text) { return ascii_lower(std::string(text)); }

inline bool ascii_equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace rdf
