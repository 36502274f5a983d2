// Code-point sets of the regex translation, spelled as class members.
#include "lib/regex/char_sets.h"

#include <algorithm>
#include <iterator>

#include "lib/util/utf8.h"

namespace rdf::regex {
namespace {

// XML 1.0 (fifth edition) NameStartChar, and what NameChar adds to it.
constexpr Range NAME_START[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
// NameChar adds '-', '.', digits, U+00B7 and two other ranges to NameStartChar. \c uses both
// tables.
constexpr Range NAME_MORE[] = {
    {'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};
// XML Schema's \s: tab, line feed, carriage return and space, and nothing else.
constexpr Range XML_SPACE[] = {{0x9, 0xA}, {0xD, 0xD}, {0x20, 0x20}};

struct PosixClass {
  std::string_view name;
  std::vector<Range> ranges;
};

// Built once on first use. posix_class() looks a name up here exactly, with case as written.
const std::vector<PosixClass>& posix_classes() {
  static const std::vector<PosixClass> classes = {
      {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
      {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
      {"ascii", {{0, 0x7F}}},
      {"blank", {{'\t', '\t'}, {' ', ' '}}},
      {"cntrl", {{0, 0x1F}, {0x7F, 0x7F}}},
      {"digit", {{'0', '9'}}},
      {"graph", {{'!', '~'}}},
      {"lower", {{'a', 'z'}}},
      {"print", {{' ', '~'}}},
      {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
      {"space", {{'\t', '\r'}, {' ', ' '}}},
      {"upper", {{'A', 'Z'}}},
      {"word", {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}},
      {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
  };
  return classes;
}

// \i takes NAME_START alone; \c adds NAME_MORE. merged() then sorts and joins them into one
// ordered list.
std::vector<Range> name_chars(bool initial_only) {
  std::vector<Range> ranges(std::begin(NAME_START), std::end(NAME_START));
  if (!initial_only) ranges.insert(ranges.end(), std::begin(NAME_MORE), std::end(NAME_MORE));
  return merged(std::move(ranges));
}

bool contains(const std::vector<Range>& ranges, uint32_t c) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [c](const Range& r) { return r.first <= c && c <= r.second; });
}

}  // namespace

// Hex digits are written from bit 20 down, skipping leading zeros but always keeping the last
// digit. 0x41 gives \x{41}, 0 gives \x{0}, and 0x10FFFF gives \x{10FFFF}.
void append_code(std::string& out, uint32_t c) {
  constexpr char HEX[] = "0123456789ABCDEF";
  out += "\\x{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    uint32_t digit = (c >> shift) & 0xF;
    if (digit == 0 && !started && shift > 0) continue;
    started = true;
    out.push_back(HEX[digit]);
  }
  out.push_back('}');
}

// Control bytes, space and DEL are written as \x{..}. An ASCII byte listed in `special` gets a
// backslash. Anything else is appended as UTF-8.
void append_char(std::string& out, uint32_t c, std::string_view special) {
  if (c < 0x21 || c == 0x7F) {
    append_code(out, c);
  } else if (c < 0x80 && special.find(static_cast<char>(c)) != std::string_view::npos) {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
  } else {
    utf8::append(out, c);
  }
}

void append_literal(std::string& out, uint32_t c) { append_char(out, c, "\\.^$|?*+()[]{}-"); }

// ':' too: PCRE2 reads a class that starts with [: as a POSIX name.
void append_class_char(std::string& out, uint32_t c) { append_char(out, c, "\\^-[]:"); }

// After sorting, one pass joins each range into the last kept one when they overlap or touch.
// {5,9},{1,3},{4,4} gives {1,9}.
std::vector<Range> merged(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (!out.empty() && r.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// Expects sorted, disjoint ranges such as merged() makes. The result is the gaps plus the tail up
// to MAX_CODE: {'A','Z'} gives {0,0x40} and {0x5B,MAX_CODE}. An empty input gives the whole space.
std::vector<Range> complement(const std::vector<Range>& ranges) {
  std::vector<Range> out;
  uint32_t next = 0;
  for (const Range& r : ranges) {
    if (r.first > next) out.emplace_back(next, r.first - 1);
    next = r.second + 1;
  }
  if (next <= MAX_CODE) out.emplace_back(next, MAX_CODE);
  return out;
}

// Cuts 0xD800 to 0xDFFF out of each range: {0xD000,0xE000} becomes {0xD000,0xD7FF} and
// {0xE000,0xE000}. A range wholly inside the cut is dropped.
std::vector<Range> without_surrogates(const std::vector<Range>& ranges) {
  constexpr uint32_t FIRST = 0xD800, LAST = 0xDFFF;
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (r.first < FIRST) out.emplace_back(r.first, std::min(r.second, FIRST - 1));
    if (r.second > LAST) out.emplace_back(std::max(r.first, LAST + 1), r.second);
  }
  return out;
}

// Members only, with no brackets. Each range is written as \x{first}-\x{last}, or as one code when
// both ends are equal.
std::string class_ranges(const std::vector<Range>& ranges) {
  std::string out;
  for (const Range& r : ranges) {
    append_code(out, r.first);
    if (r.second != r.first) {
      out.push_back('-');
      append_code(out, r.second);
    }
  }
  return out;
}

// Members for a bracket class. \s, \i and \c come from tables, and their capitals from those
// tables' complements. \d and \w use Unicode properties, and \W takes the general categories \w
// leaves out.
std::string multi_escape_members(char e) {
  switch (e) {
    case 's':
      return class_ranges(std::vector<Range>(std::begin(XML_SPACE), std::end(XML_SPACE)));
    case 'S':
      return class_ranges(
          complement(std::vector<Range>(std::begin(XML_SPACE), std::end(XML_SPACE))));
    case 'i':
    case 'c':
      return class_ranges(name_chars(e == 'i'));
    case 'I':
    case 'C':
      return class_ranges(complement(name_chars(e == 'I')));
    case 'd':
      return "\\p{Nd}";
    case 'D':
      return "\\P{Nd}";
    case 'w':
      return "\\p{L}\\p{M}\\p{N}\\p{S}";
    default:  // 'W': punctuation, separators and others
      return "\\p{P}\\p{Z}\\p{C}";
  }
}

bool is_multi_escape(uint32_t c) {
  return c < 0x80 &&
         std::string_view("sSiIcCdDwW").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::vector<Range>> posix_class(std::string_view name) {
  for (const PosixClass& p : posix_classes()) {
    if (p.name == name) return p.ranges;
  }
  return std::nullopt;
}

// Each ASCII letter found in either case brings in both cases. K also adds U+212A (Kelvin sign)
// and S adds U+017F (long s), which case-fold to those letters. The result is merged.
std::vector<Range> ascii_case_closure(const std::vector<Range>& ranges) {
  std::vector<Range> out = ranges;
  for (uint32_t c = 'A'; c <= 'Z'; ++c) {
    uint32_t lower = c + 0x20;
    if (!contains(ranges, c) && !contains(ranges, lower)) continue;
    out.emplace_back(c, c);
    out.emplace_back(lower, lower);
    if (c == 'K') out.emplace_back(0x212A, 0x212A);
    if (c == 'S') out.emplace_back(0x17F, 0x17F);
  }
  return merged(std::move(out));
}

}  // namespace rdf::regex
