// XPath regular expressions (the syntax of fn:matches, fn:replace and sh:pattern) translated
// into the syntax that RE2 and PCRE2 share, with XPath's meaning.
//
//   auto flags = rdf::regex::parse_flags("i");              // or the offending character
//   auto t = rdf::regex::translate("^(a)\\17$", *flags);    // t->text == "(?i)^(a)\\g{1}7$"
//   if (t->backtracking) { /* back-references: PCRE2 */ }
//
// Every construct is spelled out so that neither engine reads it in its own sense: \d is
// \p{Nd}, \w the letters, marks, numbers and symbols, \s the four XML white-space characters,
// '.' everything but CR and LF (everything under s), \i and \c the XML name characters,
// \1 to \N back-references (a second digit belongs to the number only when that many groups
// were opened before), \p{IsGreek} a Unicode block as ranges of code points. Under the flag i
// categories, blocks and multi-character escapes are kept from case folding, which applies to
// characters and ranges only. Back-references, look-around and character class subtraction
// ([a-z-[aeiou]], written with a negative look-ahead) need a backtracking engine; everything
// else runs on RE2's linear-time engine.
//
// The RE2 syntax that XPath refuses is read in RE2's sense, on either engine: look-around,
// \b \B (ASCII word boundaries) \A \z, flag groups (?i) (?m) (?s) (?U) (?i-m:..) that switch
// the modes of sh:flags i, m, s (and U: greedy and reluctant swapped) up to the end of their
// group, (?P<name>..), [[:alpha:]] and the other ASCII classes, \x41 \x{41}, \a \f \v, a
// backslash before any ASCII character that is no letter or digit, \Q..\E, \pL, \p{^L},
// scripts \p{Greek}, '{' '}' ']' that open no quantifier or class, a ']' first in a class and
// '[' or '-' inside one. Octal escapes (\0, \012) collide with back-references and stay refused.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/util/error.h"

namespace rdf::regex {

// The XPath flags: s (dot matches all), m (multi-line), i (ignore case), x (white space in the
// pattern is removed outside character classes), q (the pattern is a literal text).
struct Flags {
  bool dot_all = false;
  bool multi_line = false;
  bool ignore_case = false;
  bool extended = false;
  bool literal = false;
};

// The flags of an XPath flags text; on a character that is no flag, an error whose detail is
// that character (whole, not one byte of it).
std::expected<Flags, Error> parse_flags(std::string_view text);

// A name passed on to the engines (a script, a group name) that RE2 must know: `text` is a
// pattern RE2 compiles when it does; `error` says why the pattern is refused when it does not.
struct Re2Name {
  std::string text;
  std::string error;
};

struct Translation {
  std::string text;  // in the syntax RE2 and PCRE2 share
  // Needs PCRE2: back-references, look-around, class subtraction, counts beyond RE2's limits.
  bool backtracking = false;
  // PCRE2's automaton, which never backtracks, decides whether the pattern matches: a pattern
  // without back-references whose counts RE2 cannot hold (above 1000, or nested counts whose
  // product is), even written out.
  bool automaton = false;
  // For such a pattern, where RE2 can hold it without its groups: RE2's text for searching only
  // (PCRE2 then replaces, and the automaton is not needed).
  std::string search_text;
  uint32_t groups = 0;  // capturing groups
  std::vector<Re2Name> re2_names;
};

// The translation of `pattern` under `flags`, or why the pattern is no XPath expression.
// `too_large_for_linear`: RE2 refused the linear translation as too large; write it for PCRE2,
// to be decided by the automaton.
std::expected<Translation, Error> translate(std::string_view pattern, const Flags& flags,
                                            bool too_large_for_linear = false);

}  // namespace rdf::regex
