// SPARQL-based custom constraint components: which apply, bindings and validators.
#include "src/shapes/custom_components.h"

#include <gtest/gtest.h>

#include "src/shapes/sparql_query.h"
#include "src/store/term_export.h"
#include "tests/cpp/shapes/shapes_fixture.h"

namespace shacl {
namespace {

// Shared component declarations, prepended to every test's shapes by compile_with_components.
// ex:MinLen has a required ex:minLen and an optional ex:flag, and validates through the separate
// node ex:v. ex:Split's parameter path is a bare namespace IRI, and it has distinct node and
// property validators. ex:NoPath declares a parameter without sh:path. ex:NoValidator shares
// ex:minLen but has no validator.
constexpr std::string_view COMPONENTS = R"(
  ex:MinLen a sh:ConstraintComponent ;
    sh:parameter [ sh:path ex:minLen ] , [ sh:path ex:flag ; sh:optional true ] ;
    sh:validator ex:v .
  ex:Split sh:parameter [ sh:path <http://ex/ns#> ] ;
    sh:nodeValidator [ sh:ask "ASK { FILTER(true) }" ] ;
    sh:propertyValidator [ sh:select "SELECT $this WHERE { $this $PATH ?v }" ] .
  ex:NoPath sh:parameter [ sh:name "no path" ] ; sh:validator ex:v .
  ex:NoValidator sh:parameter [ sh:path ex:minLen ] .
  ex:v sh:select "SELECT $this WHERE { }" .
)";

// Keeps the Loaded store next to the compiled set, so TermIds in the set can still be turned back
// into text and IRIs by the tests.
struct Compiled {
  Loaded l;
  ShapeSet set;
  // Returns pointers into `set`, in the order the named shape lists its constraints. They stay
  // valid only while this Compiled is alive and unchanged, and the shape must exist in the set.
  std::vector<const CustomConstraint*> customs(const char* shape) const {
    std::vector<const CustomConstraint*> out;
    for (const Constraint& c : set.shapes.at(*find_shape(set, l.iri(shape))).constraints) {
      if (c.kind() == ConstraintKind::Custom)
        out.push_back(&std::get<constraint::Custom>(c.body).custom);
    }
    return out;
  }
};

// On a compile failure this records a non-fatal failure with the displayed error and returns a
// default ShapeSet, so the later look-ups of the test fail too.
Compiled compile_with_components(std::string_view shapes) {
  Compiled c{load_turtle(rdf::str_cat(COMPONENTS, shapes)), {}};
  std::expected<ShapeSet, Error> set = compile_shapes(c.l.graph, c.l.store, c.l.vocabulary);
  // The ternary calls error() only when there is no value; on success it streams an empty string.
  EXPECT_TRUE(set.has_value()) << (set ? "" : error_display(set.error()));
  if (set) c.set = std::move(*set);
  return c;
}

// ex:s1 binds MinLen with just its required parameter, since the optional ex:flag is absent.
// ex:NoValidator also has ex:minLen, but s1 gets exactly one custom constraint, so a component
// without a validator adds nothing. ex:s2 gives only the optional parameter, so no component
// applies.
TEST(CustomComponents, RequiredAndOptionalParameters) {
  Compiled c = compile_with_components(R"(
    ex:s1 a sh:NodeShape ; ex:minLen 3 .
    ex:s2 a sh:NodeShape ; ex:flag true .
    ex:s3 a sh:NodeShape ; ex:minLen 5, 4 ; ex:flag false .
  )");
  std::vector<const CustomConstraint*> s1 = c.customs("ex:s1");
  ASSERT_EQ(s1.size(), 1u);
  EXPECT_EQ(s1[0]->component, c.l.iri("ex:MinLen"));
  ASSERT_EQ(s1[0]->parameters.size(), 1u);
  EXPECT_EQ(s1[0]->parameters[0].name, "minLen");
  EXPECT_EQ(term_text(c.l.store, s1[0]->parameters[0].value), "3");
  // The validator is the node that sh:validator names, here ex:v, not a blank node made for the
  // component.
  EXPECT_EQ(s1[0]->query.node, c.l.iri("ex:v"));
  EXPECT_TRUE(c.customs("ex:s2").empty());
  // Two values: only the smaller TermId (5, interned first) is bound; the parameters come in
  // ascending order of their declaration nodes.
  std::vector<const CustomConstraint*> s3 = c.customs("ex:s3");
  ASSERT_EQ(s3.size(), 1u);
  ASSERT_EQ(s3[0]->parameters.size(), 2u);
  EXPECT_EQ(s3[0]->parameters[0].name, "minLen");
  EXPECT_EQ(term_text(c.l.store, s3[0]->parameters[0].value), "5");
  EXPECT_EQ(s3[0]->parameters[1].name, "flag");
}

TEST(CustomComponents, NodeAndPropertyValidators) {
  Compiled c = compile_with_components(R"(
    ex:node a sh:NodeShape ; <http://ex/ns#> 1 .
    ex:prop sh:path ex:p ; <http://ex/ns#> 1 ; ex:minLen 2 .
  )");
  // ex:node is a node shape, so Split's sh:nodeValidator is chosen; that validator is an ASK
  // query.
  std::vector<const CustomConstraint*> node = c.customs("ex:node");
  ASSERT_EQ(node.size(), 1u);
  EXPECT_TRUE(node[0]->query.ask);
  // A path ending in '#' binds under the empty name.
  EXPECT_EQ(node[0]->parameters[0].name, "");
  // ex:prop has sh:path, which makes it a property shape. Split therefore takes its
  // sh:propertyValidator, a SELECT, instead of the ASK.
  std::vector<const CustomConstraint*> prop = c.customs("ex:prop");
  // Components in ascending TermId order: MinLen before Split. sh:validator serves both.
  ASSERT_EQ(prop.size(), 2u);
  EXPECT_EQ(prop[0]->component, c.l.iri("ex:MinLen"));
  EXPECT_EQ(prop[1]->component, c.l.iri("ex:Split"));
  EXPECT_FALSE(prop[1]->query.ask);
  std::expected<std::shared_ptr<const SparqlQuery>, Error> expected =
      parse_sparql_query("", "SELECT $this WHERE { $this <http://ex/p> ?v }");
  EXPECT_EQ(prop[1]->query.query->algebra, (*expected)->algebra);
  // Custom constraints come after every core constraint.
  const Shape& shape = c.set.shapes[*find_shape(c.set, c.l.iri("ex:prop"))];
  EXPECT_EQ(shape.constraints.back().kind(), ConstraintKind::Custom);
}

// The validator text "SELEC" cannot be parsed. A shape that never uses ex:param does not make the
// component apply, so the query is never parsed and compilation succeeds. With ex:param present,
// the parse error surfaces as a Sparql-kind error.
TEST(CustomComponents, BadValidatorFailsOnlyWhenUsed) {
  std::string_view component = R"(
    ex:C sh:parameter [ sh:path ex:param ] ; sh:validator [ sh:select "SELEC" ] .
  )";
  Loaded unused = load_turtle(rdf::str_cat(component, "ex:s a sh:NodeShape ; ex:other 1 ."));
  EXPECT_TRUE(compile_shapes(unused.graph, unused.store, unused.vocabulary).has_value());
  Loaded used = load_turtle(rdf::str_cat(component, "ex:s a sh:NodeShape ; ex:param 1 ."));
  std::expected<ShapeSet, Error> set = compile_shapes(used.graph, used.store, used.vocabulary);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().kind, ErrorKind::Sparql);
  // This document is loaded without COMPONENTS. The validator node has a message but neither
  // sh:select nor sh:ask, and that is refused as an invalid shapes graph rather than as a SPARQL
  // error.
  Loaded no_query = load_turtle(
      "ex:C sh:parameter [ sh:path ex:param ] ; sh:validator [ sh:message \"m\" ] .\n"
      "ex:s a sh:NodeShape ; ex:param 1 .");
  EXPECT_EQ(compile_shapes(no_query.graph, no_query.store, no_query.vocabulary).error(),
            Error::invalid_shapes("sh:sparql needs either sh:select or sh:ask"));
}

// Redeclaring a core component with a parameter but no validator does not turn sh:minCount 1 into
// a custom constraint.
TEST(CustomComponents, CoreComponentDeclarationsWithoutValidatorsNeverApply) {
  Compiled c = compile_with_components(R"(
    sh:MinCountConstraintComponent a sh:ConstraintComponent ;
      sh:parameter [ sh:path sh:minCount ] .
    ex:s sh:minCount 1 .
  )");
  EXPECT_TRUE(c.customs("ex:s").empty());
}

}  // namespace
}  // namespace shacl
