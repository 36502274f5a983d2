// The validation run: focus nodes, sh:shape assignments, the result cap, conformance and the
// severity policy.
#include <gtest/gtest.h>

#include "src/validate/focus_nodes.h"
#include "src/validate/records.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// A shape with no targets and no sh:shape assignment validates nothing, so the graph is the report
// head alone: two triples, or three with allow_warnings.
TEST(RunTest, NoTargetsNoResults) {
  for (bool allow_warnings : {false, true}) {
    auto report = validate("ex:S sh:minCount 1 ; sh:path ex:p .", "ex:a ex:p 1 .",
                           run_args(std::nullopt, allow_warnings));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->conforms);
    EXPECT_TRUE(report->results().empty());
    EXPECT_EQ(report->report_graph().size(), allow_warnings ? 3u : 2u);
  }
}

// ex:a is reached twice and reported twice, ex:b once through a shape with no targets of its own,
// and the assignment to ex:Nope gives no result.
TEST(RunTest, ShapeAssignmentsInTheData) {
  const char* shapes =
      "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:minCount 1 ] .\n"
      "ex:T sh:property [ sh:path ex:p ; sh:minCount 1 ] .";
  // ex:b is assigned to ex:T only by the data; ex:a twice to ex:S (target and assignment);
  // ex:Nope is no shape.
  auto report =
      validate(shapes, "ex:b sh:shape ex:T . ex:a sh:shape ex:S . ex:c sh:shape ex:Nope .");
  ASSERT_TRUE(report);
  EXPECT_EQ(summaries(*report),
            (std::vector<std::string>{"MinCount ex:a -", "MinCount ex:a -", "MinCount ex:b -"}));
}

// Each case yields one result, as ex:a is never an ex:N; without allow_warnings Violation, Warning
// and Info all block, with it only Violation does, and sh:Debug and custom severities never block.
TEST(RunTest, ConformanceFollowsThePolicy) {
  struct Case {
    const char* severity;
    bool allow_warnings;
    bool conforms;
  };
  const Case cases[] = {
      {"sh:Violation", false, false}, {"sh:Violation", true, false}, {"sh:Warning", false, false},
      {"sh:Warning", true, true},     {"sh:Info", false, false},     {"sh:Info", true, true},
      {"sh:Debug", false, true},      {"ex:Custom", true, true},
  };
  for (const Case& c : cases) {
    auto report = validate(
        rdf::str_cat("ex:S sh:targetNode ex:a ; sh:class ex:N ; sh:severity ", c.severity, " ."),
        "ex:a ex:p 1 .", run_args(std::nullopt, c.allow_warnings));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->results().size(), 1u);
    EXPECT_EQ(report->conforms, c.conforms) << c.severity << " " << c.allow_warnings;
  }
}

// Cap 1 with two custom results: a cap of 1 would stop after one counted result, but custom
// severities never count, so both stay either way.
TEST(RunTest, CustomSeverityNeverBlocksNorCounts) {
  const char* shapes = "ex:C sh:targetNode ex:c1, ex:c2 ; sh:severity ex:Custom ; sh:class ex:N .";
  for (bool allow_warnings : {false, true}) {
    auto report = validate(shapes, "ex:c1 ex:p 1 .", run_args(1, allow_warnings));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->conforms);
    // The cap counts only blocking results, so both custom results stay.
    EXPECT_EQ(report->results().size(), 2u);
    EXPECT_EQ(report->results()[0].severity, "Custom");
  }
}

// With allow_warnings only violations count, so the cap of 1 is never reached and all three
// warnings are kept while the report conforms.
TEST(RunTest, AllowWarningsWithOnlyWarnings) {
  const char* shapes =
      "ex:W sh:targetNode ex:a, ex:b, ex:c ; sh:severity sh:Warning ; sh:class ex:N .";
  auto report = validate(shapes, "ex:a ex:p 1 .", run_args(1, true));
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->conforms);
  EXPECT_EQ(report->results().size(), 3u);
}

// Cap 0 drops every result, yet conforms is still false when a blocking result arises and true
// when none does.
TEST(RunTest, CapZeroKeepsNothingButConformanceStaysRight) {
  for (bool allow_warnings : {false, true}) {
    auto failing = validate("ex:V sh:targetNode ex:v1, ex:v2 ; sh:class ex:N .", "ex:v1 ex:p 1 .",
                            run_args(0, allow_warnings));
    ASSERT_TRUE(failing);
    EXPECT_FALSE(failing->conforms);
    EXPECT_TRUE(failing->results().empty());
    auto passing = validate("ex:V sh:targetNode ex:v1 ; sh:path ex:p ; sh:minCount 1 .",
                            "ex:v1 ex:p 1 .", run_args(0, allow_warnings));
    ASSERT_TRUE(passing);
    EXPECT_TRUE(passing->conforms);
    EXPECT_TRUE(passing->results().empty());
  }
}

// Results come in focus order, and the cap of 2 keeps ex:a and ex:b and drops ex:c.
TEST(RunTest, CapKeepsTheFirstCountedResults) {
  auto report = validate("ex:V sh:targetNode ex:a, ex:b, ex:c ; sh:class ex:N .", "ex:a ex:p 1 .",
                         run_args(2));
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->conforms);
  EXPECT_EQ(summaries(*report), (std::vector<std::string>{"Class ex:a ex:a", "Class ex:b ex:b"}));
}

// A hand-made result list in production order, with the given severities.
ResultList with_severities(std::initializer_list<Severity> severities) {
  // Focus ids count up from 1000 so each result differs and the list order is the production
  // order.
  ResultList list;
  TermId focus = 1000;
  for (Severity s : severities) {
    ValidationResult r;
    r.focus_node = focus++;
    r.severity = s;
    list.push_back(r);
  }
  return list;
}

TEST(RunTest, CutWalksCountedSeverities) {
  Shapes shapes = load_shapes("");
  const Vocabulary& v = shapes.vocabulary;
  // sh:Debug is used here as a severity that is never counted.
  const TermId custom = v.sh_Debug;
  struct Case {
    bool allow_warnings;
    uint64_t cap;
    std::initializer_list<Severity> produced;
    size_t kept;
  };
  // cut keeps everything up to and including the cap-th counted result: in W V W V V with cap 2
  // the second violation is at index 3, so four stay, and in custom custom Info custom with cap 1
  // the Info is third, so three stay.
  const Case cases[] = {
      // Info, Warning and Violation all block without allow_warnings.
      {false, 2, {v.sh_Info, v.sh_Warning, v.sh_Violation}, 2},
      // With allow_warnings only violations count: W V W V V keeps four.
      {true, 2, {v.sh_Warning, v.sh_Violation, v.sh_Warning, v.sh_Violation, v.sh_Violation}, 4},
      {true, 5, {v.sh_Warning, v.sh_Violation}, 2},
      {false, 1, {custom, custom, v.sh_Info, custom}, 3},
      {false, 0, {v.sh_Violation}, 0},
  };
  for (const Case& c : cases) {
    const ResultCap cap{.max_results = c.cap,
                        .counted_severities = blocking_severities(v, c.allow_warnings)};
    ResultList list = with_severities(c.produced);
    cap.cut(list, v);
    EXPECT_EQ(list.size(), c.kept) << c.cap << " " << c.allow_warnings;
  }
}

TEST(RunTest, CapReachedCountsTheCountedSeverities) {
  Shapes shapes = load_shapes("");
  DataRun run = load_data(shapes, "");
  const Vocabulary& v = shapes.vocabulary;
  const ResultList list = with_severities({v.sh_Warning, v.sh_Debug, v.sh_Violation});
  struct Case {
    std::optional<std::vector<Severity>> counted;
    uint64_t cap;
    uint64_t counted_results;
    bool reached;
  };
  // Over W, Debug, V: no list counts all three, an empty list counts Warning and Violation as the
  // standard ones, and {Info} counts none, so a cap of 0 is not reached.
  const Case cases[] = {
      {std::nullopt, 3, 3, true},             // every result counts
      {std::nullopt, 4, 3, false},            //
      {std::vector<Severity>{}, 2, 2, true},  // empty: the three standard severities
      {std::vector<Severity>{v.sh_Violation}, 1, 1, true},
      {std::vector<Severity>{v.sh_Violation}, 2, 1, false},
      {std::vector<Severity>{v.sh_Info}, 0, 0, false},  // a cap of 0 waits for one counted
  };
  for (const Case& c : cases) {
    RunConfig config = make_config(shapes, run, c.cap);
    config.cap->counted_severities = c.counted;
    EXPECT_EQ(config.cap->counted(list, v), c.counted_results) << c.cap;
    EXPECT_EQ(config.cap->reached(list, v), c.reached) << c.cap;
    CapCounter counter;
    // A fresh CapCounter must agree with the cap's own reached on the same list.
    EXPECT_EQ(counter.reached(config, list), c.reached) << c.cap;
  }
  CapCounter uncapped;
  // make_config without a cap gives no cap, so even a full list never reaches one.
  EXPECT_FALSE(uncapped.reached(make_config(shapes, run), list));  // no cap
}

TEST(RunTest, CapStopsValidationEarly) {
  Shapes shapes = load_shapes(
      "ex:A sh:targetNode ex:a ; sh:class ex:N .\n"
      "ex:B sh:targetNode ex:b ; sh:class ex:N .");
  // The data gives neither ex:a nor ex:b a type, so each root would give one sh:class result.
  DataRun run = load_data(shapes, "ex:a ex:b ex:c .");
  RunConfig config = make_config(shapes, run, 1);
  auto produced = produce_results(config, run.store, {});
  ASSERT_TRUE(produced);
  // The second root is never validated once the first result exists.
  EXPECT_EQ(produced->size(), 1u);
}

// sh:targetClass reaches ex:b through rdfs:subClassOf; sh:targetNode keeps ex:absent though the
// data never mentions it; sh:targetWhere picks the nodes that conform to the named shape, none
// when it names no shape and all when the shape is empty; and ex:K targets its own instances as a
// class that is also a node shape.
TEST(FocusNodesTest, TargetKinds) {
  Shapes shapes = load_shapes(
      "ex:N sh:targetNode ex:a, ex:absent ; sh:targetClass ex:C .\n"
      "ex:O sh:targetObjectsOf ex:p .\n"
      "ex:Sub sh:targetSubjectsOf ex:p .\n"
      "ex:W a sh:NodeShape ; sh:targetWhere ex:HasQ .\n"
      "ex:HasQ sh:path ex:q ; sh:minCount 1 .\n"
      "ex:Nowhere a sh:NodeShape ; sh:targetWhere ex:NoShape .\n"
      "ex:Every a sh:NodeShape ; sh:targetWhere ex:Empty .\n"
      "ex:Empty a sh:NodeShape .\n"
      "ex:K a rdfs:Class, sh:NodeShape .\n");
  DataRun run = load_data(shapes,
                          "ex:a a ex:C . ex:b a ex:D . ex:D rdfs:subClassOf ex:C .\n"
                          "ex:s ex:p \"lit\", ex:o . ex:t ex:q 1 . ex:k a ex:K .");
  RunConfig config = make_config(shapes, run);
  auto texts = [&](std::string_view shape) {
    ValidationContext context;
    // focus_nodes takes the compiled targets of one shape; the list must come out ascending by
    // TermId, as checked below.
    auto nodes = focus_nodes(config, shapes.shape_set.shapes[shape_of(shapes, shape)].targets,
                             context, RunStore(run.store));
    EXPECT_TRUE(nodes);
    std::vector<std::string> out;
    for (TermId n : *nodes) out.push_back(shorten(term_ntriples(run.store, n)));
    EXPECT_TRUE(std::is_sorted(nodes->begin(), nodes->end()));
    return out;
  };
  // Ascending by TermId: ex:a was interned with the shapes, so before the data's ex:b.
  EXPECT_EQ(texts("N"), (std::vector<std::string>{"ex:a", "ex:absent", "ex:b"}));
  EXPECT_EQ(texts("O"), (std::vector<std::string>{"\"lit\"", "ex:o"}));
  EXPECT_EQ(texts("Sub"), (std::vector<std::string>{"ex:s"}));
  EXPECT_EQ(texts("W"), (std::vector<std::string>{"ex:t"}));
  EXPECT_TRUE(texts("Nowhere").empty());
  // An empty target-where shape accepts every node, so the count matches all subjects and objects
  // of the data.
  EXPECT_EQ(texts("Every").size(), subjects_and_objects(run.data).size());
  EXPECT_EQ(texts("K"), (std::vector<std::string>{"ex:k"}));
}

// Targets give ascending runs (a class's members, the nodes of sh:targetNode) that come out
// merged (few runs) or sorted (many) into one ascending list without repeats.
TEST(FocusNodesTest, RunsOfTargetsComeOutAscendingAndDistinct) {
  std::string data;
  // Nodes n0 .. n149 go to classes C0, C1 and C2 by i % 3, so each class has 50 members and their
  // ids interleave.
  for (int i = 0; i < 150; ++i) rdf::str_append(data, "ex:n", i, " a ex:C", i % 3, " .\n");
  // Classes K0 .. K69 ascend; their one member each descends: seventy runs.
  std::string classes, nodes;
  // Writing m69 first interns the members in descending order, while the shapes intern K0 .. K69
  // ascending, so each class yields a one-node run and together they descend.
  for (int i = 69; i >= 0; --i) rdf::str_append(data, "ex:m", i, " a ex:K", i, " .\n");
  for (int i = 0; i < 70; ++i) rdf::str_append(classes, i > 0 ? ", " : "", "ex:K", i);
  for (int i = 0; i < 100; ++i) rdf::str_append(nodes, i > 0 ? ", " : "", "ex:n", i);
  struct Case {
    const char* name;
    std::string targets;
    size_t count;
  };
  // In the third case C1 and C0 cover the 100 nodes with i % 3 of 1 or 0, and n0 .. n99 add only
  // the 33 with i % 3 == 2, so 133 distinct nodes remain.
  const Case cases[] = {
      {"three interleaved classes", "sh:targetClass ex:C2, ex:C0, ex:C1", 150},
      {"seventy classes", "sh:targetClass " + classes, 70},
      {"classes and nodes that repeat them", "sh:targetClass ex:C1, ex:C0 ; sh:targetNode " + nodes,
       133},
      {"one class", "sh:targetClass ex:C1", 50},
  };
  for (const Case& c : cases) {
    Shapes shapes = load_shapes("ex:S " + c.targets + " .\n");
    DataRun run = load_data(shapes, data);
    RunConfig config = make_config(shapes, run);
    ValidationContext context;
    auto found = focus_nodes(config, shapes.shape_set.shapes[shape_of(shapes, "S")].targets,
                             context, RunStore(run.store));
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(found->size(), c.count) << c.name;
    EXPECT_TRUE(std::is_sorted(found->begin(), found->end())) << c.name;
    EXPECT_EQ(std::adjacent_find(found->begin(), found->end()), found->end()) << c.name;
  }
}

TEST(FocusNodesTest, SubjectsAndObjectsAreSortedAndDistinct) {
  Shapes shapes = load_shapes("");
  // ex:a, ex:b, ex:c and the literal 1 are the only distinct subjects and objects, so repeats
  // across triples collapse to four.
  DataRun run = load_data(shapes, "ex:a ex:p ex:b . ex:b ex:p ex:a . ex:c ex:p ex:a, 1 .");
  std::vector<TermId> nodes = subjects_and_objects(run.data);
  EXPECT_EQ(nodes.size(), 4u);
  EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
  EXPECT_EQ(std::adjacent_find(nodes.begin(), nodes.end()), nodes.end());
}

}  // namespace
}  // namespace shacl::testing
