// XPath regular expressions: the translation, the choice of engine, XPath's meaning of escapes
// and anchors, back-references, look-around, refusals and the match limit.
#include "lib/regex/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace rdf::regex {
namespace {

std::expected<std::shared_ptr<const Regex>, std::string> compiled(std::string_view pattern,
                                                                  std::string_view flags) {
  std::expected<Flags, std::string> f = parse_flags(flags);
  if (!f) return std::unexpected("flag " + f.error());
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
      {"\\p{Lu}\\P{IsBasicLatin}", "", "", false},  // refused below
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
    ASSERT_TRUE(re.has_value()) << c.pattern << ": " << re.error();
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
      {"^\\i\\c*$", "", "\xC3\xA9\xC2\xB7" "1", true},  // é·1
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
    ASSERT_TRUE(re.has_value()) << c.pattern << ": " << re.error();
    std::expected<bool, std::string> found = search(**re, c.text);
    ASSERT_TRUE(found.has_value()) << c.pattern;
    EXPECT_EQ(*found, c.matches) << c.pattern << " /" << c.flags << " on " << c.text;
  }
}

TEST(Regex, RefusesWhatXPathRefuses) {
  struct Case {
    const char* pattern;
    const char* error;  // a part of the message
  };
  const Case cases[] = {
      {"\\1(a)", "back-reference \\1"},
      {"(a\\1)", "back-reference \\1"},
      {"(a)\\2", "back-reference \\2"},
      {"\\0", "invalid escape \\0"},
      {"\\b", "invalid escape \\b"},
      {"\\x41", "invalid escape \\x"},
      {"\\A", "invalid escape \\A"},
      {"(?i)a", "'(?'"},
      {"(?P<n>a)", "'(?'"},
      {"[[:alpha:]]", "'['"},
      {"[]", "empty character class"},
      {"[a-c-e]", "'-'"},
      {"[z-a]", "range"},
      {"[\\d-z]", "'-'"},
      {"[a-\\d]", "multi-character escape"},
      {"[a\\1]", "back-reference"},
      {"a**", "quantifier"},
      {"a?+", "quantifier"},
      {"a{", "quantifier"},
      {"a{3,2}", "m <= n"},
      {"a}", "'}'"},
      {"a]", "']'"},
      {"(a", "missing ')'"},
      {"a)", "unmatched ')'"},
      {"\\p{IsBasicLatin}", "block"},
      {"\\p{Xx}", "unknown character category"},
      {"\\pL", "braces"},
      {"a\\", "cannot end"},
      {"[a", "missing ']'"},
      {"[a-[b]c]", "subtraction"},
  };
  for (const Case& c : cases) {
    auto re = compiled(c.pattern, "");
    ASSERT_FALSE(re.has_value()) << c.pattern;
    EXPECT_NE(re.error().find(c.error), std::string::npos) << c.pattern << ": " << re.error();
  }
  // Controls: the same characters where XPath allows them.
  for (const char* ok : {"(a)\\1", "[a-]", "[-a]", "\\{\\}\\[\\]", "a{2}", "[a-c\\-e]", "\\p{L}",
                         "[^-]", "a|", "()", "[\\[\\]]", "\\$\\^"}) {
    auto re = compiled(ok, "");
    EXPECT_TRUE(re.has_value()) << ok << ": " << (re ? "" : re.error());
  }
  // Nesting is bounded before any engine sees it.
  EXPECT_TRUE(compiled(std::string(400, '(') + std::string(400, ')'), "").has_value());
  auto deep = compiled(std::string(100000, '(') + std::string(100000, ')'), "");
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), "groups nested too deeply");
  std::string subtractions = "[a";
  for (int i = 0; i < 1000; ++i) subtractions += "-[a";
  EXPECT_EQ(compiled(subtractions, "").error(), "character classes nested too deeply");
  EXPECT_EQ(parse_flags("iu").error(), "u");
  EXPECT_EQ(parse_flags("i\xC3\xA9").error(), "\xC3\xA9");
}

TEST(Regex, ABacktrackingSearchThatReachesTheLimitFails) {
  // Exponential on a backtracking engine; the back-reference sends it there.
  auto re = compiled("^(a+)+\\1$", "");
  ASSERT_TRUE(re.has_value()) << re.error();
  ASSERT_TRUE((*re)->backtracking);
  std::string hostile(40, 'a');
  hostile += 'b';
  std::expected<bool, std::string> found = search(**re, hostile);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(),
            "the search reached a limit of the backtracking engine (match limit exceeded)");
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
      {"A", "i", "\xC3\xA9" "a", "b", "\xC3\xA9" "b"},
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
