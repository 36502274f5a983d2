// UTF-8 decoding, encoding and validation.
#include "lib/util/utf8.h"

#include <gtest/gtest.h>

namespace rdf::utf8 {
namespace {

TEST(Utf8, DecodeAndAppendRoundTrip) {
  // The first and last code points of each encoded length: 1 byte up to 0x7F, 2 bytes from 0x80 to
  // 0x7FF, 3 bytes from 0x800 to 0xFFFF, and 4 bytes from 0x10000 to 0x10FFFF.
  for (uint32_t cp : {0x41u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string s;
    append(s, cp);
    size_t length;
    // decode returns the code point, or -1 when malformed, and sets `length` to the bytes read.
    EXPECT_EQ(decode(s, 0, length), static_cast<int32_t>(cp));
    EXPECT_EQ(length, s.size());
  }
}

TEST(Utf8, RefusesMalformedSequences) {
  // Overlong, surrogate, beyond U+10FFFF, truncated, stray continuation byte.
  for (std::string_view bad :
       {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
    size_t length;
    EXPECT_EQ(decode(bad, 0, length), -1) << testing::PrintToString(bad);
    EXPECT_FALSE(is_valid(bad));
  }
  // 11 ASCII bytes at offsets 0–10, then 0xFF at offset 11.
  EXPECT_EQ(first_invalid("abcdefghijk\xff"), 11u);
  // Ten digits at offsets 0–9, é at 10–11, then a lone lead byte 0xC3 at 12 with nothing after it.
  EXPECT_EQ(first_invalid("0123456789é\xC3"), 12u);
  EXPECT_TRUE(is_valid("plain ASCII text longer than eight bytes, é ü 日本"));
  // a, é and 日 count one each, and the invalid byte 0xFF also counts as one, giving 4.
  EXPECT_EQ(count_chars("aé日\xff"), 4u);
}

}  // namespace
}  // namespace rdf::utf8
