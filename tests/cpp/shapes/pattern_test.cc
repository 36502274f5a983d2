// sh:pattern on RE2: inline flags, the emulated x flag, literal patterns, errors.
#include "src/shapes/pattern.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

namespace shacl {
namespace {

TEST(Pattern, StripWhitespaceOutsideClasses) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a b\tc\nd\re", "abcde"},
      {"[a b] c", "[a b]c"},
      {"\\  a", "\\ a"},        // an escaped space stays
      {"[\\] ] x", "[\\] ]x"},  // an escaped ']' does not end the class
      {"[] ] x", "[] ]x"},      // a ']' first in a class is a member
      {"[^] ] x", "[^] ]x"},
      {"( a | b ) +", "(a|b)+"},
      {"[[:alpha:] x] y", "[[:alpha:] x]y"},
      {"é ü", "éü"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_pattern_whitespace(c.in), c.out) << c.in;
}

TEST(Pattern, ExpressionTextCarriesTheKeptFlags) {
  struct Case {
    const char* pattern;
    const char* flags;
    const char* text;
  };
  const Case cases[] =
      {
          {"^a", "", "^a"},         {"^a", "i", "(?i)^a"},   {"^a", "smi", "(?smi)^a"},
          {"^ a", "x", "^a"},       {"^ a", "ix", "(?i)^a"}, {"a.b", "q", "a\\.b"},
          {"a .", "qx", "a\\ \\."},  // x has no effect on a literal pattern
      };
  for (const Case& c : cases) {
    auto regex = compile_pattern(c.pattern, c.flags);
    ASSERT_TRUE(regex.has_value()) << c.pattern << " " << c.flags;
    EXPECT_EQ((*regex)->pattern(), c.text);
  }
}

TEST(Pattern, Errors) {
  EXPECT_EQ(compile_pattern("a", "iu").error(),
            Error::invalid_shapes("unsupported sh:flags value 'u'"));
  auto bad = compile_pattern("a(", "");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().message.starts_with("invalid sh:pattern: ")) << bad.error().message;
  // A bad pattern under q is quoted and therefore fine.
  EXPECT_TRUE(compile_pattern("a(", "q").has_value());
}

TEST(Pattern, MatchesAnywhere) {
  auto regex = compile_pattern("b+", "");
  ASSERT_TRUE(regex.has_value());
  EXPECT_TRUE(pattern_matches(**regex, "abbc"));
  EXPECT_FALSE(pattern_matches(**regex, "ac"));
  auto unicode = compile_pattern("^.$", "");
  EXPECT_TRUE(pattern_matches(**unicode, "é"));  // one character, two bytes
}

}  // namespace
}  // namespace shacl
