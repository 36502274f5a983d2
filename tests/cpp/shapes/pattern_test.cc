// sh:pattern: flags, the x flag's white-space removal, literal (q) patterns, errors, and the
// search in XPath's sense.
#include "src/shapes/pattern.h"

#include <gtest/gtest.h>

namespace shacl {
namespace {

TEST(Pattern, ExtendedFlagStripsWhitespaceOutsideClasses) {
  struct Case {
    const char* in;
    const char* out;  // the translation; "" when the pattern is refused
  };
  const Case cases[] = {
      {"a b\tc\nd\re", "abcde"},
      {"[a b] c", "[a\\x{20}b]c"},
      {"\\  a", "\\x{20}a"},          // an escaped space stays (RE2's escape)
      {"[\\] ] x", "[\\]\\x{20}]x"},  // an escaped ']' does not end the class
      {"[] ] x", "[\\]\\x{20}]x"},    // nor does a ']' first (RE2's class)
      {"[^] ] x", "[^\\]\\x{20}]x"},
      {"[a[ ] x", "[a\\[\\x{20}]x"},  // nor does a '[' inside
      {"( a | b ) +", "(a|b)+"},
      {"[[:alpha:] x] y", "[\\x{41}-\\x{5A}\\x{61}-\\x{7A}\\x{20}x]y"},
      {"[[:a] b :]]", ""},                      // [:a] b :] is one (unknown) class name, as in RE2
      {"\\Q a \\E b", "\\x{20}a\\x{20}b"},      // \Q..\E keeps its white space...
      {"\\Q a  b", "\\x{20}a\\x{20}\\x{20}b"},  // ...to the end without \E
      {"( ?i ) a", "(?i)a"},
      {"\xC3\xA9 \xC3\xBC", "\xC3\xA9\xC3\xBC"},
      {"[a-z -[ aeiou]] +", "(?:(?![\\x{20}aeiou])[a-z\\x{20}])+"},
  };
  for (const Case& c : cases) {
    auto regex = compile_pattern(c.in, "x");
    if (*c.out == '\0') {
      EXPECT_FALSE(regex.has_value()) << c.in;
      continue;
    }
    ASSERT_TRUE(regex.has_value()) << c.in << ": " << regex.error().message;
    EXPECT_EQ((*regex)->text, c.out) << c.in;
  }
}

TEST(Pattern, ExpressionTextCarriesTheFlags) {
  struct Case {
    const char* pattern;
    const char* flags;
    const char* text;
  };
  const Case cases[] = {
      {"^a", "", "^a"},
      {"^a", "i", "(?i)^a"},
      {"^a.", "smi", "(?im)^a(?s:.)"},  // s is spelled out in the '.'
      {"^ a", "x", "^a"},
      {"^ a", "ix", "(?i)^a"},
      {"a.b", "q", "a\\.b"},
      {"a .", "qx", "a\\x{20}\\."},  // x has no effect on a literal pattern
  };
  for (const Case& c : cases) {
    auto regex = compile_pattern(c.pattern, c.flags);
    ASSERT_TRUE(regex.has_value()) << c.pattern << " " << c.flags;
    EXPECT_EQ((*regex)->text, c.text);
  }
}

TEST(Pattern, Errors) {
  EXPECT_EQ(compile_pattern("a", "iu").error(),
            Error::invalid_shapes("unsupported sh:flags value 'u'"));
  EXPECT_EQ(compile_pattern("a", "g").error(),
            Error::invalid_shapes("unsupported sh:flags value 'g'"));
  struct Case {
    const char* pattern;
    const char* message;
  };
  const Case cases[] = {
      {"a(", "invalid sh:pattern: missing ')'"},
      {"\\0", "invalid sh:pattern: invalid escape \\0: octal escapes are not read"},
      {"\\p{Elvish}", "invalid sh:pattern: unknown character category or script \\p{Elvish}"},
      {"\\1(a)", "invalid sh:pattern: back-reference \\1 to a group that is not closed before it"},
      {"(?<=a+)b", "invalid sh:pattern: "},  // PCRE2 wants a bounded look-behind
  };
  for (const Case& c : cases) {
    auto bad = compile_pattern(c.pattern, "");
    ASSERT_FALSE(bad.has_value()) << c.pattern;
    EXPECT_EQ(bad.error().kind, ErrorKind::InvalidShapes);
    EXPECT_TRUE(bad.error().message.starts_with(c.message)) << bad.error().message;
  }
  // A bad pattern under q is quoted and therefore fine.
  EXPECT_TRUE(compile_pattern("a(", "q").has_value());
}

TEST(Pattern, MatchesAnywhere) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"b+", "abbc", true},
      {"b+", "ac", false},
      {"^.$", "\xC3\xA9", true},  // one character, two bytes
      {"^(a)\\17$", "aa7", true},
      {"^(a)\\17$", "a\x0f", false},
      {"([a-z])\\1", "xyyz", true},
      {"([a-z])\\1", "xyz", false},
  };
  for (const Case& c : cases) {
    auto regex = compile_pattern(c.pattern, "");
    ASSERT_TRUE(regex.has_value()) << c.pattern;
    EXPECT_EQ(rdf::regex::search(**regex, c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

}  // namespace
}  // namespace shacl
