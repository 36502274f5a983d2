// The W3C RDF/XML suites (RDF 1.1, and RDF 1.2 which includes it): negative
// syntax and evaluation tests. Known failures are listed with their reasons in
// rdf-xml.txt. Skipped when the suites are not present.
#include <gtest/gtest.h>

#include "lib/io/rdfxml/rdfxml_parser.h"
#include "tests/cpp/rdfxml_jsonld/manifest.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::testing {
namespace {

TEST(W3cRdfXml, Rdf11AndRdf12) {
  auto root = testsuites_dir() / "rdf-syntax";
  auto top = root / "rdf12" / "rdf-xml" / "manifest.ttl";
  if (!std::filesystem::exists(top)) GTEST_SKIP() << shacl::testing::suite_absent(top);
  auto entries = read_manifest(top, root);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  TextParser parse = [](std::string_view t, std::string_view b, io::StatementSink s) {
    return io::parse_rdfxml(t, b, s);
  };
  auto expected = read_expected_failures("rdf-xml");
  std::vector<ManifestEntry> rdf11, rdf12;
  for (const ManifestEntry& e : *entries) (e.id.starts_with("rdf11/") ? rdf11 : rdf12).push_back(e);
  auto [p11, n11] = run_entries("RDF/XML rdf11", rdf11, parse, expected);
  auto [p12, n12] = run_entries("RDF/XML rdf12", rdf12, parse, expected);
  EXPECT_EQ(n11, 166);
  EXPECT_EQ(n12, 31);
}

}  // namespace
}  // namespace rdf::testing
