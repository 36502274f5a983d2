// XML character classes over UTF-8 text.
#include "lib/io/rdfxml/xml_chars.h"

#include "lib/util/utf8.h"

namespace rdf::io::xml {

// utf8::decode reports a malformed sequence as a negative value, which becomes 0xFFFFFFFF; that is
// above every range tested below, so a bad byte fails every class check. `pos` still moves by the
// length decode reports.
char32_t decode_utf8(std::string_view s, size_t& pos) {
  size_t length;
  int32_t c = utf8::decode(s, pos, length);
  pos += length;
  return c < 0 ? 0xFFFFFFFF : static_cast<char32_t>(c);
}

bool is_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool is_name_start_char(char32_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) {
  return is_name_start_char(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The text is checked byte by byte; an empty text gives true.
bool is_all_space(std::string_view text) {
  for (char c : text)
    if (!is_space(c)) return false;
  return true;
}

// In character data '>' is escaped and '"' is kept; in an attribute it is the other way round. Tab
// and line feed become references in attributes so that attribute-value normalization does not
// turn them into spaces. Carriage return is escaped everywhere, since a parser would otherwise
// turn it into a line feed.
void append_escaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += attribute ? ">" : "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\t':
        out += attribute ? "&#x9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#xA;" : "\n";
        break;
      case '\r':
        out += "&#xD;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace rdf::io::xml
