// Reader: plain and gzip input, multi-member gzip, truncated and corrupt streams, OS errors.
#include "lib/io/reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/cpp/io/gzip_bytes.h"

namespace rdf::io {
namespace {

using testing::gzip_bytes;

// The Reader is taken by value, so callers move it in; a failure becomes its message string, so
// tests can compare messages directly.
std::expected<std::string, std::string> read_everything(Reader reader) {
  std::string out;
  auto ok = reader.read_all(out);
  if (!ok) return std::unexpected(ok.error().message());
  return out;
}

// A text larger than the 8 KiB buffers, so refills happen mid-member.
std::string big_text(char seed) {
  std::string s;
  // There are 5000 lines of about 29 bytes each, roughly 140 KB; the seed character makes the
  // texts for 'a' and 'b' differ.
  for (int i = 0; i < 5000; ++i)
    s += std::string("<http://example.org/") + seed + std::to_string(i) + "> .\n";
  return s;
}

TEST(Reader, PlainBytesAndGzipMembers) {
  std::string a = big_text('a'), b = big_text('b');
  EXPECT_EQ(read_everything(Reader::from_bytes(a, false)).value(), a);
  // true asks the reader to gunzip what it reads.
  EXPECT_EQ(read_everything(Reader::from_bytes(gzip_bytes(a), true)).value(), a);
  // Two members decode to both contents, as gzip -d does.
  EXPECT_EQ(read_everything(Reader::from_bytes(gzip_bytes(a) + gzip_bytes(b), true)).value(),
            a + b);
  // A member holding nothing is fine.
  EXPECT_EQ(read_everything(Reader::from_bytes(gzip_bytes("") + gzip_bytes("x"), true)).value(),
            "x");
}

TEST(Reader, BadGzipStreamsAreErrors) {
  std::string z = gzip_bytes(big_text('a'));
  struct Case {
    std::string bytes;
    std::string message;
  };
  std::string corrupt = z;
  // Flipping bits in two bytes near the middle damages the compressed data; the message depends on
  // where zlib notices the damage, so only its prefix is checked below.
  corrupt[z.size() / 2] ^= 0x55;
  corrupt[z.size() / 2 + 1] ^= 0x55;
  // Truncation at any point, including empty input, is reported as end of stream; bytes that do
  // not begin a gzip header, even after a complete member, give the header-check message.
  const Case cases[] = {
      {z.substr(0, z.size() - 10), "unexpected end of gzip stream"},
      {z.substr(0, 5), "unexpected end of gzip stream"},
      {"", "unexpected end of gzip stream"},
      {"plain text, not gzip", "corrupt gzip stream: incorrect header check"},
      {z + "trailing garbage", "corrupt gzip stream: incorrect header check"},
  };
  for (const Case& c : cases) {
    auto result = read_everything(Reader::from_bytes(c.bytes, true));
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
  auto result = read_everything(Reader::from_bytes(corrupt, true));
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("corrupt gzip stream")) << result.error();
}

TEST(Reader, Files) {
  // The process id in the directory name keeps test processes running at the same time apart.
  auto dir = std::filesystem::temp_directory_path() / ("reader_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string text = big_text('f');
  // Binary mode writes the bytes unchanged, so the file content equals text.
  std::ofstream((dir / "x.nt").string(), std::ios::binary) << text;
  std::ofstream((dir / "x.nt.gz").string(), std::ios::binary) << gzip_bytes(text);
  auto plain = Reader::open_file((dir / "x.nt").string(), false);
  ASSERT_TRUE(plain.has_value());
  // Small and large reads mixed.
  char small[10];
  // read returns the number of bytes it delivered; the later read_all continues from byte 10.
  ASSERT_EQ(plain->read(small, sizeof small).value(), 10u);
  std::string rest;
  ASSERT_TRUE(plain->read_all(rest).has_value());
  EXPECT_EQ(std::string(small, 10) + rest, text);
  EXPECT_EQ(read_everything(std::move(Reader::open_file((dir / "x.nt.gz").string(), true).value()))
                .value(),
            text);

  auto missing = Reader::open_file((dir / "missing.nt").string(), false);
  ASSERT_FALSE(missing.has_value());
  // An OS failure carries the system's error text and number, and io is set.
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
  EXPECT_TRUE(missing.error().io);
  // Opening a directory succeeds; the error only appears on the first read.
  auto directory = Reader::open_file(dir.string(), false);
  ASSERT_TRUE(directory.has_value());
  EXPECT_EQ(read_everything(std::move(*directory)).error(), "Is a directory (os error 21)");
  // Building the std::string with an explicit length of 3 keeps the embedded NUL, which a C string
  // would cut off.
  EXPECT_EQ(Reader::open_file(std::string("a\0b", 3), false).error().message(),
            "file name contained an unexpected NUL byte");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rdf::io
