// The N3 parser tests (N3Tests/manifest-parser.ttl) and the Turtle tests read
// as N3 (TurtleTests/manifest.ttl). Inputs refused by design (formulae,
// variables) and other known failures are listed with their reasons in
// n3.txt. Skipped when the suites are not present.
#include <gtest/gtest.h>

#include "lib/io/turtle/n3_parser.h"
#include "tests/cpp/rdfxml_jsonld/manifest.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::testing {
namespace {

void run_n3_suite(const std::string& manifest) {
  auto root = testsuites_dir() / "n3";
  auto path = root / manifest;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << shacl::testing::suite_absent(path);
  auto entries = read_manifest(path, root, "https://w3c.github.io/N3/tests/");
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_FALSE(entries->empty());
  TextParser parse = [](std::string_view t, std::string_view b, io::StatementSink s) {
    return io::parse_n3(t, b, s);
  };
  run_entries("N3 " + manifest, *entries, parse, read_expected_failures("n3"));
}

TEST(W3cN3, ParserTests) { run_n3_suite("N3Tests/manifest-parser.ttl"); }
TEST(W3cN3, TurtleTests) { run_n3_suite("TurtleTests/manifest.ttl"); }

}  // namespace
}  // namespace rdf::testing
