// Name characters as expat accepts them, learnt by asking expat.
#include "lib/io/rdfxml/xml_names.h"

#include <expat.h>

#include <atomic>
#include <string>

#include "lib/io/rdfxml/expat_parser.h"
#include "lib/io/rdfxml/xml_chars.h"
#include "lib/util/utf8.h"

namespace rdf::io::xml {

namespace {

// Whether expat parses `<name/>` as a well-formed document.
bool expat_takes_element(std::string_view name) {
  std::string doc = "<";
  doc += name;
  doc += "/>";
  ExpatParser p = new_expat_parser("UTF-8", 0);
  return parse_or_throw(p.get(), doc.data(), static_cast<int>(doc.size()), true) == XML_STATUS_OK;
}

constexpr uint8_t KNOWN = 1, START = 2, NAME = 4;

uint8_t ask_expat(char32_t c) {
  std::string ch;
  utf8::append(ch, c);
  uint8_t bits = KNOWN;
  if (is_name_start_char(c) && expat_takes_element(ch)) bits |= START;
  if (is_name_char(c) && expat_takes_element("a" + ch)) bits |= NAME;
  return bits;
}

// What expat said of each character of the Basic Multilingual Plane, 0 until asked;
// the last entry stands for every character above it, which expat classes by the
// length of its UTF-8 sequence alone.
std::atomic<uint8_t> known[0x10001];

uint8_t classes(char32_t c) {
  if (c < 0x80) {
    return KNOWN | (is_name_start_char(c) ? START : 0) | (is_name_char(c) ? NAME : 0);
  }
  if (c > 0x10FFFF) return KNOWN;
  bool astral = c > 0xFFFF;
  size_t slot = astral ? 0x10000 : c;
  uint8_t bits = known[slot].load(std::memory_order_relaxed);
  if (bits == 0) {
    bits = ask_expat(astral ? 0x10000 : c);
    known[slot].store(bits, std::memory_order_relaxed);
  }
  // Never wider than the classes of xml_chars.h.
  if (astral) bits &= KNOWN | (is_name_start_char(c) ? START : 0) | (is_name_char(c) ? NAME : 0);
  return bits;
}

}  // namespace

bool is_readable_name_start_char(char32_t c) { return (classes(c) & START) != 0; }

bool is_readable_name_char(char32_t c) { return (classes(c) & NAME) != 0; }

bool is_readable_ncname(std::string_view text) {
  return is_name_of(text, is_readable_name_start_char, is_readable_name_char);
}

}  // namespace rdf::io::xml
