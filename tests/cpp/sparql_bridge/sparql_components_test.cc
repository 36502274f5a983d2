// SPARQL-based targets, sh:sparql constraints and SPARQL-based custom components, run end to
// end through the validation engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/term/rdf_graph.h"
#include "lib/term/text_graph.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl {
namespace {

using testing::shorten;
using testing::sorted;
using testing::summaries;
using testing::validate;
using Lines = std::vector<std::string>;

// Turning a report into "<report>" makes mismatches against expected error texts print readably.
std::string error_of(const std::expected<Report, Error>& r) {
  return r ? std::string("<report>") : error_display(r.error());
}

// ann (17) knows bob (48); both are typed ex:Person. cid (12) has no type. The results below show
// the ages as xsd:integer literals.
constexpr std::string_view PEOPLE =
    "ex:ann a ex:Person ; ex:age 17 ; ex:knows ex:bob .\n"
    "ex:bob a ex:Person ; ex:age 48 .\n"
    "ex:cid ex:age 12 .\n";

// One table row: the text that varies, and the summaries of the results it must give.
struct Case {
  const char* name;
  const char* text;
  Lines expected;
};

// Validates PEOPLE against the shapes that `shapes_for` makes of each case's text.
template <typename ShapesFor>
void expect_summaries(const std::vector<Case>& cases, ShapesFor&& shapes_for) {
  // Each case validates from scratch. A failed validation aborts the whole test through ASSERT.
  // Sorting the summaries makes result order irrelevant.
  for (const Case& c : cases) {
    auto report = validate(shapes_for(c.text), PEOPLE);
    ASSERT_TRUE(report) << c.name << ": " << error_of(report);
    EXPECT_EQ(sorted(summaries(*report)), c.expected) << c.name;
  }
}

// A shape whose one target is the SPARQL target `select`; its focus nodes violate sh:nodeKind.
std::string target_shape(const char* select) {
  // sh:nodeKind sh:Literal fails for every IRI focus node, so each selected node gives one
  // NodeKind result with itself as value. The select text goes inside a triple-quoted literal, and
  // ex:decl supplies the ex: prefix.
  return rdf::str_cat(
      "ex:S a sh:NodeShape ; sh:nodeKind sh:Literal ;\n"
      "  sh:target [ a sh:SPARQLTarget ; sh:prefixes ex:decl ; sh:select \"\"\"",
      select,
      "\"\"\" ] .\n"
      "ex:decl sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://example.org/\" ] .\n");
}

TEST(SparqlTarget, SelectsTheNodesItsQueryBindsThatTheStoreKnows) {
  // ?a < 18 picks ann (17) and cid (12). Of the three UNION branches, only ex:bob is a term the
  // store holds; the literal "fresh" and ex:nowhere are dropped.
  const std::vector<Case> cases = {
      {"this",
       "SELECT ?this WHERE { ?this ex:age ?a FILTER(?a < 18) }",
       {"NodeKind ex:ann ex:ann", "NodeKind ex:cid ex:cid"}},
      {"another variable",
       "SELECT ?p WHERE { ?p a ex:Person }",
       {"NodeKind ex:ann ex:ann", "NodeKind ex:bob ex:bob"}},
      {"computed or unknown terms are dropped",
       "SELECT ?this WHERE { { BIND(\"fresh\" AS ?this) } UNION { BIND(ex:nowhere AS ?this) } "
       "UNION { BIND(ex:bob AS ?this) } }",
       {"NodeKind ex:bob ex:bob"}},
      {"empty rows contribute nothing", "SELECT ?x WHERE { OPTIONAL { ?x ex:none ?y } }", {}},
  };
  expect_summaries(cases, target_shape);
}

TEST(SparqlTarget, RowsWithoutThisTakeTheFirstProjectedVariableTheyBind) {
  // With ann knows bob, ?p is ann and ?q is bob, so the first bound projected variable decides.
  // ?none is skipped because it is unbound. ?this takes priority over its position, and SELECT *
  // follows pattern order, so ?p comes first.
  const std::vector<Case> cases = {
      {"first of two", "SELECT ?p ?q WHERE { ?p ex:knows ?q }", {"NodeKind ex:ann ex:ann"}},
      {"first of two, other order",
       "SELECT ?q ?p WHERE { ?p ex:knows ?q }",
       {"NodeKind ex:bob ex:bob"}},
      {"first of three",
       "SELECT ?q ?a ?p WHERE { ?p ex:knows ?q ; ex:age ?a }",
       {"NodeKind ex:bob ex:bob"}},
      {"the first one unbound",
       "SELECT ?none ?q ?p WHERE { ?p ex:knows ?q OPTIONAL { ?p ex:none ?none } }",
       {"NodeKind ex:bob ex:bob"}},
      {"?this wins wherever it stands",
       "SELECT ?q ?this WHERE { ?this ex:knows ?q }",
       {"NodeKind ex:ann ex:ann"}},
      {"SELECT * in the order of the pattern",
       "SELECT * WHERE { ?p ex:knows ?q }",
       {"NodeKind ex:ann ex:ann"}},
  };
  expect_summaries(cases, target_shape);
}

TEST(SparqlTarget, RefusedQueryEndsTheValidation) {
  // The target here has no type and no prefixes. Its VALUES query is still refused, and validation
  // returns the error instead of a report.
  auto report = validate(
      "ex:S a sh:NodeShape ; sh:nodeKind sh:Literal ;\n"
      "  sh:target [ sh:select \"SELECT ?this WHERE { VALUES ?this { <http://example.org/ann> "
      "} }\" ] .\n",
      PEOPLE);
  EXPECT_EQ(error_of(report), "SPARQL error: VALUES cannot be combined with SHACL pre-binding");
}

// A node shape on ex:ann and ex:bob with one sh:sparql constraint.
std::string sparql_shape(std::string_view constraint, std::string_view shape_extra = "") {
  // shape_extra is spliced in before the statement's closing dot, so it can add "; predicate
  // object" pairs to ex:S.
  return rdf::str_cat(
      "ex:S a sh:NodeShape ; sh:targetNode ex:ann , ex:bob ; sh:sparql ex:C ", shape_extra,
      " .\n"
      "ex:C sh:prefixes ex:decl ; ",
      constraint,
      " .\n"
      "ex:decl sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://example.org/\" ] .\n");
}

TEST(SparqlConstraint, SolutionsBecomeResults) {
  // Worked cases: IRI values are ann's type and knows values plus bob's type, giving three
  // results. Only bob's age, 48, exceeds 20. The computed ages 1017 and 1048 are kept. The ASK is
  // true for ann and false for bob, so only bob is reported. In the shapes graph, ex:S targets ann
  // and bob, and the NOT EXISTS removes ann.
  const std::vector<Case> cases = {
      {"one result per solution, value from ?value",
       "sh:select \"SELECT $this ?value WHERE { $this ?p ?value FILTER(isIRI(?value)) }\"",
       {"SPARQL ex:ann ex:Person", "SPARQL ex:ann ex:bob", "SPARQL ex:bob ex:Person"}},
      {"no ?value: the focus node",
       "sh:select \"SELECT $this WHERE { $this ex:age ?a FILTER(?a > 20) }\"",
       {"SPARQL ex:bob ex:bob"}},
      {"a ?value the store lacks: the computed term",
       "sh:select \"SELECT ?value WHERE { $this ex:age ?a BIND(?a + 1000 AS ?value) }\"",
       {"SPARQL ex:ann \"1017\"^^<http://www.w3.org/2001/XMLSchema#integer>",
        "SPARQL ex:bob \"1048\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"ASK false reports, true does not",
       "sh:ask \"ASK { $this ex:knows ?x }\"",
       {"SPARQL ex:bob ex:bob"}},
      {"the shapes graph is a named graph",
       "sh:select \"SELECT $this WHERE { GRAPH $shapesGraph { $currentShape sh:targetNode $this "
       "} FILTER NOT EXISTS { $this ex:knows ?k } }\"",
       {"SPARQL ex:bob ex:bob"}},
  };
  expect_summaries(cases, [](const char* constraint) {
    std::string shapes = sparql_shape(constraint);
    // The sh: prefix for the shapes-graph case.
    shapes +=
        "ex:decl sh:declare [ sh:prefix \"sh\" ; sh:namespace \"http://www.w3.org/ns/shacl#\" ] "
        ".\n";
    return shapes;
  });
}

TEST(SparqlConstraint, BlankFocusNodesAreBoundByTheEngine) {
  auto report = validate(
      "ex:S a sh:NodeShape ; sh:targetSubjectsOf ex:age ; sh:sparql [\n"
      "  sh:message \"{$this} is {?a}\" ;\n"
      "  sh:select \"SELECT $this ?a WHERE { $this <http://example.org/age> ?a FILTER(?a < 10) "
      "}\" ] .\n",
      rdf::str_cat(PEOPLE, "[] ex:age 5 .\n"));
  ASSERT_TRUE(report) << error_of(report);
  ASSERT_EQ(summaries(*report), Lines{"SPARQL _:b _:b"});
  const std::string message = report->results()[0].messages.at(0);
  // The message renders the blank focus with its own label, checked only by prefix, and renders ?a
  // as 5.
  EXPECT_TRUE(message.starts_with("_:0_b")) << message;
  EXPECT_TRUE(message.ends_with(" is 5")) << message;
}

TEST(SparqlConstraint, ResultFieldsMessagesAndSeverity) {
  auto report = validate(
      sparql_shape(
          "sh:message \"{$this} knows {?value} via {?path} ({$currentShape}) {?none}\"@en ;"
          "sh:severity sh:Warning ;"
          "sh:select \"SELECT ?this ?value ?path WHERE { $this ?path ?value "
          "FILTER(?path = ex:knows) }\"",
          "; sh:severity sh:Info"),
      PEOPLE);
  ASSERT_TRUE(report) << error_of(report);
  ASSERT_EQ(report->results().size(), 1u);
  const Result r = report->results()[0];
  EXPECT_EQ(r.path, "<http://example.org/knows>");
  EXPECT_EQ(r.severity, "Warning");
  EXPECT_EQ(r.source_shape, "<http://example.org/S>");
  EXPECT_EQ(r.messages, Lines{"http://example.org/ann knows http://example.org/bob via "
                              "http://example.org/knows (http://example.org/S) {?none}"});

  // Without its own severity and messages: the shape's, placeholders left as written.
  auto plain = validate(sparql_shape("sh:select \"SELECT $this WHERE { $this ex:knows ?x }\"",
                                     "; sh:severity sh:Info ; sh:message \"about {$this}\""),
                        PEOPLE);
  ASSERT_TRUE(plain) << error_of(plain);
  ASSERT_EQ(plain->results().size(), 1u);
  EXPECT_EQ(plain->results()[0].severity, "Info");
  EXPECT_EQ(plain->results()[0].messages, Lines{"about {$this}"});
  EXPECT_EQ(plain->results()[0].path, std::nullopt);
}

TEST(SparqlConstraint, QueryErrorsEndTheValidation) {
  auto construct = validate(
      sparql_shape("sh:select \"CONSTRUCT { $this ex:p ex:o } WHERE { $this ?p ?o }\""), PEOPLE);
  EXPECT_EQ(error_of(construct), "SPARQL error: CONSTRUCT is not valid for a SPARQL constraint");
  // ?currentShape is pre-bound, so binding it is refused even though this query never reads $this.
  auto rebind = validate(
      sparql_shape("sh:select \"SELECT ?x WHERE { ?x ?p ?o BIND(?x AS ?currentShape) }\""), PEOPLE);
  EXPECT_EQ(error_of(rebind),
            "SPARQL error: re-binding a pre-bound variable cannot be combined with SHACL "
            "pre-binding");
}

// A component ex:MinAge with a required parameter ex:minAge and an optional ex:note.
std::string component(std::string_view validator) {
  // ex:P applies the component to ex:age with minAge 18 and the optional note. The targets are ann
  // (17) and bob (48), so only ann's value breaks the minimum.
  return rdf::str_cat(
      "ex:MinAge a sh:ConstraintComponent ;\n"
      "  sh:parameter [ sh:path ex:minAge ] , [ sh:path ex:note ; sh:optional true ] ;\n"
      "  sh:validator ex:V .\n"
      "ex:V sh:prefixes ex:decl ; ",
      validator,
      " .\n"
      "ex:decl sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://example.org/\" ] .\n"
      "ex:S a sh:NodeShape ; sh:targetNode ex:ann , ex:bob ; sh:property ex:P .\n"
      "ex:P sh:path ex:age ; ex:minAge 18 ; ex:note \"adults only\" .\n");
}

const Lines ANN_TOO_YOUNG = {"MinAge ex:ann \"17\"^^<http://www.w3.org/2001/XMLSchema#integer>"};

TEST(CustomComponent, OneResultPerViolatingValueNode) {
  // The three UNION branches give three solutions, and so three identical results for ann. GRAPH
  // ?g finds no graph at all. The ASK on the shapes graph's name is false for every value node, so
  // both ann and bob are reported. The last case shows that $note is pre-bound to its value.
  const std::vector<Case> cases = {
      {"ASK false reports", "sh:ask \"ASK { FILTER($value >= $minAge) }\"", ANN_TOO_YOUNG},
      {"SELECT: one result per solution, the value from ?value",
       "sh:select \"SELECT $this ?value WHERE { $this $PATH ?value FILTER(?value < $minAge) "
       "{ BIND(1 AS ?n) } UNION { BIND(2 AS ?n) } UNION { BIND(3 AS ?n) } }\"",
       {ANN_TOO_YOUNG[0], ANN_TOO_YOUNG[0], ANN_TOO_YOUNG[0]}},
      {"the shapes graph is not visible",
       "sh:select \"SELECT $this WHERE { GRAPH ?g { ?s ?p ?o } }\"",
       {}},
      {"nor by its name",
       "sh:ask \"ASK { GRAPH <urn:x-shacl:shapes-graph> { ?s ?p ?o } }\"",
       {"MinAge ex:ann \"17\"^^<http://www.w3.org/2001/XMLSchema#integer>",
        "MinAge ex:bob \"48\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"$this and the parameters are bound",
       "sh:ask \"ASK { $this ex:age $value FILTER($note = 'adults only' && $value >= $minAge) }\"",
       ANN_TOO_YOUNG},
  };
  expect_summaries(cases, [](const char* validator) { return component(validator); });
}

TEST(CustomComponent, MessagesFromTheValidatorSeverityFromTheShape) {
  // The validator's Info is ignored in favor of ex:P's Warning, but its message replaces the
  // shape's. The placeholders fill from pre-bound and solution values: {$value} 17, {?minAge} 18,
  // {?n} 7. {?other} stays as written.
  auto report = validate(
      component("sh:severity sh:Info ; "
                "sh:message \"{$value} < {?minAge} for {$this}: {$note} {?n} {?other}\" ; "
                "sh:select \"SELECT ?value ?n WHERE { $this $PATH ?value "
                "FILTER(?value < $minAge) BIND(7 AS ?n) }\"") +
          "ex:P sh:severity sh:Warning ; sh:message \"shape message\" .\n",
      PEOPLE);
  ASSERT_TRUE(report) << error_of(report);
  ASSERT_EQ(summaries(*report), ANN_TOO_YOUNG);
  const Result r = report->results()[0];
  EXPECT_EQ(r.severity, "Warning");
  EXPECT_EQ(r.source_shape, "<http://example.org/P>");
  EXPECT_EQ(r.component_iri, "http://example.org/MinAge");
  EXPECT_EQ(r.messages, Lines{"17 < 18 for http://example.org/ann: adults only 7 {?other}"});

  // No validator messages: the shape's.
  auto plain = validate(component("sh:ask \"ASK { FILTER($value >= $minAge) }\"") +
                            "ex:P sh:message \"shape message {$value}\" .\n",
                        PEOPLE);
  ASSERT_TRUE(plain) << error_of(plain);
  ASSERT_EQ(plain->results().size(), 1u);
  EXPECT_EQ(plain->results()[0].messages, Lines{"shape message {$value}"});
}

// ex:f has three values of ex:r, of which only ex:o1 has ex:q; ex:g has none.
constexpr std::string_view VALUES_WITHOUT_Q =
    "ex:f ex:r ex:o1 , ex:o2 , ex:o3 .\n"
    "ex:o1 ex:q 1 .\n"
    "ex:g ex:other 1 .\n";

// A component ex:NoQ whose one parameter ex:flag the node shape ex:S and its property shape
// ex:P (path ex:r) both give; `validator` is the component's validator triple(s), whose query
// node is ex:V.
std::string no_q_component(std::string_view validator) {
  // ex:S and ex:P both give ex:flag, so the component applies to each shape. The message reads
  // {?value} and {?x}, and each is left as written when the solution does not bind it.
  return rdf::str_cat(
      "ex:NoQ a sh:ConstraintComponent ; sh:parameter [ sh:path ex:flag ] ; ", validator,
      " .\n"
      "ex:V sh:prefixes ex:decl ; sh:message \"{?value} {?x} has no q\" .\n"
      "ex:decl sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://example.org/\" ] .\n"
      "ex:S a sh:NodeShape ; sh:targetNode ex:f , ex:g ; ex:flag true ; sh:property ex:P .\n"
      "ex:P sh:path ex:r ; ex:flag true .\n");
}

// "focus value path source-shape message" of a result, the example namespace as ex:.
std::string detailed(const Result& r) {
  // Each missing value, path or source shape prints as "-", as does a missing message.
  return rdf::str_cat(shorten(r.focus_node), " ", r.value ? shorten(*r.value) : "-", " ",
                      r.path ? shorten(*r.path) : "-", " ",
                      r.source_shape ? shorten(*r.source_shape) : "-", " ",
                      r.message.value_or("-"));
}

TEST(CustomComponent, SelectValidatorsRunOncePerFocusNode) {
  const std::string SELECT_X =
      "sh:select \"SELECT $this ?x WHERE { $this $PATH ?x . FILTER NOT EXISTS { ?x ex:q ?any } "
      "}\"";
  const std::string SELECT_VALUE =
      "sh:select \"SELECT $this ?value WHERE { $this ex:r ?value . "
      "FILTER NOT EXISTS { ?value ex:q ?any } }\"";
  struct Row {
    const char* name;
    std::string validator;
    std::string query;
    Lines expected;
  };
  // Only o1 has ex:q, so o2 and o3 are the failing values. With no ?value, the focus node ex:f
  // becomes the value. The !BOUND case runs once for ex:f and once for ex:g, so a focus node with
  // no ex:r values still runs. A node validator reports only from ex:S, with no path. sh:validator
  // runs from both shapes, giving four lines.
  const std::vector<Row> cases = {
      {"one result per solution, messages from that solution, the value the focus node",
       "sh:propertyValidator ex:V", SELECT_X,
       {"ex:f ex:f ex:r ex:P {?value} http://example.org/o2 has no q",
        "ex:f ex:f ex:r ex:P {?value} http://example.org/o3 has no q"}},
      {"the value from ?value",
       "sh:propertyValidator ex:V", SELECT_VALUE,
       {"ex:f ex:o2 ex:r ex:P http://example.org/o2 {?x} has no q",
        "ex:f ex:o3 ex:r ex:P http://example.org/o3 {?x} has no q"}},
      {"$value is not pre-bound, focus nodes without values run too",
       "sh:propertyValidator ex:V", "sh:select \"SELECT $this WHERE { FILTER(!BOUND($value)) }\"",
       {"ex:f ex:f ex:r ex:P {?value} {?x} has no q",
        "ex:g ex:g ex:r ex:P {?value} {?x} has no q"}},
      {"$this and the parameters are pre-bound, ?path read from the solution",
       "sh:propertyValidator ex:V",
       "sh:select \"SELECT $this ?value ?path WHERE { $this ?path ?value "
       "FILTER($flag && ?value = ex:o1) }\"",
       {"ex:f ex:o1 ex:r ex:P http://example.org/o1 {?x} has no q"}},
      {"a node validator", "sh:nodeValidator ex:V", SELECT_VALUE,
       {"ex:f ex:o2 - ex:S http://example.org/o2 {?x} has no q",
        "ex:f ex:o3 - ex:S http://example.org/o3 {?x} has no q"}},
      {"sh:validator holding sh:select, for either kind of shape", "sh:validator ex:V",
       SELECT_VALUE,
       {"ex:f ex:o2 - ex:S http://example.org/o2 {?x} has no q",
        "ex:f ex:o2 ex:r ex:P http://example.org/o2 {?x} has no q",
        "ex:f ex:o3 - ex:S http://example.org/o3 {?x} has no q",
        "ex:f ex:o3 ex:r ex:P http://example.org/o3 {?x} has no q"}},
      // Control: an ASK validator still runs once per value node, with $value pre-bound.
      {"ASK: once per value node", "sh:propertyValidator ex:V",
       "sh:ask \"ASK { FILTER EXISTS { $value ex:q ?any } }\"",
       {"ex:f ex:o2 ex:r ex:P http://example.org/o2 {?x} has no q",
        "ex:f ex:o3 ex:r ex:P http://example.org/o3 {?x} has no q"}},
  };
  for (const Row& c : cases) {
    // The query triple is appended as its own statement on ex:V.
    auto report = validate(
        rdf::str_cat(no_q_component(c.validator), "ex:V ", c.query, " .\n"), VALUES_WITHOUT_Q);
    ASSERT_TRUE(report) << c.name << ": " << error_of(report);
    Lines lines;
    for (const Result& r : report->results()) {
      EXPECT_EQ(r.component_iri, "http://example.org/NoQ") << c.name;
      lines.push_back(detailed(r));
    }
    EXPECT_EQ(sorted(lines), c.expected) << c.name;
  }
}

TEST(SparqlResults, ComputedTermsStayInTheResult) {
  const std::string INTEGER = "^^<http://www.w3.org/2001/XMLSchema#integer>";
  struct Row {
    const char* name;
    std::string shapes;
    Lines expected;  // "focus value path"
  };
  auto sparql = [](std::string_view select) {
    return sparql_shape(rdf::str_cat("sh:select \"", select, "\""));
  };
  auto custom = [](std::string_view select) {
    return component(rdf::str_cat("sh:select \"", select, "\""));
  };
  const std::vector<Row> cases = {
      {"an aggregate",
       sparql("SELECT $this (COUNT(?o) AS ?value) WHERE { $this ?p ?o } GROUP BY $this "
              "HAVING (COUNT(?o) > 2)"),
       {"ex:ann \"3\"" + INTEGER + " -"}},
      {"an expression bound by BIND",
       sparql("SELECT $this ?value WHERE { $this ex:age ?a BIND(?a * 100 AS ?value) }"),
       {"ex:ann \"1700\"" + INTEGER + " -", "ex:bob \"4800\"" + INTEGER + " -"}},
      {"a computed path",
       sparql("SELECT $this ?path WHERE { $this ex:knows ?x "
              "BIND(IRI(CONCAT(STR(?x), '/friend')) AS ?path) }"),
       {"ex:ann ex:ann ex:bob/friend"}},
      {"a SELECT validator's computed value",
       custom("SELECT $this (?a * 100 AS ?value) WHERE { $this $PATH ?a FILTER(?a < $minAge) }"),
       {"ex:ann \"1700\"" + INTEGER + " ex:age"}},
      // Controls: a value of the data is the data's own node; a computed variable that no
      // result field reads changes nothing.
      {"a value of the data",
       sparql("SELECT $this ?value WHERE { $this ex:knows ?value }"),
       {"ex:ann ex:bob -"}},
      {"a computed variable that is no result field",
       sparql("SELECT $this ?n WHERE { $this ex:knows ?x BIND(STR(?x) AS ?n) }"),
       {"ex:ann ex:ann -"}},
  };
  for (const Row& c : cases) {
    auto report = validate(c.shapes, PEOPLE);
    ASSERT_TRUE(report) << c.name << ": " << error_of(report);
    Lines lines;
    for (const Result& r : report->results()) {
      lines.push_back(rdf::str_cat(shorten(r.focus_node), " ", r.value ? shorten(*r.value) : "-",
                                   " ", r.path ? shorten(*r.path) : "-"));
    }
    EXPECT_EQ(sorted(lines), c.expected) << c.name;
  }

  // The report graph holds the computed value too.
  auto report = validate(cases[0].shapes, PEOPLE);
  ASSERT_TRUE(report) << error_of(report);
  const rdf::RdfTriple value{
      rdf::make_blank("r1"), rdf::make_iri("http://www.w3.org/ns/shacl#value"),
      rdf::make_typed_literal("3", "http://www.w3.org/2001/XMLSchema#integer")};
  EXPECT_TRUE(rdf::to_rdf_graph(report->report_graph()).contains(value));
}

}  // namespace
}  // namespace shacl
