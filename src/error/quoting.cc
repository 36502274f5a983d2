// The quoted form in which error messages show a name or value they refuse.
#include "src/error/quoting.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "absl/strings/str_format.h"
#include "lib/util/utf8.h"

namespace shacl {

namespace {

// Code point ranges, ascending, of characters that do not print besides the controls:
// format characters, separators other than the space, common combining marks, private
// use and noncharacters.
struct Range {
  uint32_t first;
  uint32_t last;
};
constexpr Range NOT_PRINTED[] = {
    {0x00A0, 0x00A0},    {0x00AD, 0x00AD},   {0x0300, 0x036F},   {0x0483, 0x0489},
    {0x0591, 0x05BD},    {0x0600, 0x0605},   {0x0610, 0x061A},   {0x061C, 0x061C},
    {0x064B, 0x065F},    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x1680, 0x1680},
    {0x180E, 0x180E},    {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x2000, 0x200F},
    {0x2028, 0x202F},    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x20D0, 0x20FF},
    {0x3000, 0x3000},    {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},    {0xFEFF, 0xFEFF},   {0xFFF0, 0xFFFB},   {0xFFFE, 0xFFFF},
    {0x110BD, 0x110BD},  {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    {0xF0000, 0x10FFFF},
};

bool prints(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
  if ((cp & 0xFFFE) == 0xFFFE) return false;  // noncharacters of every plane
  auto it = std::upper_bound(std::begin(NOT_PRINTED), std::end(NOT_PRINTED), cp,
                             [](uint32_t c, const Range& r) { return c < r.first; });
  return it == std::begin(NOT_PRINTED) || cp > std::prev(it)->last;
}

}  // namespace

std::string quoted_name(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    int32_t cp = rdf::utf8::decode(text, i, length);
    if (cp < 0) {
      out += absl::StrFormat("\\x{%x}", static_cast<unsigned char>(text[i]));
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == 0) {
      out += "\\0";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (!prints(static_cast<uint32_t>(cp))) {
      out += absl::StrFormat("\\u{%x}", cp);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace shacl
