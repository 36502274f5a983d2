// The W3C SHACL core test suites (SHACL 1.0 and the SHACL 1.2 draft) at full compliance: the
// produced report, normalised, must be isomorphic to the expected one. Known failures are
// listed with their reasons in one file per suite; a failure not listed, or a listed test that
// passes, fails the suite. Skipped when the suites are not present.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "lib/term/isomorphism.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "src/model/file_loader.h"
#include "src/model/graph.h"
#include "src/shapes/compiler.h"
#include "src/validate/run.h"

namespace shacl {
namespace {

namespace fs = std::filesystem;
using rdf::RdfTerm;
using rdf::RdfTriple;

constexpr std::string_view MF = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
constexpr std::string_view SHT = "http://www.w3.org/ns/shacl-test#";
constexpr std::string_view RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view SH = "http://www.w3.org/ns/shacl#";

std::string iri(std::string_view ns, std::string_view local) { return rdf::str_cat(ns, local); }

fs::path suites_dir() {
  const char* env = std::getenv("SHACL_TESTSUITES_DIR");
  return fs::path(env && *env ? env : SHACL_TESTSUITES_DIR);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string base_of(const fs::path& path) { return file_base_iri(fs::canonical(path).string()); }

// A Turtle document as triples with look-ups by subject and predicate.
class Document {
 public:
  explicit Document(const fs::path& path) {
    auto ok = rdf::io::parse_turtle(
        read_file(path), base_of(path),
        [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm*) {
          triples_.push_back(RdfTriple{s, p, o});
        });
    if (!ok) throw std::runtime_error(path.string() + ": " + ok.error().message);
    index();
  }
  explicit Document(std::span<const RdfTriple> triples) : triples_(triples.begin(), triples.end()) {
    index();
  }

  std::vector<RdfTriple> about(const RdfTerm& s) const {
    std::vector<RdfTriple> out;
    auto found = by_subject_.find(key(s));
    if (found != by_subject_.end()) {
      for (size_t i : found->second) out.push_back(triples_[i]);
    }
    return out;
  }
  std::vector<RdfTerm> objects(const RdfTerm& s, std::string_view p) const {
    std::vector<RdfTerm> out;
    for (const RdfTriple& t : about(s)) {
      if (t.predicate.iri().text == p) out.push_back(t.object);
    }
    return out;
  }
  std::optional<RdfTerm> object(const RdfTerm& s, std::string_view p) const {
    auto all = objects(s, p);
    if (all.empty()) return std::nullopt;
    return all.front();
  }
  std::vector<RdfTerm> list(RdfTerm head) const {
    std::vector<RdfTerm> items;
    while (!(head.is_iri() && head.iri().text == iri(RDF, "nil"))) {
      auto first = object(head, iri(RDF, "first"));
      auto rest = object(head, iri(RDF, "rest"));
      if (!first || !rest) break;
      items.push_back(*first);
      head = *rest;
    }
    return items;
  }
  std::vector<RdfTerm> subjects_typed(std::string_view type) const {
    std::vector<RdfTerm> out;
    for (const RdfTriple& t : triples_) {
      if (t.predicate.iri().text == iri(RDF, "type") && t.object.is_iri() &&
          t.object.iri().text == type) {
        out.push_back(t.subject);
      }
    }
    return out;
  }

 private:
  void index() {
    for (size_t i = 0; i < triples_.size(); ++i) by_subject_[key(triples_[i].subject)].push_back(i);
  }
  static std::string key(const RdfTerm& t) { return rdf::ntriples_text(t); }
  std::vector<RdfTriple> triples_;
  std::map<std::string, std::vector<size_t>> by_subject_;
};

fs::path path_of(const RdfTerm& term) {
  return fs::path(term.iri().text.substr(std::string("file://").size()));
}

struct TestCase {
  std::string id;  // path of the test below the suite folder, e.g. core/node/class-001
  fs::path file;   // the manifest that declares it
  RdfTerm node;
};

void collect(const fs::path& manifest_path, const fs::path& root, std::vector<TestCase>& out) {
  Document manifest(manifest_path);
  for (const RdfTerm& m : manifest.subjects_typed(iri(MF, "Manifest"))) {
    for (const RdfTerm& include : manifest.objects(m, iri(MF, "include"))) {
      // The SHACL 1.2 draft suite lacks some of the manifests it includes.
      if (!fs::exists(path_of(include))) continue;
      collect(path_of(include), root, out);
    }
    for (const RdfTerm& list : manifest.objects(m, iri(MF, "entries"))) {
      for (const RdfTerm& entry : manifest.list(list)) {
        auto type = manifest.object(entry, iri(RDF, "type"));
        if (!type || type->iri().text != iri(SHT, "Validate")) continue;
        std::string id = fs::relative(path_of(entry), fs::canonical(root)).string();
        out.push_back(TestCase{id, manifest_path, entry});
      }
    }
  }
}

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
  Document produced(graph.triples());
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
  Document manifest(test.file);
  auto action = manifest.object(test.node, iri(MF, "action"));
  auto expected = manifest.object(test.node, iri(MF, "result"));
  if (!action || !expected) return "malformed entry";
  auto data_term = manifest.object(*action, iri(SHT, "dataGraph"));
  auto shapes_term = manifest.object(*action, iri(SHT, "shapesGraph"));
  if (!data_term || !shapes_term) return "malformed action";
  const bool must_fail = expected->is_iri() && expected->iri().text == iri(SHT, "Failure");

  Shapes shapes{new_term_store(), {}, {}, {}};
  shapes.vocabulary = intern_vocabulary(shapes.store);
  std::vector<Triple> triples;
  if (auto ok =
          load_file(path_of(*shapes_term).string(), SHAPES_BLANK_SCOPE, shapes.store, triples);
      !ok) {
    return must_fail ? "" : "shapes: " + error_display(ok.error());
  }
  shapes.shapes_graph = build_graph(std::move(triples));
  auto set = compile_shapes(shapes.shapes_graph, shapes.store, shapes.vocabulary);
  if (!set) return must_fail ? "" : "compile: " + error_display(set.error());
  shapes.shape_set = std::move(*set);

  TermStore store = clone_store(shapes.store);
  triples.clear();
  if (auto ok = load_file(path_of(*data_term).string(), DATA_BLANK_SCOPE, store, triples); !ok) {
    return must_fail ? "" : "data: " + error_display(ok.error());
  }
  Graph data = build_graph(std::move(triples));
  // A report that states sh:conformanceDisallows sh:Violation was made with warnings allowed.
  bool allow_warnings = false;
  if (!must_fail) {
    for (const RdfTerm& s : manifest.objects(*expected, iri(SH, "conformanceDisallows"))) {
      allow_warnings |= s.is_iri() && s.iri().text == iri(SH, "Violation");
    }
  }
  auto report = run_validation(shapes, store, data, std::nullopt, allow_warnings);
  if (!report) return must_fail ? "" : "validate: " + error_display(report.error());
  if (must_fail) return "validation should have failed";

  std::vector<RdfTriple> want = expected_report(manifest, *expected);
  std::vector<RdfTriple> got = normalised(report->report_graph, want);
  if (rdf::isomorphic(got, want)) return "";
  std::string diff = "report differs; produced:\n";
  for (const RdfTriple& t : got) {
    rdf::str_append(diff, "  ", rdf::ntriples_text(t.subject), " ", rdf::ntriples_text(t.predicate),
                    " ", rdf::ntriples_text(t.object), "\n");
  }
  diff += "expected:\n";
  for (const RdfTriple& t : want) {
    rdf::str_append(diff, "  ", rdf::ntriples_text(t.subject), " ", rdf::ntriples_text(t.predicate),
                    " ", rdf::ntriples_text(t.object), "\n");
  }
  return diff;
}

// Test ids listed as failing, each line "id<TAB or space>reason"; '#' starts a comment line.
std::map<std::string, std::string> expected_failures(const std::string& suite) {
  std::map<std::string, std::string> out;
  fs::path file = fs::path(SHACL_SOURCE_DIR) / "tests/cpp/conformance_shacl" /
                  rdf::str_cat("expected_failures_", suite, ".txt");
  std::istringstream lines(read_file(file));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find_first_of(" \t");
    out[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return out;
}

// `part`: the folder below tests/ whose manifest is run.
void run_suite(const std::string& suite, const fs::path& root, const std::string& part = "core") {
  fs::path manifest = root / "tests" / part / "manifest.ttl";
  if (!fs::exists(manifest)) GTEST_SKIP() << manifest << " is absent";
  std::vector<TestCase> tests;
  collect(manifest, root / "tests", tests);
  std::map<std::string, std::string> known = expected_failures(suite);
  size_t passed = 0;
  for (const TestCase& test : tests) {
    std::string failure;
    try {
      failure = run_test(test);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (const InternalFailure& e) {
      failure = "internal failure: " + e.message;
    }
    const bool listed = known.contains(test.id);
    if (failure.empty()) {
      ++passed;
      EXPECT_FALSE(listed) << test.id << " passes but is listed as an expected failure";
    } else {
      EXPECT_TRUE(listed) << test.id << ": " << failure;
    }
  }
  EXPECT_FALSE(tests.empty());
  std::cout << suite << ": " << passed << " of " << tests.size() << " tests pass, " << known.size()
            << " listed as expected failures\n";
}

TEST(ShaclSuiteTest, Shacl10Core) { run_suite("shacl10", suites_dir() / "shacl10"); }

TEST(ShaclSuiteTest, Shacl12Core) { run_suite("shacl12", suites_dir() / "shacl12-partial"); }

TEST(ShaclSuiteTest, Shacl10Sparql) {
  run_suite("shacl10-sparql", suites_dir() / "shacl10", "sparql");
}

TEST(ShaclSuiteTest, Shacl12Sparql) {
  run_suite("shacl12-sparql", suites_dir() / "shacl12-partial", "sparql");
}

}  // namespace
}  // namespace shacl
