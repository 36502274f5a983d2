// XPath regular expressions: the translation, the choice of engine, XPath's meaning of escapes
// and anchors, back-references, look-around, refusals and the match limit.
#include "lib/regex/regex.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace rdf::regex {
namespace {

std::expected<std::shared_ptr<const Regex>, Error> compiled(std::string_view pattern,
                                                            std::string_view flags) {
  std::expected<Flags, Error> f = parse_flags(flags);
  if (!f) return std::unexpected(Error{.detail = "flag " + f.error().detail});
  return compile(pattern, *f);
}

TEST(Regex, TranslationAndEngine) {
  struct Case {
    const char* pattern;
    const char* flags;
    const char* text;  // the translation
    bool backtracking;
  };
  const Case cases[] = {
      {"^a", "", "^a", false},
      {"^a", "i", "(?i)^a", false},
      {"^a$", "si", "(?i)^a$", false},
      {"^a$", "m", "(?m)^a$", true},  // a multi-line ^ as XPath reads it
      {"a$", "m", "(?m)a$", false},
      {"^ a", "x", "^a", false},
      {"[a b] c", "x", "[a\\x{20}b]c", false},  // white space stays inside a class
      {"( a | b ) +", "x", "(a|b)+", false},
      {"a.b", "q", "a\\.b", false},
      {"a .", "qx", "a\\x{20}\\.", false},  // x has no effect on a literal pattern
      {".", "", "[^\\x{A}\\x{D}]", false},
      {".", "s", "(?s:.)", false},
      {"\\d\\D", "", "[\\p{Nd}][\\P{Nd}]", false},
      {"\\s", "", "[\\x{9}-\\x{A}\\x{D}\\x{20}]", false},
      {"\\w", "", "[\\p{L}\\p{M}\\p{N}\\p{S}]", false},
      {"\\W", "", "[^\\p{L}\\p{M}\\p{N}\\p{S}]", false},
      {"[\\W]", "", "[\\p{P}\\p{Z}\\p{C}]", true},  // RE2's \p{C} has no unassigned
      {"\\p{Cn}", "", "\\p{Cn}", true},
      {"\\p{Co}", "", "\\p{Co}", false},
      {"[\\d-]", "", "[\\p{Nd}\\-]", false},
      {"a{2,3}?b{2,}c{02}", "", "a{2,3}?b{2,}c{2}", false},
      {"\\p{Lu}\\P{IsBasicLatin}", "", "\\p{Lu}[\\x{80}-\\x{D7FF}\\x{E000}-\\x{10FFFF}]", false},
      {"\\p{IsGreek}", "", "[\\x{370}-\\x{3FF}]", false},
      {"[\\p{IsGreek}a]", "", "[\\x{370}-\\x{3FF}a]", false},
      {"\\p{IsHighSurrogates}", "", "[^\\x{0}-\\x{10FFFF}]", false},  // no text holds them
      {"[^\\p{IsLowSurrogates}]", "", "[\\x{0}-\\x{10FFFF}]", false},
      // The flag i leaves categories, blocks and multi-character escapes alone.
      {"\\p{Lu}", "i", "(?i)(?-i:\\p{Lu})", false},
      {"\\d", "i", "(?i)(?-i:[\\p{Nd}])", false},
      {"[\\p{Lu}a]", "i", "(?i)(?:(?-i:[\\p{Lu}])|[a])", false},
      {"[^\\p{Lu}a]", "i", "(?i)(?:(?!(?-i:[\\p{Lu}]))[^a])", true},
      {"[^\\p{Lu}a]", "", "[^\\p{Lu}a]", false},
      {"[a-z]", "i", "(?i)[a-z]", false},
      // Back-references: one digit always; a second only when that many groups were opened.
      {"^(a)\\17$", "", "^(a)\\g{1}7$", true},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\g{10}", true},
      {"(?=a)a", "", "(?=a)a", true},
      {"(?<!a)b", "", "(?<!a)b", true},
      {"[a-z-[aeiou]]", "", "(?:(?![aeiou])[a-z])", true},
      {"(?:ab)+", "", "(?:ab)+", false},
  };
  for (const Case& c : cases) {
    auto re = compiled(c.pattern, c.flags);
    if (std::string_view(c.text).empty()) {
      EXPECT_FALSE(re.has_value()) << c.pattern;
      continue;
    }
    ASSERT_TRUE(re.has_value()) << c.pattern << ": " << re.error().message();
    EXPECT_EQ((*re)->text, c.text) << c.pattern;
    EXPECT_EQ((*re)->backtracking != nullptr, c.backtracking) << c.pattern;
    EXPECT_EQ((*re)->linear != nullptr, !c.backtracking) << c.pattern;
    EXPECT_EQ((*re)->pattern, c.pattern);
  }
}

TEST(Regex, MatchesWithXPathMeaning) {
  struct Case {
    const char* pattern;
    const char* flags;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      // Back-references, with a control that RE2 serves.
      {"^(a)\\1$", "", "aa", true},
      {"^(a)\\1$", "", "ab", false},
      {"^(a)\\17$", "", "aa7", true},
      {"^(a)\\17$", "", "a\x0f", false},  // not an octal escape
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", "abcdefghijj", true},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", "abcdefghija0", false},
      {"^(a)\\1$", "i", "aA", true},
      {"^(?:(a)|b)\\1$", "", "b", true},  // an unset group matches the empty string
      {"^ab+c$", "", "abbc", true},
      {"^ab+c$", "", "abd", false},
      // Look-around (an extension).
      {"^(?!ab)a.", "", "ac", true},
      {"^(?!ab)a.", "", "ab", false},
      {"(?<=a)b", "", "ab", true},
      {"(?<=a)b", "", "cb", false},
      // Class subtraction.
      {"^[a-z-[aeiou]]+$", "", "bcd", true},
      {"^[a-z-[aeiou]]+$", "", "bad", false},
      {"^[^a-z-[x]]$", "", "x", false},
      {"^[^a-z-[x]]$", "", "1", true},
      // XML name characters.
      {"^\\i\\c*$", "", "a-b.c", true},
      {"^\\i\\c*$", "", "-ab", false},
      {"^\\i\\c*$", "",
       "\xC3\xA9\xC2\xB7"
       "1",
       true},  // é·1
      {"^\\I$", "", "1", true},
      {"^\\C$", "", "a", false},
      {"^[\\i-]+$", "", "a-:", true},
      // Multi-character escapes in XPath's sense, not the engines'.
      {"^\\d$", "", "\xD9\xA3", true},  // ARABIC-INDIC DIGIT THREE
      {"^\\w$", "", "\xC3\xA9", true},  // é
      {"^\\w$", "", "+", true},         // a symbol is a word character
      {"^\\w$", "", "_", false},        // punctuation is not
      {"^\\W$", "", "_", true},
      {"^\\s$", "", "\t", true},
      {"^\\s$", "", "\f", false},  // form feed is no XML white space
      {"^\\S$", "", "\f", true},
      {"^[\\S]$", "", " ", false},
      // '.', '$' and lines.
      {"a.c", "", "a\rc", false},
      {"a.c", "s", "a\rc", true},
      {"a$", "", "a\n", false},
      {"a$", "m", "a\nb", true},
      {"^b", "m", "a\nb", true},
      {"^b", "", "a\nb", false},
      {"^$", "m", "a\n", false},  // no line starts after the newline that ends the text
      {"^$", "m", "a\n\nb", true},
      // Unassigned code points are others (C).
      {"^\\p{C}$", "", "\xCD\xB8", true},  // U+0378
      {"^[\\W]$", "", "\xCD\xB8", true},
      {"^\\W$", "", "\xCD\xB8", true},
      {"^\\w$", "", "\xCD\xB8", false},
      // q and x.
      {"a.b", "q", "a.b", true},
      {"a.b", "q", "axb", false},
      {"A B", "ix", "xaby", true},
  };
  for (const Case& c : cases) {
    auto re = compiled(c.pattern, c.flags);
    ASSERT_TRUE(re.has_value()) << c.pattern << ": " << re.error().message();
    std::expected<bool, Error> found = search(**re, c.text);
    ASSERT_TRUE(found.has_value()) << c.pattern;
    EXPECT_EQ(*found, c.matches) << c.pattern << " /" << c.flags << " on " << c.text;
  }
}

// A pattern with texts it matches and texts it misses, on the engine it is expected to run on.
struct EngineCase {
  const char* pattern;
  const char* flags;
  bool backtracking;
  std::vector<const char*> matches;
  std::vector<const char*> misses;
};

// Each pattern runs on its engine and again behind an empty look-ahead, which sends it to
// PCRE2: both engines must give it the same meaning.
void expect_on_both_engines(std::span<const EngineCase> cases) {
  for (const EngineCase& c : cases) {
    for (bool forced : {false, true}) {
      std::string pattern = forced ? std::string("(?=)") + c.pattern : c.pattern;
      auto re = compiled(pattern, c.flags);
      ASSERT_TRUE(re.has_value()) << pattern << ": " << re.error().message();
      EXPECT_EQ((*re)->backtracking != nullptr, forced || c.backtracking) << pattern;
      for (const char* text : c.matches) {
        EXPECT_EQ(search(**re, text), true) << pattern << " /" << c.flags << " on " << text;
      }
      for (const char* text : c.misses) {
        EXPECT_EQ(search(**re, text), false) << pattern << " /" << c.flags << " on " << text;
      }
    }
  }
}

// The RE2 syntax that XPath lacks keeps RE2's meaning, with XPath-valid controls beside it.
TEST(Regex, Re2SyntaxBeyondXPathKeepsRe2Meaning) {
  const EngineCase cases[] = {
      // Word boundaries are ASCII, as in RE2: 'é' is no word character.
      {"\\bcat\\b",
       "",
       false,
       {"a cat.", "cat",
        "\xC3\xA9"
        "cat"},
       {"concat", "cats", "cat_"}},
      {"\\Bat\\b", "", false, {"cat"}, {"at", "x at"}},
      {"\\bcat\\b",
       "i",
       false,
       {"CAT",
        "\xE2\x84\xAA"
        "CAT"},
       {"KCAT"}},                                             // U+212A: no word
      {"^\\w+$", "", false, {"\xC3\xA9t\xC3\xA9"}, {"a_b"}},  // control: XPath's \w
      {"\\Aab", "m", false, {"ab\nx"}, {"x\nab"}},
      {"^ab", "m", true, {"x\nab"}, {"xab"}},  // control: XPath's multi-line ^
      {"ab\\z", "m", false, {"x\nab"}, {"ab\nx"}},
      {"\\b*x", "", false, {"x"}, {"y"}},
      // Flag groups switch the modes of sh:flags to the end of their group.
      {"(?i)abc", "", false, {"xABC"}, {"ABD"}},
      {"a(?i)b", "", false, {"aB"}, {"AB"}},
      {"(?i:a)b", "", false, {"Ab"}, {"AB"}},
      {"(?i)a(?-i)b", "", false, {"Ab"}, {"AB"}},
      {"((?i)a)b", "", false, {"Ab"}, {"AB"}},
      {"^(?:a(?i)b|c)$", "", false, {"aB", "C"}, {"AB"}},
      {"(?-i)a", "i", false, {"xa"}, {"A"}},
      {"(?-i:a)b", "i", false, {"aB"}, {"AB"}},
      {"(?s)a.b", "", false, {"a\nb", "a\rb"}, {"ab"}},
      {"a.b", "", false, {"axb"}, {"a\nb", "a\rb"}},  // control: XPath's '.'
      {"(?-s:a.b)", "s", false, {"axb"}, {"a\nb"}},
      {"(?s:a).", "", false, {"ax"}, {"a\n"}},
      {"(?m)^b$", "", true, {"a\nb\nc"}, {"ab"}},
      {"(?m)^$", "", true, {"a\n\nb"}, {"a\n"}},  // multi-line ^ in XPath's sense
      {"(?-m)^b", "m", false, {"b"}, {"a\nb"}},
      {"(?i) a b", "x", false, {"AB"}, {"a b"}},
      {"(?P<year>\\d{4})-\\1", "", true, {"2024-2024"}, {"2024-2025"}},
      {"^(?P<a>x)(?P<b>y)$", "", false, {"xy"}, {"yx"}},
      {"^(?)a$", "", false, {"a"}, {"b"}},
      // ASCII classes, folded before they are negated.
      {"^[[:alpha:]]+$", "", false, {"abcXYZ"}, {"\xC3\xA9", "a1"}},
      {"^[:alpha:]+$", "", false, {"ha:"}, {"b"}},  // control: an XPath class
      {"^[[:^alpha:]]$", "", false, {"1", "\xC3\xA9", "\xC5\xBF"}, {"a"}},
      {"^[[:^alpha:]]$", "i", false, {"1"}, {"a", "\xC5\xBF", "\xE2\x84\xAA"}},
      {"^[^[:^alpha:]]$", "i", false, {"a", "\xC5\xBF"}, {"1"}},
      {"^[[:upper:]]$", "i", false, {"a", "A"}, {"1"}},
      {"^[[:word:][:space:]-]+$", "", false, {"a_1 \f-"}, {"a.b"}},
      {"^[[:digit:]]$", "", false, {"7"}, {"\xD9\xA3"}},
      {"^\\d$", "", false, {"\xD9\xA3"}, {"x"}},  // control: XPath's \d
      // Escapes.
      {"^\\x41\\x{42}\\x{000043}$", "", false, {"ABC"}, {"x41"}},
      {"^[\\x41-\\x43]+$", "", false, {"ABC"}, {"D"}},
      {"^\\a\\f\\v$", "", false, {"\x07\x0C\x0B"}, {"afv"}},
      {"^\\/\\:\\#\\_\\@\\ \\!\\%$", "", false, {"/:#_@ !%"}, {"a"}},
      {"^[\\/\\_\\:]+$", "", false, {"/_:"}, {"a"}},
      {"^\\Qa.b*\\E+$", "", false, {"a.b**"}, {"axb", "a.ba.b*"}},
      {"^\\Q(a)\\1", "", false, {"(a)\\1"}, {"aa"}},
      {"\\Q a b \\E", "x", false, {" a b "}, {"ab"}},  // \Q..\E keeps its white space
      {"^\\pL\\p{^L}\\PN$", "", false, {"a1x"}, {"ab1", "a11"}},
      {"^\\pC$", "", true, {"\xCD\xB8"}, {"a"}},  // as \p{C}: unassigned code points too
      {"^\\p{Greek}+$",
       "",
       false,
       {"\xCE\xB1\xCE\xB2"},
       {"ab", "\xCD\x82"}},  // U+0342 is Inherited
      {"^\\P{Greek}$", "", false, {"a"}, {"\xCE\xB1"}},
      {"^[\\p{Han}\\p{Latin}]+$", "", false, {"a\xE4\xB8\xAD"}, {"\xCE\xB1"}},
      {"^\\p{Any}$", "", false, {"\xF0\x9F\x98\x80"}, {""}},
      // Characters that open nothing.
      {"^a{,2}$", "", false, {"a{,2}"}, {"aa"}},
      {"^a{x}{$", "", false, {"a{x}{"}, {"a"}},
      {"^a{2}$", "", false, {"aa"}, {"a{2}"}},  // control: an XPath quantifier
      {"^a}]$", "", false, {"a}]"}, {"a"}},
      {"^[]a]+$", "", false, {"]a]"}, {"b"}},
      {"^[^]a]$", "", false, {"b"}, {"]"}},
      {"^[]-a]$", "", false, {"^"}, {"b"}},
      {"^[a-c-e]+$", "", false, {"a-e"}, {"d"}},
      {"^[\\d-z]+$", "", false, {"1-z"}, {"y"}},
      {"^[--/]+$", "", false, {"-./"}, {"a"}},
      {"^[a-]+$", "", false, {"a-"}, {"b"}},  // control: XPath's '-' last
      {"^[a[b]+$", "", false, {"a[b"}, {"c"}},
      {"^[a-z-[aeiou]]+$", "", true, {"bcd"}, {"bad"}},  // control: XPath's subtraction
      {"^[\\w-[[:alpha:]]]+$",
       "",
       true,
       {"\xC3\xA9"
        "1"},
       {"a"}},
  };
  expect_on_both_engines(cases);
}

// Block escapes: fixed ranges of code points, on the linear engine, with categories beside them.
TEST(Regex, BlockEscapes) {
  const EngineCase cases[] = {
      {"^\\p{IsBasicLatin}+$", "", false, {"abc~\x7F", "\t"}, {"\xC3\xA9", "a\xC2\x80"}},
      {"^\\P{IsBasicLatin}$", "", false, {"\xC3\xA9", "\xF0\x9F\x98\x80"}, {"a"}},
      {"^\\p{L}$", "", false, {"a", "\xC3\xA9"}, {"1"}},  // control: a category
      {"^\\p{IsLatin-1Supplement}$", "", false, {"\xC3\xA9", "\xC2\x80"}, {"\xC4\x80", "e"}},
      {"^\\p{IsLatinExtended-A}$", "", false, {"\xC4\x80"}, {"\xC3\xA9"}},
      // Greek is the older list's name of GreekandCoptic.
      {"^\\p{IsGreek}+$", "", false, {"\xCE\xB1\xCD\xB0\xCF\xBF"}, {"a", "\xE1\xBC\x80"}},
      {"^\\p{IsGreekandCoptic}$", "", false, {"\xCE\xB1"}, {"\xE1\xBC\x80"}},
      {"^\\p{IsGreekExtended}$", "", false, {"\xE1\xBC\x80"}, {"\xCE\xB1"}},
      {"^\\p{IsCombiningMarksforSymbols}$", "", false, {"\xE2\x83\x90"}, {"a"}},
      {"^\\p{IsCJKUnifiedIdeographs}+$", "", false, {"\xE4\xB8\xAD\xE6\x96\x87"}, {"a"}},
      {"^\\p{IsEmoticons}$", "", false, {"\xF0\x9F\x98\x80"}, {"a"}},
      // PrivateUse takes the three private-use areas, PrivateUseArea the first one.
      {"^\\p{IsPrivateUse}$",
       "",
       false,
       {"\xEE\x80\x80", "\xF3\xB0\x80\x80", "\xF4\x8F\xBF\xBD"},
       {"a", "\xEF\xA4\x80"}},
      {"^\\p{IsPrivateUseArea}$", "", false, {"\xEE\x80\x80"}, {"\xF3\xB0\x80\x80"}},
      // Surrogates are in no text.
      {"\\p{IsHighSurrogates}", "", false, {}, {"a", "\xF0\x90\x80\x80", ""}},
      {"^\\P{IsHighSurrogates}$", "", false, {"a", "\xF0\x90\x80\x80"}, {""}},
      {"[\\p{IsLowSurrogates}]", "", false, {}, {"a"}},
      {"^[^\\p{IsLowSurrogates}]$", "", false, {"a"}, {""}},
      // In classes, negated, subtracted and with other members.
      {"^[\\p{IsGreek}a-c]+$", "", false, {"\xCE\xB1" "b"}, {"d"}},
      {"^[^\\p{IsBasicLatin}\\p{IsGreek}]$", "", false, {"\xC3\xA9"}, {"a", "\xCE\xB1"}},
      {"^[\\P{IsBasicLatin}]$", "", false, {"\xC3\xA9"}, {"a"}},
      {"^[\\p{IsBasicLatin}-[a-z]]+$", "", true, {"AB1"}, {"a"}},
      {"^\\p{IsBasicLatin}{3}$", "", false, {"abc"}, {"ab\xC3\xA9"}},
  };
  expect_on_both_engines(cases);
}

// The flag i folds characters and ranges, never a category, a block or a multi-character
// escape; on both engines, with the same patterns without i beside them.
TEST(Regex, FlagILeavesCategoriesAlone) {
  const EngineCase cases[] = {
      {"^\\p{Lu}$", "i", false, {"A"}, {"a"}},
      {"^\\p{Lu}$", "", false, {"A"}, {"a"}},
      {"^\\P{Lu}$", "i", false, {"a"}, {"A"}},
      {"^\\p{Ll}+$", "i", false, {"ab"}, {"aB"}},
      {"^[\\p{Lu}]$", "i", false, {"A"}, {"a"}},
      {"^[^\\p{Lu}]$", "i", false, {"a"}, {"A"}},
      {"^[^\\P{Lu}]$", "i", false, {"A"}, {"a"}},
      // A class with members of both sorts: its characters are folded, its categories not.
      {"^[\\p{Lu}1]$", "i", false, {"A", "1"}, {"a"}},
      {"^[\\p{Nd}x]$", "i", false, {"1", "x", "X"}, {"y"}},
      {"^[\\p{Nd}x]$", "", false, {"1", "x"}, {"X"}},
      {"^[^\\p{Lu}1]$", "i", true, {"a"}, {"A", "1"}},
      {"^[^\\p{Nd}x]$", "i", true, {"y"}, {"1", "x", "X"}},
      {"^[^\\p{Nd}x]$", "", false, {"y", "X"}, {"1", "x"}},
      {"^[\\p{Lu}\\d]+$", "i", false, {"A1"}, {"a"}},
      {"^[a-c-[\\p{Lu}]]$", "i", true, {"a"}, {"A", "d"}},
      {"^(?i)\\p{Lu}$", "", false, {"A"}, {"a"}},
      {"^(?i:[\\p{Lu}x])$", "", false, {"X"}, {"a"}},
      {"^(?-i:[a-c])\\p{Lu}$", "i", false, {"aB"}, {"AB", "ab"}},
      // A block keeps its code points: KELVIN SIGN and LONG S fold to k and s, outside it.
      {"^\\p{IsBasicLatin}$", "i", false, {"k", "K"}, {"\xE2\x84\xAA", "\xC5\xBF"}},
      {"^\\p{IsLatin-1Supplement}$", "i", false, {"\xC3\xBF"}, {"\xC5\xB8"}},  // ÿ, not Ÿ
      {"^[k-l]$", "i", false, {"K", "\xE2\x84\xAA"}, {"m"}},  // control: a range is folded
      // Multi-character escapes too.
      {"^\\w$", "i", false, {"a", "A"}, {"_"}},
      {"^\\W$", "i", false, {"_"}, {"a", "A"}},
      {"^\\i\\c*$", "i", false, {"Ab-1"}, {"1a"}},
  };
  expect_on_both_engines(cases);
}

TEST(Regex, RefusesWhatNeitherXPathNorRe2Reads) {
  struct Case {
    const char* pattern;
    const char* error;  // a part of the message
  };
  const Case cases[] = {
      {"\\1(a)", "back-reference \\1"},
      {"(a\\1)", "back-reference \\1"},
      {"(a)\\2", "back-reference \\2"},
      // Octal escapes collide with back-references: refused though RE2 reads them.
      {"\\0", "invalid escape \\0: octal escapes are not read"},
      {"(a)\\012", "invalid escape \\0"},
      {"[\\0]", "no back-reference or octal escape"},
      {"[a\\1]", "back-reference"},
      // Neither XPath nor RE2 syntax.
      {"\\e", "invalid escape \\e"},
      {"\\Z", "invalid escape \\Z"},
      {"\\G", "invalid escape \\G"},
      {"\\h", "invalid escape \\h"},
      {"\\\xC3\xA9", "invalid escape \\\xC3\xA9"},
      {"[\\b]", "invalid escape \\b"},
      {"[\\A]", "invalid escape \\A"},
      {"[\\Q]\\E]", "invalid escape \\Q"},
      {"\\x4", "\\x needs two hexadecimal digits"},
      {"\\x{}", "\\x{..} needs hexadecimal digits"},
      {"\\x{110000}", "\\x{110000} is no character"},
      {"\\x{D800}", "\\x{D800} is no character"},  // a surrogate, which no text holds
      {"(?x)a", "'(?'"},                           // x only as a flag
      {"(?<n>a)", "'(?'"},
      {"(?P=n)", "'(?'"},
      {"(?-)a", "'(?-' needs a flag"},
      {"(?i-)a", "'(?-' needs a flag"},
      {"(?--i)a", "'(?'"},
      {"(?i)*", "quantifier '*' without anything"},
      {"a(?i)+", "quantifier '+' without anything"},
      {"\\Q\\E*", "quantifier '*' without anything"},
      {"(?P<a-b>x)", "invalid group name 'a-b'"},
      {"(?P<ab", "not closed by '>'"},
      {"[[:foo:]]", "unknown class [:foo:]"},
      {"\\p{greek}", "unknown character category or script \\p{greek}"},
      {"\\p{IsKlingon}", "unknown Unicode block \\p{IsKlingon}"},
      {"\\p{Isgreek}", "unknown Unicode block \\p{Isgreek}"},  // names as they stand
      {"[\\P{IsGreek Extended}]", "unknown Unicode block \\P{IsGreek Extended}"},
      {"\\p{Xx}", "unknown character category"},
      {"\\p", "needs a name"},
      {"\\p{L", "not closed"},
      {"[]", "empty character class"},
      {"[z-a]", "range"},
      {"[a--]", "range"},
      {"[a-\\d]", "multi-character escape"},
      {"a**", "quantifier"},
      {"a?+", "quantifier"},
      {"{2}", "quantifier '{'"},
      {"a{2}{3}", "quantifier '{'"},
      {"a{3,2}", "m <= n"},
      {"(a", "missing ')'"},
      {"a)", "unmatched ')'"},
      {"a\\", "cannot end"},
      {"[a", "missing ']'"},
      {"[]a", "missing ']'"},
      {"[a-[b]c]", "subtraction"},
  };
  for (const Case& c : cases) {
    auto re = compiled(c.pattern, "");
    ASSERT_FALSE(re.has_value()) << c.pattern;
    EXPECT_NE(re.error().message().find(c.error), std::string::npos)
        << c.pattern << ": " << re.error().message();
  }
  // Controls: XPath patterns with the same characters.
  for (const char* ok : {"(a)\\1", "[a-]", "[-a]", "\\{\\}\\[\\]", "a{2}", "[a-c\\-e]", "\\p{L}",
                         "[^-]", "a|", "()", "[\\[\\]]", "\\$\\^"}) {
    auto re = compiled(ok, "");
    EXPECT_TRUE(re.has_value()) << ok << ": " << (re ? "" : re.error().message());
  }
  // Refusals carry no position: the message is the reason alone.
  // Nesting is bounded before any engine sees it.
  EXPECT_TRUE(compiled(std::string(400, '(') + std::string(400, ')'), "").has_value());
  auto deep = compiled(std::string(100000, '(') + std::string(100000, ')'), "");
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), Error{.detail = "groups nested too deeply"});
  std::string subtractions = "[a";
  for (int i = 0; i < 1000; ++i) subtractions += "-[a";
  EXPECT_EQ(compiled(subtractions, "").error().message(), "character classes nested too deeply");
  EXPECT_EQ(parse_flags("iu").error(), Error{.detail = "u"});
  EXPECT_EQ(parse_flags("i\xC3\xA9").error().detail, "\xC3\xA9");
}

TEST(Regex, ABacktrackingSearchThatReachesTheLimitFails) {
  // Exponential on a backtracking engine; the back-reference sends it there.
  auto re = compiled("^(a+)+\\1$", "");
  ASSERT_TRUE(re.has_value()) << re.error().message();
  ASSERT_TRUE((*re)->backtracking);
  std::string hostile(40, 'a');
  hostile += 'b';
  std::expected<bool, Error> found = search(**re, hostile);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(
      found.error(),
      Error{.detail =
                "the search reached a limit of the backtracking engine (match limit exceeded)"});
  // Control: the same pattern on a text it can decide.
  EXPECT_EQ(search(**re, "aaaa"), true);
  EXPECT_EQ(search(**re, "aaab"), false);
  // The same shape without back-reference runs on RE2, in linear time, and decides.
  auto linear = compiled("^(a+)+$", "");
  ASSERT_TRUE(linear.has_value());
  ASSERT_TRUE((*linear)->linear);
  EXPECT_EQ(search(**linear, hostile), false);
  // replace reports the limit too.
  EXPECT_FALSE(replace(**re, hostile, "x").has_value());
}

// Counts beyond RE2's limits (above 1000, or nested counts whose product is) keep their meaning:
// written out for RE2 where it can hold them, else searched by PCRE2's automaton, which decides
// in bounded time where backtracking would reach its limit. Controls within the limits beside.
TEST(Regex, CountsAbove1000) {
  struct Case {
    std::string pattern;
    const char* flags;
    bool linear;
    std::vector<std::string> matches;
    std::vector<std::string> misses;
  };
  const std::string a1000(1000, 'a'), a1001(1001, 'a'), a5000(5000, 'a');
  const std::string letters50(50, 'q');
  const Case cases[] = {
      {"^.{0,5000}$", "", true, {"", a5000}, {a5000 + "a", "a\nb"}},
      {"^.{0,1000}$", "", true, {"", a1000}, {a1001}},  // control: within RE2's limit
      {"^a{1001}$", "", true, {a1001}, {a1000, a1001 + "a"}},
      {"^a{1001,}$", "", true, {a1001, a5000}, {a1000}},
      {"^a{1001,}?b", "", true, {a1001 + "b"}, {a1000 + "b"}},
      {"^[a-c]{1001}$", "i", true, {std::string(1001, 'B')}, {std::string(1000, 'B') + "d"}},
      {"x.{0,2000}y", "", true, {"--x" + a1000 + "y--"}, {"x" + a5000 + "y"}},
      // Nested counts whose product passes 1000.
      {"^([a-z]{1,10}){1,200}$", "", true, {"abc", std::string(2000, 'z')},
       {std::string(2001, 'z'), letters50 + "1", "1"}},
      {"^([a-z]{1,10}?){2,200}?$", "", true, {"ab", std::string(2000, 'z')}, {"a"}},
      {"^([a-z]{1,10}){1,100}$", "", true, {"abc", a1000}, {a1001, letters50 + "1"}},
      {"^(?:a{2,}){600}$", "", true, {std::string(1200, 'a')}, {std::string(1199, 'a')}},
      // Written out with their groups, for RE2 to search (PCRE2 replaces).
      {"^(?:(a){1,40}){1,40}$", "", true, {"a", std::string(1600, 'a')}, {"b", "a1"}},
      {"^(?:(a){1,1001}){1,2}$", "", true, {"a", std::string(2002, 'a')},
       {std::string(2003, 'a'), "a1"}},
      // More than RE2 holds: the automaton.
      {"^\\p{L}{1,1000}$", "", false, {"\xC3\xA9", a1000}, {a1001, "1"}},
      {"^(?:[a-z]{1,1000}){1,1000}$", "", false, {"abc", a5000}, {"ab1"}},
      {"^\\p{IsBasicLatin}{0,3000}$", "", true, {a1000}, {"\xC3\xA9"}},
      // With a back-reference, PCRE2 backtracks under its limit.
      {"^(a)\\1{1500}$", "", false, {std::string(1501, 'a')}, {std::string(1500, 'a')}},
  };
  for (const Case& c : cases) {
    auto re = compiled(c.pattern, c.flags);
    ASSERT_TRUE(re.has_value()) << c.pattern << ": " << re.error().message();
    EXPECT_EQ((*re)->linear != nullptr, c.linear) << c.pattern;
    for (const std::string& text : c.matches) {
      EXPECT_EQ(search(**re, text), true) << c.pattern << " on " << text.size() << " bytes";
    }
    for (const std::string& text : c.misses) {
      EXPECT_EQ(search(**re, text), false) << c.pattern << " on " << text.size() << " bytes";
    }
  }
  // Control: backtracking on nested counts reaches the match limit on the same text.
  auto backtracked = compiled("^([a-z]{1,10}){1,200}\\1?$", "");
  ASSERT_TRUE(backtracked.has_value());
  EXPECT_FALSE(search(**backtracked, letters50 + "1").has_value());
  // replace on PCRE2 keeps the groups that RE2's search drops.
  auto grouped = compiled("(?:(?:(a)|(b)){1,20}x){1,60}", "");
  ASSERT_TRUE(grouped.has_value());
  EXPECT_TRUE((*grouped)->linear && (*grouped)->backtracking);
  auto swapped = replace(**grouped, "-abx-ax-", "[$1$2]");
  ASSERT_TRUE(swapped.has_value());
  EXPECT_EQ(swapped->value_or("<none>"), "-[ab]-[a]-");
  // replace keeps the first match from the left, longest under greedy counts.
  auto re = compiled("a{1001,}", "");
  ASSERT_TRUE(re.has_value());
  auto replaced = replace(**re, "b" + a1001 + "b" + a1000, "x");
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(replaced->value_or("<none>"), "bxb" + a1000);
  // Written out, counts stay within a budget of text; past it, the automaton searches.
  std::string many = "^", text;
  for (int i = 0; i < 200; ++i) {
    many += "(?:a{1000}b){2}";
    text += a1000 + "b" + a1000 + "b";
  }
  many += "$";
  auto translation = translate(many, Flags{});
  ASSERT_TRUE(translation.has_value());
  EXPECT_TRUE(translation->automaton);
  EXPECT_LT(translation->text.size(), 10 * many.size());
  auto budget = compiled(many, "");
  ASSERT_TRUE(budget.has_value()) << budget.error().message();
  EXPECT_EQ(search(**budget, text), true);
  EXPECT_EQ(search(**budget, text + "b"), false);
  EXPECT_EQ(search(**budget, "ab"), false);
  // Counts beyond PCRE2's limit are refused, written out or not.
  for (const char* pattern : {"a{65536}", "a{1,65536}", "(a){0,99999999999}", "(a)\\1{70000}"}) {
    auto refused = compiled(pattern, "");
    ASSERT_FALSE(refused.has_value()) << pattern;
    EXPECT_EQ(refused.error().message(), "a count above 65535 in a quantifier {..}") << pattern;
  }
  EXPECT_TRUE(compiled("a{65535}", "").has_value());
}

TEST(Regex, Replace) {
  struct Case {
    const char* pattern;
    const char* flags;
    const char* text;
    const char* replacement;
    const char* result;  // nullptr: no value (an XPath error)
  };
  const Case cases[] = {
      {"b", "", "abcb", "X", "aXcX"},
      {"(a)(b)", "", "abab", "$2$1", "baba"},
      {"(a)", "", "a", "$2", ""},  // a group that does not exist is empty
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "", "abcdefghijk", "$11$1", "ka"},
      {"(a)", "", "a", "$12", "a2"},  // the longest number that names a group
      {"a", "", "a", "\\$\\\\", "$\\"},
      {"a", "", "a", "$", nullptr},
      {"a", "", "a", "\\n", nullptr},
      {"x*", "", "abc", "y", nullptr},  // matches the empty string
      {"(a)\\1", "", "aaba", "[$1]", "[a]ba"},
      {"(?=b)", "", "abab", "-", "a-ba-b"},  // empty matches inside the text
      {"A", "i",
       "\xC3\xA9"
       "a",
       "b",
       "\xC3\xA9"
       "b"},
      {"a+", "", "aaa", "x", "x"},
      {"(?U)a+", "", "aaa", "x", "xxx"},  // (?U) swaps greedy and reluctant
      {"(?U)a+?", "", "aaa", "x", "x"},
      {"(?U:a{1,2})a", "", "aaaa", "x", "xx"},
      {"(?U)(a)+\\1", "", "aaaa", "x", "xx"},  // the same on PCRE2
      {"\\bb", "", "b bb ab", "x", "x xb ab"},
      {"(?=)\\bb", "", "b bb ab", "x", "x xb ab"},
  };
  for (const Case& c : cases) {
    auto re = compiled(c.pattern, c.flags);
    ASSERT_TRUE(re.has_value()) << c.pattern;
    auto out = replace(**re, c.text, c.replacement);
    ASSERT_TRUE(out.has_value()) << c.pattern;
    if (c.result == nullptr) {
      EXPECT_FALSE(out->has_value()) << c.pattern << " " << c.replacement;
    } else {
      EXPECT_EQ(out->value_or("<none>"), c.result) << c.pattern << " " << c.replacement;
    }
  }
}

TEST(Regex, PrivateCopyMatchesLikeTheOriginal) {
  for (const char* pattern : {"^a+b", "^(a)\\1"}) {
    auto re = compiled(pattern, "");
    ASSERT_TRUE(re.has_value());
    std::shared_ptr<const Regex> copy = private_copy(**re);
    EXPECT_EQ(copy->text, (*re)->text);
    if ((*re)->linear) {
      EXPECT_NE(copy->linear.get(), (*re)->linear.get());
    }
    EXPECT_EQ(search(*copy, "aab"), search(**re, "aab"));
    EXPECT_EQ(search(*copy, "aa"), search(**re, "aa"));
  }
}

}  // namespace
}  // namespace rdf::regex
