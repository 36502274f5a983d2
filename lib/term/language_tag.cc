// Language tags: BCP 47 well-formedness as a state machine over the '-'-separated subtags, the
// simple letters-and-digits form, and basic range matching.
#include "lib/term/language_tag.h"

#include <algorithm>
#include <array>
#include <string>

#include "lib/util/ascii.h"

namespace rdf {
namespace {

// Checks language tags in three ways. is_well_formed_language_tag accepts any grandfathered tag
// compared without ASCII case. Otherwise it splits the tag at '-' into at most 64 subtags and
// walks them in a fixed order: language, extlang, script, region, variants, extensions, private
// use. Each step takes subtags only while they fit that slot's shape, and the tag is well formed
// only if every subtag is taken. is_simple_language_tag checks letter and digit runs in one pass,
// and language_matches compares a basic range with a prefix of the tag.
bool all_of(std::string_view s, bool (*pred)(char)) {
  return std::all_of(s.begin(), s.end(), pred);
}
bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool alnum(char c) { return alpha(c) || digit(c); }

constexpr std::array<std::string_view, 26> GRANDFATHERED = {
    "en-GB-oed", "i-ami",     "i-bnn",     "i-default",  "i-enochian",  "i-hak",  "i-klingon",
    "i-lux",     "i-mingo",   "i-navajo",  "i-pwn",      "i-tao",       "i-tay",  "i-tsu",
    "sgn-BE-FR", "sgn-BE-NL", "sgn-CH-DE", "art-lojban", "cel-gaulish", "no-bok", "no-nyn",
    "zh-guoyu",  "zh-hakka",  "zh-min",    "zh-min-nan", "zh-xiang"};

// "x" 1*("-" (1*8alphanum)), given the subtags after the "x".
bool private_use_rest(const std::string_view* subtags, size_t count) {
  // A lone "x" with nothing after it is rejected, since private use needs at least one subtag.
  if (count == 0) return false;
  for (size_t i = 0; i < count; ++i) {
    if (subtags[i].empty() || subtags[i].size() > 8 || !all_of(subtags[i], alnum)) return false;
  }
  return true;
}

}  // namespace

bool is_well_formed_language_tag(std::string_view tag) {
  for (std::string_view g : GRANDFATHERED) {
    if (ascii_equals_ignoring_case(tag, g)) return true;
  }
  // Split into subtags; an empty subtag (leading, trailing or doubled '-') is malformed.
  std::string_view subtags[64];
  size_t count = 0;
  size_t start = 0;
  while (true) {
    size_t dash = tag.find('-', start);
    std::string_view sub =
        tag.substr(start, dash == std::string_view::npos ? tag.npos : dash - start);
    // Empty subtags fail here, so "en--US", "-en" and "en-" are rejected; a 65th subtag also fails
    // because the array holds 64.
    if (sub.empty() || count == 64) return false;
    subtags[count++] = sub;
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  size_t i = 0;
  auto is_x = [](std::string_view s) { return s == "x" || s == "X"; };
  // The split always stores at least one subtag or returns, so subtags[0] exists and count - 1
  // cannot wrap.
  if (is_x(subtags[0])) return private_use_rest(subtags + 1, count - 1);

  // language
  std::string_view lang = subtags[i];
  if (!all_of(lang, alpha) || lang.size() < 2 || lang.size() > 8) return false;
  ++i;
  // Extlang subtags may follow only a 2- or 3-letter language; "zh-yue-HK" takes "yue" as extlang
  // and leaves "HK" for the region check.
  if (lang.size() <= 3) {
    // up to three extlang subtags
    for (int e = 0; e < 3 && i < count && subtags[i].size() == 3 && all_of(subtags[i], alpha); ++e)
      ++i;
  }
  // script
  if (i < count && subtags[i].size() == 4 && all_of(subtags[i], alpha)) ++i;
  // region
  if (i < count && ((subtags[i].size() == 2 && all_of(subtags[i], alpha)) ||
                    (subtags[i].size() == 3 && all_of(subtags[i], digit)))) {
    ++i;
  }
  // variants
  while (i < count) {
    std::string_view v = subtags[i];
    // A variant is 5 to 8 alphanumerics, or 4 starting with a digit such as "1996"; the first
    // subtag that fits neither ends the loop.
    bool variant =
        all_of(v, alnum) && ((v.size() >= 5 && v.size() <= 8) || (v.size() == 4 && digit(v[0])));
    if (!variant) break;
    ++i;
  }
  // extensions
  while (i < count && subtags[i].size() == 1 && alnum(subtags[i][0]) && !is_x(subtags[i])) {
    ++i;
    size_t parts = 0;
    while (i < count && subtags[i].size() >= 2 && subtags[i].size() <= 8 &&
           all_of(subtags[i], alnum)) {
      ++i;
      ++parts;
    }
    // A singleton with no 2-8 character subtag after it fails, as in "en-a-x-foo", where "x" is
    // too short to count as a part.
    if (parts == 0) return false;
  }
  // private use
  if (i < count && is_x(subtags[i])) return private_use_rest(subtags + i + 1, count - i - 1);
  // Any leftover subtag that fits no slot makes the tag malformed.
  return i == count;
}

bool is_simple_language_tag(std::string_view tag) {
  size_t run = 0;
  bool first = true;
  for (char c : tag) {
    if (c == '-') {
      // A leading or doubled '-' fails here; first stays true until the first '-', so "en-1"
      // passes but "1en" fails.
      if (run == 0) return false;
      run = 0;
      first = false;
    } else if (alpha(c) || (digit(c) && !first)) {
      if (++run > 8) return false;
    } else {
      return false;
    }
  }
  // Rejects the empty tag and a trailing '-'.
  return run > 0;
}

bool language_matches(std::string_view tag, std::string_view range) {
  if (range == "*") return !tag.empty();
  if (range.size() > tag.size()) return false;
  if (!ascii_equals_ignoring_case(tag.substr(0, range.size()), range)) return false;
  // Requires a subtag boundary after the prefix: range "en" matches "en-US" but not "eng".
  return range.size() == tag.size() || tag[range.size()] == '-';
}

}  // namespace rdf
