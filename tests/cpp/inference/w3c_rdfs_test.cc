// The RDFS inference tests of the SHACL 1.2 suite: the closure of each data graph, less the data
// graph, must be exactly the test's expected triples. Skipped when the suite is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/inference/rdfs_closure.h"
#include "tests/cpp/inference/turtle_fixture.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

// The RDFS cases live in a subdirectory of the suite. The test is skipped when that directory is
// missing.
const fs::path SUITE = testing::testsuites_dir() / "shacl12-partial/tests/inference-rules/rdfs";

// fs::canonical resolves the path fully, so the base IRI takes the form that path_of can turn back
// into a file. It throws if the file does not exist.
std::string file_iri(const fs::path& path) { return "file://" + fs::canonical(path).string(); }

fs::path path_of(const TermStore& store, TermId iri) {
  std::string text = iri_text(store, iri);
  EXPECT_TRUE(text.starts_with("file://")) << text;
  return fs::path(text.substr(7));
}

void load_file(testing::Loaded& loaded, const fs::path& path) {
  // bare is set because the suite files declare their own prefixes, so PREFIXES is not prepended.
  testing::load_turtle(loaded, read_file(path), file_iri(path), /*bare=*/true);
}

// The value of an optional the suite's files always provide.
template <class T>
T present(std::optional<T> value, std::string_view what) {
  // Throwing lets a manifest missing a required property fail the test with this message, rather
  // than dereferencing an empty optional.
  if (!value) throw std::runtime_error("the manifest lacks " + std::string(what));
  return std::move(*value);
}

struct InferTest {
  std::string name;
  fs::path data;
  std::vector<std::string> expected;  // sorted N-Triples lines
};

// The sht:Infer entries of every manifest that the suite's manifest includes.
std::vector<InferTest> collect_tests() {
  // The top manifest lists other manifests through mf:include. Each of those lists its entries
  // through mf:entries. Each entry's mf:result is a list of three-term lists, and each of those
  // becomes one expected N-Triples line.
  std::vector<InferTest> tests;
  testing::Loaded top;
  load_file(top, SUITE / "manifest.ttl");
  Graph top_graph = build_graph(top.triples);
  const Vocabulary& v = top.vocabulary;
  for (const Triple& include : rows_of(top_graph, GraphCopy::Pos, v.mf_include)) {
    testing::Loaded manifest;
    load_file(manifest, path_of(top.store, include.object));
    Graph graph = build_graph(manifest.triples);
    for (const Triple& entries : rows_of(graph, GraphCopy::Pos, v.mf_entries)) {
      auto members = read_list(graph, entries.object, v);
      // An mf:entries value that is not a readable list is skipped, unlike the required
      // properties, which throw.
      if (!members) continue;
      for (TermId entry : *members) {
        InferTest test;
        test.name = iri_text(manifest.store, entry);
        TermId action = present(first_object(graph, entry, v.mf_action), "mf:action");
        test.data = path_of(manifest.store,
                            present(first_object(graph, action, v.sht_dataGraph), "sht:dataGraph"));
        TermId result = present(first_object(graph, entry, v.mf_result), "mf:result");
        for (TermId row : present(read_list(graph, result, v), "a result list")) {
          std::vector<TermId> spo = present(read_list(graph, row, v), "a triple list");
          if (spo.size() != 3) throw std::runtime_error("a triple list is not three terms long");
          test.expected.push_back(testing::line_of(manifest.store, {spo[0], spo[1], spo[2]}));
        }
        // Sorting lets the expectation be compared with the sorted set difference computed in the
        // test.
        std::sort(test.expected.begin(), test.expected.end());
        tests.push_back(std::move(test));
      }
    }
  }
  return tests;
}

TEST(W3cRdfsInference, ClosureAddsTheExpectedTriples) {
  if (!fs::exists(SUITE)) GTEST_SKIP() << shacl::testing::suite_absent(SUITE);
  std::vector<InferTest> tests = collect_tests();
  // The count catches entries lost through skipped or unreadable lists.
  EXPECT_EQ(tests.size(), 6u);
  for (const InferTest& test : tests) {
    testing::Loaded data;
    load_file(data, test.data);
    auto closed = compute_rdfs_closure(data.triples, data.vocabulary);
    ASSERT_TRUE(closed.has_value()) << test.name;
    std::vector<std::string> before = testing::lines_of(data.store, data.triples);
    std::vector<std::string> after = testing::lines_of(data.store, closed->spo);
    std::vector<std::string> added;
    // Both inputs are sorted by lines_of, as std::set_difference requires. The result holds the
    // closure's lines that are not in the data, compared as text.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    EXPECT_EQ(added, test.expected) << test.name;
  }
}

}  // namespace
}  // namespace shacl
