// BCP 47 well-formedness of language tags.
#include "lib/io/turtle/langtag.h"

#include <gtest/gtest.h>

namespace rdf::io {
namespace {

TEST(LanguageTag, WellFormedness) {
  // Accepted forms include a private-use-only tag, irregular legacy tags and extension subtags;
  // letter case does not matter.
  for (const char* good :
       {"en", "EN-gb", "de-CH-1901", "zh-Hant-TW", "sl-rozaj-biske", "es-419", "en-a-bbb-x-a-ccc",
        "x-whatever", "i-klingon", "zh-min-nan", "abcdefgh", "en-US-u-islamcal", "ar"}) {
    EXPECT_TRUE(is_well_formed_language_tag(good)) << good;
  }
  // Rejected forms include the empty tag, subtags that are too short or too long, empty subtags, a
  // primary subtag starting with a digit, and singletons with no valid subtag after them.
  for (const char* bad : {"", "e", "abcdefghi", "en-", "-en", "en--US", "en-a", "en-a-b", "1en",
                          "en-x", "en-US-x-abcdefghi", "en-GB-a-xx-a"}) {
    EXPECT_FALSE(is_well_formed_language_tag(bad)) << bad;
  }
}

}  // namespace
}  // namespace rdf::io
