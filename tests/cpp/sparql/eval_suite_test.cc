// The W3C SPARQL evaluation tests (sparql10, sparql11, sparql12): each query is
// run over its data in a MemoryDataset and its results compared with the
// expected ones; known failures are listed with their reasons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "absl/container/flat_hash_map.h"
#include "lib/sparql/algebra/walk.h"
#include "lib/sparql/engine.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"
#include "lib/term/isomorphism.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "manifest.h"
#include "results.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::sparql::testing {
namespace {

namespace fs = std::filesystem;

// Blank nodes of each loaded file get labels of their own (with a '_', which
// the engine's fresh labels never have).
RdfTerm relabel(const RdfTerm& t, int file) {
  // For example, `_:b1` read from file 2 becomes `_:f2_b1`. The same label in two loaded files
  // therefore names two different nodes, as it does in RDF.
  if (t.is_blank()) return make_blank(str_cat("f", file, "_", t.blank().label));
  // A triple term is rebuilt with each of its parts relabelled recursively, so blank nodes nested
  // inside quoted triples get the file's prefix too.
  if (t.is_triple()) {
    const TripleParts& p = *t.triple().parts;
    return make_triple(relabel(p.subject, file), relabel(p.predicate, file),
                       relabel(p.object, file));
  }
  // IRIs and literals are returned unchanged.
  return t;
}

// Adds every triple or quad read from `path` to `ds`, each term relabelled with `file`. On a read
// failure it returns false with `error` set and adds nothing from this file; triples from earlier
// calls stay in `ds`.
bool load(MemoryDataset& ds, const std::string& path, const RdfTerm* graph, int file,
          std::string* error) {
  std::vector<std::pair<RdfTriple, std::optional<RdfTerm>>> quads;
  if (!read_rdf_quads(path, quads, error)) return false;
  for (const auto& [t, g] : quads) {
    // A graph passed by the caller overrides the quad's own graph. With neither, the triple goes
    // to the default graph (null name).
    const RdfTerm* name = graph ? graph : (g ? &*g : nullptr);
    ds.add(relabel(t.subject, file), relabel(t.predicate, file), relabel(t.object, file), name);
  }
  return true;
}

// Keeps the first copy of each row and preserves order, comparing each row with all rows kept so
// far. The work is quadratic, and rows equal under `==` collapse to one.
std::vector<SolutionRow> dedupe(std::vector<SolutionRow> rows) {
  std::vector<SolutionRow> out;
  for (SolutionRow& r : rows) {
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(std::move(r));
  }
  return out;
}

// Runs one test; the reason it fails, or nothing.
std::optional<std::string> run(const TestEntry& e, bool optimize) {
  // The steps run in a fixed order: read and parse the query, load every data file, call `build`,
  // evaluate, then compare by query form. Any failing step returns its reason at once.
  std::optional<std::string> text = try_read_file(e.query);
  if (!text) return "cannot read the query";
  // The query is given a BASE of its own file's IRI. Relative IRIs in the query then resolve
  // against the suite folder, where `file_path` maps them back to files.
  std::expected<Query, rdf::Error> query =
      parse_query("BASE <" + file_iri(e.query) + ">\n" + *text);
  if (!query) return "parse error: " + query.error().message();

  MemoryDataset ds;
  std::string error;
  // One counter serves all loads below, so every file, whether data, graph data or FROM, gets a
  // distinct blank-node prefix.
  int file = 0;
  for (const std::string& d : e.data) {
    if (!load(ds, d, nullptr, file++, &error)) return "data: " + error;
  }
  std::vector<std::string> loaded;
  // `graph_data` and `graph_data_iris` are filled together by the manifest reader, so index `i`
  // names the same entry in both.
  for (size_t i = 0; i < e.graph_data.size(); ++i) {
    RdfTerm name = make_iri(e.graph_data_iris[i]);
    if (!load(ds, e.graph_data[i], &name, file++, &error)) return "graph data: " + error;
    // Recorded so that a FROM or FROM NAMED clause naming the same IRI does not load the file a
    // second time.
    loaded.push_back(e.graph_data_iris[i]);
  }
  // FROM and FROM NAMED name files of the suite: they become graphs of the dataset.
  std::vector<std::string> named = query->default_graphs;
  named.insert(named.end(), query->named_graphs.begin(), query->named_graphs.end());
  for (const std::string& g : named) {
    if (std::find(loaded.begin(), loaded.end(), g) != loaded.end()) continue;
    std::string path = file_path(g).string();
    // A FROM IRI with no file in the suite is skipped. That graph is then simply absent from the
    // dataset rather than being an error.
    if (!fs::exists(path)) continue;
    RdfTerm name = make_iri(g);
    if (!load(ds, path, &name, file++, &error)) return "FROM data: " + error;
    loaded.push_back(g);
  }
  // Runs once, after every add and before evaluation.
  ds.build();

  EvalOptions options;
  options.optimize = optimize;
  std::expected<QueryResult, rdf::Error> result = evaluate_query(*query, ds, {}, options);
  if (!result) return "evaluation error: " + result.error().message();

  // CONSTRUCT and DESCRIBE results are compared as graphs up to isomorphism, so blank-node labels
  // on either side do not matter.
  if (query->form == QueryForm::Construct || query->form == QueryForm::Describe) {
    std::vector<RdfTriple> actual;
    Triples& triples = std::get<Triples>(result->value);
    RdfTriple t;
    while (true) {
      // `next` yields an error, false at the end of the stream, or true with `t` filled.
      auto more = triples.next(t);
      if (!more) return "evaluation error: " + more.error().message();
      if (!*more) break;
      actual.push_back(t);
    }
    std::optional<std::vector<RdfTriple>> expected = read_rdf(e.result, &error);
    if (!expected) return "expected graph: " + error;
    if (!isomorphic(actual, *expected)) {
      return str_cat("graph differs (", actual.size(), " triples, ", expected->size(),
                     " expected)");
    }
    return std::nullopt;
  }
  std::optional<ResultSet> expected = read_result_set(e.result, &error);
  if (!expected) return "expected results: " + error;
  // An ASK result passes only when the expected file holds a boolean with the same value.
  if (query->form == QueryForm::Ask) {
    if (!expected->is_boolean) return "expected solutions, got a boolean";
    if (std::get<bool>(result->value) != expected->boolean) return "wrong boolean";
    return std::nullopt;
  }
  if (expected->is_boolean) return "expected a boolean";
  Solutions& solutions = std::get<Solutions>(result->value);
  std::vector<SolutionRow> actual;
  SolutionRow row;
  std::vector<int> position;
  // Maps each expected variable to its column in the actual results, or -1 when absent. For
  // example, expected `(?b ?a)` against actual `(?a ?b ?c)` gives `{1, 0}`.
  for (const std::string& v : expected->variables) {
    auto it = std::find(solutions.variables().begin(), solutions.variables().end(), v);
    position.push_back(it == solutions.variables().end()
                           ? -1
                           : static_cast<int>(it - solutions.variables().begin()));
  }
  while (true) {
    auto more = solutions.next(row);
    if (!more) return "evaluation error: " + more.error().message();
    if (!*more) break;
    // Rows are laid out in the expected variable order. Columns the engine lacks stay unbound, and
    // actual columns the expected results lack are dropped.
    SolutionRow aligned(position.size());
    for (size_t i = 0; i < position.size(); ++i) {
      if (position[i] >= 0) aligned[i] = row[static_cast<size_t>(position[i])];
    }
    // Expected results read from CSV get their actual rows passed through `csv_row` before
    // comparison.
    actual.push_back(expected->csv ? csv_row(aligned) : std::move(aligned));
  }
  // Order is checked only if the expected results say so or the query has an ORDER BY anywhere in
  // its pattern.
  bool ordered = expected->ordered || find_solution_modifier<OrderBy>(query->pattern) != nullptr;
  std::vector<SolutionRow> want = expected->rows;
  // Under lax cardinality only which rows occur matters, so duplicates are removed on both sides.
  if (e.lax_cardinality) {
    actual = dedupe(std::move(actual));
    want = dedupe(std::move(want));
  }
  // Rows are compared as a multiset first (false), so a content mismatch is reported as such, not
  // as an ordering problem.
  if (!same_solutions(actual, want, false)) {
    std::string detail;
    // With this variable set, both row lists are appended; an unbound value shows as `-`.
    if (std::getenv("SPARQL_TEST_VERBOSE")) {
      auto show = [&](const std::vector<SolutionRow>& rows) {
        for (const SolutionRow& r : rows) {
          detail += "\n   ";
          for (const auto& t : r) detail += " " + (t ? ntriples_text(*t) : std::string("-"));
        }
      };
      detail += "\n  actual:";
      show(actual);
      detail += "\n  expected:";
      show(want);
    }
    return str_cat("solutions differ (", actual.size(), " rows, ", want.size(), " expected)",
                   detail);
  }
  // Reached only when the same rows are present, so this failure can only be about order.
  if (ordered && !same_solutions(actual, want, true)) return "solutions in the wrong order";
  return std::nullopt;
}

// Each of the four manifests is read with its includes. Every evaluation test in it runs with and
// without the optimiser, and the outcome is checked against the expected-failure list.
TEST(SparqlEvalSuite, W3C) {
  fs::path root = suite_root();
  // Without the suite folder the test is skipped rather than failed.
  if (!fs::exists(root)) GTEST_SKIP() << shacl::testing::suite_absent(root);
  // Resolved once so the manifest-relative keys below are computed against a single absolute root.
  root = fs::canonical(root);
  auto expected = read_expected_failures("sparql-query");
  const char* manifests[] = {"sparql10/manifest.ttl", "sparql11/manifest-sparql11-query.ttl",
                             "sparql11/manifest-sparql11-results.ttl", "sparql12/manifest.ttl"};
  int total_1011 = 0, passed_1011 = 0;
  std::string report;
  for (const char* m : manifests) {
    std::string error;
    std::vector<TestEntry> entries = read_manifest((root / m).string(), &error);
    ASSERT_TRUE(error.empty()) << error;
    int total = 0, passed = 0;
    for (const TestEntry& e : entries) {
      // Syntax and other test kinds listed in the same manifests are skipped and not counted.
      if (e.type != "QueryEvaluationTest" && e.type != "CSVResultFormatTest") continue;
      // The entry's name: its manifest's folder and the fragment of its IRI.
      std::string key = fs::relative(fs::path(e.manifest).parent_path(), root).string() + "/" +
                        e.id.substr(e.id.rfind('#') + 1);
      std::optional<std::string> failure = run(e, true);
      // The optimiser never changes an outcome.
      std::optional<std::string> plain = run(e, false);
      // Only pass versus fail must agree between the two runs; two different failure reasons are
      // not reported.
      if (failure.has_value() != plain.has_value()) {
        ADD_FAILURE() << key << ": with the optimiser " << failure.value_or("passes")
                      << ", without it " << plain.value_or("passes");
      }
      ++total;
      // `check_outcome`'s result is added to this manifest's pass count.
      passed += check_outcome(expected, key, failure.value_or(""));
    }
    // sparql12 tests are reported but kept out of the threshold below.
    if (std::string(m).find("sparql12") == std::string::npos) {
      total_1011 += total;
      passed_1011 += passed;
    }
    report += str_cat(m, ": ", passed, "/", total, "\n");
  }
  std::cout << report;
  // The threshold compares with integers only. For example, 500 tests need 490 passes: 490·100 =
  // 49000 ≥ 500·98.
  EXPECT_GE(passed_1011 * 100, total_1011 * 98) << "below 98% of the sparql10 and sparql11 tests";
}

}  // namespace
}  // namespace rdf::sparql::testing
