// XML character classes over UTF-8 text.
#include "lib/io/rdfxml/xml_chars.h"

namespace rdf::io::xml {

namespace {
constexpr char32_t BAD = 0xFFFFFFFF;
}

char32_t decode_utf8(std::string_view s, size_t& pos) {
  unsigned char b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  int extra;
  char32_t c;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    c = b & 0x07;
  } else {
    ++pos;
    return BAD;
  }
  if (pos + extra >= s.size()) {
    pos = s.size();
    return BAD;
  }
  for (int i = 1; i <= extra; ++i) {
    unsigned char t = static_cast<unsigned char>(s[pos + i]);
    if ((t & 0xC0) != 0x80) {
      pos += i;
      return BAD;
    }
    c = (c << 6) | (t & 0x3F);
  }
  pos += extra + 1;
  static constexpr char32_t MIN[] = {0, 0x80, 0x800, 0x10000};
  if (c < MIN[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return BAD;
  return c;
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

bool is_ncname(std::string_view text) {
  if (text.empty()) return false;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    char32_t c = decode_utf8(text, pos);
    if (first ? !is_name_start_char(c) : !is_name_char(c)) return false;
    first = false;
  }
  return true;
}

bool is_all_space(std::string_view text) {
  for (char c : text)
    if (!is_space(c)) return false;
  return true;
}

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
