// The statement scan for parsing a Turtle text in pieces.
#include "lib/io/turtle/statement_scan.h"

#include <array>
#include <string>

#include "lib/util/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rdf::io {
namespace {

// The bytes that the scan acts on once a statement's first token is met.
constexpr std::array<bool, 256> make_scan_special() {
  std::array<bool, 256> t{};
  for (char c : std::string_view("()[]\"'#<>\\.")) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> SCAN_SPECIAL = make_scan_special();

#if defined(__SSE2__)
__m128i bytes_equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
__m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// The first position at or after `i` whose byte the scan acts on, or the text's size.
size_t next_special(std::string_view text, size_t i) {
  const size_t n = text.size();
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = load16(text.data() + i);
    // '(' and ')', '<' and '>' differ in one bit.
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(bytes_equal(_mm_or_si128(v, _mm_set1_epi8(1)), ')'),
                                  bytes_equal(_mm_or_si128(v, _mm_set1_epi8(2)), '>')),
                     _mm_or_si128(_mm_or_si128(bytes_equal(v, '['), bytes_equal(v, ']')),
                                  _mm_or_si128(bytes_equal(v, '"'), bytes_equal(v, '\'')))),
        _mm_or_si128(_mm_or_si128(bytes_equal(v, '#'), bytes_equal(v, '\\')), bytes_equal(v, '.')));
    if (int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < n && !SCAN_SPECIAL[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

// The first position at or after `i` holding `q` or a backslash, or the text's size.
size_t next_quote(std::string_view text, size_t i, char q) {
  const size_t n = text.size();
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = load16(text.data() + i);
    const __m128i hit = _mm_or_si128(bytes_equal(v, q), bytes_equal(v, '\\'));
    if (int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < n && text[i] != q && text[i] != '\\') ++i;
  return i;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// White space and comments from `i` on: where the next token starts, or the text's size.
size_t skip_blank(std::string_view text, size_t i) {
  const size_t n = text.size();
  while (i < n) {
    if (is_space(text[i])) {
      ++i;
    } else if (text[i] == '#') {
      const size_t newline = text.find('\n', i);
      i = newline == std::string_view::npos ? n : newline + 1;
    } else {
      break;
    }
  }
  return i;
}

// `word` (lower case) at `i` in any ASCII case, and white space or a comment after it.
bool keyword_at(std::string_view text, size_t i, std::string_view word) {
  if (text.size() - i < word.size() + 1) return false;
  const char after = text[i + word.size()];
  return rdf::ascii_equals_ignoring_case(text.substr(i, word.size()), word) &&
         (is_space(after) || after == '#');
}

// The end of an IRI '<...>' starting at `i`, or npos.
size_t iri_end(std::string_view text, size_t i) {
  if (i >= text.size() || text[i] != '<') return std::string_view::npos;
  size_t close = text.find('>', i + 1);
  return close == std::string_view::npos ? close : close + 1;
}

// The end of a prefix name with its ':' starting at `i`, or npos.
size_t prefix_name_end(std::string_view text, size_t i) {
  while (i < text.size() && text[i] != ':' && !is_space(text[i]) && text[i] != '<' &&
         text[i] != '#') {
    ++i;
  }
  return i < text.size() && text[i] == ':' ? i + 1 : std::string_view::npos;
}

// The end of a version string (a short string without escapes or line breaks) starting at
// `i`, or npos.
size_t version_end(std::string_view text, size_t i) {
  if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::string_view::npos;
  const size_t close = text.find(text[i], i + 1);
  const size_t newline = text.find_first_of("\n\r\\", i + 1);
  if (close == std::string_view::npos || newline < close) return std::string_view::npos;
  return close + 1;
}

// A SPARQL-style directive at `i` (keyword, name, IRI; or VERSION and a short string, with
// white space and comments between): where it ends, or npos when the text there is not one.
size_t sparql_directive_end(std::string_view text, size_t i) {
  if (keyword_at(text, i, "prefix")) {
    const size_t name = prefix_name_end(text, skip_blank(text, i + 6));
    if (name == std::string_view::npos) return name;
    return iri_end(text, skip_blank(text, name));
  }
  if (keyword_at(text, i, "base")) return iri_end(text, skip_blank(text, i + 4));
  if (keyword_at(text, i, "version")) return version_end(text, skip_blank(text, i + 7));
  return std::string_view::npos;
}

// An '@' directive at `i`: '@prefix', '@base' or '@version' with its name, IRI or version
// string, ended by its '.' whatever follows (white space, a comment, the next token). Where
// it ends, or npos when the text there is not a directive of that form.
size_t at_directive_end(std::string_view text, size_t i) {
  const std::string_view rest = text.substr(i + 1);
  // The word ends at the first byte that is not a letter, as the parser reads it.
  auto word = [&](std::string_view w) {
    if (!rest.starts_with(w) || rest.size() == w.size()) return rest.starts_with(w);
    const char after = ascii_lower(rest[w.size()]);
    return after < 'a' || after > 'z';
  };
  size_t end;
  if (word("prefix")) {
    end = prefix_name_end(text, skip_blank(text, i + 7));
    if (end != std::string_view::npos) end = iri_end(text, skip_blank(text, end));
  } else if (word("base")) {
    end = iri_end(text, skip_blank(text, i + 5));
  } else if (word("version")) {
    end = version_end(text, skip_blank(text, i + 8));
  } else {
    return std::string_view::npos;
  }
  if (end == std::string_view::npos) return end;
  end = skip_blank(text, end);
  return end < text.size() && text[end] == '.' ? end + 1 : std::string_view::npos;
}

// The end of a string whose first quote is at `i`, or npos when it never ends. A
// backslash skips the byte after it; a long string's delimiter needs all three quotes.
size_t string_end(std::string_view text, size_t i) {
  const char q = text[i];
  const size_t n = text.size();
  const size_t delimiter = n - i >= 3 && text[i + 1] == q && text[i + 2] == q ? 3 : 1;
  for (size_t j = i + delimiter; j < n;) {
    j = next_quote(text, j, q);
    if (j == n) break;
    if (text[j] == '\\') {
      j += 2;
    } else if (delimiter == 1) {
      return j + 1;
    } else if (n - j >= 3 && text[j + 1] == q && text[j + 2] == q) {
      return j + 3;
    } else {
      ++j;
    }
  }
  return std::string_view::npos;
}

}  // namespace

StatementScanner::StatementScanner(std::string_view text)
    : text_(text), i_(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}

ScanStep StatementScanner::next() {
  const std::string_view text = text_;
  const size_t n = text.size();
  size_t i = i_;

  // Records a statement ending just before `end`.
  auto finish = [&](size_t end) {
    if (directive_) {
      if (saw_data_) return ScanStep::DirectiveAfterData;
    } else if (!saw_data_) {
      prologue_end_ = statement_start_;
      saw_data_ = true;
    }
    end_ = end;
    ++statements_;
    statement_start_ = end;
    depth_ = 0;
    token_seen_ = false;
    directive_ = false;
    return ScanStep::Statement;
  };
  // Stops the scan: nothing after the last statement end is scanned again.
  auto done = [&] {
    i_ = n;
    return ScanStep::Done;
  };

  while (i < n) {
    if (token_seen_) {
      // Skip the bytes that play no part in the scan.
      i = next_special(text, i);
      if (i == n) break;
    }
    char c = text[i];
    if (!token_seen_ && !is_space(c) && c != '#') {
      token_seen_ = true;
      size_t end;
      if (c == '@') {
        end = at_directive_end(text, i);
        if (end == std::string_view::npos) {
          i_ = n;
          return ScanStep::Unclear;
        }
      } else {
        end = sparql_directive_end(text, i);
      }
      if (end != std::string_view::npos) {
        directive_ = true;
        i_ = end;
        return finish(end);
      }
    }
    switch (c) {
      case '(':
      case '[':
        ++depth_;
        ++i;
        break;
      case ')':
      case ']':
        --depth_;
        ++i;
        break;
      case '"':
      case '\'':
        i = string_end(text, i);
        if (i == std::string_view::npos) return done();
        break;
      case '#': {
        size_t newline = text.find('\n', i);
        if (newline == std::string_view::npos) return done();
        i = newline;
        break;
      }
      case '<':
        if (i + 1 < n && text[i + 1] == '<') {
          ++depth_;  // '<<' opens a reified triple or a triple term
          i += 2;
        } else {
          i = iri_end(text, i);
          if (i == std::string_view::npos) return done();
        }
        break;
      case '>':
        if (i + 1 < n && text[i + 1] == '>') {
          --depth_;  // '>>' closes one
          i += 2;
        } else {
          ++i;
        }
        break;
      case '\\':
        i += 2;
        break;
      case '.':
        if (depth_ == 0 && (i + 1 == n || is_space(text[i + 1]))) {
          i_ = i + 1;
          return finish(i + 1);
        }
        ++i;
        break;
      default:
        ++i;
    }
  }
  return done();
}

}  // namespace rdf::io
