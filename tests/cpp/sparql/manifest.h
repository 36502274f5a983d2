// W3C test manifests of the SPARQL suites: reading the manifest graphs and
// listing the tests they describe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/term/rdf_term.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::sparql::testing {

inline constexpr std::string_view MF = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
inline constexpr std::string_view QT = "http://www.w3.org/2001/sw/DataAccess/tests/test-query#";

struct TestEntry {
  std::string id;    // the entry's IRI
  std::string type;  // local name of the rdf:type in mf:, e.g. PositiveSyntaxTest11
  std::string name;
  std::string query;                    // file path of the query
  std::vector<std::string> data;        // qt:data file paths
  std::vector<std::string> graph_data;  // qt:graphData file paths (their IRIs name the graphs)
  std::vector<std::string> graph_data_iris;
  std::string result;            // file path of the expected result, if any
  std::string manifest;          // the manifest file that lists the entry
  bool lax_cardinality = false;  // mf:resultCardinality mf:LaxCardinality
};

// All entries reachable from the manifest file at `path` through mf:include.
std::vector<TestEntry> read_manifest(const std::string& path, std::string* error);

using shacl::testing::check_outcome;
using shacl::testing::file_iri;
using shacl::testing::file_path;
using shacl::testing::read_expected_failures;
using shacl::testing::try_read_file;

// The sparql-query suite folder.
inline std::filesystem::path suite_root() {
  return shacl::testing::testsuites_dir() / "sparql-query";
}

}  // namespace rdf::sparql::testing
