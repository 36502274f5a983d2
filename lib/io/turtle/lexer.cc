// Lexer: terminals of the Turtle family, with table-driven fast paths over runs of plain bytes.
#include "lib/io/turtle/lexer.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/iri/iri.h"
#include "lib/term/language_tag.h"
#include "lib/term/vocab.h"
#include "lib/util/ascii.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::io {
namespace {

// Bytes that IRIREF takes without a second look (non-ASCII bytes included; the
// IRI check validates them later).
constexpr std::array<bool, 256> make_iri_plain() {
  std::array<bool, 256> t{};
  for (int c = 0x21; c < 256; ++c) t[c] = true;
  for (char c : std::string_view("<>\"{}|^`\\")) t[static_cast<unsigned char>(c)] = false;
  return t;
}
constexpr std::array<bool, 256> IRI_PLAIN = make_iri_plain();

// Bytes that a string takes without a second look, for each quote; a short string
// stops at line breaks too.
constexpr std::array<bool, 256> make_string_plain(char quote, bool is_long) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = true;
  if (!is_long) t['\n'] = t['\r'] = false;
  t['\\'] = false;
  t[static_cast<unsigned char>(quote)] = false;
  return t;
}
constexpr std::array<bool, 256> DQ_PLAIN = make_string_plain('"', false);
constexpr std::array<bool, 256> SQ_PLAIN = make_string_plain('\'', false);
constexpr std::array<bool, 256> DQ_LONG_PLAIN = make_string_plain('"', true);
constexpr std::array<bool, 256> SQ_LONG_PLAIN = make_string_plain('\'', true);

// The first of the bytes [from, end) of `d` that may end a plain run, looked for 16 bytes
// at a time (the bytes after the last whole block are left to the caller's byte loop):
// for an IRI (`quote` 0) the bytes IRI_PLAIN does not take, for a string its quote, '\\'
// and line breaks. The blocks may stop at a byte the table takes (a line break in a long
// string), never pass one it does not. `high` tells whether a byte passed is not ASCII.
size_t skip_plain_blocks(const char* d, size_t from, size_t end, char quote, bool& high) {
  size_t at = from;
#if defined(__SSE2__)
  auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  for (; at + 16 <= end; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
    __m128i stop;
    if (quote == 0) {
      const __m128i control_or_space = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);
      stop = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(control_or_space, eq(v, '<')),
                       _mm_or_si128(eq(v, '>'), eq(v, '"'))),
          _mm_or_si128(_mm_or_si128(eq(v, '{'), eq(v, '}')), _mm_or_si128(eq(v, '|'), eq(v, '^'))));
      stop = _mm_or_si128(stop, _mm_or_si128(eq(v, '`'), eq(v, '\\')));
    } else {
      stop = _mm_or_si128(_mm_or_si128(eq(v, quote), eq(v, '\\')),
                          _mm_or_si128(eq(v, '\n'), eq(v, '\r')));
    }
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
    const auto highs = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (stops != 0) {
      const int first = __builtin_ctz(stops);
      high |= (highs & ((1u << first) - 1)) != 0;
      return at + first;
    }
    high |= highs != 0;
  }
#endif
  return at;
}

// ASCII name characters (PN_CHARS without the non-ASCII ranges).
constexpr std::array<bool, 256> make_ascii_pn_chars() {
  std::array<bool, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  t['_'] = t['-'] = true;
  return t;
}
constexpr std::array<bool, 256> ASCII_PN_CHARS = make_ascii_pn_chars();

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_pn_chars_base(int32_t cp) {
  if (cp < 0x80) return is_ascii_alpha(cp);
  return (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) ||
         (cp >= 0x370 && cp <= 0x37D) || (cp >= 0x37F && cp <= 0x1FFF) ||
         (cp >= 0x200C && cp <= 0x200D) || (cp >= 0x2070 && cp <= 0x218F) ||
         (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) ||
         (cp >= 0xF900 && cp <= 0xFDCF) || (cp >= 0xFDF0 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0xEFFFF);
}

bool is_pn_chars(int32_t cp) {
  if (cp < 0x80) return cp >= 0 && ASCII_PN_CHARS[cp];
  return cp == 0xB7 || (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x203F && cp <= 0x2040) ||
         is_pn_chars_base(cp);
}

bool Lexer::fail(size_t at, std::string_view message) {
  if (!error_) error_ = in.error_at(at, message);
  return false;
}

bool Lexer::fail_eof(std::string_view expected) {
  if (in.failed()) {
    if (!error_) error_ = in.io_error();
    return false;
  }
  return fail(in.pos, str_cat("unexpected end of input, expected ", expected));
}

std::string Lexer::describe(size_t at) {
  int c = in.at(at);
  if (c < 0) return "end of input";
  if (c >= 0x20 && c < 0x7F) return str_cat("'", static_cast<char>(c), "'");
  size_t length;
  int32_t cp = code_point(at, length);
  if (cp < 0) return "malformed UTF-8";
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string hex;
  for (int shift = cp > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) hex += DIGITS[(cp >> shift) & 15];
  return str_cat("U+", hex);
}

int32_t Lexer::code_point(size_t at, size_t& length) {
  int c = in.at(at);
  length = 1;
  if (c < 0) return -1;
  if (c < 0x80) return c;
  in.at(at + 3);  // make up to four bytes available
  size_t avail = in.end() - at;
  int32_t cp = utf8::decode(std::string_view(in.data() + at, avail < 4 ? avail : 4), 0, length);
  return cp < 0 ? -2 : cp;
}

bool Lexer::check_utf8(size_t from, size_t to) {
  size_t bad = utf8::first_invalid(in.view(from, to));
  if (bad == std::string_view::npos) return true;
  return fail(from + bad, "malformed UTF-8");
}

bool Lexer::check_absolute_iri(size_t at, std::string_view iri) {
  size_t slot = 0;
  if (!iri.empty()) {
    slot = (iri.size() * 31 + static_cast<unsigned char>(iri.back()) * 7 +
            static_cast<unsigned char>(iri[iri.size() / 2])) &
           63;
    if (checked_[slot] == iri) return true;
  }
  auto ok = iri::check_absolute_iri(iri);
  if (!ok) return fail(at, str_cat("invalid IRI <", iri, ">: ", ok.error().message()));
  checked_[slot].assign(iri);
  return true;
}

bool Lexer::check_language(size_t at, std::string_view tag) {
  if (!tag.empty() && tag == checked_language_) return true;
  if (is_well_formed_language_tag(tag)) {
    checked_language_.assign(tag);
    return true;
  }
  return fail(at, str_cat("invalid language tag '", tag, "'"));
}

bool Lexer::check_datatype(size_t at, std::string& datatype) {
  if (datatype == XSD_STRING) {
    datatype.clear();
  } else if (datatype == RDF_LANG_STRING || datatype == RDF_DIR_LANG_STRING) {
    return fail(at, str_cat("a literal typed <", datatype, "> needs a language tag"));
  }
  return true;
}

void Lexer::skip_bom() {
  if (in.pos == 0 && in.at_document_start() && in.has(3) && in.view(0, 3) == "\xEF\xBB\xBF") {
    in.pos = 3;
  }
}

void Lexer::skip_comment(bool release) {
  // Up to the line break; comments may hold any text but it must be UTF-8.
  size_t start = in.pos;
  bool high = false;
  while (true) {
    int c = in.at(in.pos);
    if (c < 0 || c == '\n' || c == '\r') break;
    if (release && c < 0x80 && in.pos - start >= RELEASE_AFTER) {
      // The text skipped so far is checked before it goes; an ASCII byte ends no sequence.
      if (high && !check_utf8(start, in.pos)) return;
      in.release();
      start = in.pos;
      high = false;
    }
    high |= c >= 0x80;
    ++in.pos;
  }
  if (high) check_utf8(start, in.pos);
}

void Lexer::skip_ws() {
  while (true) {
    const char* d = in.data();
    size_t end = in.end();
    size_t p = in.pos;
    while (p < end && (d[p] == ' ' || d[p] == '\t' || d[p] == '\n' || d[p] == '\r')) ++p;
    in.pos = p;
    if (p == end) {
      if (!in.more()) return;
    } else if (d[p] == '#') {
      skip_comment();
      if (failed()) return;
    } else {
      return;
    }
  }
}

void Lexer::skip_ws_inline() {
  size_t start = in.pos;
  while (true) {
    int c = in.at(in.pos);
    if (c == ' ' || c == '\t') {
      ++in.pos;
      if (in.pos - start >= RELEASE_AFTER) {
        in.release();
        start = in.pos;
      }
    } else if (c == '#') {
      skip_comment(true);
      if (failed()) return;
      start = in.pos;
    } else {
      return;
    }
  }
}

bool Lexer::looking_at(std::string_view word) {
  if (!in.has(word.size())) return false;
  return in.view(in.pos, in.pos + word.size()) == word;
}

bool Lexer::looking_at_keyword(std::string_view word) {
  if (!in.has(word.size())) return false;
  if (!ascii_equals_ignoring_case(in.view(in.pos, in.pos + word.size()), word)) return false;
  size_t length;
  int32_t next = code_point(in.pos + word.size(), length);
  return !(next == ':' || next == '.' || (next >= 0 && is_pn_chars(next)));
}

bool Lexer::UCHAR(std::string& out, size_t start) {
  // At 'u' or 'U' after the backslash at `start`.
  int kind = in.at(in.pos);
  size_t digits = kind == 'u' ? 4 : 8;
  ++in.pos;
  uint32_t cp = 0;
  for (size_t k = 0; k < digits; ++k) {
    int v = hex_value(in.at(in.pos));
    if (v < 0) return fail(start, "invalid escape: \\u needs 4 and \\U 8 hexadecimal digits");
    cp = cp * 16 + static_cast<uint32_t>(v);
    ++in.pos;
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return fail(start, "escape does not name a Unicode scalar value");
  }
  utf8::append(out, cp);
  return true;
}

bool Lexer::ECHAR_or_UCHAR(std::string& out) {
  // The letters of ECHAR and the characters they stand for, position by position.
  static constexpr std::string_view ECHAR_LETTERS = "tbnrf\"'\\";
  static constexpr std::string_view ECHAR_VALUES = "\t\b\n\r\f\"'\\";
  // At the backslash.
  size_t start = in.pos;
  int c = in.at(in.pos + 1);
  in.pos += 2;
  if (c == 'u' || c == 'U') {
    --in.pos;
    return UCHAR(out, start);
  }
  if (c < 0) {
    in.pos = start + 1;
    return fail_eof("an escape sequence");
  }
  if (size_t k = ECHAR_LETTERS.find(static_cast<char>(c)); k != std::string_view::npos) {
    out.push_back(ECHAR_VALUES[k]);
    return true;
  }
  return fail(start, str_cat("invalid escape sequence \\", describe(start + 1)));
}

inline bool Lexer::plain_run(std::string& out, const std::array<bool, 256>& plain, char quote) {
  // The run may go on across refills of the window.
  size_t run = in.pos;
  bool high = false;
  while (true) {
    const char* d = in.data();
    size_t end = in.end();
    for (;;) {
      run = skip_plain_blocks(d, run, end, quote, high);
      if (run + 16 <= end && plain[static_cast<unsigned char>(d[run])]) {
        ++run;  // a line break in a long string
        continue;
      }
      break;
    }
    while (run < end && plain[static_cast<unsigned char>(d[run])]) {
      high |= static_cast<unsigned char>(d[run]) >= 0x80;
      ++run;
    }
    if (run < end || !in.more()) break;
  }
  if (high && !check_utf8(in.pos, run)) return false;
  out.append(in.data() + in.pos, run - in.pos);
  in.pos = run;
  return true;
}

bool Lexer::IRIREF(std::string& out) {
  out.clear();
  size_t start = in.pos;
  ++in.pos;  // '<'
  while (true) {
    if (!plain_run(out, IRI_PLAIN, 0)) return false;
    int c = in.at(in.pos);
    if (c == '>') {
      ++in.pos;
      return true;
    }
    if (c < 0) {
      in.pos = start;
      if (in.failed()) return fail_eof("'>'");
      return fail(start, "unterminated IRI, expected '>'");
    }
    if (c == '\\') {
      int k = in.at(in.pos + 1);
      if (k != 'u' && k != 'U')
        return fail(in.pos, "invalid escape in IRI: only \\u and \\U are allowed");
      size_t at = in.pos;
      ++in.pos;
      if (!UCHAR(out, at)) return false;
      continue;
    }
    return fail(in.pos, str_cat("invalid character ", describe(in.pos), " in IRI"));
  }
}

bool Lexer::String(std::string& out, bool allow_long_and_single) {
  out.clear();
  size_t start = in.pos;
  char q = static_cast<char>(in.at(in.pos));
  if (q == '\'' && !allow_long_and_single) return fail(start, "expected '\"'");
  bool is_long = allow_long_and_single && in.at(in.pos + 1) == q && in.at(in.pos + 2) == q;
  in.pos += is_long ? 3 : 1;
  const auto& plain =
      is_long ? (q == '"' ? DQ_LONG_PLAIN : SQ_LONG_PLAIN) : (q == '"' ? DQ_PLAIN : SQ_PLAIN);
  while (true) {
    if (!plain_run(out, plain, q)) return false;
    int c = in.at(in.pos);
    if (c < 0) {
      if (in.failed()) return fail_eof("end of string");
      return fail(start, "unterminated string");
    }
    if (c == q) {
      if (!is_long) {
        ++in.pos;
        return true;
      }
      if (in.at(in.pos + 1) == q && in.at(in.pos + 2) == q) {
        in.pos += 3;  // the first three quotes in a row end a long string
        return true;
      }
      out.push_back(q);
      ++in.pos;
      continue;
    }
    if (c == '\\') {
      if (!ECHAR_or_UCHAR(out)) return false;
      continue;
    }
    // A line break in a short string.
    return fail(in.pos, "line break in a string; use \\n or a long string");
  }
}

bool Lexer::LANG_DIR(std::string& language, std::optional<Direction>& direction) {
  size_t start = in.pos;
  ++in.pos;  // '@'
  language.clear();
  direction.reset();
  if (!is_ascii_alpha(in.at(in.pos))) return fail(start, "expected a language tag after '@'");
  while (is_ascii_alpha(in.at(in.pos))) language.push_back(static_cast<char>(in.data()[in.pos++]));
  while (in.at(in.pos) == '-') {
    int next = in.at(in.pos + 1);
    if (next == '-') {
      // "--" and the direction.
      size_t dir_start = in.pos + 2;
      in.pos = dir_start;
      while (is_ascii_alpha(in.at(in.pos))) ++in.pos;
      std::string_view dir = in.view(dir_start, in.pos);
      if (dir == "ltr") {
        direction = Direction::Ltr;
      } else if (dir == "rtl") {
        direction = Direction::Rtl;
      } else {
        return fail(dir_start, str_cat("invalid base direction '", dir, "', expected ltr or rtl"));
      }
      break;
    }
    if (!(is_ascii_alpha(next) || is_digit(next))) break;
    language.push_back('-');
    ++in.pos;
    while (is_ascii_alpha(in.at(in.pos)) || is_digit(in.at(in.pos))) {
      language.push_back(static_cast<char>(in.data()[in.pos++]));
    }
  }
  return true;
}

inline void Lexer::rest_of_name() {
  size_t last_good = in.pos;  // just after the last character other than '.'
  while (true) {
    int c = in.at(in.pos);
    if (c >= 0 && c < 0x80) {
      if (ASCII_PN_CHARS[c]) {
        last_good = ++in.pos;
        continue;
      }
      if (c == '.') {
        ++in.pos;
        continue;
      }
      break;
    }
    size_t length;
    int32_t cp = code_point(in.pos, length);
    if (cp < 0 || !is_pn_chars(cp)) break;
    in.pos += length;
    last_good = in.pos;
  }
  in.pos = last_good;  // the name never ends with '.'
}

bool Lexer::BLANK_NODE_LABEL(std::string& out) {
  in.pos += 2;  // "_:"
  // The common case first: an ASCII letter, digit or '_', then ASCII name characters and
  // dots, ended by an ASCII byte that ends the name in the general road below as well;
  // trailing dots are given back.
  {
    const char* d = in.data();
    const size_t end = in.end();
    size_t p = in.pos;
    if (p < end && ASCII_PN_CHARS[static_cast<unsigned char>(d[p])] && d[p] != '-') {
      while (p < end && (ASCII_PN_CHARS[static_cast<unsigned char>(d[p])] || d[p] == '.')) ++p;
      if (p < end && static_cast<unsigned char>(d[p]) < 0x80) {
        while (d[p - 1] == '.') --p;
        out.assign(d + in.pos, p - in.pos);
        in.pos = p;
        return true;
      }
    }
  }
  out.clear();
  size_t length;
  int32_t cp = code_point(in.pos, length);
  if (!(is_pn_chars_u(cp) || is_digit(cp))) {
    return fail(in.pos, str_cat("invalid blank node label: unexpected ", describe(in.pos)));
  }
  size_t label_start = in.pos;
  in.pos += length;
  rest_of_name();
  out.assign(in.data() + label_start, in.pos - label_start);
  return true;
}

bool Lexer::PN_PREFIX(std::string& out) {
  out.clear();
  size_t start = in.pos;
  size_t length;
  int32_t cp = code_point(in.pos, length);
  if (cp < 0 || !is_pn_chars_base(cp)) return true;  // the empty prefix
  in.pos += length;
  rest_of_name();
  out.assign(in.data() + start, in.pos - start);
  return true;
}

bool Lexer::PN_LOCAL(std::string& out, bool& plain) {
  // The common case first: ASCII name characters and dots, ended by a byte that ends
  // the name in the general loop below as well; trailing dots are given back.
  plain = false;
  {
    const char* d = in.data();
    size_t end = in.end();
    size_t p = in.pos;
    if (p < end && ASCII_PN_CHARS[static_cast<unsigned char>(d[p])] && d[p] != '-') {
      while (p < end && (ASCII_PN_CHARS[static_cast<unsigned char>(d[p])] || d[p] == '.')) ++p;
      unsigned char stop = p < end ? static_cast<unsigned char>(d[p]) : 0;
      if (p < end && stop != ':' && stop != '\\' && stop != '%' && stop < 0x80) {
        while (d[p - 1] == '.') --p;
        out.append(d + in.pos, p - in.pos);
        in.pos = p;
        plain = true;
        return true;
      }
    }
  }
  // Tracks where the name could end (after a character other than '.') and
  // the length of `out` at that point, so trailing dots can be given back.
  size_t base_len = out.size();
  size_t good_pos = in.pos;
  size_t good_len = base_len;
  bool first = true;
  while (true) {
    int c = in.at(in.pos);
    bool taken = false;
    if (c == '\\') {
      int e = in.at(in.pos + 1);
      if (e >= 0 && std::string_view("_~.-!$&'()*+,;=/?#@%").find(static_cast<char>(e)) !=
                        std::string_view::npos) {
        out.push_back(static_cast<char>(e));
        in.pos += 2;
        taken = true;
      } else {
        return fail(in.pos, str_cat("invalid escape \\", describe(in.pos + 1), " in a local name"));
      }
    } else if (c == '%') {
      if (hex_value(in.at(in.pos + 1)) < 0 || hex_value(in.at(in.pos + 2)) < 0) {
        return fail(in.pos, "invalid percent-encoding in a local name");
      }
      out.append(in.data() + in.pos, 3);
      in.pos += 3;
      taken = true;
    } else if (c == ':' || (c >= 0 && c < 0x80 && ASCII_PN_CHARS[c] && !(first && c == '-'))) {
      out.push_back(static_cast<char>(c));
      ++in.pos;
      taken = true;
    } else if (c == '.') {
      if (first) break;
      out.push_back('.');
      ++in.pos;
      first = false;
      continue;  // a '.' is never a place where the name may end
    } else if (c >= 0x80) {
      size_t length;
      int32_t cp = code_point(in.pos, length);
      if (cp >= 0 && (first ? is_pn_chars_u(cp) : is_pn_chars(cp))) {
        out.append(in.data() + in.pos, length);
        in.pos += length;
        taken = true;
      }
    }
    if (!taken) break;
    first = false;
    good_pos = in.pos;
    good_len = out.size();
  }
  in.pos = good_pos;
  out.resize(good_len);
  return true;
}

bool Lexer::NumericLiteral(std::string& out, std::string_view& datatype) {
  size_t start = in.pos;
  size_t p = in.pos;
  int c = in.at(p);
  if (c == '+' || c == '-') c = in.at(++p);
  size_t int_digits = 0;
  while (is_digit(in.at(p))) ++p, ++int_digits;
  size_t frac_digits = 0;
  bool dot = false;
  // A '.' belongs to the number when digits follow it, or when an exponent
  // follows an integer part ("1.e5").
  if (in.at(p) == '.') {
    size_t q = p + 1;
    while (is_digit(in.at(q))) ++q, ++frac_digits;
    int after = in.at(q);
    if (frac_digits > 0 || (int_digits > 0 && (after == 'e' || after == 'E'))) {
      dot = true;
      p = q;
    }
  }
  if (int_digits == 0 && frac_digits == 0) return fail(start, "invalid number");
  bool exponent = false;
  if (in.at(p) == 'e' || in.at(p) == 'E') {
    size_t q = p + 1;
    if (in.at(q) == '+' || in.at(q) == '-') ++q;
    size_t exp_digits = 0;
    while (is_digit(in.at(q))) ++q, ++exp_digits;
    if (exp_digits == 0) return fail(start, "invalid number: exponent without digits");
    exponent = true;
    p = q;
  }
  out.assign(in.data() + start, p - start);
  in.pos = p;
  datatype = exponent ? XSD_DOUBLE : dot ? XSD_DECIMAL : XSD_INTEGER;
  return true;
}

}  // namespace rdf::io
