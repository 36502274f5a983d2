// The W3C SPARQL syntax tests (sparql10, sparql11, sparql12): positive tests must
// parse, negative tests must fail; known failures are listed with their reasons.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "lib/sparql/syntax/parser.h"
#include "manifest.h"

namespace rdf::sparql::testing {
namespace {

std::map<std::string, std::string> expected_failures(const std::string& file) {
  std::map<std::string, std::string> out;
  std::optional<std::string> text = read_file(file);
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    out[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return out;
}

TEST(SparqlSyntaxSuite, W3C) {
  std::filesystem::path root = suite_root();
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no test suite at " << root;
  root = std::filesystem::canonical(root);
  auto expected = expected_failures(std::string(SHACL_SOURCE_DIR) +
                                    "/tests/cpp/sparql/syntax_expected_failures.txt");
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
      if (!positive && !negative) continue;
      std::string key = std::filesystem::relative(e.query, root).string();
      std::optional<std::string> text = read_file(e.query);
      ASSERT_TRUE(text) << "cannot read " << e.query;
      // The suites resolve relative IRIs against the query file's location.
      std::expected<Query, std::string> q =
          parse_query("BASE <" + file_iri(e.query) + ">\n" + *text);
      bool ok = positive ? q.has_value() : !q.has_value();
      ++total;
      passed += ok;
      bool listed = expected.count(key) > 0;
      if (!ok && !listed) {
        ADD_FAILURE() << key << (positive ? " should parse: " + q.error() : " should not parse");
      } else if (ok && listed) {
        ADD_FAILURE() << key << " passes but is listed as an expected failure";
      }
    }
    report += std::string(m) + ": " + std::to_string(passed) + "/" + std::to_string(total) + "\n";
  }
  std::cout << report;
}

}  // namespace
}  // namespace rdf::sparql::testing
