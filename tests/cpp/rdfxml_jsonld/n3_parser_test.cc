// N3 parser: the N3 forms it turns into RDF, and what it refuses by design.
#include "lib/io/turtle/n3_parser.h"

#include <gtest/gtest.h>

#include "lib/io/turtle/parsers.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"

namespace rdf::testing {
namespace {

// Each N3 text is compared with a Turtle text; `TURTLE` parses the Turtle side that gives the
// expected graph.
const TextParser N3 = [](std::string_view text, std::string_view base, io::StatementSink sink) {
  return io::parse_n3(text, base, sink);
};
const TextParser TURTLE = [](std::string_view text, std::string_view base, io::StatementSink sink) {
  return io::parse_turtle(text, base, sink);
};

constexpr std::string_view BASE = "http://example.org/doc";
const std::string PREFIXES =
    "@prefix : <http://e/> . @prefix owl: <http://www.w3.org/2002/07/owl#> . "
    "@prefix log: <http://www.w3.org/2000/10/swap/log#> .\n";

// Graphs are compared by isomorphism, so the blank node names in the Turtle, such as _:m, need not
// match. "!" steps forward to a new blank object and "^" steps backward to a new blank subject.
// "is :p of" and "<-" swap subject and object. "id" inside brackets names the node. A lone term
// followed by "." makes no triple.
TEST(N3Parser, FormsBeyondTurtleGiveTheirRdf) {
  struct Case {
    std::string n3;
    std::string turtle;  // the same graph in Turtle
  };
  const Case cases[] = {
      {":a = :b .", ":a owl:sameAs :b ."},
      {":a => :b . :c <= :d .", ":a log:implies :b . :c log:impliedBy :d ."},
      {":a has :p :b .", ":a :p :b ."},
      {":a is :p of :b .", ":b :p :a ."},
      {":a @is :p @of :b, :c .", ":b :p :a . :c :p :a ."},
      {":a <- :p :b .", ":b :p :a ."},
      {":a @a :C ; @has :p @true .", ":a a :C ; :p true ."},
      {":joe!:mother!:office :city \"M\" .",
       ":joe :mother _:m . _:m :office _:o . _:o :city \"M\" ."},
      {":joe!:mother^:mother a :Person .", ":joe :mother _:m . _:d :mother _:m . _:d a :Person ."},
      {":s :p (:a!:b 1) .", ":s :p ( _:x 1 ) . :a :b _:x ."},
      {"[ id :x :p :o ] :q :r .", ":x :p :o ; :q :r ."},
      {"[ :p :o ] .", "[ :p :o ] ."},
      {":x . :y :p :z .", ":y :p :z ."},
  };
  for (const Case& c : cases) {
    auto got = collect(N3, PREFIXES + c.n3, BASE);
    ASSERT_TRUE(got.has_value()) << c.n3 << ": " << got.error();
    auto want = collect(TURTLE, PREFIXES + c.turtle, BASE);
    ASSERT_TRUE(want.has_value()) << c.turtle << ": " << want.error();
    EXPECT_TRUE(isomorphic(*got, *want)) << c.n3 << "\n" << dataset_text(*got);
  }
}

TEST(N3Parser, TheEmptyPrefixDefaultsToTheDocument) {
  auto got = collect(N3, ":a :b :c .", BASE);
  ASSERT_TRUE(got.has_value()) << got.error();
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].subject, make_iri("http://example.org/doc#a"));
}

// A bracketed node used as predicate is a blank node, not an IRI. "1!:p" starts a path at a
// literal, which would make it a subject, and that is refused with the same message as a literal
// subject.
TEST(N3Parser, RefusesWhatRdfCannotHold) {
  struct Case {
    std::string n3;
    std::string message;
  };
  const Case cases[] = {
      {"{ :a :b :c } => { :a :b :d } .", "formulae are not supported"},
      {":s :says { :a :b :c } .", "formulae are not supported"},
      {"?x :p :o .", "variables cannot be expressed"},
      {"@forAll :x . :x :p :o .", "@forAll declares N3 variables"},
      {"@keywords a . :x a :C .", "@keywords is not supported"},
      {"\"lit\" :p :o .", "a literal cannot be the subject"},
      {":a \"lit\" :o .", "predicate of an RDF triple must be an IRI"},
      {":a [ :p :q ] :o .", "predicate of an RDF triple must be an IRI"},
      {":a 1!:p :o .", "a literal cannot be the subject"},
      {"undeclared:x :p :o .", "undefined prefix 'undeclared:'"},
  };
  for (const Case& c : cases) {
    auto got = collect(N3, PREFIXES + c.n3, BASE);
    ASSERT_FALSE(got.has_value()) << c.n3;
    EXPECT_NE(got.error().find(c.message), std::string::npos) << got.error();
  }
}

TEST(N3Parser, DeepNestingIsAnErrorNotACrash) {
  // The 5000 nested lists must be refused with a nesting message rather than exhaust the stack.
  std::string text = ":s :p " + std::string(5000, '(') + std::string(5000, ')') + " .";
  auto got = collect(N3, PREFIXES + text, BASE);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().find("nesting deeper than"), std::string::npos) << got.error();
}

}  // namespace
}  // namespace rdf::testing
