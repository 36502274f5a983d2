// XPath regular expressions (sh:pattern, SPARQL REGEX and REPLACE) on two engines.
//
//   auto re = rdf::regex::compile("^(a)\\1$", *rdf::regex::parse_flags("i"));
//   if (!re) report(re.error().message());        // why the pattern is not XPath, or the engine
//   auto found = rdf::regex::search(**re, "aA");  // an unanchored search: true
//   if (!found) report(found.error().message());  // the match limit was reached
//
// The pattern is translated from XPath syntax (lib/regex/xpath.h). Every pattern that RE2
// accepts runs on RE2, in time linear in the text. A pattern with back-references,
// look-around or class subtraction runs on PCRE2's backtracking engine under MATCH_LIMIT
// (and a heap limit): a search that reaches a limit fails with a message instead of giving
// an answer, so a hostile pattern costs at most a bounded amount of work per text. Counted
// repetitions beyond RE2's limits (above 1000, or nested counts whose product is) are written
// out for RE2 where RE2 can hold them; otherwise PCRE2's automaton, which follows every way
// through the pattern at once and never backtracks, decides the search. A compiled Regex is
// immutable and may be searched by several threads at once.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/regex/xpath.h"
#include "lib/util/error.h"

namespace re2 {
class RE2;
}

namespace rdf::regex {

// Backtracking steps one search may take on PCRE2.
constexpr uint32_t MATCH_LIMIT = 1000000;

struct BacktrackingCode;  // a PCRE2 pattern with its match limits

struct Regex {
  std::string pattern;  // as written, in XPath syntax
  std::string text;     // the translation the engine compiled
  uint32_t groups = 0;
  // RE2, or PCRE2, or both: RE2 then searches (a pattern with counts beyond RE2's limits,
  // without its groups) and PCRE2 replaces.
  std::shared_ptr<const re2::RE2> linear;
  std::shared_ptr<const BacktrackingCode> backtracking;
};

// The compiled pattern, or the reason it is refused (no XPath expression, or an engine's
// compile error).
std::expected<std::shared_ptr<const Regex>, Error> compile(std::string_view pattern,
                                                           const Flags& flags);

// Whether `regex` matches somewhere in `text`; an error when the match limit was reached.
std::expected<bool, Error> search(const Regex& regex, std::string_view text);

// fn:replace: every non-overlapping match replaced by `replacement` ($N for group N, the
// longest number of digits that names a group; \$ and \\ for the characters). None when the
// replacement is malformed or the pattern matches the empty string (XPath errors, which an
// expression turns into no value); an error when the match limit was reached.
std::expected<std::optional<std::string>, Error> replace(const Regex& regex, std::string_view text,
                                                         std::string_view replacement);

// A copy with RE2 objects of its own, whose match caches no other thread touches.
std::shared_ptr<const Regex> private_copy(const Regex& regex);

}  // namespace rdf::regex
