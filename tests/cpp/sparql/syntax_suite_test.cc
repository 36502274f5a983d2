// The W3C SPARQL syntax tests (sparql10, sparql11, sparql12): positive tests must
// parse, negative tests must fail; known failures are listed with their reasons.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/sparql/syntax/parser.h"
#include "manifest.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::sparql::testing {
namespace {

TEST(SparqlSyntaxSuite, W3C) {
  std::filesystem::path root = suite_root();
  if (!std::filesystem::exists(root)) GTEST_SKIP() << shacl::testing::suite_absent(root);
  // Canonicalising the root makes the relative() keys below match the names in the
  // expected-failures list.
  root = std::filesystem::canonical(root);
  auto expected = read_expected_failures("sparql-query");
  const char* manifests[] = {"sparql10/manifest.ttl", "sparql11/manifest-sparql11-query.ttl",
                             "sparql12/manifest.ttl"};
  std::string report;
  for (const char* m : manifests) {
    std::string error;
    std::vector<TestEntry> entries = read_manifest((root / m).string(), &error);
    ASSERT_TRUE(error.empty()) << error;
    int total = 0, passed = 0;
    for (const TestEntry& e : entries) {
      bool positive = e.type == "PositiveSyntaxTest" || e.type == "PositiveSyntaxTest11";
      bool negative = e.type == "NegativeSyntaxTest" || e.type == "NegativeSyntaxTest11";
      // Entries of other types in the manifest, such as evaluation tests, are skipped.
      if (!positive && !negative) continue;
      // The query path relative to the suite root is the key used to look up known failures.
      std::string key = std::filesystem::relative(e.query, root).string();
      std::optional<std::string> text = try_read_file(e.query);
      ASSERT_TRUE(text) << "cannot read " << e.query;
      // The suites resolve relative IRIs against the query file's location.
      std::expected<Query, rdf::Error> q =
          parse_query("BASE <" + file_iri(e.query) + ">\n" + *text);
      std::string failure;
      // An empty failure text means the outcome was the expected one.
      if (positive && !q) failure = "should parse: " + q.error().message();
      if (!positive && q) failure = "should not parse";
      ++total;
      passed += check_outcome(expected, key, failure);
    }
    // One line per manifest giving passed and total counts; it is printed once every manifest is
    // done.
    report += std::string(m) + ": " + std::to_string(passed) + "/" + std::to_string(total) + "\n";
  }
  std::cout << report;
}

}  // namespace
}  // namespace rdf::sparql::testing
