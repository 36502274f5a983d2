// The inference-rules tests of the SHACL 1.2 draft suite (sht:Infer): the data graph after the
// "rules-iterated" inference step, less the data itself, must be isomorphic to the expected
// triples. Known failures are listed with their reasons; a listed test that passes fails the
// suite. Skipped when the suite is not present.
#include <gtest/gtest.h>

#include <iostream>

#include "src/inference/inference_mode.h"
#include "src/load/file_loader.h"
#include "src/shapes/compiler.h"
#include "src/store/term_export.h"
#include "src/validator.h"
#include "tests/cpp/conformance_shacl/manifest_document.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl {
namespace {

using namespace conformance;

void collect_infer(const fs::path& manifest_path, const fs::path& root,
                   std::vector<TestCase>& out) {
  collect(manifest_path, root, iri(SHT, "Infer"), out);
}

// The expected triples: a list of (s p o) lists, or a Turtle file of them.
std::vector<RdfTriple> expected_triples(const Document& manifest, const RdfTerm& result) {
  if (result.is_iri() && result.iri().text != iri(RDF, "nil")) {
    return read_document(path_of(result)).triples();
  }
  std::vector<RdfTriple> out;
  for (const RdfTerm& row : manifest.list(result)) {
    std::vector<RdfTerm> parts = manifest.list(row);
    if (parts.size() == 3) out.push_back(RdfTriple{parts[0], parts[1], parts[2]});
  }
  return out;
}

std::string run_test(const TestCase& test) {
  Document manifest = read_document(test.file);
  auto action = manifest.object(test.node, iri(MF, "action"));
  auto expected = manifest.object(test.node, iri(MF, "result"));
  if (!action || !expected) return "malformed entry";
  std::expected<LoadedAction, std::string> loaded = load_action(manifest, *action);
  if (!loaded) return loaded.error();
  const Shapes& shapes = loaded->shapes;
  auto& [store, data] = loaded->data;
  auto inferred = apply_inference(InferenceMode::RulesIterated, data, shapes.shape_set,
                                  shapes.shapes_graph, store, shapes.vocabulary,
                                  shapes.expressions);
  if (!inferred) return "infer: " + error_display(inferred.error());
  std::vector<RdfTriple> got;
  for (const Triple& t : inferred->spo) {
    if (std::binary_search(data.spo.begin(), data.spo.end(), t)) continue;
    got.push_back(RdfTriple{export_term(store, t.subject), export_term(store, t.predicate),
                            export_term(store, t.object)});
  }
  std::vector<RdfTriple> want = expected_triples(manifest, *expected);
  if (rdf::isomorphic(got, want)) return "";
  return rdf::str_cat("inferred triples differ; produced:\n", triples_text(got), "expected:\n",
                      triples_text(want));
}

TEST(ShaclSuiteTest, Shacl12InferenceRules) {
  fs::path manifest =
      testing::testsuites_dir() / "shacl12-partial/tests/inference-rules/manifest.ttl";
  if (!fs::exists(manifest)) GTEST_SKIP() << shacl::testing::suite_absent(manifest);
  std::vector<TestCase> tests;
  collect_infer(manifest, testing::testsuites_dir() / "shacl12-partial/tests", tests);
  run_cases("shacl12-rules", tests, run_test);
}

}  // namespace
}  // namespace shacl
