// sh:expression, sh:nodeByExpression and sh:values through a whole validation run.
#include <gtest/gtest.h>

#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// One parameterised case: a shapes graph and a data graph validated together, with `name` also
// naming the generated test.
struct ExpressionCase {
  std::string name;
  std::string shapes;
  std::string data;
  std::vector<std::string> expected;  // summaries, compared as a sorted list
};

class ExpressionTest : public ::testing::TestWithParam<ExpressionCase> {};

// Each instantiated case runs one full validation and must produce a report, not an error.
TEST_P(ExpressionTest, Results) {
  const ExpressionCase& c = GetParam();
  // Sorting both sides makes the comparison ignore the order in which results come out.
  auto report = validate(c.shapes, c.data);
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(sorted(summaries(*report)), sorted(c.expected));
}

// In ExpressionFirstOutput only ex:b and ex:c are expected, so ex:a and ex:d conform; in
// NodeByExpressionTestsNamedShapes ex:b fails ex:Named's sh:minCount on ex:name while ex:c's
// ex:NoShape is skipped; in ValuesExpressionReplacesPath the integer 1 on ex:p is never checked
// and only "x" from ex:q is reported.
INSTANTIATE_TEST_SUITE_P(
    Components, ExpressionTest,
    ::testing::Values(
        // The first output decides: boolean true passes, 1 and "TRUE" fail, nothing fails.
        ExpressionCase{
            "ExpressionFirstOutput",
            "ex:S sh:targetSubjectsOf ex:ok ; sh:expression [ sh:path ex:ok ] .",
            "ex:a ex:ok true . ex:b ex:ok 1 . ex:c ex:ok \"TRUE\" . ex:d ex:ok \"true\" .",
            {"Expression ex:b ex:b", "Expression ex:c ex:c"}},
        ExpressionCase{"ExpressionEmptyOutputFails",
                       "ex:S sh:targetNode ex:a ; sh:expression [ sh:path ex:missing ] .",
                       "ex:a ex:p 1 .",
                       {"Expression ex:a ex:a"}},
        ExpressionCase{"ExpressionOnPropertyValues",
                       "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ;"
                       " sh:expression [ sh:path ex:ok ] ] .",
                       "ex:a ex:p ex:v1, ex:v2 . ex:v1 ex:ok true . ex:v2 ex:ok false .",
                       {"Expression ex:a ex:v2"}},
        // Each output node that is a shape is tested; other nodes are ignored.
        ExpressionCase{
            "NodeByExpressionTestsNamedShapes",
            "ex:S sh:targetSubjectsOf ex:kind ; sh:nodeByExpression [ sh:path ex:kind ] ."
            " ex:Named sh:property [ sh:path ex:name ; sh:minCount 1 ] .",
            "ex:a ex:kind ex:Named ; ex:name \"A\" . ex:b ex:kind ex:Named ."
            " ex:c ex:kind ex:NoShape .",
            {"NodeByExpression ex:b ex:b"}},
        // The values expression replaces the path's values.
        ExpressionCase{"ValuesExpressionReplacesPath",
                       "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ;"
                       " sh:values [ sh:path ex:q ] ; sh:datatype xsd:integer ] .",
                       "ex:a ex:p 1 ; ex:q \"x\" .",
                       {"Datatype ex:a \"x\""}}),
    [](const auto& info) { return info.param.name; });

TEST(ExpressionComponents, SourceConstraintIsTheExpressionNode) {
  // ex:a ex:ok false makes the named expression ex:E fail, giving exactly one result.
  auto report = validate("ex:S sh:targetNode ex:a ; sh:expression ex:E . ex:E sh:path ex:ok .",
                         "ex:a ex:ok false .");
  ASSERT_TRUE(report) << report.error().message;
  ASSERT_EQ(report->results().size(), 1u);
  // The lone result is expected as the blank node r1 in the report graph, linked by
  // sh:sourceConstraint to the expression node ex:E itself rather than to ex:S.
  const rdf::RdfTriple expected{rdf::make_blank("r1"),
                                rdf::make_iri("http://www.w3.org/ns/shacl#sourceConstraint"),
                                rdf::make_iri("http://example.org/E")};
  EXPECT_TRUE(rdf::to_rdf_graph(report->report_graph()).contains(expected));
}

}  // namespace
}  // namespace shacl::testing
