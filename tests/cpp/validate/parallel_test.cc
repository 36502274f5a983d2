// The parallel road: the decision, the cutting into work items, and results equal to those of
// the sequential road whatever the thread count.
#include "src/validate/parallel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "src/validate/records.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// Focus nodes ex:n0 .. ex:n{count-1} of class ex:C with values that fail now and then.
// The triples of a report graph, read back in its order.
std::vector<rdf::RdfTriple> graph_triples(const Report& report) {
  const rdf::RdfGraph graph = rdf::to_rdf_graph(report.report_graph());
  return {graph.triples().begin(), graph.triples().end()};
}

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
  args.run.threads = threads;
  args.run.stats = stats;
  return validate(shapes, data, args);
}

// The road that splits nothing: each root's focus nodes in one call on the calling thread.
std::expected<Report, Error> run_in_one_call(const Shapes& shapes, const std::string& data,
                                             RunStats* stats = nullptr) {
  RunArgs args;
  args.run.threads = 1;
  args.run.stats = stats;
  args.run.one_call_per_root = true;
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
      {"filled messages in a property shape",
       "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ;"
       "  sh:sparql [ sh:message \"{?x}\" ; sh:select \"SELECT $this ?x WHERE { }\" ] ] .",
       true},
      {"filled messages in a shape of sh:node",
       "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:node ex:T ] .\n"
       "ex:T sh:sparql [ sh:message \"{?x}\" ; sh:select \"SELECT $this ?x WHERE { }\" ] .",
       false},
      {"filled messages below a targetWhere shape",
       "ex:S sh:targetWhere ex:W ; sh:class ex:C . ex:W sh:property ex:P .\n"
       "ex:P sh:path ex:p ; sh:sparql [ sh:message \"{?x}\" ;"
       "  sh:select \"SELECT $this ?x WHERE { }\" ] .",
       false},
      {"computed value, no filled messages: the result keeps it",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:select \"SELECT $this ?value WHERE {"
       "  BIND (STR($this) AS ?value) }\" ] .",
       false},
      {"value of the data, no filled messages",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:select \"SELECT $this ?value WHERE {"
       "  $this ?p ?value }\" ] .",
       true},
      {"computed variable that is no result field, no filled messages",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:select \"SELECT $this ?n WHERE {"
       "  BIND (STR($this) AS ?n) }\" ] .",
       true},
      {"value bound to a graph name",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:select \"SELECT $this ?value WHERE {"
       "  GRAPH ?value { ?s ?p ?o } }\" ] .",
       false},
      {"SELECT validator computing its value",
       "ex:C sh:parameter [ sh:path ex:flag ] ; sh:validator [ sh:select \"SELECT $this ?value"
       "  WHERE { BIND (1 AS ?value) }\" ] .\n"
       "ex:S sh:targetNode ex:a ; ex:flag true .",
       false},
      {"ASK validator",
       "ex:C sh:parameter [ sh:path ex:flag ] ; sh:validator [ sh:ask \"ASK { BIND (1 AS ?value)"
       "  }\" ] .\n"
       "ex:S sh:targetNode ex:a ; ex:flag true .",
       true},
      {"computed value",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:message \"{?value}\" ;"
       "  sh:select \"SELECT $this ?value WHERE { BIND (STR($this) AS ?s) BIND (?s AS ?value) }\" "
       "] .",
       false},
      {"computed path in a sub-select",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:message \"{?value}\" ; sh:select \"SELECT $this"
       "  ?path WHERE { { SELECT (SAMPLE(?p) AS ?path) WHERE { ?s ?p ?o } } }\" ] .",
       false},
      {"value copied from the data, other variable computed",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:message \"{?n}\" ; sh:select \"SELECT $this"
       "  ?value ?n WHERE { $this <http://example.org/p> ?v BIND (?v AS ?value) BIND (STR(?v) AS "
       "?n) }\" ] .",
       true},
      {"sparql target computing its nodes, filled messages",
       "ex:S sh:target [ a sh:SPARQLTarget ; sh:select \"SELECT ?x WHERE {"
       "  BIND (<http://example.org/a> AS ?x) }\" ] ; sh:class ex:C ;"
       "  sh:sparql [ sh:message \"{?v}\" ; sh:select \"SELECT $this ?v WHERE { }\" ] .",
       false},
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

// One shape with many members: the search reads each shape's references once, so its cost
// grows with the members, not with their square; a cycle through the last member is found.
TEST(ParallelTest, CycleSearchReadsEachReferenceOnce) {
  constexpr int MEMBERS = 2000;
  struct Case {
    const char* name;
    bool cycle;
  };
  for (const Case& c : {Case{"acyclic", false}, Case{"cycle through the last member", true}}) {
    std::string shapes = "ex:S sh:targetNode ex:a ; sh:or (";
    for (int i = 0; i < MEMBERS; ++i) rdf::str_append(shapes, " ex:O", i);
    shapes += " ) .\n";
    for (int i = 0; i < MEMBERS; ++i) {
      rdf::str_append(shapes, "ex:S sh:property ex:P", i, " . ex:P", i, " sh:path ex:p", i);
      if (c.cycle && i == MEMBERS - 1) shapes += " ; sh:node ex:S";
      shapes += " .\n";
      rdf::str_append(shapes, "ex:O", i, " sh:class ex:C .\n");
    }
    Shapes compiled = load_shapes(shapes);
    CycleSearchStats stats;
    EXPECT_EQ(has_reference_cycle(compiled.shape_set, &stats), c.cycle) << c.name;
    // 2 * MEMBERS references of ex:S plus the one of the last property shape.
    EXPECT_LE(stats.successors_listed, uint64_t{2 * MEMBERS + 1}) << c.name;
    EXPECT_GE(stats.successors_listed, uint64_t{2 * MEMBERS}) << c.name;
  }
}

// Validates with 1 thread (work items one after the other), 2, 3 and 8 threads, each item in
// blocks of focus nodes, and expects the report of one call per root: the records (focus node,
// value, path, shapes, component, severity and message texts) and the report graph.
void expect_same_report_on_every_road(const Shapes& shapes, const std::string& data,
                                      const Report& sequential) {
  for (uint32_t threads : {1u, 2u, 3u, 8u}) {
    RunStats stats;
    auto parallel = run_with(shapes, data, threads, &stats);
    ASSERT_TRUE(parallel) << parallel.error().message;
    EXPECT_GE(stats.work_items, threads) << threads;
    EXPECT_EQ(parallel->conforms, sequential.conforms);
    EXPECT_EQ(parallel->results(), sequential.results()) << threads;
    EXPECT_TRUE(parallel->report_graph().triples == sequential.report_graph().triples) << threads;
    EXPECT_TRUE(graph_triples(*parallel) == graph_triples(sequential)) << threads;
  }
}

TEST(ParallelTest, SameReportOnEveryRoad) {
  Shapes shapes = load_shapes(SHAPES);
  const std::string data = generated_data(5000);
  RunStats sequential_stats;
  auto sequential = run_in_one_call(shapes, data, &sequential_stats);
  ASSERT_TRUE(sequential) << sequential.error().message;
  EXPECT_EQ(sequential_stats.work_items, 0u);
  EXPECT_GT(sequential->results().size(), 1000u);
  expect_same_report_on_every_road(shapes, data, *sequential);
}

TEST(ParallelTest, SparqlValidationSameReportOnEveryRoad) {
  Shapes shapes = load_shapes(SPARQL_SHAPES);
  const std::string data = generated_data(6000);
  auto sequential = run_in_one_call(shapes, data);
  ASSERT_TRUE(sequential) << sequential.error().message;
  EXPECT_GT(sequential->results().size(), 3000u);
  std::set<std::string> components;
  for (const Result& r : sequential->results()) components.insert(r.component);
  EXPECT_EQ(components, (std::set<std::string>{"SPARQLConstraintComponent", "Range", "Linked"}));
  expect_same_report_on_every_road(shapes, data, *sequential);
}

// Records and the report graph of a large report made on the pool equal those of one thread,
// triple for triple and in order: result labels that run through nested details, paths written
// as lists and inverse nodes, messages.
TEST(ParallelTest, RecordsAndReportGraphOnThePool) {
  Shapes shapes = load_shapes(
      "ex:A sh:targetClass ex:C ;\n"
      "  sh:property [ sh:path ( ex:p [ sh:inversePath ex:q ] ) ; sh:minCount 1 ;"
      "                sh:message \"no chain\" , \"pas de cha\u00eene\"@fr ] ;\n"
      "  sh:property [ sh:path ex:p ; sh:maxInclusive 100 ] ;\n"
      "  sh:property [ sh:path ex:list ; sh:memberShape [ sh:datatype xsd:string ] ] .\n");
  std::string data = generated_data(3000);
  for (int i = 0; i < 3000; i += 3) rdf::str_append(data, "ex:n", i, " ex:list ( 1 \"a\" 2 ) .\n");
  RunArgs one;
  one.run.threads = 1;
  one.run.one_call_per_root = true;
  auto sequential = validate(shapes, data, one);
  ASSERT_TRUE(sequential) << sequential.error().message;
  ASSERT_GE(sequential->results().size(), 2 * PARALLEL_MIN_RECORDS);
  const std::vector<rdf::RdfTriple> triples = graph_triples(*sequential);
  const size_t details = std::count_if(triples.begin(), triples.end(), [](const rdf::RdfTriple& t) {
    return t.predicate.iri().text == "http://www.w3.org/ns/shacl#detail";
  });
  EXPECT_GT(details, 0u);
  // One node per result and per detail, labelled r1, r2, ... without a gap or a repeat.
  std::set<std::string> labels;
  for (const rdf::RdfTriple& t : triples) {
    if (t.object.is_iri() && t.object.iri().text == "http://www.w3.org/ns/shacl#ValidationResult") {
      labels.insert(t.subject.blank().label);
    }
  }
  EXPECT_EQ(labels.size(), sequential->results().size() + details);
  for (size_t i = 1; i <= labels.size(); ++i) {
    ASSERT_TRUE(labels.contains(rdf::str_cat("r", i))) << i;
  }
  for (uint32_t threads : {1u, 2u, 3u, 8u}) {
    auto parallel = validate(shapes, data, [&] {
      RunArgs args;
      args.run.threads = threads;
      return args;
    }());
    ASSERT_TRUE(parallel) << parallel.error().message;
    EXPECT_EQ(parallel->results(), sequential->results()) << threads;
    EXPECT_TRUE(parallel->report_graph().triples == sequential->report_graph().triples) << threads;
    EXPECT_TRUE(graph_triples(*parallel) == graph_triples(*sequential)) << threads;
  }
}

// Two results of one sh:sparql solution set that differ only in their messages sort by the
// messages' ids, which follow the order the run interned them in. Here the text "Y" is first
// made by the later constraint on a focus node of the first work item, but on the sequential
// road by the earlier constraint on a focus node of the second.
const char* TIE_CONSTRAINTS =
    "  sh:sparql [ sh:message \"{?t}\" ; sh:select \"SELECT $this ?t WHERE {"
    "    $this <http://example.org/tie> true . { BIND ('X' AS ?t) } UNION { BIND ('Y' AS ?t) } }\" "
    "] ;"
    "  sh:sparql [ sh:message \"{?t}\" ; sh:select \"SELECT $this ?t WHERE {"
    "    $this <http://example.org/early> true BIND ('Y' AS ?t) }\" ] .\n";

TEST(ParallelTest, MessageTiesSortAsOnTheSequentialRoad) {
  // On the root, then in a property shape (whose values are the focus nodes themselves) after
  // a constraint of the root that makes "X" on a focus node of the last work item.
  const std::string cases[] = {
      std::string("ex:A sh:targetClass ex:C ;") + TIE_CONSTRAINTS,
      std::string("ex:A sh:targetClass ex:C ;"
                  "  sh:sparql [ sh:message \"{?t}\" ; sh:select \"SELECT $this ?t WHERE {"
                  "    $this <http://example.org/late> true BIND ('X' AS ?t) }\" ] ;"
                  "  sh:property ex:P .\n"
                  "ex:P sh:path [ sh:zeroOrOnePath ex:none ] ;") +
          TIE_CONSTRAINTS,
  };
  const std::string data =
      generated_data(6000) +
      "ex:n10 ex:early true .\nex:n5990 ex:tie true .\nex:n5991 ex:late true .\n";
  for (const std::string& text : cases) {
    Shapes shapes = load_shapes(text);
    auto sequential = run_in_one_call(shapes, data);
    ASSERT_TRUE(sequential) << sequential.error().message;
    std::vector<std::string> tie;
    for (const Result& r : sequential->results()) {
      if (r.focus_node == "<http://example.org/n5990>") tie.push_back(r.message.value_or(""));
    }
    EXPECT_EQ(tie, (std::vector<std::string>{"X", "Y"})) << text;
    expect_same_report_on_every_road(shapes, data, *sequential);
  }
}

// A term a query computes is a result's value, or a SPARQL target's focus node, only when the
// run's store holds it; on the sequential road a message filled earlier in the run may be that
// term. Such runs stay on the sequential road.
TEST(ParallelTest, ComputedTermsEqualToFilledMessages) {
  const char* filler =
      "ex:A sh:targetClass ex:C ;"
      "  sh:sparql [ sh:message \"tag {?v}\" ; sh:select \"SELECT $this ?v WHERE {"
      "    $this <http://example.org/p> ?v FILTER (?v = 7) }\" ] .\n";
  struct Case {
    const char* name;
    std::string shapes;
  };
  const Case cases[] = {
      {"sparql target", std::string(filler) +
                            "ex:B sh:target [ a sh:SPARQLTarget ; sh:select \"SELECT ?this WHERE {"
                            "    BIND ('tag 7' AS ?this) }\" ] ; sh:datatype xsd:integer .\n"},
      {"value of a solution",
       std::string(filler) +
           "ex:B sh:targetNode ex:n1 ; sh:sparql [ sh:select \"SELECT $this ?value WHERE {"
           "    BIND (CONCAT('tag ', '7') AS ?value) }\" ] .\n"},
  };
  const std::string data = generated_data(6000);
  for (const Case& c : cases) {
    Shapes shapes = load_shapes(c.shapes);
    DataRun run = load_data(shapes, "");
    EXPECT_FALSE(may_run_parallel(make_config(shapes, run), 8)) << c.name;
    auto sequential = run_with(shapes, data, 1);
    ASSERT_TRUE(sequential) << sequential.error().message;
    bool found = false;
    for (const Result& r : sequential->results()) {
      found = found || r.focus_node == "\"tag 7\"" || r.value == "\"tag 7\"";
    }
    EXPECT_TRUE(found) << c.name;
    auto parallel = run_with(shapes, data, 4);
    ASSERT_TRUE(parallel) << parallel.error().message;
    EXPECT_EQ(parallel->results(), sequential->results()) << c.name;
  }
}

TEST(ParallelTest, SplitsOnlyFrom4096FocusNodes) {
  Shapes shapes =
      load_shapes("ex:A sh:targetClass ex:C ; sh:property [ sh:path ex:p ; sh:minCount 1 ] .");
  for (auto [count, split] : {std::pair{4095, false}, std::pair{4096, true}}) {
    RunStats stats;
    auto report = run_with(shapes, generated_data(count), 2, &stats);
    ASSERT_TRUE(report);
    EXPECT_EQ(stats.work_items, split ? 2u : 0u) << count;
    EXPECT_EQ(report->results().size(), static_cast<size_t>((count + 6) / 7)) << count;
  }
}

TEST(ParallelTest, ErrorOfAFailingItem) {
  std::string shapes = "ex:S0 sh:targetClass ex:C .\n";
  for (int i = 0; i < 48; ++i) rdf::str_append(shapes, "ex:S", i, " sh:node ex:S", i + 1, " .\n");
  Shapes compiled = load_shapes(shapes);
  const std::string data = generated_data(5000);
  auto sequential = run_in_one_call(compiled, data);
  ASSERT_FALSE(sequential);
  for (uint32_t threads : {1u, 4u}) {
    RunStats stats;
    auto parallel = run_with(compiled, data, threads, &stats);
    ASSERT_FALSE(parallel) << threads;
    EXPECT_EQ(stats.work_items, threads) << threads;
    EXPECT_EQ(parallel.error(), sequential.error()) << threads;
  }
  EXPECT_EQ(sequential.error().kind, ErrorKind::RecursionLimit);
}

}  // namespace
}  // namespace shacl::testing
