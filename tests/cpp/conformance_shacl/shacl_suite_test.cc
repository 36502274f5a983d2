// The W3C SHACL core test suites (SHACL 1.0 and the SHACL 1.2 draft) at full compliance: the
// produced report, normalised, must be isomorphic to the expected one. Known failures are
// listed with their reasons in one file per suite; a failure not listed, or a listed test that
// passes, fails the suite. Skipped when the suites are not present.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/validator.h"
#include "tests/cpp/conformance_shacl/manifest_document.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl {
namespace {

using namespace conformance;

// The predicates a compared report keeps.
bool kept_predicate(std::string_view p) {
  static const std::set<std::string> kept = {iri(RDF, "type"),
                                             iri(SH, "result"),
                                             iri(SH, "conforms"),
                                             iri(SH, "focusNode"),
                                             iri(SH, "resultPath"),
                                             iri(SH, "resultSeverity"),
                                             iri(SH, "sourceConstraint"),
                                             iri(SH, "sourceConstraintComponent"),
                                             iri(SH, "sourceShape"),
                                             iri(SH, "value"),
                                             iri(SH, "resultMessage")};
  return kept.contains(std::string(p));
}

// The expected report: the result node's triples, those of its results, and the blank-node
// structure under each sh:resultPath.
std::vector<RdfTriple> expected_report(const Document& doc, const RdfTerm& report) {
  std::vector<RdfTriple> out;
  std::vector<RdfTerm> structure;
  for (const RdfTriple& t : doc.about(report)) {
    if (!kept_predicate(t.predicate.iri().text)) continue;
    out.push_back(t);
    if (t.predicate.iri().text != iri(SH, "result")) continue;
    for (const RdfTriple& r : doc.about(t.object)) {
      if (!kept_predicate(r.predicate.iri().text)) continue;
      out.push_back(r);
      if (r.predicate.iri().text == iri(SH, "resultPath") && r.object.is_blank()) {
        structure.push_back(r.object);
      }
    }
  }
  std::set<std::string> seen;
  while (!structure.empty()) {
    RdfTerm node = structure.back();
    structure.pop_back();
    if (!seen.insert(rdf::ntriples_text(node)).second) continue;
    for (const RdfTriple& t : doc.about(node)) {
      out.push_back(t);
      if (t.object.is_blank()) structure.push_back(t.object);
    }
  }
  return out;
}

// The produced report reduced to what the comparison looks at: the same reach as the expected
// report (details are left out), and only the messages the expected report has.
std::vector<RdfTriple> normalised(const rdf::RdfGraph& graph,
                                  const std::vector<RdfTriple>& expected) {
  std::set<std::string> expected_messages;
  for (const RdfTriple& t : expected) {
    if (t.predicate.iri().text == iri(SH, "resultMessage")) {
      expected_messages.insert(rdf::ntriples_text(t.object));
    }
  }
  Document produced({graph.triples().begin(), graph.triples().end()});
  std::vector<RdfTriple> out;
  for (const RdfTerm& report : produced.subjects_typed(iri(SH, "ValidationReport"))) {
    for (RdfTriple& t : expected_report(produced, report)) {
      if (t.predicate.iri().text == iri(SH, "resultMessage") &&
          !expected_messages.contains(rdf::ntriples_text(t.object))) {
        continue;
      }
      out.push_back(std::move(t));
    }
  }
  return out;
}

// Runs one test: "" when it passes, else what went wrong.
std::string run_test(const TestCase& test) {
  Document manifest = read_document(test.file);
  auto action = manifest.object(test.node, iri(MF, "action"));
  auto expected = manifest.object(test.node, iri(MF, "result"));
  if (!action || !expected) return "malformed entry";
  const bool must_fail = expected->is_iri() && expected->iri().text == iri(SHT, "Failure");
  std::expected<LoadedAction, std::string> loaded = load_action(manifest, *action);
  if (!loaded) return must_fail ? "" : loaded.error();
  // A report that states sh:conformanceDisallows sh:Violation was made with warnings allowed.
  ValidationOptions options;
  if (!must_fail) {
    for (const RdfTerm& s : manifest.objects(*expected, iri(SH, "conformanceDisallows"))) {
      options.allow_warnings |= s.is_iri() && s.iri().text == iri(SH, "Violation");
    }
  }
  auto report = validate_loaded(loaded->shapes, loaded->data, options);
  if (!report) return must_fail ? "" : "validate: " + error_display(report.error());
  if (must_fail) return "validation should have failed";

  std::vector<RdfTriple> want = expected_report(manifest, *expected);
  std::vector<RdfTriple> got = normalised(rdf::to_rdf_graph(report->report_graph()), want);
  if (rdf::isomorphic(got, want)) return "";
  return rdf::str_cat("report differs; produced:\n", triples_text(got), "expected:\n",
                      triples_text(want));
}

// `part`: the folder below tests/ whose manifest is run.
void run_suite(const std::string& suite, const fs::path& root, const std::string& part = "core") {
  fs::path manifest = root / "tests" / part / "manifest.ttl";
  if (!fs::exists(manifest)) GTEST_SKIP() << shacl::testing::suite_absent(manifest);
  std::vector<TestCase> tests;
  collect(manifest, root / "tests", iri(SHT, "Validate"), tests);
  run_cases(suite, tests, run_test);
}

TEST(ShaclSuiteTest, Shacl10Core) {
  run_suite("shacl10-core", testing::testsuites_dir() / "shacl10");
}

TEST(ShaclSuiteTest, Shacl12Core) {
  run_suite("shacl12-core", testing::testsuites_dir() / "shacl12-partial");
}

TEST(ShaclSuiteTest, Shacl10Sparql) {
  run_suite("shacl10-sparql", testing::testsuites_dir() / "shacl10", "sparql");
}

TEST(ShaclSuiteTest, Shacl12Sparql) {
  run_suite("shacl12-sparql", testing::testsuites_dir() / "shacl12-partial", "sparql");
}

}  // namespace
}  // namespace shacl
