// Sets of code points spelled as class members in the syntax RE2 and PCRE2 share: the XPath
// multi-character escapes, the XML name characters and the ASCII classes ([:alpha:] ...).
//
//   std::string members = rdf::regex::multi_escape_members('i');  // "\x{3A}\x{41}-..."
//   auto alpha = rdf::regex::posix_class("alpha");               // ranges, or none
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rdf::regex {

using Range = std::pair<uint32_t, uint32_t>;

constexpr uint32_t MAX_CODE = 0x10FFFF;

// A code point as \x{..}.
void append_code(std::string& out, uint32_t c);

// A character, so that the engines read it as itself: white space and control characters by
// number, the characters in `special` with a backslash.
void append_char(std::string& out, uint32_t c, std::string_view special);
void append_literal(std::string& out, uint32_t c);
void append_class_char(std::string& out, uint32_t c);

// Sorted, merged ranges; their complement in 0..MAX_CODE; their spelling as class members.
std::vector<Range> merged(std::vector<Range> ranges);
std::vector<Range> complement(const std::vector<Range>& ranges);
std::string class_ranges(const std::vector<Range>& ranges);
// `ranges` without the surrogates U+D800 to U+DFFF, which no text holds and PCRE2 refuses.
std::vector<Range> without_surrogates(const std::vector<Range>& ranges);

// The members of an XPath multi-character escape (\s \S \i \I \c \C \d \D \w \W).
std::string multi_escape_members(char e);
bool is_multi_escape(uint32_t c);

// The ASCII class [:name:] (alnum alpha ascii blank cntrl digit graph lower print punct space
// upper word xdigit), as RE2 defines it; none for another name.
std::optional<std::vector<Range>> posix_class(std::string_view name);

// `ranges` (ASCII) with every character that ignores case to one of them (k also matches
// U+212A KELVIN SIGN, s U+017F LONG S), as the engines fold a class under (?i).
std::vector<Range> ascii_case_closure(const std::vector<Range>& ranges);

}  // namespace rdf::regex
