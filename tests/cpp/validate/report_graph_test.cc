// The report graph: node labels, result triples, details and path structures.
#include "src/validate/report_graph.h"

#include <gtest/gtest.h>

#include <set>

#include "lib/term/ntriples_text.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// N-Triples text with the sh:, rdf:, xsd: and ex: namespaces abbreviated.
std::string compact(const rdf::RdfTerm& term) {
  std::string text = rdf::ntriples_text(term);
  for (auto [ns, prefix] : {std::pair{"<http://www.w3.org/ns/shacl#", "sh:"},
                            std::pair{"<http://www.w3.org/1999/02/22-rdf-syntax-ns#", "rdf:"},
                            std::pair{"<http://www.w3.org/2001/XMLSchema#", "xsd:"},
                            std::pair{"<http://example.org/", "ex:"}}) {
    // The search restarts from the start of the text after each rewrite; every rewrite drops one
    // "<ns" and its closing '>', so the loop ends once no opening of this namespace is left.
    for (size_t at = text.find(ns); at != std::string::npos; at = text.find(ns)) {
      size_t end = text.find('>', at);
      // The middle piece is the local name, from just after the namespace up to the '>' that ends
      // the IRI.
      text = text.substr(0, at) + prefix +
             text.substr(at + std::strlen(ns), end - at - std::strlen(ns)) + text.substr(end + 1);
    }
  }
  return text;
}

// Turns a graph into a set of "subject predicate object" lines, so the tests compare triples
// without regard to their order in the graph.
std::set<std::string> lines(const rdf::RdfGraph& graph) {
  std::set<std::string> out;
  for (const rdf::RdfTriple& t : graph.triples()) {
    out.insert(rdf::str_cat(compact(t.subject), " ", compact(t.predicate), " ", compact(t.object)));
  }
  return out;
}

// The lines of `graph` that mention a path node of result r1.
std::set<std::string> path_lines(const rdf::RdfGraph& graph) {
  std::set<std::string> out;
  for (const std::string& line : lines(graph)) {
    // Path nodes of the first result are labelled _:r1_p0, _:r1_p1 and so on; the sh:resultPath
    // line is kept too, so a path written as a bare IRI still shows up.
    if (line.find("_:r1_p") != std::string::npos ||
        line.find("sh:resultPath") != std::string::npos) {
      out.insert(line);
    }
  }
  return out;
}

// Validates with no result cap; a failed run records a test failure and returns an empty graph, so
// the caller's comparisons fail as well instead of crashing.
rdf::RdfGraph report_of(const std::string& shapes, const std::string& data,
                        bool allow_warnings = false) {
  auto report = validate(shapes, data, run_args(std::nullopt, allow_warnings));
  EXPECT_TRUE(report) << (report ? "" : report.error().message);
  return report ? rdf::to_rdf_graph(report->report_graph()) : rdf::RdfGraph();
}

// With no shapes and no data the report is only its head, and allow_warnings adds one triple
// naming sh:Violation as the only severity that blocks conformance.
TEST(ReportGraphTest, ReportHead) {
  EXPECT_EQ(lines(report_of("", "")),
            (std::set<std::string>{"_:r0 rdf:type sh:ValidationReport",
                                   "_:r0 sh:conforms \"true\"^^xsd:boolean"}));
  EXPECT_EQ(lines(report_of("", "", true)),
            (std::set<std::string>{"_:r0 rdf:type sh:ValidationReport",
                                   "_:r0 sh:conforms \"true\"^^xsd:boolean",
                                   "_:r0 sh:conformanceDisallows sh:Violation"}));
}

// ex:x is not in ( ex:z ), so there is one sh:in result; its source shape is the property shape
// ex:P, whose path and language-tagged message are written as they stand.
TEST(ReportGraphTest, ResultTriples) {
  auto graph = report_of(
      "ex:S sh:targetNode ex:a ; sh:property ex:P .\n"
      "ex:P sh:path ex:p ; sh:in ( ex:z ) ; sh:message \"m\"@en .",
      "ex:a ex:p ex:x .");
  EXPECT_EQ(lines(graph), (std::set<std::string>{
                              "_:r0 rdf:type sh:ValidationReport",
                              "_:r0 sh:conforms \"false\"^^xsd:boolean",
                              "_:r0 sh:result _:r1",
                              "_:r1 rdf:type sh:ValidationResult",
                              "_:r1 sh:focusNode ex:a",
                              "_:r1 sh:resultSeverity sh:Violation",
                              "_:r1 sh:sourceConstraintComponent sh:InConstraintComponent",
                              "_:r1 sh:value ex:x",
                              "_:r1 sh:sourceShape ex:P",
                              "_:r1 sh:resultPath ex:p",
                              "_:r1 sh:resultMessage \"m\"@en",
                          }));
}

// Path nodes are numbered children first: in ( ex:a ex:b ) the last list cell is _:r1_p0 and the
// head _:r1_p1, and in the alternative path the inverse path gets p0, then the cells p1 and p2,
// and the alternative node p3.
TEST(ReportGraphTest, PathStructures) {
  struct Case {
    const char* path;
    std::set<std::string> expected;
    const char* constraint = "sh:minCount 1";
  };
  const Case cases[] = {
      {"( ex:a ex:b )",
       {"_:r1 sh:resultPath _:r1_p1", "_:r1_p1 rdf:first ex:a", "_:r1_p1 rdf:rest _:r1_p0",
        "_:r1_p0 rdf:first ex:b", "_:r1_p0 rdf:rest rdf:nil"}},
      {"[ sh:alternativePath ( ex:a [ sh:inversePath ex:b ] ) ]",
       {"_:r1 sh:resultPath _:r1_p3", "_:r1_p3 sh:alternativePath _:r1_p2",
        "_:r1_p2 rdf:first ex:a", "_:r1_p2 rdf:rest _:r1_p1", "_:r1_p1 rdf:first _:r1_p0",
        "_:r1_p1 rdf:rest rdf:nil", "_:r1_p0 sh:inversePath ex:b"}},
      {"[ sh:zeroOrMorePath [ sh:oneOrMorePath [ sh:zeroOrOnePath ex:a ] ] ]",
       {"_:r1 sh:resultPath _:r1_p2", "_:r1_p2 sh:zeroOrMorePath _:r1_p1",
        "_:r1_p1 sh:oneOrMorePath _:r1_p0", "_:r1_p0 sh:zeroOrOnePath ex:a"},
       // The focus node is its own value here, and fails sh:class.
       "sh:class ex:N"},
  };
  for (const Case& c : cases) {
    // The data is empty, so ex:f has no values and sh:minCount 1 fails for each path that cannot
    // reach ex:f itself.
    auto graph = report_of(rdf::str_cat("ex:S sh:targetNode ex:f ; sh:property [ sh:path ", c.path,
                                        " ; ", c.constraint, " ] ."),
                           "");
    EXPECT_EQ(path_lines(graph), c.expected) << c.path;
  }
}

// ex:q is not allowed on a closed shape with no property shapes; the result path is that predicate
// IRI alone, with no path nodes.
TEST(ReportGraphTest, ClosedNodeShapeWritesThePredicate) {
  auto graph = report_of("ex:S sh:targetNode ex:a ; sh:closed true .", "ex:a ex:q 1 .");
  EXPECT_EQ(path_lines(graph), (std::set<std::string>{"_:r1 sh:resultPath ex:q"}));
}

// Both ex:x and ex:y fail sh:class as members of ex:a's list and ex:z as the member of ex:b's, so
// ex:a's result r1 takes r2 and r3 as details before ex:b's result gets r4 and its detail r5.
TEST(ReportGraphTest, DetailsAreNumberedDepthFirst) {
  auto graph = report_of(
      "ex:S sh:targetNode ex:a, ex:b ; sh:property [ sh:path ex:p ; sh:memberShape ex:T ] .\n"
      "ex:T sh:class ex:C .",
      "ex:a ex:p ( ex:x ex:y ) . ex:b ex:p ( ex:z ) .");
  std::set<std::string> all = lines(graph);
  for (const char* line : {"_:r0 sh:result _:r1", "_:r1 sh:detail _:r2", "_:r1 sh:detail _:r3",
                           "_:r0 sh:result _:r4", "_:r4 sh:detail _:r5", "_:r2 sh:focusNode ex:x",
                           "_:r3 sh:focusNode ex:y", "_:r5 sh:focusNode ex:z",
                           "_:r2 sh:sourceConstraintComponent sh:ClassConstraintComponent"}) {
    EXPECT_TRUE(all.contains(line)) << line;
  }
  // Details hang off their parent by sh:detail only and are never listed as results of the report.
  EXPECT_FALSE(all.contains("_:r0 sh:result _:r2"));
}

// In ( y x x y x ) x repeats first at index 2 and y at index 3, so x's detail is r2 and y's r3;
// the third x adds no detail, hence no r4.
TEST(ReportGraphTest, UniqueMembersDetailsInOrderOfSecondOccurrence) {
  auto graph =
      report_of("ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:uniqueMembers true ] .",
                "ex:a ex:p ( ex:y ex:x ex:x ex:y ex:x ) .");
  std::set<std::string> all = lines(graph);
  for (const char* line :
       {"_:r1 sh:detail _:r2", "_:r1 sh:detail _:r3", "_:r2 sh:value ex:x", "_:r3 sh:value ex:y",
        "_:r2 sh:focusNode ex:a",
        "_:r3 sh:sourceConstraintComponent sh:UniqueMembersConstraintComponent"}) {
    EXPECT_TRUE(all.contains(line)) << line;
  }
  EXPECT_FALSE(all.contains("_:r1 sh:detail _:r4"));
}

// A blank node from the data is written under the label the results already give it, not renamed
// to an _:rN label.
TEST(ReportGraphTest, DataBlankNodesKeepTheirExportedLabels) {
  auto report = validate("ex:S sh:targetSubjectsOf ex:p ; sh:class ex:C .", "[] ex:p 1 .");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->results().size(), 1u);
  const std::string focus = report->results()[0].focus_node;
  EXPECT_TRUE(
      lines(rdf::to_rdf_graph(report->report_graph())).contains("_:r1 sh:focusNode " + focus));
}

// A result whose path node is a blank node of the shapes graph and whose source shape has no
// compiled path: the node is copied with its structure.
// The report graph is made when it is first asked for, never for conformance, the count or the
// results; once made it stays.
TEST(ReportGraphTest, MadeWhenFirstAskedFor) {
  auto report = validate("ex:S sh:targetNode ex:a ; sh:class ex:C .", "ex:a ex:p 1 .");
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->conforms);
  EXPECT_EQ(report->result_count(), 1u);
  EXPECT_EQ(report->results().size(), 1u);
  EXPECT_FALSE(report->has_report_graph());
  const rdf::TextGraph& graph = report->report_graph();
  EXPECT_TRUE(report->has_report_graph());
  // Two head triples plus seven for the one result: the sh:result link, rdf:type, focus node,
  // severity, component, value and source shape.
  EXPECT_EQ(graph.size(), 2u + 7u);
  // The same address shows the graph was kept rather than built again.
  EXPECT_EQ(&report->report_graph(), &graph);
  Report moved = std::move(*report);
  EXPECT_TRUE(moved.has_report_graph());
  EXPECT_EQ(moved.report_graph().size(), 2u + 7u);
}

// _:x reaches _:y by two predicates yet _:y is copied once under one label, and the cycle of _:c
// ends as a node that points to itself; labels go from p0 at the path root in the order nodes are
// first reached.
TEST(ReportGraphTest, CopiesShapesStructureOncePerResult) {
  Shapes shapes = load_shapes(
      "ex:holder ex:shared _:x ; ex:cyclic _:c .\n"
      "_:x ex:a _:y ; ex:c _:y . _:y ex:b \"1\" .\n"
      "_:c ex:next _:c .");
  DataRun run = load_data(shapes, "");
  TermId holder = ex(run.store, "holder");
  for (auto [predicate, expected] :
       {std::pair{"shared",
                  std::set<std::string>{"_:r1 sh:resultPath _:r1_p0", "_:r1_p0 ex:a _:r1_p1",
                                        "_:r1_p0 ex:c _:r1_p1", "_:r1_p1 ex:b \"1\""}},
        std::pair{"cyclic", std::set<std::string>{"_:r1 sh:resultPath _:r1_p0",
                                                  "_:r1_p0 ex:next _:r1_p0"}}}) {
    ValidationResult r;
    r.focus_node = holder;
    r.component = shapes.vocabulary.sh_SPARQLConstraintComponent;
    r.severity = shapes.vocabulary.sh_Violation;
    // The dereference needs the holder triple for this predicate to be present in the shapes text
    // above.
    r.path = *first_object(shapes.shapes_graph, holder, ex(run.store, predicate));
    rdf::RdfGraph graph = rdf::to_rdf_graph(build_report_graph(
        std::span<const ValidationResult>(&r, 1), false, false,
        ReportSource{run.store, shapes.vocabulary, shapes.shapes_graph, shapes.shape_set}));
    EXPECT_EQ(path_lines(graph), expected) << predicate;
  }
}

}  // namespace
}  // namespace shacl::testing
