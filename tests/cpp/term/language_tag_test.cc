// Language tags: BCP 47 well-formedness, the simple form and basic range matching.
#include "lib/term/language_tag.h"

#include <gtest/gtest.h>

namespace rdf {
namespace {

TEST(LanguageTag, WellFormedness) {
  // Includes grandfathered tags (i-klingon, zh-min-nan), a private-use-only tag, extensions
  // followed by private use, and an eight-letter primary subtag, the longest allowed.
  for (const char* good :
       {"en", "EN-gb", "de-CH-1901", "zh-Hant-TW", "sl-rozaj-biske", "es-419", "en-a-bbb-x-a-ccc",
        "x-whatever", "i-klingon", "zh-min-nan", "abcdefgh", "en-US-u-islamcal", "ar"}) {
    EXPECT_TRUE(is_well_formed_language_tag(good)) << good;
  }
  // Rejects a nine-letter primary subtag, empty subtags, a singleton with no subtag after it
  // ("en-a", "en-x"), a nine-character private-use subtag, and the repeated singleton 'a' in
  // "en-GB-a-xx-a".
  for (const char* bad : {"", "e", "abcdefghi", "en-", "-en", "en--US", "en-a", "en-a-b", "1en",
                          "en-x", "en-US-x-abcdefghi", "en-GB-a-xx-a"}) {
    EXPECT_FALSE(is_well_formed_language_tag(bad)) << bad;
  }
}

TEST(LanguageTag, SimpleForm) {
  // The simple form takes a letter-only first subtag of 1 to 8 characters and later alphanumeric
  // subtags of 1 to 8 characters. So "a" and "en-a" pass although they are not well-formed BCP 47,
  // while "1en", "en_US" and empty subtags fail.
  for (const char* good : {"en", "a", "EN-gb", "abcdefgh", "en-123", "en-a", "de-CH-1901-x1"}) {
    EXPECT_TRUE(is_simple_language_tag(good)) << good;
  }
  for (const char* bad :
       {"", "1en", "en-", "-en", "en--US", "abcdefghi", "en-abcdefghi", "en_US", "en us"}) {
    EXPECT_FALSE(is_simple_language_tag(bad)) << bad;
  }
}

TEST(LanguageTag, BasicRanges) {
  struct Case {
    const char* tag;
    const char* range;
    bool matches;
  };
  // Matching ignores case and needs the range to end at a subtag boundary: "eng" does not match
  // "en". An empty range matches only the empty tag, and "*" matches any non-empty tag.
  const Case cases[] = {
      {"en", "en", true},     {"EN", "en", true},
      {"en-GB", "en", true},  {"eng", "en", false},
      {"en", "en-GB", false}, {"", "", true},
      {"en", "", false},      {"en", "*", true},
      {"", "*", false},       {"de-CH-1996", "de-ch", true},
      {"en-", "en", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_matches(c.tag, c.range), c.matches) << c.tag << " " << c.range;
}

}  // namespace
}  // namespace rdf
