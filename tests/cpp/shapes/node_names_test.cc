// Errors of the shapes compiler name blank nodes by the nearest IRI that reaches them and the
// properties from it, and invalid patterns by their shape and pattern.
#include "src/store/node_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/shapes/compiler.h"
#include "src/store/term_export.h"
#include "tests/cpp/shapes/shapes_fixture.h"

namespace shacl {
namespace {

// "<compiled>" makes a case that unexpectedly compiles show up as a plain string mismatch in the
// comparison.
std::string compile_error(std::string_view turtle) {
  Loaded l = load_turtle(turtle);
  std::expected<ShapeSet, Error> set = compile_shapes(l.graph, l.store, l.vocabulary);
  return set ? std::string("<compiled>") : error_display(set.error());
}

TEST(NodeNames, CompileErrorsNameBlankNodesByTheIriThatReachesThem) {
  // The parser's message for the unparsable "SELEC"; it is the suffix shared by every query case.
  const std::string bad_query =
      ": line 1, column 1: expected SELECT, CONSTRUCT, DESCRIBE or ASK but found 'SELEC'";
  // A namespace of "./" is relative, and a prefix declaration has no base to resolve it against.
  const std::string bad_prefix = ": relative IRI <./> without a BASE";
  struct Case {
    const char* name;
    std::string turtle;
    std::string error;
  };
  // In "the nearest of two IRIs", _:q is reached from ex:far through three blank hops and from
  // ex:s through one predicate. The name uses ex:s and the single step sh:sparql.
  const std::vector<Case> cases = {
      {"query of a shape", "ex:s sh:targetNode ex:a ; sh:sparql [ sh:select \"SELEC\" ] .",
       "SPARQL error: query on sh:sparql of <http://ex/s>" + bad_query},
      {"query of a blank property shape",
       "ex:s sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:sparql [ sh:select \"SELEC\" ] "
       "] .",
       "SPARQL error: query on sh:property/sh:sparql of <http://ex/s>" + bad_query},
      {"query inside a list",
       "ex:s sh:targetNode ex:a ; sh:or ( [ sh:sparql [ sh:select \"SELEC\" ] ] ) .",
       "SPARQL error: query on sh:or/rdf:first/sh:sparql of <http://ex/s>" + bad_query},
      {"the nearest of two IRIs",
       "ex:far sh:x [ sh:y [ sh:z _:q ] ] . ex:s sh:targetNode ex:a ; sh:sparql _:q .\n"
       "_:q sh:select \"SELEC\" .",
       "SPARQL error: query on sh:sparql of <http://ex/s>" + bad_query},
      {"prefix declaration",
       "ex:s sh:targetNode ex:a ; sh:sparql [ sh:prefixes ex:onto ; sh:select \"SELECT * {}\" ] "
       ".\n"
       "ex:onto sh:declare [ sh:prefix \"rel\" ; sh:namespace \"./\" ] .",
       "SPARQL error: invalid prefix declaration sh:declare of <http://ex/onto> (prefix \"rel\")" +
           bad_prefix},
      {"invalid pattern of an IRI shape", "ex:s sh:targetNode ex:a ; sh:pattern \"a(\" .",
       "invalid shapes graph: invalid sh:pattern: missing ')' (the pattern \"a(\" of shape "
       "<http://ex/s>)"},
      {"invalid pattern of a blank property shape",
       "ex:s sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:pattern \"a(\" ] .",
       "invalid shapes graph: invalid sh:pattern: missing ')' (the pattern \"a(\" of shape "
       "sh:property of <http://ex/s>)"},
      // Controls: IRIs keep their N-Triples form.
      {"IRI query node",
       "ex:s sh:targetNode ex:a ; sh:sparql ex:q . ex:q sh:select \"SELEC\" .",
       "SPARQL error: query on <http://ex/q>" + bad_query},
      {"IRI declaration",
       "ex:s sh:targetNode ex:a ; sh:sparql [ sh:prefixes ex:onto ; sh:select \"SELECT * {}\" ] "
       ".\n"
       "ex:onto sh:declare ex:d . ex:d sh:prefix \"rel\" ; sh:namespace \"./\" .",
       "SPARQL error: invalid prefix declaration <http://ex/d>" + bad_prefix},
  };
  // The case name is streamed with each mismatch so a failure identifies its case.
  for (const Case& c : cases) EXPECT_EQ(compile_error(c.turtle), c.error) << c.name;
}

// A blank shape written as [] is reached by no IRI. Its error keeps the blank node's own label, as
// the starts_with check on the first line shows.
TEST(NodeNames, BlankNodesNoIriReachesKeepTheirLabel) {
  // Control: a blank shape reached by nothing but blank nodes.
  std::string error = compile_error("[] sh:targetNode ex:a ; sh:sparql [ sh:select \"SELEC\" ] .");
  EXPECT_TRUE(error.starts_with("SPARQL error: query on _:1_b")) << error;

  // Three structures: a two-node blank cycle that no IRI reaches, a list whose second member is
  // blank, and a predicate outside the test prefixes.
  Loaded l = load_turtle(
      "_:a ex:p _:b . _:b ex:q _:a .\n"               // a cycle of blank nodes
      "ex:s ex:r ( ex:x _:c ) . _:c ex:t \"v\" .\n"  // reached through a list
      "ex:u <http://other/p> _:d .\n");
  struct Case {
    const char* name;
    TermId node;
    std::string expected;
  };
  // value_or(NO_TERM) turns a missing triple into a wrong name in the checks, so nothing
  // dereferences an empty optional.
  auto object_of = [&](std::string_view subject, std::string_view predicate) {
    return first_object(l.graph, l.iri(subject), l.iri(predicate)).value_or(NO_TERM);
  };
  const TermId d = first_object(l.graph, l.iri("ex:u"), *find_iri(l.store, "http://other/p"))
                       .value_or(NO_TERM);
  // The walk follows list → rdf:rest → rdf:first, which reaches _:c, the second member. Its
  // expected name keeps ex:r in N-Triples form because ex: is not an abbreviated namespace.
  const TermId list = object_of("ex:s", "ex:r");
  const TermId rest = first_object(l.graph, list, l.vocabulary.rdf_rest).value_or(NO_TERM);
  const TermId c = first_object(l.graph, rest, l.vocabulary.rdf_first).value_or(NO_TERM);
  // Only _:a has ex:p, so the first POS row with that predicate has _:a as its subject.
  const TermId in_cycle = rows_of(l.graph, GraphCopy::Pos, l.iri("ex:p")).front().subject;
  const std::vector<Case> cases = {
      {"a property outside the known namespaces", d, "<http://other/p> of <http://ex/u>"},
      {"a list member", c, "<http://ex/r>/rdf:rest/rdf:first of <http://ex/s>"},
      {"an IRI", l.iri("ex:s"), "<http://ex/s>"},
  };
  // An IRI is named by itself, with no path and no "of" part.
  for (const Case& k : cases) {
    EXPECT_EQ(shapes_node_name(l.graph, l.store, k.node), k.expected) << k.name;
  }
  // A cycle of blank nodes that no IRI reaches: the walk ends, and the label is kept.
  EXPECT_EQ(shapes_node_name(l.graph, l.store, in_cycle),
            ntriples_text(export_term(l.store, in_cycle)));
}

}  // namespace
}  // namespace shacl
