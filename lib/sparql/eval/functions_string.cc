// Built-in functions on strings: by code point, with the argument compatibility
// rules of SPARQL and the language tag of the first argument kept.
#include <locale.h>
#include <wctype.h>

#include <cmath>

#include "lib/sparql/eval/functions.h"
#include "lib/sparql/eval/regex.h"
#include "lib/sparql/eval/values.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::sparql {
namespace {

// A literal with the lexical form given and the language (and direction) of `like`.
RdfTerm like(const Literal& source, std::string lexical) {
  // A language-tagged source gives a literal with its language and direction and a default
  // datatype. Any other source gives a simple literal, even when it was typed xsd:string.
  if (source.has_language()) {
    Literal l{std::move(lexical), {}, source.language, source.direction};
    return RdfTerm(std::move(l));
  }
  return make_simple_literal(std::move(lexical));
}

// Argument compatibility: both plain strings, or the same language, or a
// language-tagged first argument with a plain second one.
bool compatible_args(const RdfTerm& a, const RdfTerm& b) {
  // For example ("abc"@en, "b") is compatible, while ("abc", "b"@en) and ("abc"@en, "b"@fr) are
  // not. Equal tags with different directions are not compatible either.
  if (!is_string_literal(a) || !is_string_literal(b)) return false;
  if (is_plain_string(b)) return true;
  if (is_plain_string(a)) return false;
  return a.literal().language == b.literal().language &&
         a.literal().direction == b.literal().direction;
}

// Unicode simple case mappings, from the C library's UTF-8 locale (made once;
// the process locale is left alone). Without it only ASCII letters change.
locale_t utf8_locale() {
  // The function-local static makes newlocale run once. If "C.UTF-8" is not available the locale
  // is null, and upper and lower fall back to ASCII.
  static const locale_t locale =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

uint32_t upper(uint32_t c) {
  if (locale_t l = utf8_locale())
    return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(c), l));
  // ASCII fallback: only 'a' to 'z' move, by 32, to 'A' to 'Z'.
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

uint32_t lower(uint32_t c) {
  if (locale_t l = utf8_locale())
    return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), l));
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Works code point by code point. Where decode fails (cp < 0) the byte at i is copied unchanged,
// and i always advances by the len decode reports.
std::string map_case(std::string_view text, bool to_upper) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len;
    int32_t cp = utf8::decode(text, i, len);
    if (cp < 0) {
      out.push_back(text[i]);
    } else {
      utf8::append(out,
                   to_upper ? upper(static_cast<uint32_t>(cp)) : lower(static_cast<uint32_t>(cp)));
    }
    i += len;
  }
  return out;
}

// Byte offset of code point `index` (clamped to the end).
size_t offset_of(std::string_view text, size_t index) {
  // Advances one decoded code point per step and stops at the end of the text, so an index past
  // the count gives text.size().
  size_t i = 0;
  for (size_t n = 0; n < index && i < text.size(); ++n) {
    size_t len;
    utf8::decode(text, i, len);
    i += len;
  }
  return i;
}

std::optional<RdfTerm> substr(const RdfTerm& source, const RdfTerm& start, const RdfTerm* length) {
  if (!is_string_literal(source)) return std::nullopt;
  std::optional<xsd::Numeric> s = numeric_value(start);
  if (!s) return std::nullopt;
  // floor(x + 0.5) rounds halves up: 1.5 gives 2 and -0.5 gives 0.
  double first = std::floor(xsd::to_double(*s) + 0.5);
  double end = INFINITY;
  if (length) {
    std::optional<xsd::Numeric> l = numeric_value(*length);
    if (!l) return std::nullopt;
    // end is exclusive: the rounded start plus the rounded length.
    end = first + std::floor(xsd::to_double(*l) + 0.5);
  }
  const std::string& text = source.literal().lexical;
  size_t chars = utf8::count_chars(text);
  // Positions p (from 1) with first <= p < end.
  double from = std::max(first, 1.0);
  double to = std::min(end, static_cast<double>(chars) + 1);
  // For "hello" with start 0 and length 3: first = 0 and end = 3, so from = 1 and to = min(3, 6) =
  // 3, giving "he". A NaN start or length makes from or to NaN, because max and min return their
  // first argument when the comparison fails, and the result is empty.
  if (std::isnan(from) || std::isnan(to) || !(from < to)) return like(source.literal(), "");
  // from and to now lie in [1, chars + 1], so both offsets are byte positions of code points
  // within the text.
  size_t a = offset_of(text, static_cast<size_t>(from) - 1);
  size_t b = offset_of(text, static_cast<size_t>(to) - 1);
  return like(source.literal(), text.substr(a, b - a));
}

// Unreserved ASCII letters, digits and "-_.~" stay. Every other byte, each byte of a multibyte
// character included, becomes %XX in upper-case hex: "a b" gives "a%20b" and "é" gives "%C3%A9".
std::string encode_for_uri(std::string_view text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 15]);
    }
  }
  return out;
}

std::shared_ptr<const regex::Regex> regex_of(Execution& ex, const CExpr& call,
                                             const RdfTerm& pattern, const RdfTerm* flags) {
  // A regex compiled ahead on the call wins, and the pattern and flags arguments are not examined
  // then.
  if (call.regex) return call.regex;
  // A pattern and flags other than xsd:string are an error, wherever they come from.
  if (!is_plain_string(pattern) || (flags && !is_plain_string(*flags))) return nullptr;
  // A pattern (and flags) fixed for the run is compiled as a constant would have been.
  if (call.fixed_regex) {
    // When fixed_regex yields null the code falls through to compile_regex below.
    if (std::shared_ptr<const regex::Regex> re = ex.fixed_regex(call, pattern, flags)) return re;
  }
  // Missing flags compile as an empty flags string; a null result makes the caller return none.
  return compile_regex(pattern.literal().lexical, flags ? flags->literal().lexical : "");
}

// A search that reaches the match limit is no expression error (which a FILTER would read as
// false): it ends the query.
std::optional<RdfTerm> regex_limit(Execution& ex, std::string_view function, const regex::Regex& re,
                                   const Error& reason) {
  // ex.fail records the message naming the function and the pattern in N-Triples form; none is
  // returned as well.
  ex.fail(str_cat(function, " with the pattern ", ntriples_text(make_simple_literal(re.pattern)),
                  ": ", reason.message()));
  return std::nullopt;
}

}  // namespace

// Functions not handled here, including any call_builtin routes by default, give none.
std::optional<RdfTerm> string_function(Execution& ex, const CExpr& call,
                                       std::vector<RdfTerm>& args) {
  switch (call.function) {
    case Function::Strlen:
      if (!is_string_literal(args[0])) return std::nullopt;
      // Counts code points, not bytes: "né" is 2 although it takes 3 bytes.
      return integer_term(static_cast<int64_t>(utf8::count_chars(args[0].literal().lexical)));
    case Function::Substr:
      // The third argument, the length, is optional.
      return substr(args[0], args[1], args.size() > 2 ? &args[2] : nullptr);
    case Function::Ucase:
    case Function::Lcase:
      if (!is_string_literal(args[0])) return std::nullopt;
      return like(args[0].literal(),
                  map_case(args[0].literal().lexical, call.function == Function::Ucase));
    case Function::EncodeForUri:
      if (!is_string_literal(args[0])) return std::nullopt;
      // The result is always a simple literal, whatever language the argument had.
      return make_simple_literal(encode_for_uri(args[0].literal().lexical));
    case Function::Contains:
    case Function::StrStarts:
    case Function::StrEnds: {
      // Compared byte-wise once compatible. An empty second argument is found at 0, so CONTAINS,
      // STRSTARTS and STRENDS are all true for it.
      if (!compatible_args(args[0], args[1])) return std::nullopt;
      std::string_view a = args[0].literal().lexical, b = args[1].literal().lexical;
      bool r = call.function == Function::Contains    ? a.find(b) != std::string_view::npos
               : call.function == Function::StrStarts ? a.starts_with(b)
                                                      : a.ends_with(b);
      return boolean_term(r);
    }
    case Function::StrBefore:
    case Function::StrAfter: {
      if (!compatible_args(args[0], args[1])) return std::nullopt;
      const std::string& a = args[0].literal().lexical;
      const std::string& b = args[1].literal().lexical;
      size_t at = a.find(b);
      // No match gives a simple literal without language even for a tagged first argument, while a
      // match keeps the language. STRBEFORE("abc"@en, "b") is "a"@en and STRBEFORE("abc"@en, "z")
      // is "".
      if (at == std::string::npos) return make_simple_literal("");
      if (call.function == Function::StrBefore) return like(args[0].literal(), a.substr(0, at));
      // STRAFTER skips the matched text itself: STRAFTER("abc", "b") is "c".
      return like(args[0].literal(), a.substr(at + b.size()));
    }
    case Function::Concat: {
      std::string text;
      // The result keeps a language only when every argument has the first one's language and
      // direction. CONCAT("a"@en, "b"@en) is "ab"@en, ("a"@en, "b") is "ab", and no arguments give
      // "".
      bool same_language = !args.empty();
      for (const RdfTerm& a : args) {
        if (!is_string_literal(a)) return std::nullopt;
        text += a.literal().lexical;
        same_language = same_language && a.literal().has_language() &&
                        a.literal().language == args[0].literal().language &&
                        a.literal().direction == args[0].literal().direction;
      }
      if (same_language) return like(args[0].literal(), std::move(text));
      return make_simple_literal(std::move(text));
    }
    case Function::Regex: {
      // Only the text is checked here; regex_of checks the pattern and flags.
      if (!is_string_literal(args[0])) return std::nullopt;
      std::shared_ptr<const regex::Regex> re =
          regex_of(ex, call, args[1], args.size() > 2 ? &args[2] : nullptr);
      if (!re) return std::nullopt;
      std::expected<bool, Error> found = regex::search(*re, args[0].literal().lexical);
      // Reaching the match limit ends the evaluation instead of giving a none that a FILTER would
      // read as false.
      if (!found) return regex_limit(ex, "REGEX", *re, found.error());
      return boolean_term(*found);
    }
    case Function::Replace: {
      // The replacement must be a plain string; the text may carry a language, which the result
      // keeps.
      if (!is_string_literal(args[0]) || !is_plain_string(args[2])) return std::nullopt;
      std::shared_ptr<const regex::Regex> re =
          regex_of(ex, call, args[1], args.size() > 3 ? &args[3] : nullptr);
      if (!re) return std::nullopt;
      auto out = regex::replace(*re, args[0].literal().lexical, args[2].literal().lexical);
      if (!out) return regex_limit(ex, "REPLACE", *re, out.error());
      // A successful replace that still yields no string is an expression error.
      if (!*out) return std::nullopt;
      return like(args[0].literal(), std::move(**out));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace rdf::sparql
