// Prepared queries against per-call rewriting over the W3C SHACL-SPARQL suites: every
// sh:sparql constraint, validator and SPARQL target of every test, run both ways for every node
// of its data (IRIs, blank nodes, literals) as $this and, for validators, as $value, with one
// session per test so that each prepared plan is reused across all calls.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "src/sparql/query_session.h"
#include "tests/cpp/conformance_shacl/manifest_document.h"
#include "tests/cpp/sparql_bridge/differential.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl::conformance {
namespace {

// Every term of the data graph, in id order, and the shape nodes.
std::vector<TermId> candidate_nodes(const Graph& data, const ShapeSet& set) {
  std::set<TermId> nodes;
  for (const Triple& t : data.spo) {
    nodes.insert(t.subject);
    nodes.insert(t.object);
  }
  for (const Shape& s : set.shapes) nodes.insert(s.node);
  return {nodes.begin(), nodes.end()};
}

// The number of queries compared.
size_t compare_test(const TestCase& test) {
  Document manifest = read_document(test.file);
  auto action = manifest.object(test.node, iri(MF, "action"));
  if (!action) return 0;
  std::expected<LoadedAction, std::string> loaded = load_action(manifest, *action);
  if (!loaded) return 0;
  const Shapes& shapes = loaded->shapes;
  const TermStore& store = loaded->data.store;
  const Graph& data = loaded->data.graph;
  QuerySession with_shapes(data, store, &shapes.shapes_graph);
  QuerySession without_shapes(data, store, nullptr);
  std::vector<TermId> nodes = candidate_nodes(data, shapes.shape_set);
  size_t compared = 0;
  for (const Shape& shape : shapes.shape_set.shapes) {
    for (const Target& t : shape.targets) {
      if (t.kind != TargetKind::Sparql || !t.query) continue;
      differential::compare(t.query->query, {}, {}, false, without_shapes, data, store, nullptr,
                            test.id + " target");
      ++compared;
    }
    for (const Constraint& c : shape.constraints) {
      if (const auto* s = std::get_if<constraint::Sparql>(&c.body)) {
        const std::string_view names[] = {"this", "currentShape"};
        for (TermId focus : nodes) {
          const TermId ids[] = {focus, shape.node};
          differential::compare(s->query.query, names, ids, true, with_shapes, data, store,
                                &shapes.shapes_graph, test.id + " sh:sparql");
        }
        ++compared;
      } else if (const auto* u = std::get_if<constraint::Custom>(&c.body)) {
        std::vector<std::string_view> names = {"this", "value"};
        for (const ParameterBinding& p : u->custom.parameters) names.push_back(p.name);
        std::vector<TermId> ids(names.size());
        for (size_t i = 0; i < u->custom.parameters.size(); ++i) {
          ids[2 + i] = u->custom.parameters[i].value;
        }
        for (TermId focus : nodes) {
          for (TermId value : nodes) {
            ids[0] = focus;
            ids[1] = value;
            differential::compare(u->custom.query.query, names, ids, false, without_shapes, data,
                                  store, nullptr, test.id + " validator");
          }
        }
        ++compared;
      }
    }
  }
  return compared;
}

void run_suite(const fs::path& root) {
  fs::path manifest = root / "tests" / "sparql" / "manifest.ttl";
  if (!fs::exists(manifest)) GTEST_SKIP() << shacl::testing::suite_absent(manifest);
  std::vector<TestCase> tests;
  collect(manifest, root / "tests", iri(SHT, "Validate"), tests);
  size_t compared = 0;
  for (const TestCase& test : tests) compared += compare_test(test);
  EXPECT_GT(compared, 20u);
}

TEST(PreparedQueriesSuite, Shacl10Sparql) { run_suite(testing::testsuites_dir() / "shacl10"); }

TEST(PreparedQueriesSuite, Shacl12Sparql) {
  run_suite(testing::testsuites_dir() / "shacl12-partial");
}

}  // namespace
}  // namespace shacl::conformance
