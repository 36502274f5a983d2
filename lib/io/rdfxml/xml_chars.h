// XML character classes (XML 1.0 fifth edition, Namespaces in XML): Char,
// NameStartChar, NameChar and NCName, over UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rdf::io::xml {

// Decodes the UTF-8 sequence at `pos` and advances past it; a malformed
// sequence gives 0xFFFFFFFF, which no character class accepts.
char32_t decode_utf8(std::string_view text, size_t& pos);

// Char: #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF].
bool is_char(char32_t c);
bool is_name_start_char(char32_t c);  // without ':'
bool is_name_char(char32_t c);        // without ':'

// A name whose first character passes `start` and the others `name`.
template <class Start, class Name>
bool is_name_of(std::string_view text, Start start, Name name) {
  if (text.empty()) return false;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    char32_t c = decode_utf8(text, pos);
    if (first ? !start(c) : !name(c)) return false;
    first = false;
  }
  return true;
}

// An NCName: a Name without ':'.
inline bool is_ncname(std::string_view text) {
  return is_name_of(text, is_name_start_char, is_name_char);
}

// S: space, tab, line feed, carriage return.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_all_space(std::string_view text);

// Appends `text` escaped as XML character data (&, <, > and carriage return) or,
// for an attribute value, as canonical XML writes it (&, <, ", tab, line feed and
// carriage return), so that a parser gives the text back unchanged.
void append_escaped(std::string& out, std::string_view text, bool attribute);

}  // namespace rdf::io::xml
