// The parallel road: the decision, the cutting into work items, and results equal to those of
// the sequential road whatever the thread count.
#include "src/validate/parallel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// Focus nodes ex:n0 .. ex:n{count-1} of class ex:C with values that fail now and then.
std::string generated_data(int count) {
  std::string data;
  for (int i = 0; i < count; ++i) {
    rdf::str_append(data, "ex:n", i, " a ex:C");
    if (i % 7 != 0) rdf::str_append(data, " ; ex:p ", i % 150);
    if (i % 3 == 0) rdf::str_append(data, " ; ex:q ex:m", i % 10);
    data += " .\n";
  }
  for (int m = 0; m < 10; m += 2) rdf::str_append(data, "ex:m", m, " a ex:K .\n");
  return data;
}

const char* SHAPES =
    "ex:A sh:targetClass ex:C ; sh:property [ sh:path ex:p ; sh:datatype xsd:integer ;"
    "  sh:minCount 1 ; sh:maxInclusive 100 ] .\n"
    "ex:B sh:targetSubjectsOf ex:q ; sh:property [ sh:path ex:q ; sh:node ex:T ;"
    "  sh:pattern \"m[0-4]$\" ] .\n"
    "ex:T sh:class ex:K .\n"
    "ex:D sh:targetNode ex:n5 ; sh:closed true .\n";

// SPARQL-based constraints with filled messages (shared texts among them), an ASK and a SELECT
// validator of custom components, and a SPARQL target.
const char* SPARQL_SHAPES =
    "ex:Range a sh:ConstraintComponent ; sh:parameter [ sh:path ex:max ] ;"
    "  sh:validator [ a sh:SPARQLAskValidator ; sh:message \"{$value} over {$max} at {$this}\" ;"
    "    sh:ask \"ASK { FILTER ($value <= $max) }\" ] .\n"
    "ex:Linked a sh:ConstraintComponent ; sh:parameter [ sh:path ex:kind ] ;"
    "  sh:nodeValidator [ a sh:SPARQLSelectValidator ; sh:message \"{?other} is {$kind}\" ;"
    "    sh:select \"SELECT $this ?other WHERE { $this <http://example.org/q> ?other ."
    "      ?other a $kind }\" ] .\n"
    "ex:A sh:targetClass ex:C ;"
    "  sh:sparql [ sh:message \"value {?value} of {$this}\" ; sh:select \"SELECT $this ?value"
    "    WHERE { $this <http://example.org/p> ?value FILTER (?value > 100) }\" ] ;"
    "  sh:sparql [ sh:message \"no p\" ; sh:select \"SELECT $this WHERE {"
    "    FILTER NOT EXISTS { $this <http://example.org/p> ?v } }\" ] ;"
    "  sh:sparql [ sh:message \"{?n}\" ; sh:select \"SELECT $this ?n WHERE {"
    "    $this <http://example.org/q> ?m BIND (CONCAT('group ', STR(?m)) AS ?n) }\" ] ;"
    "  sh:sparql [ sh:ask \"ASK { $this <http://example.org/q>/a <http://example.org/K> }\" ;"
    "    sh:message \"{$this} {$currentShape}\" ] ;"
    "  sh:property [ sh:path ex:p ; ex:max 120 ] ; ex:kind ex:K .\n"
    "ex:B sh:target [ a sh:SPARQLTarget ; sh:select \"SELECT ?this WHERE {"
    "    ?this <http://example.org/p> ?v FILTER (?v < 20) }\" ] ;"
    "  sh:sparql [ sh:select \"SELECT $this (?v AS ?value) WHERE {"
    "    $this <http://example.org/p> ?v FILTER (?v > 5) }\" ; sh:message \"{?value}\" ] .\n";

std::expected<Report, Error> run_with(const Shapes& shapes, const std::string& data,
                                      uint32_t threads, RunStats* stats = nullptr) {
  RunArgs args;
  args.options.threads = threads;
  args.options.stats = stats;
  return validate(shapes, data, args);
}

TEST(ParallelTest, WorkItemsNeverMixRoots) {
  std::vector<ShapeFocusNodes> roots{{3, std::vector<TermId>(5000, 7)}};
  std::vector<WorkItem> items = make_work_items(roots, 2);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].nodes.size(), 2500u);
  EXPECT_EQ(items[1].nodes.size(), 2500u);

  roots = {{1, std::vector<TermId>(5, 1)}, {2, {}}, {4, std::vector<TermId>(4, 2)}};
  items = make_work_items(roots, 2);  // chunk 5
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].shape, 1u);
  EXPECT_EQ(items[0].nodes.size(), 5u);
  EXPECT_EQ(items[1].shape, 4u);
  EXPECT_EQ(items[1].nodes.size(), 4u);

  items = make_work_items(roots, 4);  // chunk 3: 3 + 2 of the first root, 3 + 1 of the last
  std::vector<std::pair<ShapeId, size_t>> cut;
  for (const WorkItem& item : items) cut.push_back({item.shape, item.nodes.size()});
  EXPECT_EQ(cut, (std::vector<std::pair<ShapeId, size_t>>{{1, 3}, {1, 2}, {4, 3}, {4, 1}}));
  EXPECT_EQ(items[1].nodes.data(), roots[0].nodes.data() + 3);
}

TEST(ParallelTest, Decision) {
  struct Case {
    const char* name;
    const char* shapes;
    bool parallel;
  };
  const Case cases[] = {
      {"core only", SHAPES, true},
      {"unique values for, not a root",
       "ex:S sh:targetNode ex:a ; sh:class ex:C .\n"
       "ex:U sh:property [ sh:path ex:p ; sh:uniqueValuesFor ( ex:p ) ] .",
       false},
      {"self reference", "ex:S sh:targetNode ex:a ; sh:node ex:S .", false},
      {"mutual property reference",
       "ex:S sh:targetNode ex:a ; sh:property ex:P .\n"
       "ex:P sh:path ex:p ; sh:property ex:Q . ex:Q sh:path ex:p ; sh:property ex:P .",
       false},
      {"shared but acyclic",
       "ex:S sh:targetNode ex:a ; sh:node ex:T ; sh:not ex:T . ex:T sh:class ex:C .", true},
      {"targetWhere cycle", "ex:S sh:targetWhere ex:S ; sh:class ex:C .", false},
      {"expression",
       "ex:S sh:targetNode ex:a ; sh:class ex:C .\n"
       "ex:E sh:minCount 1 ; sh:expression [ sh:path ex:p ] .",
       false},
      {"node by expression", "ex:S sh:targetNode ex:a ; sh:nodeByExpression ex:T .", false},
      {"values expression", "ex:S sh:targetNode ex:a ; sh:values ex:x ; sh:datatype xsd:string .",
       false},
      {"sparql constraint",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:select \"SELECT $this WHERE { }\" ] .", true},
      {"sparql target",
       "ex:S sh:target [ a sh:SPARQLTarget ; sh:select \"SELECT ?this WHERE { }\" ] ;"
       "  sh:class ex:C .",
       true},
      {"custom component", SPARQL_SHAPES, true},
  };
  for (const Case& c : cases) {
    Shapes shapes = load_shapes(c.shapes);
    DataRun run = load_data(shapes, "");
    RunConfig config = make_config(shapes, run);
    EXPECT_EQ(may_run_parallel(config, 2), c.parallel) << c.name;
    EXPECT_FALSE(may_run_parallel(config, 1)) << c.name;
    RunConfig capped = make_config(shapes, run, 1000);
    EXPECT_FALSE(may_run_parallel(capped, 8)) << c.name;
  }
}

// Validates with 2, 3 and 8 threads and expects the sequential road's report: the records
// (focus node, value, path, shapes, component, severity and message texts) and the report graph.
void expect_same_report_on_every_road(const Shapes& shapes, const std::string& data,
                                      const Report& sequential) {
  for (uint32_t threads : {2u, 3u, 8u}) {
    RunStats stats;
    auto parallel = run_with(shapes, data, threads, &stats);
    ASSERT_TRUE(parallel) << parallel.error().message;
    EXPECT_GE(stats.work_items, threads) << threads;
    EXPECT_EQ(parallel->conforms, sequential.conforms);
    EXPECT_EQ(parallel->results, sequential.results) << threads;
    EXPECT_TRUE(std::equal(
        parallel->report_graph.triples().begin(), parallel->report_graph.triples().end(),
        sequential.report_graph.triples().begin(), sequential.report_graph.triples().end()))
        << threads;
  }
}

TEST(ParallelTest, SameReportOnEveryRoad) {
  Shapes shapes = load_shapes(SHAPES);
  const std::string data = generated_data(5000);
  RunStats sequential_stats;
  auto sequential = run_with(shapes, data, 1, &sequential_stats);
  ASSERT_TRUE(sequential) << sequential.error().message;
  EXPECT_EQ(sequential_stats.work_items, 0u);
  EXPECT_GT(sequential->results.size(), 1000u);
  expect_same_report_on_every_road(shapes, data, *sequential);
}

TEST(ParallelTest, SparqlValidationSameReportOnEveryRoad) {
  Shapes shapes = load_shapes(SPARQL_SHAPES);
  const std::string data = generated_data(6000);
  auto sequential = run_with(shapes, data, 1);
  ASSERT_TRUE(sequential) << sequential.error().message;
  EXPECT_GT(sequential->results.size(), 3000u);
  std::set<std::string> components;
  for (const Result& r : sequential->results) components.insert(r.component);
  EXPECT_EQ(components, (std::set<std::string>{"SPARQLConstraintComponent", "Range", "Linked"}));
  expect_same_report_on_every_road(shapes, data, *sequential);
}

TEST(ParallelTest, SplitsOnlyFrom4096FocusNodes) {
  Shapes shapes =
      load_shapes("ex:A sh:targetClass ex:C ; sh:property [ sh:path ex:p ; sh:minCount 1 ] .");
  for (auto [count, split] : {std::pair{4095, false}, std::pair{4096, true}}) {
    RunStats stats;
    auto report = run_with(shapes, generated_data(count), 2, &stats);
    ASSERT_TRUE(report);
    EXPECT_EQ(stats.work_items, split ? 2u : 0u) << count;
    EXPECT_EQ(report->results.size(), static_cast<size_t>((count + 6) / 7)) << count;
  }
}

TEST(ParallelTest, ErrorOfAFailingItem) {
  std::string shapes = "ex:S0 sh:targetClass ex:C .\n";
  for (int i = 0; i < 48; ++i) rdf::str_append(shapes, "ex:S", i, " sh:node ex:S", i + 1, " .\n");
  Shapes compiled = load_shapes(shapes);
  const std::string data = generated_data(5000);
  auto sequential = run_with(compiled, data, 1);
  RunStats stats;
  auto parallel = run_with(compiled, data, 4, &stats);
  ASSERT_FALSE(sequential);
  ASSERT_FALSE(parallel);
  EXPECT_EQ(stats.work_items, 4u);
  EXPECT_EQ(parallel.error(), sequential.error());
  EXPECT_EQ(parallel.error().kind, ErrorKind::RecursionLimit);
}

}  // namespace
}  // namespace shacl::testing
