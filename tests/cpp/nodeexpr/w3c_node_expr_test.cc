// The SHACL 1.2 node-expression tests (sht:EvalNodeExpr) of the W3C suite: each test file is the
// data graph and the shapes graph; the expression is evaluated for the test's focus node and
// compared with the expected list, in order unless sht:ignoreOrder is true. The expression is
// compiled and its queries prepared, as in a validation run. Known failures are listed with their
// reasons in shacl12-node-expr.txt; a failure not listed, or a listed test that passes, fails the
// suite. Skipped when the suite is not present.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/nodeexpr/eval.h"
#include "src/nodeexpr/query_cache.h"
#include "src/nodeexpr/tree.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"
#include "src/validate/node_conforms.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view MF = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
constexpr std::string_view SHT = "http://www.w3.org/ns/shacl-test#";

fs::path node_expr_dir() { return testing::testsuites_dir() / "shacl12-partial/tests/node-expr"; }

// One test file loaded as data and shapes graph, with its compiled shapes.
struct TestFile {
  fs::path path;
  TermStore store = new_term_store();
  Vocabulary v = intern_vocabulary(store);
  Graph graph;
  std::optional<ShapeSet> shape_set;
  std::string problem;  // why the file cannot be run, if it cannot

  explicit TestFile(const fs::path& file) : path(file) {
    std::vector<Triple> triples;
    auto ok = parse_text(testing::read_file(file), RdfFormat::Turtle, testing::file_iri(file),
                         SHAPES_BLANK_SCOPE, store, triples);
    if (!ok) {
      problem = error_display(ok.error());
      return;
    }
    graph = build_graph(std::move(triples));
    auto set = compile_shapes(graph, store, v);
    if (set) {
      shape_set = std::move(*set);
    } else {
      problem = "shapes do not compile: " + error_display(set.error());
    }
  }

  std::optional<TermId> iri(std::string_view base, std::string_view local) const {
    return find_iri(store, rdf::str_cat(base, local));
  }
  std::optional<TermId> object(TermId s, std::optional<TermId> p) const {
    if (!p) return std::nullopt;
    return first_object(graph, s, *p);
  }
  std::vector<TermId> objects(TermId s, std::optional<TermId> p) const {
    std::vector<TermId> out;
    if (!p) return out;
    for (const Triple& t : objects_of(graph, s, *p)) out.push_back(t.object);
    return out;
  }
  std::string text(TermId id) const { return ntriples_text(export_term(store, id)); }
};

std::string texts(const TestFile& f, const std::vector<TermId>& ids) {
  std::string out = "(";
  for (TermId id : ids) rdf::str_append(out, " ", f.text(id));
  return out + " )";
}

// Runs one entry; the empty text on success, else what went wrong.
std::string run_entry(TestFile& f, TermId entry) {
  if (!f.problem.empty()) return f.problem;
  std::optional<TermId> action = f.object(entry, f.iri(MF, "action"));
  if (!action) return "no mf:action";
  std::optional<TermId> expr = f.object(*action, f.iri(SHT, "nodeExpr"));
  if (!expr) return "no sht:nodeExpr";
  std::optional<TermId> result_head = f.object(entry, f.iri(MF, "result"));
  std::optional<std::vector<TermId>> expected =
      result_head ? read_list(f.graph, *result_head, f.v) : std::nullopt;
  if (!expected) return "mf:result is not a list";
  // Without a focus node the expression is evaluated for a fresh node that nothing mentions.
  std::optional<TermId> focus = f.object(*action, f.iri(SHT, "focusNode"));
  if (!focus) {
    focus = intern_term(f.store, rdf::make_blank("no-focus"), DATA_BLANK_SCOPE);
  }
  std::optional<TermId> ignore = f.object(*action, f.iri(SHT, "ignoreOrder"));
  bool ignore_order = ignore && term_text(f.store, *ignore) == "true";
  std::vector<ExprVariable> variables;
  const std::string scope_prefix = rdf::str_cat(SHT, "scope-");
  for (const Triple& t : rows_of(f.graph, GraphCopy::Spo, *action)) {
    std::string predicate = iri_text(f.store, t.predicate);
    if (predicate.starts_with(scope_prefix)) {
      variables.push_back({predicate.substr(scope_prefix.size()), t.object});
    }
  }
  NodeExprContext context{f.graph,
                          f.graph,
                          f.v,
                          intern_node_expr_vocabulary(f.store),
                          variables,
                          &*f.shape_set,
                          node_expr_shape_test};
  ExprTreeBuilder builder(f.graph, f.store, f.v);
  builder.add(*expr);
  const ExprTree tree = std::move(builder).finish();
  NodeExprQueries queries(f.graph, f.graph, f.store);
  context.tree = &tree;
  context.queries = &queries;
  std::expected<NodeList, Error> got = eval_node_expr(*expr, *focus, context, f.store, 0);
  if (!got) return error_display(got.error());
  std::vector<TermId> want = *expected;
  NodeList have = *got;
  if (ignore_order) {
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
  }
  if (have == want) return "";
  return rdf::str_cat("got ", texts(f, *got), ", expected ", texts(f, *expected));
}

struct Outcome {
  std::string id;
  std::string failure;  // empty: passed
};

// The entries of the manifest at `path` and of the manifests it includes, in order.
void run_manifest(const fs::path& path, const fs::path& root, std::vector<Outcome>& out,
                  std::set<fs::path>& seen) {
  fs::path canonical = fs::weakly_canonical(path);
  if (!seen.insert(canonical).second) return;
  TestFile f(canonical);
  std::optional<TermId> self = f.iri(testing::file_iri(canonical), "");
  std::optional<TermId> include = f.iri(MF, "include");
  std::optional<TermId> entries = f.iri(MF, "entries");
  std::optional<TermId> eval_type = f.iri(SHT, "EvalNodeExpr");
  if (!self) return;
  for (TermId child : f.objects(*self, include)) {
    std::string iri = iri_text(f.store, child);
    run_manifest(fs::path(iri.substr(std::string("file://").size())), root, out, seen);
  }
  std::optional<TermId> head = f.object(*self, entries);
  if (!head) return;
  std::string root_iri = testing::file_iri(root) + "/";
  for (TermId entry : read_list(f.graph, *head, f.v).value_or(std::vector<TermId>{})) {
    if (!eval_type || !subjects_of(f.graph, f.v.rdf_type, *eval_type).size()) continue;
    bool is_eval = false;
    for (const Triple& t : objects_of(f.graph, entry, f.v.rdf_type))
      is_eval |= t.object == *eval_type;
    if (!is_eval) continue;
    std::string id = iri_text(f.store, entry);
    if (id.starts_with(root_iri)) id = id.substr(root_iri.size());
    out.push_back({id, run_entry(f, entry)});
  }
}

void run_suite(const std::string& manifest, const std::string& label) {
  fs::path root = node_expr_dir();
  fs::path top = root / manifest;
  if (!fs::exists(top)) GTEST_SKIP() << shacl::testing::suite_absent(top);
  std::vector<Outcome> outcomes;
  std::set<fs::path> seen;
  run_manifest(top, fs::weakly_canonical(root), outcomes, seen);
  ASSERT_FALSE(outcomes.empty()) << "no sht:EvalNodeExpr test found under " << top;
  auto expected = testing::read_expected_failures("shacl12-node-expr");
  int passed = 0, listed_failures = 0;
  for (const Outcome& o : outcomes) {
    if (testing::check_outcome(expected, o.id, o.failure)) {
      ++passed;
    } else if (expected.contains(o.id)) {
      ++listed_failures;
    }
  }
  std::cout << label << ": " << passed << " of " << outcomes.size() << " passed, "
            << listed_failures << " expected failures\n";
}

TEST(W3cNodeExpr, NodeExpressions) { run_suite("manifest.ttl", "node expressions"); }

// Not reached from the suite's top manifest.
TEST(W3cNodeExpr, SparqlFunctions) { run_suite("shnex-sparql/manifest.ttl", "sparql: functions"); }

}  // namespace
}  // namespace shacl
