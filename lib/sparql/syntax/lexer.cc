// The SPARQL tokenizer (terminals of the SPARQL 1.2 grammar).
#include "lib/sparql/syntax/lexer.h"

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::sparql::syntax {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Assumes the caller has already checked is_hex; any other character falls through to the
// upper-case branch, e.g. 'F' gives 15.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// PN_CHARS_BASE of the grammar: ASCII letters plus the listed code point ranges, which leave out
// 0xD7 and 0xF7.
bool is_pn_chars_base(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool is_pn_chars_u(uint32_t c) { return is_pn_chars_base(c) || c == '_'; }
// PN_CHARS: PN_CHARS_U plus '-', ASCII digits, U+00B7 and the two combining ranges.
bool is_pn_chars(uint32_t c) {
  return is_pn_chars_u(c) || c == '-' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}
// The same set as is_pn_chars but without '-', so "?a-b" reads as the variable "a" followed by a
// minus.
bool is_varname_char(uint32_t c) {
  return is_pn_chars_u(c) || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}
// The characters that PN_LOCAL_ESC allows after a backslash in a prefixed name's local part.
bool is_local_escapable(char c) {
  switch (c) {
    case '_':
    case '~':
    case '.':
    case '-':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case '/':
    case '?':
    case '#':
    case '@':
    case '%':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Case-insensitive match against `upper`, which must already be upper case; only ASCII a-z are
// folded, so "Select" matches "SELECT" but a non-ASCII letter never equals its upper-case form.
bool keyword_is(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// The code point at `at`: 0 with length 0 past the end, 0xFFFFFFFF (length 1)
// for malformed UTF-8.
uint32_t Lexer::peek_cp(size_t at, size_t* len) const {
  if (at >= in_.size()) {
    *len = 0;
    return 0;
  }
  int32_t cp = utf8::decode(in_, at, *len);
  // A negative result marks malformed input; mapping it to 0xFFFFFFFF puts it outside every range
  // tested above, so every character test rejects it.
  return cp < 0 ? 0xFFFFFFFF : static_cast<uint32_t>(cp);
}

// Only marks the token; each caller moves pos_ past the bad input itself, so that the next call
// makes progress.
void Lexer::fail(Token& t, std::string message) {
  t.kind = TokenKind::Error;
  t.text = std::move(message);
}

void Lexer::skip_space() {
  while (pos_ < in_.size()) {
    char c = in_[pos_];
    if (is_ws(c)) {
      ++pos_;
    } else if (c == '#') {
      while (pos_ < in_.size() && in_[pos_] != '\n' && in_[pos_] != '\r') ++pos_;
    } else {
      break;
    }
  }
}

// Reads \uXXXX or \UXXXXXXXX at pos_ (which points at the backslash).
static bool read_uchar(std::string_view in, size_t& pos, uint32_t& cp, std::string& error) {
  size_t digits = in[pos + 1] == 'u' ? 4 : 8;
  if (pos + 2 + digits > in.size()) {
    error = "incomplete \\u escape";
    return false;
  }
  cp = 0;
  for (size_t i = 0; i < digits; ++i) {
    char h = in[pos + 2 + i];
    if (!is_hex(h)) {
      error = "invalid hexadecimal digit in escape";
      return false;
    }
    cp = cp * 16 + static_cast<uint32_t>(hex_value(h));
  }
  // Surrogates cannot be encoded as UTF-8 on their own, so utf8::append could not write them.
  if (cp >= 0xD800 && cp <= 0xDFFF) {
    error = "escape of a surrogate code point";
    return false;
  }
  if (cp > 0x10FFFF) {
    error = "escape beyond U+10FFFF";
    return false;
  }
  pos += 2 + digits;
  return true;
}

// Returns false without moving pos_, so that next() can read the '<' as an operator instead. In
// "?a < ?b", for example, the space after '<' ends the attempt.
bool Lexer::read_iri(Token& t) {
  size_t p = pos_ + 1;
  std::string text;
  while (p < in_.size()) {
    char c = in_[p];
    if (c == '>') {
      t.kind = TokenKind::IriRef;
      t.text = std::move(text);
      pos_ = p + 1;
      return true;
    }
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || c == '<' || c == '"' || c == '{' || c == '}' || c == '|' || c == '^' ||
        c == '`') {
      return false;
    }
    if (c == '\\') {
      if (p + 1 < in_.size() && (in_[p + 1] == 'u' || in_[p + 1] == 'U')) {
        uint32_t cp;
        std::string error;
        // A malformed escape also counts as "not an IRI"; its message is dropped.
        if (!read_uchar(in_, p, cp, error)) return false;
        utf8::append(text, cp);
        continue;
      }
      return false;
    }
    text.push_back(c);
    ++p;
  }
  return false;
}

void Lexer::read_string(Token& t, char quote) {
  // Three opening quotes make a long string. The empty string "" stays short, because the third
  // character is not a quote, and it ends at pos_ + 1.
  bool is_long = pos_ + 2 < in_.size() && in_[pos_ + 1] == quote && in_[pos_ + 2] == quote;
  size_t p = pos_ + (is_long ? 3 : 1);
  std::string text;
  t.long_string = is_long;
  t.double_quoted = quote == '"';
  while (true) {
    if (p >= in_.size()) return fail(t, "unterminated string");
    char c = in_[p];
    if (c == quote) {
      if (!is_long) {
        pos_ = p + 1;
        break;
      }
      // In '''ab''''' the run is 5, so two quotes join the text before the closing three; a run of
      // 6 or more cannot be split this way and is an error.
      if (p + 2 < in_.size() && in_[p + 1] == quote && in_[p + 2] == quote) {
        // The closing quotes are the last three of a run of quotes.
        size_t run = 3;
        while (p + run < in_.size() && in_[p + run] == quote) ++run;
        if (run > 5) return fail(t, "too many quotes at the end of a long string");
        text.append(run - 3, quote);
        pos_ = p + run;
        break;
      }
      // A lone quote, or two of them, inside a long string is kept as text.
      text.push_back(c);
      ++p;
      continue;
    }
    if (!is_long && (c == '\n' || c == '\r')) return fail(t, "line break in a string");
    if (c == '\\') {
      if (p + 1 >= in_.size()) return fail(t, "unterminated string");
      char e = in_[p + 1];
      switch (e) {
        case 't':
          text.push_back('\t');
          break;
        case 'n':
          text.push_back('\n');
          break;
        case 'r':
          text.push_back('\r');
          break;
        case 'b':
          text.push_back('\b');
          break;
        case 'f':
          text.push_back('\f');
          break;
        case '"':
          text.push_back('"');
          break;
        case '\'':
          text.push_back('\'');
          break;
        case '\\':
          text.push_back('\\');
          break;
        case 'u':
        case 'U': {
          uint32_t cp;
          std::string error;
          // read_uchar advances p past the escape itself, so the loop continues without the p += 2
          // below.
          if (!read_uchar(in_, p, cp, error)) {
            // The next token starts at the bad escape.
            pos_ = p;
            return fail(t, std::move(error));
          }
          utf8::append(text, cp);
          continue;
        }
        default:
          pos_ = p;
          return fail(t, str_cat("invalid escape '\\", e, "' in a string"));
      }
      p += 2;
      continue;
    }
    text.push_back(c);
    ++p;
  }
  t.kind = TokenKind::String;
  t.text = std::move(text);
}

// Chooses Integer, Decimal or Double from the longest well-formed prefix and leaves the rest for
// the next token. "1." yields Integer "1" followed by a Dot, and "1.e5" yields Double.
void Lexer::read_number(Token& t) {
  size_t p = pos_;
  if (in_[p] == '+' || in_[p] == '-') ++p;
  size_t int_start = p;
  while (p < in_.size() && is_digit(in_[p])) ++p;
  bool has_int = p > int_start;
  TokenKind kind = TokenKind::Integer;
  if (p < in_.size() && in_[p] == '.') {
    size_t q = p + 1;
    while (q < in_.size() && is_digit(in_[q])) ++q;
    bool frac = q > p + 1;
    bool exp_follows = q < in_.size() && (in_[q] == 'e' || in_[q] == 'E');
    // The '.' is taken only when digits follow it, or when an integer part comes before it and an
    // exponent after it; otherwise it stays a separate Dot, such as the one that ends a triple.
    if (frac || (has_int && exp_follows)) {
      p = q;
      kind = TokenKind::Decimal;
    }
  }
  if (p < in_.size() && (in_[p] == 'e' || in_[p] == 'E')) {
    size_t q = p + 1;
    if (q < in_.size() && (in_[q] == '+' || in_[q] == '-')) ++q;
    size_t digits = q;
    while (q < in_.size() && is_digit(in_[q])) ++q;
    if (q > digits) {
      p = q;
      kind = TokenKind::Double;
    } else if (kind == TokenKind::Decimal && in_[p - 1] == '.') {
      pos_ = p;
      return fail(t, "exponent without digits");
    }
  }
  t.kind = kind;
  t.text.assign(in_.substr(pos_, p - pos_));
  pos_ = p;
}

// Reads PN_LOCAL at pos_ into t.local (escapes removed, %XX kept).
bool Lexer::read_pn_local(Token& t) {
  std::string local;
  size_t p = pos_;
  // A name may hold dots but not end with one; the last good end lets the loop back off trailing
  // dots after reading past them.
  size_t last_good_end = p;  // end of the longest prefix not ending in '.'
  size_t last_good_len = 0;
  bool first = true;
  while (p < in_.size()) {
    char c = in_[p];
    if (c == '%') {
      // A percent escape is kept as its three characters, not decoded.
      if (p + 2 >= in_.size() || !is_hex(in_[p + 1]) || !is_hex(in_[p + 2])) {
        pos_ = p;
        fail(t, "'%' not followed by two hexadecimal digits in a prefixed name");
        return false;
      }
      local.append(in_.substr(p, 3));
      p += 3;
    } else if (c == '\\') {
      if (p + 1 >= in_.size() || !is_local_escapable(in_[p + 1])) {
        pos_ = p;
        fail(t, "invalid escape in a prefixed name");
        return false;
      }
      local.push_back(in_[p + 1]);
      p += 2;
    } else if (c == ':') {
      local.push_back(c);
      ++p;
    } else if (c == '.' && !first) {
      local.push_back(c);
      ++p;
      // Skips the update of the last good end below, so a dot at the end is not counted.
      continue;  // a '.' may not end the name
    } else {
      size_t len;
      uint32_t cp = peek_cp(p, &len);
      // Checked at the first position as well, so a local name never starts with '.'. A ':' is
      // allowed anywhere, and an empty local part, as in "ex:", is accepted.
      bool ok = first ? (is_pn_chars_u(cp) || (cp >= '0' && cp <= '9')) : is_pn_chars(cp);
      if (!ok || len == 0) break;
      local.append(in_.substr(p, len));
      p += len;
    }
    first = false;
    last_good_end = p;
    last_good_len = local.size();
  }
  // Drops any trailing dots: "ex:a.b." gives local "a.b" and leaves the final '.' to become a Dot
  // token.
  local.resize(last_good_len);
  t.local = std::move(local);
  pos_ = last_good_end;
  return true;
}

// Dots may occur inside a prefix but not at its end: "a.:b" does not reach ':' from good_end, so
// it is read as a keyword.
void Lexer::read_name_or_pname(Token& t) {
  // PN_PREFIX (or a keyword) up to ':'.
  size_t p = pos_;
  size_t good_end = p;
  bool first = true;
  while (p < in_.size()) {
    size_t len;
    uint32_t cp = peek_cp(p, &len);
    if (len == 0) break;
    if (first) {
      if (!is_pn_chars_base(cp)) break;
    } else if (cp == '.') {
      p += len;
      continue;
    } else if (!is_pn_chars(cp)) {
      break;
    }
    p += len;
    good_end = p;
    first = false;
  }
  if (good_end < in_.size() && in_[good_end] == ':') {
    t.kind = TokenKind::PrefixedName;
    t.text.assign(in_.substr(pos_, good_end - pos_));
    pos_ = good_end + 1;
    t.local.clear();
    // A failure here turns the token into Error, since fail overrides the kind set above.
    read_pn_local(t);
    return;
  }
  // A keyword: letters, digits and '_' only.
  size_t q = pos_;
  while (q < in_.size() && (is_alpha(in_[q]) || is_digit(in_[q]) || in_[q] == '_')) ++q;
  // Skips the whole character, however many bytes it has, so that the next call moves on.
  if (q == pos_) {
    size_t len;
    peek_cp(pos_, &len);
    pos_ += len == 0 ? 1 : len;
    return fail(t, "unexpected character");
  }
  t.kind = TokenKind::Word;
  t.text.assign(in_.substr(pos_, q - pos_));
  pos_ = q;
}

// The token's text is the name without its '?' or '$'.
void Lexer::read_var(Token& t) {
  size_t p = pos_ + 1;
  size_t len;
  uint32_t cp = peek_cp(p, &len);
  if (len == 0 || !(is_pn_chars_u(cp) || (cp >= '0' && cp <= '9'))) {
    ++pos_;
    return fail(t, "variable without a name");
  }
  while (len != 0 && is_varname_char(cp)) {
    p += len;
    cp = peek_cp(p, &len);
  }
  t.kind = TokenKind::Var;
  t.text.assign(in_.substr(pos_ + 1, p - pos_ - 1));
  pos_ = p;
}

// Trailing dots are excluded, as in PN_LOCAL: "_:b1." gives label "b1" and a Dot.
void Lexer::read_blank(Token& t) {
  size_t p = pos_ + 2;
  size_t len;
  uint32_t cp = peek_cp(p, &len);
  if (len == 0 || !(is_pn_chars_u(cp) || (cp >= '0' && cp <= '9'))) {
    pos_ += 2;
    return fail(t, "blank node label without a name");
  }
  p += len;
  size_t good_end = p;
  while (true) {
    cp = peek_cp(p, &len);
    if (len == 0) break;
    if (cp == '.') {
      p += len;
      continue;
    }
    if (!is_pn_chars(cp)) break;
    p += len;
    good_end = p;
  }
  t.kind = TokenKind::BlankLabel;
  t.text.assign(in_.substr(pos_ + 2, good_end - pos_ - 2));
  pos_ = good_end;
}

// "@en-US--ltr" gives text "en-US" and local "ltr": a subtag is '-' followed by letters or digits,
// and "--" followed by letters introduces the base direction.
void Lexer::read_langdir(Token& t) {
  size_t p = pos_ + 1;
  size_t start = p;
  while (p < in_.size() && is_alpha(in_[p])) ++p;
  if (p == start) {
    ++pos_;
    return fail(t, "'@' not followed by a language tag");
  }
  while (p + 1 < in_.size() && in_[p] == '-' && in_[p + 1] != '-') {
    size_t q = p + 1;
    while (q < in_.size() && (is_alpha(in_[q]) || is_digit(in_[q]))) ++q;
    // A '-' not followed by a letter or digit ends the tag and is left for the next token.
    if (q == p + 1) break;
    p = q;
  }
  t.kind = TokenKind::LangDir;
  t.text.assign(in_.substr(start, p - start));
  t.local.clear();
  if (p + 2 < in_.size() && in_[p] == '-' && in_[p + 1] == '-' && is_alpha(in_[p + 2])) {
    size_t q = p + 2;
    while (q < in_.size() && is_alpha(in_[q])) ++q;
    t.local.assign(in_.substr(p + 2, q - p - 2));
    p = q;
  }
  pos_ = p;
}

// Clears every field that a reused Token might still hold; offset is taken after whitespace and
// comments, at the token's first character.
void Lexer::next(Token& t) {
  skip_space();
  t.offset = pos_;
  t.text.clear();
  t.local.clear();
  t.long_string = false;
  t.double_quoted = false;
  if (pos_ >= in_.size()) {
    t.kind = TokenKind::End;
    return;
  }
  char c = in_[pos_];
  // '\0' stands for end of input when there is only one character left to read.
  char n = pos_ + 1 < in_.size() ? in_[pos_ + 1] : '\0';
  auto punct = [&](TokenKind kind, size_t len) {
    t.kind = kind;
    pos_ += len;
  };
  switch (c) {
    // "<<(" opens a triple term and "<<" a reified triple; otherwise an IRI is tried first, and
    // only when that fails does '<' become "<=" or "<".
    case '<':
      if (n == '<') {
        if (pos_ + 2 < in_.size() && in_[pos_ + 2] == '(')
          return punct(TokenKind::TripleTermOpen, 3);
        return punct(TokenKind::ReifiedOpen, 2);
      }
      if (read_iri(t)) return;
      if (n == '=') return punct(TokenKind::LessEqual, 2);
      return punct(TokenKind::Less, 1);
    case '>':
      if (n == '>') return punct(TokenKind::ReifiedClose, 2);
      if (n == '=') return punct(TokenKind::GreaterEqual, 2);
      return punct(TokenKind::Greater, 1);
    // '(' and ')' with only whitespace between them form NIL; '[' ... ']' below does the same for
    // ANON.
    case '(': {
      size_t p = pos_ + 1;
      while (p < in_.size() && is_ws(in_[p])) ++p;
      if (p < in_.size() && in_[p] == ')') {
        t.kind = TokenKind::Nil;
        pos_ = p + 1;
        return;
      }
      return punct(TokenKind::LParen, 1);
    }
    case ')':
      if (n == '>' && pos_ + 2 < in_.size() && in_[pos_ + 2] == '>') {
        return punct(TokenKind::TripleTermClose, 3);
      }
      return punct(TokenKind::RParen, 1);
    case '[': {
      size_t p = pos_ + 1;
      while (p < in_.size() && is_ws(in_[p])) ++p;
      if (p < in_.size() && in_[p] == ']') {
        t.kind = TokenKind::Anon;
        pos_ = p + 1;
        return;
      }
      return punct(TokenKind::LBracket, 1);
    }
    case ']':
      return punct(TokenKind::RBracket, 1);
    case '{':
      if (n == '|') return punct(TokenKind::AnnotationOpen, 2);
      return punct(TokenKind::LBrace, 1);
    case '}':
      return punct(TokenKind::RBrace, 1);
    case '|':
      if (n == '|') return punct(TokenKind::OrOr, 2);
      if (n == '}') return punct(TokenKind::AnnotationClose, 2);
      return punct(TokenKind::Pipe, 1);
    case '&':
      if (n == '&') return punct(TokenKind::AndAnd, 2);
      ++pos_;
      return fail(t, "unexpected character '&'");
    case ',':
      return punct(TokenKind::Comma, 1);
    case ';':
      return punct(TokenKind::Semicolon, 1);
    case '*':
      return punct(TokenKind::Star, 1);
    case '/':
      return punct(TokenKind::Slash, 1);
    case '~':
      return punct(TokenKind::Tilde, 1);
    case '=':
      return punct(TokenKind::Equal, 1);
    case '^':
      if (n == '^') return punct(TokenKind::CaretCaret, 2);
      return punct(TokenKind::Caret, 1);
    case '!':
      if (n == '=') return punct(TokenKind::NotEqual, 2);
      return punct(TokenKind::Bang, 1);
    case '"':
    case '\'':
      return read_string(t, c);
    // A bare '?' is the path modifier; a bare '$' has no other use, so it is an error.
    case '?':
    case '$': {
      size_t len;
      uint32_t cp = peek_cp(pos_ + 1, &len);
      if (len != 0 && (is_pn_chars_u(cp) || (cp >= '0' && cp <= '9'))) return read_var(t);
      if (c == '?') return punct(TokenKind::Question, 1);
      ++pos_;
      return fail(t, "'$' without a variable name");
    }
    case '@':
      return read_langdir(t);
    case '_':
      if (n == ':') return read_blank(t);
      ++pos_;
      return fail(t, "unexpected character '_'");
    case '+':
    case '-':
      // A sign followed by a digit or by ".digit" starts a signed number ("-.5"); otherwise it is
      // an operator ("- 5" gives Minus, then 5).
      if (is_digit(n) || (n == '.' && pos_ + 2 < in_.size() && is_digit(in_[pos_ + 2]))) {
        return read_number(t);
      }
      return punct(c == '+' ? TokenKind::Plus : TokenKind::Minus, 1);
    case '.':
      if (is_digit(n)) return read_number(t);
      return punct(TokenKind::Dot, 1);
    case ':':
      // A leading ':' is a prefixed name with the empty prefix, so text stays empty.
      t.kind = TokenKind::PrefixedName;
      ++pos_;
      read_pn_local(t);
      return;
    default:
      if (is_digit(c)) return read_number(t);
      return read_name_or_pname(t);
  }
}

}  // namespace rdf::sparql::syntax
