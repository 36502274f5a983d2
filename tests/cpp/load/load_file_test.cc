// Loading from files: the extension table, error texts, file base IRIs, gzip, streaming.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/util/utf8.h"
#include "src/load/file_loader.h"
#include "tests/cpp/io/gzip_bytes.h"
#include "tests/cpp/load/store_fixture.h"

namespace shacl {
namespace {

namespace fs = std::filesystem;
using rdf::io::testing::gzip_bytes;
using testing::Loaded;

// Each test gets a fresh directory named by the process id, which is cleared before use and
// removed afterwards. canonical_ keeps that directory with symlinks resolved, because the expected
// file IRIs below are all built from the canonical form, while I/O errors name the path as it was
// given.
class LoadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("load_file_test_" + std::to_string(::getpid()));
    // Clears anything left behind by an earlier process that had the same id, so no stale file
    // changes a test's result.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // If the temporary directory is reached through a symlink, dir_ and canonical_ differ. Several
    // tests depend on that difference between the path as given and the base IRI.
    canonical_ = fs::canonical(dir_).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Creates any parent directories, so a name such as "my data/a#b%c~é/x.ttl" works. The stream is
  // opened in binary mode and is a temporary, so the bytes are written unchanged and the file is
  // closed before the path is returned.
  std::string write(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
  std::string canonical_;
};

// Extensions are matched without regard to case. A trailing "/" or "/." is ignored, and ".gz" is
// accepted only on top of a known extension.
TEST(FormatForPath, ExtensionTable) {
  struct Case {
    const char* path;
    RdfFormat format;
    bool gzip;
  };
  const Case cases[] = {
      {"x.nt", RdfFormat::NTriples, false},
      {"a/b.NQ", RdfFormat::NQuads, false},
      {"x.n3", RdfFormat::N3, false},
      {"x.ttl", RdfFormat::Turtle, false},
      {"data.Ttl", RdfFormat::Turtle, false},
      {"x.turtle", RdfFormat::Turtle, false},
      {"x.rdf", RdfFormat::RdfXml, false},
      {"x.xml", RdfFormat::RdfXml, false},
      {"graph.OWL", RdfFormat::RdfXml, false},
      {"x.trig", RdfFormat::TriG, false},
      {"x.json", RdfFormat::JsonLd, false},
      {"x.jsonld", RdfFormat::JsonLd, false},
      {"DATA.TTL.GZ", RdfFormat::Turtle, true},
      {"x.nt.gz", RdfFormat::NTriples, true},
      {"x.trig.Gz", RdfFormat::TriG, true},
      {"dir/x.ttl/", RdfFormat::Turtle, false},
      {"dir/x.ttl/.", RdfFormat::Turtle, false},
      {"./x.ttl", RdfFormat::Turtle, false},
  };
  for (const Case& c : cases) {
    auto got = format_for_path(c.path);
    ASSERT_TRUE(got.has_value()) << c.path;
    // The third field of FileSyntax is expected to be true exactly for the Turtle cases.
    EXPECT_EQ(*got, (FileSyntax{c.format, c.gzip, c.format == RdfFormat::Turtle})) << c.path;
  }
  // These are rejected: a bare or doubled ".gz", ".tar.gz", a name that is only an extension, an
  // empty stem or an empty extension, the names "", "/", "." and "..", and bytes trailing after a
  // known extension.
  for (const char* path : {"shapes.gz", "archive.tar.gz", "data.", ".ttl", "README", "x.ttl.gz.gz",
                           "", "/", "..", "x.ttl/..", ".", "x.gz.ttl.zip", "x.nt\xE2\x80\x8B"}) {
    auto got = format_for_path(path);
    ASSERT_FALSE(got.has_value()) << path;
    EXPECT_EQ(got.error(), Error::parse(std::string("unknown RDF syntax for ") + path));
  }
}

// The escaped forms use uppercase hex. '~' and the UTF-8 'é' are kept as they are. Backslashes
// become '/', and a "\\?\" prefix is dropped while the drive letter stays.
TEST(FileBaseIri, Escapes) {
  EXPECT_EQ(file_base_iri("/tmp/x.ttl"), "file:///tmp/x.ttl");
  EXPECT_EQ(file_base_iri("/tmp/my data/a#b%c~é\"<>?[]^`{|}\x7f\x01\n/x.ttl"),
            "file:///tmp/my%20data/a%23b%25c~é%22%3C%3E%3F%5B%5D%5E%60%7B%7C%7D%7F%01%0A/x.ttl");
  EXPECT_EQ(file_base_iri("\\\\?\\C:\\data\\x.ttl"), "file:///C:/data/x.ttl");
  EXPECT_EQ(file_base_iri("/tmp/a\\b.ttl"), "file:///tmp/a/b.ttl");
  // Bytes that are no UTF-8 character, each escaped: a lone byte, a truncated sequence, a
  // Latin-1 letter, a surrogate's bytes; the characters around them stay as they are.
  EXPECT_EQ(file_base_iri("/tmp/\xff\xe2\x82/caf\xe9-\xed\xa0\x80-\xc3\xa9/x"),
            "file:///tmp/%FF%E2%82/caf%E9-%ED%A0%80-\xc3\xa9/x");
}

// Errors raised before or while opening the file name the path exactly as it was passed, relative
// or absolute. Parser errors instead name the canonical file IRI.
TEST_F(LoadFile, ErrorsNameThePathAsGiven) {
  Loaded l;
  std::string missing = (dir_ / "missing.ttl").string();
  EXPECT_EQ(load_file(missing, 0, l.store, l.triples).error(),
            Error::io(missing + ": No such file or directory (os error 2)"));
  fs::path previous = fs::current_path();
  // Changing into dir_ lets the relative names below resolve inside the test directory. The
  // previous working directory is restored afterwards.
  fs::current_path(dir_);
  EXPECT_EQ(load_file("missing.ttl", 0, l.store, l.triples).error(),
            Error::io("missing.ttl: No such file or directory (os error 2)"));
  EXPECT_EQ(load_file("missing.xyz", 0, l.store, l.triples).error(),
            Error::parse("unknown RDF syntax for missing.xyz"));
  // The explicit length keeps the embedded NUL, which the C-string constructor would stop at.
  std::string with_nul("a\0b.ttl", 7);
  EXPECT_EQ(load_file(with_nul, 0, l.store, l.triples).error(),
            Error::io(with_nul + ": file name contained an unexpected NUL byte"));
  // An empty regular file used as a directory component makes opening fail with ENOTDIR.
  write("file.ttl", "");
  EXPECT_EQ(load_file("file.ttl/x.nt", 0, l.store, l.triples).error(),
            Error::io("file.ttl/x.nt: Not a directory (os error 20)"));
  // Turtle is read whole and checked for UTF-8, so bad bytes are reported as an I/O error against
  // the given path.
  write("bad.ttl", "<http://s> <http://p> \"\xff\" .");
  EXPECT_EQ(load_file("bad.ttl", 0, l.store, l.triples).error(),
            Error::io("bad.ttl: stream did not contain valid UTF-8"));
  write("bad.nt", "<http://s> <http://p> .");
  EXPECT_EQ(load_file("bad.nt", 0, l.store, l.triples).error(),
            Error::parse("file://" + canonical_ +
                         "/bad.nt: line 1, column 23: expected an IRI, a blank node, a literal or "
                         "a triple term as object, found '.'"));
  EXPECT_TRUE(l.triples.empty());
  fs::current_path(previous);
  // A directory name that is not UTF-8 gives a base IRI with its bytes escaped; the file
  // loads, and relative IRIs resolve against it.
  std::string odd = write("\xff/x\xe9.ttl", "<a> <b> <c> .");
  Loaded loaded;
  ASSERT_TRUE(load_file(odd, 0, loaded.store, loaded.triples).has_value());
  // Relative IRIs replace the last segment of the base, so only the escaped directory byte shows
  // here and the file name does not.
  EXPECT_EQ(loaded.text(), "<file://" + canonical_ + "/%FF/a> <file://" + canonical_ +
                               "/%FF/b> <file://" + canonical_ + "/%FF/c>\n");
  // And an error names the escaped base IRI.
  std::string broken = write("\xff/y\xe9.ttl", "<a> <b> .");
  Loaded failed;
  EXPECT_EQ(load_file(broken, 0, failed.store, failed.triples).error(),
            Error::parse("file://" + canonical_ +
                         "/%FF/y%E9.ttl: line 1, column 9: expected an object, found '.'"));
}

TEST_F(LoadFile, WholeTextsReadInBlocksOnThePool) {
  // Blocks of 7 bytes: two-byte and four-byte characters straddle block ends.
  const std::string text =
      "<http://s> <http://p> \"xxxx\xC3\xA9"
      "abcd\xF0\x9F\x98\x80 x\" .\n";
  ASSERT_EQ(text.substr(27, 2), "\xC3\xA9");          // across the end of block 4
  ASSERT_EQ(text.substr(33, 4), "\xF0\x9F\x98\x80");  // across the end of block 5
  // Each call overwrites the same file name with either the plain or the gzipped bytes and reads
  // it back in blocks of 7.
  auto read = [&](const std::string& bytes, unsigned threads, bool gzip = false) {
    std::string path = write(gzip ? "t.ttl.gz" : "t.ttl", gzip ? gzip_bytes(bytes) : bytes);
    auto reader = rdf::io::Reader::open_file(path, gzip);
    EXPECT_TRUE(reader);
    return read_whole(std::move(*reader), path, threads, 7);
  };
  for (unsigned threads : {1u, 2u, 4u}) {
    EXPECT_EQ(read(text, threads).value(), text) << threads;
    EXPECT_EQ(read(text, threads, true).value(), text) << threads;
    // Malformed sequences anywhere, at block ends included, are found.
    for (size_t at : {size_t{0}, size_t{6}, size_t{7}, size_t{13}, text.size() - 1}) {
      for (std::string bad : {"\xff", "\xC3", "\x80", "\xF0\x9F\x98"}) {
        std::string bytes = text;
        bytes.replace(at, 1, bad);
        auto result = read(bytes, threads);
        ASSERT_FALSE(result) << threads << " " << at;
        // The message uses dir_ rather than canonical_, because read_whole names the path it was
        // handed.
        EXPECT_EQ(result.error().message,
                  dir_.string() + "/t.ttl: stream did not contain valid UTF-8");
      }
    }
    // Any byte replaced, at any place of a block: the blocks, checked as they are read,
    // agree with a check of the whole text.
    for (size_t at = 0; at < text.size(); ++at) {
      // Replacing a byte with "a" or "\xC3\xA9" keeps the text valid unless it splits a multibyte
      // character. is_valid decides the expected outcome in each case.
      for (std::string bad : {"\xff", "\xC3", "\x80", "\xF0\x9F\x98", "a", "\xC3\xA9"}) {
        std::string bytes = text;
        bytes.replace(at, 1, bad);
        EXPECT_EQ(read(bytes, threads).has_value(), rdf::utf8::is_valid(bytes))
            << threads << " " << at << " " << bad;
      }
    }
  }
  // Too small for two blocks, empty.
  EXPECT_EQ(read("<a> <b> <c> .", 2).value(), "<a> <b> <c> .");
  // An empty file reads as an empty string, not as an error.
  EXPECT_EQ(read("", 2).value(), "");
}

// "<>" resolves to the base itself and "<y>" to a sibling of it. The symlink case expects the
// target's path, and the backslash in a file name becomes a '/' in the base.
TEST_F(LoadFile, BaseIriIsTheCanonicalFileIri) {
  const std::string doc = "<> <http://p> <y> .\n";
  std::string plain = write("my data/a#b%c~é/x.ttl", doc);
  std::string odd_name = write("a\\b.ttl", doc);
  std::string target = write("elsewhere/t.nt.ttl", doc);
  fs::create_symlink(target, dir_ / "link.ttl");
  struct Case {
    std::string path;
    std::string base;
  };
  const Case cases[] = {
      {plain, "file://" + canonical_ + "/my%20data/a%23b%25c~é/x.ttl"},
      {odd_name, "file://" + canonical_ + "/a/b.ttl"},
      {(dir_ / "link.ttl").string(), "file://" + canonical_ + "/elsewhere/t.nt.ttl"},
  };
  for (const Case& c : cases) {
    Loaded l;
    ASSERT_TRUE(load_file(c.path, DATA_BLANK_SCOPE, l.store, l.triples).has_value()) << c.path;
    // The text is cut just after the last '/', for example ".../elsewhere/", which "<y>" is
    // resolved against.
    std::string dir = c.base.substr(0, c.base.rfind('/') + 1);
    EXPECT_EQ(l.text(), "<" + c.base + "> <http://p> <" + dir + "y>\n") << c.path;
  }
}

// A file made of two gzip members yields the statements of both, so reading continues past the end
// of the first member. The upper-case ".GZ" is also accepted.
TEST_F(LoadFile, GzipMembersAndTruncation) {
  const std::string a = "<http://s> <http://p> <http://a> .\n";
  const std::string b = "<http://s> <http://p> <http://b> .\n";
  for (const char* ext : {".ttl.gz", ".nt.GZ"}) {
    Loaded one, two;
    std::string one_path = write(std::string("one") + ext, gzip_bytes(a));
    std::string two_path = write(std::string("two") + ext, gzip_bytes(a) + gzip_bytes(b));
    ASSERT_TRUE(load_file(one_path, 0, one.store, one.triples).has_value());
    EXPECT_EQ(one.text(), "<http://s> <http://p> <http://a>\n");
    ASSERT_TRUE(load_file(two_path, 0, two.store, two.triples).has_value());
    EXPECT_EQ(two.text(), "<http://s> <http://p> <http://a>\n<http://s> <http://p> <http://b>\n");
  }
  // A truncated stream is an I/O error: named by the path for Turtle (read whole),
  // by the base IRI for a streamed syntax.
  std::string z = gzip_bytes(a + b);
  Loaded l;
  // Dropping the last 6 bytes cuts into the 8-byte gzip trailer.
  std::string ttl = write("cut.ttl.gz", z.substr(0, z.size() - 6));
  std::string nt = write("cut.nt.gz", z.substr(0, z.size() - 6));
  EXPECT_EQ(load_file(ttl, 0, l.store, l.triples).error(),
            Error::io(ttl + ": unexpected end of gzip stream"));
  EXPECT_EQ(load_file(nt, 0, l.store, l.triples).error(),
            Error::io("file://" + canonical_ + "/cut.nt.gz: unexpected end of gzip stream"));
  // Bytes that are not gzip at all fail zlib's header check. The error names the base IRI, because
  // TriG is a streamed syntax.
  std::string corrupt = write("corrupt.trig.gz", "not gzip at all");
  EXPECT_EQ(load_file(corrupt, 0, l.store, l.triples).error(),
            Error::io("file://" + canonical_ +
                      "/corrupt.trig.gz: corrupt gzip stream: incorrect header check"));
}

// Graph names from N-Quads and TriG are dropped and all statements land in one triple list. l is
// reused, so the second load adds to the first.
TEST_F(LoadFile, StreamedSyntaxesMergeGraphs) {
  Loaded l;
  std::string nq = write("x.nq", "<http://s> <http://p> <http://o> <http://g> .\n");
  std::string trig = write("x.trig", "<http://g> { <http://s> <http://p> <http://o2> }");
  ASSERT_TRUE(load_file(nq, 0, l.store, l.triples).has_value());
  ASSERT_TRUE(load_file(trig, 0, l.store, l.triples).has_value());
  EXPECT_EQ(l.text(), "<http://s> <http://p> <http://o>\n<http://s> <http://p> <http://o2>\n");
  // An empty file in each of these syntaxes loads without error and adds no triples, so the count
  // stays at the 2 already loaded.
  for (const char* name : {"empty.nt", "empty.ttl", "empty.jsonld", "empty.rdf", "empty.n3"}) {
    std::string empty = write(name, "");
    auto loaded = load_file(empty, 0, l.store, l.triples);
    ASSERT_TRUE(loaded.has_value()) << name << ": " << loaded.error().message;
    EXPECT_EQ(l.triples.size(), 2u) << name;
  }
}

}  // namespace
}  // namespace shacl
