// Full Unicode upper-casing of single code points.
#include "lib/util/upper_case.h"

#include <gtest/gtest.h>

namespace rdf::unicode {
namespace {

TEST(UpperCase, MapsSingleAndMultipleCodePoints) {
  struct Case {
    uint32_t cp;
    const char* upper;
  };
  const Case cases[] = {
      {'a', "A"},
      {'z', "Z"},
      {'A', "A"},
      {'1', "1"},
      {'_', "_"},
      {0xDF, "SS"},  // ß
      {0xFF, "\u0178"},
      {0x17F, "S"},
      {0x1C5, "\u01C4"},  // ÿ, ſ, ǅ
      {0x101, "\u0100"},
      {0x100, "\u0100"},
      {0x3C3, "\u03A3"},  // ā, Ā, σ
      {0x390, "\u0399\u0308\u0301"},
      {0xFB00, "FF"},  // ΐ, ﬀ
      {0x10428, "\U00010400"},
      {0x4E00, "\u4E00"},  // Deseret, CJK
  };
  for (const Case& c : cases) {
    std::string out;
    append_upper_case(out, c.cp);
    EXPECT_EQ(out, c.upper) << std::hex << c.cp;
  }
}

}  // namespace
}  // namespace rdf::unicode
