// IRI validation (RFC 3987 grammar) and reference resolution (RFC 3986 section 5.2).
#include "lib/iri/iri.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace rdf::iri {
namespace {

// The examples of RFC 3986 section 5.4, base http://a/b/c/d;p?q.
TEST(IriResolve, Rfc3986Examples) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const auto& [ref, expected] : cases) {
    EXPECT_EQ(resolve("http://a/b/c/d;p?q", ref), expected) << "reference " << ref;
  }
}

TEST(IriResolve, OtherBases) {
  // A base with an authority and an empty path merges under "/".
  EXPECT_EQ(resolve("http://a", "g"), "http://a/g");
  // An empty reference returns the base unchanged, so no "/" is added here, unlike the "g" case
  // above.
  EXPECT_EQ(resolve("http://a", ""), "http://a");
  // A fragment-only reference keeps the base's query and adds the fragment.
  EXPECT_EQ(resolve("http://a?q", "#f"), "http://a?q#f");
  // A base without authority or slash keeps only the reference's path.
  EXPECT_EQ(resolve("urn:x", "y"), "urn:y");
  // Percent-encodings in the base's path are copied as they are; only the last segment is
  // replaced.
  EXPECT_EQ(resolve("file:///tmp/my%20data/x.ttl", "y.ttl"), "file:///tmp/my%20data/y.ttl");
  // Dot segments of an absolute reference are removed; nothing else is normalised.
  EXPECT_EQ(resolve("http://a/", "HTTP://X/a/../B/%7e"), "HTTP://X/B/%7e");
  // Non-ASCII characters are not encoded; only the "." segment goes.
  EXPECT_EQ(resolve("http://a/b", "http://x/é/./ü"), "http://x/é/ü");
  // The base's fragment is never inherited.
  EXPECT_EQ(resolve("http://a/b#frag", ""), "http://a/b");
  // resolve_into replaces what out held rather than appending to it, as the "stale" start shows.
  std::string out = "stale";
  resolve_into("http://a/b/", "c", out);
  EXPECT_EQ(out, "http://a/b/c");
}

TEST(IriCheck, AcceptsValidIris) {
  // A private-use character is accepted here in the query; the refusals below show the same
  // character refused in a path.
  for (const char* text : {
           "http://example.org/",
           "http://example.org/a/b?c=d&e#f",
           "urn:isbn:0451450523",
           "mailto:a@b.example",
           "file:///tmp/x.ttl",
           "http://user:pw@host:8080/p",
           "http://[::1]/",
           "http://[2001:db8::7]:80/",
           "http://[::ffff:192.0.2.1]/",
           "http://[1:2:3:4:5:6:7:8]/",
           "http://[v7.abc:def]/",
           "http://例え.テスト/パス?クエリ#フラグ",
           "http://a/%7Efoo",
           "http://a/?\xee\x80\x80",  // iprivate U+E000 in the query
           "tag:",
           "a+b-c.d:x",
       }) {
    // gtest builds the streamed message only when the check fails, so error() is only called on a
    // failed result.
    EXPECT_TRUE(check_absolute_iri(text).has_value())
        << text << ": " << check_absolute_iri(text).error().message();
  }
}

TEST(IriCheck, RefusesInvalidIris) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "no scheme"},
      {"relative/path", "no scheme"},
      {"1http://a", "no scheme"},
      {"http://a/ b", "invalid character ' ' at 9"},
      {"http://a/<b>", "invalid character '<' at 9"},
      {"http://a/b\\c", "invalid character '\\' at 10"},
      {"http://a/%zz", "invalid percent-encoding at 9"},
      {"http://a/%4", "invalid percent-encoding at 9"},
      {"http://a/\x01", "invalid character U+0001 at 9"},
      {"http://a/#f#g", "invalid character '#' at 11"},
      {"http://[::1/", "unterminated IP literal"},
      {"http://[1:2]/", "invalid IPv6 address [1:2]"},
      {"http://[1::2::3]/", "invalid IPv6 address [1::2::3]"},
      {"http://[vz.a]/", "invalid IPvFuture address [vz.a]"},
      {"http://a:8x/", "invalid character 'x' at 10"},
      {"http://a/é\xee\x80\x80", "invalid character '\xee\x80\x80' at 10"},  // iprivate in a path
      {"http://a/\xff", "invalid UTF-8 at 9"},
  };
  for (const auto& [text, message] : cases) {
    auto result = check_absolute_iri(text);
    // ASSERT stops this iteration before error() is called on a result that holds a value.
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().message(), message) << text;
  }
}

TEST(IriCheck, References) {
  // The empty string and fragment-only or query-only forms are all valid relative references.
  for (const char* text : {"", "a", "../b?c#d", "//host/p", "/abs", "#frag", "a/b:c", "?q"}) {
    EXPECT_TRUE(check_iri_reference(text).has_value()) << text;
  }
  // A relative path's first segment holds no ':' (it would read as a scheme).
  EXPECT_EQ(check_iri_reference("1a:b").error().message(), "invalid character ':' at 2");
  // Relative references are checked character by character as absolute IRIs are; the space here is
  // at position 1.
  EXPECT_EQ(check_iri_reference("a b").error().message(), "invalid character ' ' at 1");
  // An absolute IRI is also a valid reference.
  EXPECT_TRUE(check_iri_reference("http://a/b").has_value());
}

// A scheme needs a letter first and a ':' before any '/': ":x" has an empty scheme, "1a:b" starts
// with a digit, and in "a/b:c" the slash comes first; "x:" passes with nothing after the colon.
TEST(IriCheck, HasScheme) {
  EXPECT_TRUE(has_scheme("http://a"));
  EXPECT_TRUE(has_scheme("x:"));
  EXPECT_FALSE(has_scheme("x"));
  EXPECT_FALSE(has_scheme(":x"));
  EXPECT_FALSE(has_scheme("a/b:c"));
  EXPECT_FALSE(has_scheme("1a:b"));
}

}  // namespace
}  // namespace rdf::iri
