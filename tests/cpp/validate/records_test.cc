// Result records: the twelve texts of a result.
#include <gtest/gtest.h>

#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// Checks that the report succeeded and holds exactly one result, then returns that result by
// value; the tests that expect a single result use it.
Result only_result(const std::expected<Report, Error>& report) {
  EXPECT_TRUE(report) << (report ? "" : report.error().message);
  EXPECT_EQ(report->results().size(), 1u);
  return report->results().front();
}

// The inverse path gives ex:a two values, ex:x and ex:y. sh:maxInclusive 3 fails for each IRI, so
// there are two results. The triple with ex:q is not on the path and adds nothing.
TEST(RecordsTest, AllTwelveFields) {
  auto report = validate(
      "ex:S sh:targetNode ex:a ; sh:property ex:P .\n"
      "ex:P sh:path [ sh:inversePath ex:p ] ; sh:maxInclusive 3 ; sh:severity sh:Warning ;"
      " sh:message \"too big\", \"trop grand\"@fr .",
      "ex:x ex:p ex:a . ex:y ex:p ex:a . ex:x ex:q 1 .");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->results().size(), 2u);
  // The result for ex:x comes first. Because ex:P is an IRI, it is both the source and the root
  // shape. The untagged text fills message, while messages keeps both texts without their language
  // tags.
  const Result r = report->results()[0];
  Result expected{
      .focus_node = "<http://example.org/a>",
      .value = "<http://example.org/x>",
      .value_plain = "http://example.org/x",
      .path = "^<http://example.org/p>",
      .source_shape = "<http://example.org/P>",
      .root_shape = "<http://example.org/P>",
      .component = "MaxInclusiveConstraintComponent",
      .component_iri = "http://www.w3.org/ns/shacl#MaxInclusiveConstraintComponent",
      .severity = "Warning",
      .severity_iri = "http://www.w3.org/ns/shacl#Warning",
      .message = "too big",
      .messages = {"too big", "trop grand"},
  };
  EXPECT_EQ(r, expected);
}

// The empty sh:in list rejects every value, so each case gives exactly one result, whose value
// shows how a term is written.
TEST(RecordsTest, ValueTexts) {
  struct Case {
    const char* value;
    const char* text;
    // The plain text is the unescaped lexical form or the IRI. For a triple term it is empty.
    std::optional<std::string> plain;
  };
  const Case cases[] = {
      {"42", "\"42\"^^<http://www.w3.org/2001/XMLSchema#integer>", "42"},
      {"\"chat\"@fr", "\"chat\"@fr", "chat"},
      {"\"a\\nb\"", "\"a\\nb\"", "a\nb"},
      {"<<( ex:s ex:p ex:o )>>",
       "<<( <http://example.org/s> <http://example.org/p> <http://example.org/o> )>>",
       std::nullopt},
  };
  for (const Case& c : cases) {
    auto report = validate("ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:in () ] .",
                           rdf::str_cat("ex:a ex:p ", c.value, " ."));
    const Result r = only_result(report);
    EXPECT_EQ(r.value, c.text);
    EXPECT_EQ(r.value_plain, c.plain);
  }
}

// A data blank node is written as "_:0_b…". Its plain text is the stored label, which is that text
// without "_:" and with its second character turned into ':'. For example, "_:0_bN" becomes
// "0:bN".
TEST(RecordsTest, BlankNodesShowExportedAndStoredLabels) {
  auto report = validate("ex:S sh:targetSubjectsOf ex:p ; sh:class ex:C .", "[] ex:p 1 .");
  const Result r = only_result(report);
  ASSERT_TRUE(r.focus_node.starts_with("_:0_b")) << r.focus_node;
  // Past the "_:" prefix, the exported label holds no further colon.
  EXPECT_EQ(r.focus_node.find(':', 2), std::string::npos);
  std::string stored = r.focus_node.substr(2);
  stored[1] = ':';
  EXPECT_EQ(r.value_plain, stored);
  // A node shape's value is the focus node itself, and it has no path. With no sh:message given,
  // the result has no message texts.
  EXPECT_EQ(r.value, r.focus_node);
  EXPECT_EQ(r.path, std::nullopt);
  EXPECT_EQ(r.message, std::nullopt);
  EXPECT_TRUE(r.messages.empty());
}

// A closed-shape result takes the offending predicate as its path, and the named node shape is its
// own root.
TEST(RecordsTest, ClosedResultPathIsThePredicate) {
  auto report = validate("ex:S sh:targetNode ex:a ; sh:closed true .", "ex:a ex:q 1 .");
  const Result r = only_result(report);
  EXPECT_EQ(r.path, "<http://example.org/q>");
  EXPECT_EQ(r.root_shape, "<http://example.org/S>");
}

// Blank shapes from the shapes graph are written "_:1_b…". Both failing shapes are blank property
// shapes, so the root comes from the walk up through sh:property links.
TEST(RecordsTest, RootShapeFollowsPropertyLinksOnly) {
  // ex:S holds a blank property shape holding a blank property shape; ex:T reaches a blank
  // node shape through sh:node only, and that node shape holds a blank property shape.
  const char* shapes =
      "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ;"
      "  sh:property [ sh:path ex:q ; sh:minCount 1 ] ] .\n"
      "ex:T sh:node _:n .\n"
      "_:n sh:targetNode ex:b ; sh:property [ sh:path ex:r ; sh:minCount 1 ] .";
  auto report = validate(shapes, "ex:a ex:p ex:c .");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->results().size(), 2u);
  for (const Result& r : report->results()) {
    ASSERT_TRUE(r.source_shape && r.source_shape->starts_with("_:1_b"));
    if (r.path == "<http://example.org/q>") {
      EXPECT_EQ(r.root_shape, "<http://example.org/S>");
    } else {
      EXPECT_EQ(r.path, "<http://example.org/r>");
      // ex:T reaches _:n only through sh:node, and _:n is blank, so the walk finds no named root.
      EXPECT_EQ(r.root_shape, std::nullopt);
    }
  }
}

// ex:a ex:p ex:a loops, so every nested level sees ex:a again. Only the deepest shape, on ex:q,
// fails its sh:minCount.
TEST(RecordsTest, RootShapeWalkStopsAfterSixteenHops) {
  // A chain of blank property shapes under ex:S; the deepest fails.
  for (int depth : {14, 15}) {
    // The chain is built as depth opening brackets, the failing shape, and then depth closing
    // brackets.
    std::string shapes = "ex:S sh:targetNode ex:a ; sh:property ";
    for (int i = 0; i < depth; ++i) shapes += "[ sh:path ex:p ; sh:property ";
    shapes += "[ sh:path ex:q ; sh:minCount 1 ]";
    for (int i = 0; i < depth; ++i) shapes += " ]";
    shapes += " .";
    auto report = validate(shapes, "ex:a ex:p ex:a .");
    const Result r = only_result(report);
    // The failing shape and at most 15 ancestors are looked at: ex:S is ancestor depth + 1.
    if (depth == 14) {
      EXPECT_EQ(r.root_shape, "<http://example.org/S>");
    } else {
      EXPECT_EQ(r.root_shape, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace shacl::testing
