// Prepared queries against per-call rewriting on generated queries: every place a pre-bound
// variable can stand (subject, predicate, object, paths, FILTER, BOUND, OPTIONAL, EXISTS,
// sub-selects, ORDER BY, GROUP BY, aggregates, BIND, UNION, GRAPH, REGEX patterns) combined
// with values of every kind, each query run through one session for all values in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/sparql/query_session.h"
#include "src/sparql/run_query.h"
#include "src/store/term_export.h"
#include "tests/cpp/sparql_bridge/bridge_fixture.h"
#include "tests/cpp/sparql_bridge/differential.h"

namespace shacl {
namespace {

// The data mixes IRIs, plain and language-tagged literals, integers and a blank node. The blank
// node's name "a.*" is meant for the REGEX queries. It also holds a predicate that is itself a
// subject and a triple term, so the values below span every kind of term.
constexpr std::string_view DATA =
    "e:a e:p e:b , e:c , \"x\" , \"i\"@en ; e:name \"Ann\" , \"ann\"@en , \"3\" ; e:n 3 .\n"
    "e:b e:p e:c ; e:q e:a ; e:name \"Bob\" ; e:n 4 .\n"
    "e:c e:n 5 .\n"
    "_:x e:p e:a ; e:name \"a.*\" .\n"
    "e:p e:label \"p\" .\n"
    "e:a e:r <<( e:a e:p e:b )>> .\n";
// e:S e:q e:a lets the GRAPH query over the shapes graph find e:S when $this is e:a.
constexpr std::string_view SHAPES = "e:S e:q e:a ; e:message \"m\" .\n";

// Queries over ?this (and ?value): the places a pre-bound variable can stand.
constexpr std::string_view QUERIES[] = {
    "SELECT $this ?o WHERE { $this <http://e/p> ?o }",
    "SELECT ?s WHERE { ?s <http://e/p> $this }",
    "SELECT * WHERE { ?s $this ?o }",
    "SELECT $this ?x WHERE { ?x <http://e/p>/<http://e/p> $this }",
    "SELECT $this ?x WHERE { $this <http://e/p>+ ?x }",
    "SELECT ?x WHERE { ?x <http://e/p> ?y FILTER(?y = $this) }",
    "SELECT ?x ?b WHERE { ?x <http://e/n> ?n BIND(BOUND($this) AS ?b) }",
    "SELECT ?x WHERE { ?x <http://e/n> ?n FILTER(BOUND($this)) }",
    "SELECT ?x ?y WHERE { ?x <http://e/n> ?n"
    "  OPTIONAL { $this <http://e/p> ?y FILTER(?y != $this) } }",
    "SELECT ?x WHERE { ?x <http://e/n> ?n FILTER EXISTS { ?x <http://e/p> $this } }",
    "SELECT ?x WHERE { ?x <http://e/n> ?n FILTER NOT EXISTS { $this <http://e/q> ?x } }",
    "SELECT $this ?x WHERE { { SELECT $this ?x WHERE { $this <http://e/p> ?x } } }",
    "SELECT ?x WHERE { { SELECT ?x WHERE { ?x <http://e/p> ?y } } ?x <http://e/p> $this }",
    "SELECT ?x $this WHERE { ?x <http://e/n> ?n } ORDER BY $this DESC(?n)",
    "SELECT $this (COUNT(?x) AS ?c) WHERE { ?x <http://e/p> ?y } GROUP BY $this",
    "SELECT (COUNT($this) AS ?c) (SAMPLE($this) AS ?s) WHERE { ?x <http://e/p> ?y }",
    "SELECT (GROUP_CONCAT(STR(?y); separator=\",\") AS ?g) WHERE { $this <http://e/p> ?y }",
    "SELECT ?x ?s WHERE { ?x <http://e/name> ?nm BIND(CONCAT(STR(?nm), STR($this)) AS ?s) }",
    "SELECT ?x WHERE { { ?x <http://e/p> $this } UNION { $this <http://e/p> ?x } }",
    "SELECT ?g ?s WHERE { GRAPH ?g { ?s ?p $this } }",
    "SELECT ?s WHERE { GRAPH <urn:x-shacl:shapes-graph> { ?s <http://e/q> $this } }",
    "SELECT ?x WHERE { ?x <http://e/name> ?nm FILTER(REGEX(?nm, STR($this), \"i\")) }",
    "SELECT ?x WHERE { ?x <http://e/name> ?nm FILTER(REGEX(?nm, \"^a\", \"i\")) }",
    "SELECT ?x WHERE { ?x <http://e/name> ?nm FILTER(REGEX(?nm, $this)) }",
    "SELECT ?x WHERE { ?x <http://e/name> ?nm FILTER(REGEX(?nm, $value, $this)) }",
    "SELECT ?x (REPLACE(?nm, $this, \"X\") AS ?r) WHERE { ?x <http://e/name> ?nm }",
    "SELECT ?x (REPLACE(?nm, \"n\", \"N\") AS ?r) WHERE { ?x <http://e/name> ?nm }",
    "SELECT ?x WHERE { ?x <http://e/p> $value . $value <http://e/p> ?z }",
    "SELECT $this $value WHERE { FILTER(sameTerm($this, $value)) }",
    "SELECT ?x WHERE { ?x <http://e/n> ?n FILTER(?n > 3 && isIRI($this)) }",
    "SELECT ?b WHERE { BIND(BNODE() AS ?b) }",
    "SELECT ?b WHERE { $this <http://e/p> ?o BIND(BNODE(STR(?o)) AS ?b) }",
    "SELECT ?x WHERE { ?x <http://e/r> <<( $this <http://e/p> ?y )>> }",
    "SELECT ?t WHERE { $this <http://e/r> ?t }",
    "SELECT DISTINCT ?x WHERE { ?x ?p ?o FILTER(?o IN ($this, <http://e/c>)) }",
    "SELECT ?x WHERE { ?x <http://e/n> ?n } LIMIT 2 OFFSET 1",
    "SELECT ?x ?y WHERE { ?x <http://e/p> ?y MINUS { ?y <http://e/n> 5 } }",
    "SELECT ?x WHERE { VALUES ?x { <http://e/a> } }",
    "SELECT ?x WHERE { ?x <http://e/n> ?n BIND(1 AS ?this) }",
    "SELECT ?x WHERE { { SELECT ?x WHERE { ?x <http://e/p> $this } } }",
    "ASK { $this <http://e/p> ?o }",
    "ASK { FILTER(isLiteral($this)) }",
    "CONSTRUCT { $this <http://e/p> ?o } WHERE { $this <http://e/p> ?o }",
    "DESCRIBE <http://e/a>",
};

TEST(PreparedDifferential, GeneratedQueriesWithEveryKindOfValue) {
  TwoGraphs g(DATA, SHAPES);
  // Collects each distinct id of the data graph, in order of first appearance, to serve as
  // pre-bound values.
  std::vector<TermId> values;
  for (const Triple& t : g.data.spo) {
    for (TermId id : {t.subject, t.predicate, t.object}) {
      if (std::find(values.begin(), values.end(), id) == values.end()) values.push_back(id);
    }
  }
  // More than 12 distinct values, so each query meets many kinds of term.
  ASSERT_GT(values.size(), 12u);
  // Both sessions are kept for every query and value. Each prepared query is therefore reused
  // across calls, and any state that leaked between runs would show up as a difference. The
  // session with the shapes graph serves constraint runs; the other serves validator runs.
  QuerySession with_shapes(g.data, g.store, &g.shapes);
  QuerySession without_shapes(g.data, g.store, nullptr);
  // e:S serves as currentShape for constraints and as the "flag" parameter for validators.
  const TermId shape = g.iri("http://e/S");
  size_t answered = 0;
  for (std::string_view text : QUERIES) {
    std::shared_ptr<const SparqlQuery> q = query_of(text);
    ASSERT_TRUE(q) << text;
    for (TermId v : values) {
      // As a sh:sparql constraint (this, currentShape, shapesGraph) and as a validator (this,
      // value, a parameter), each value as $this; the validator also with it as $value.
      const std::string_view constraint_names[] = {"this", "currentShape"};
      const TermId constraint_ids[] = {v, shape};
      // true adds shapesGraph, and the matching shapes graph is passed to the per-call rewrite, so
      // both paths see the same dataset.
      std::string got = differential::compare(q, constraint_names, constraint_ids, true,
                                              with_shapes, g.data, g.store, &g.shapes,
                                              rdf::str_cat(text, " constraint"));
      // Row text starts with "{", errors start with "error:", and an empty result is empty text.
      // So only runs that produced rows count.
      if (got.starts_with("{")) ++answered;
      const std::string_view validator_names[] = {"this", "value", "flag"};
      // The index of $value is v * 7 modulo the number of values, a fixed pairing that varies with
      // v. For example, with 20 values and v = 5, the index is 35 % 20 = 15.
      const TermId validator_ids[] = {v, values[(v * 7) % values.size()], shape};
      // Validator runs have no shapes graph on either path: false here and nullptr for the
      // rewrite.
      differential::compare(q, validator_names, validator_ids, false, without_shapes, g.data,
                            g.store, nullptr, rdf::str_cat(text, " validator"));
    }
  }
  // The table is not vacuous: many runs give solutions.
  EXPECT_GT(answered, 200u);
}

}  // namespace
}  // namespace shacl

namespace shacl {
namespace {

// CONSTRUCT queries of rules: prepared against per-call rewriting, triples in order.
constexpr std::string_view CONSTRUCTS[] = {
    "CONSTRUCT { $this <http://e/seen> ?o } WHERE { $this <http://e/p> ?o }",
    "CONSTRUCT { ?s $this ?o } WHERE { ?s <http://e/p> ?o }",
    "CONSTRUCT { ?s <http://e/to> $this } WHERE { ?s <http://e/p> $this }",
    "CONSTRUCT { $this <http://e/b> _:n . _:n <http://e/v> ?n } WHERE { $this <http://e/n> ?n }",
    "CONSTRUCT { ?x <http://e/c> ?c } WHERE { { SELECT ?x (COUNT(*) AS ?c) WHERE {"
    "  ?x <http://e/p> ?y } GROUP BY ?x } FILTER(?x != $this) }",
    "CONSTRUCT { ?x <http://e/m> ?y } WHERE { ?x <http://e/p> ?y MINUS { ?y <http://e/n> 5 } }",
    "CONSTRUCT { ?x <http://e/m> ?y } WHERE { ?x <http://e/p> ?y MINUS { $this <http://e/n> ?y } }",
    "CONSTRUCT { ?x <http://e/m> $this } WHERE { VALUES ?x { <http://e/a> <http://e/b> } }",
    "DESCRIBE <http://e/a>",
    "SELECT ?x WHERE { ?x ?p $this }",
};

// Writes the triples one per line, in order. Blank nodes the engine made read as _:fresh, and an
// error becomes its display text, so the two paths compare as text.
std::string triples_text(const TermStore& store,
                         const std::expected<std::vector<rdf::RdfTriple>, Error>& triples) {
  // Errors compare by their display text alone.
  if (!triples) return "error: " + error_display(triples.error());
  std::string out;
  for (const rdf::RdfTriple& t : *triples) {
    rdf::str_append(out, differential::term_text(store, t.subject), " ",
                    differential::term_text(store, t.predicate), " ",
                    differential::term_text(store, t.object), "\n");
  }
  return out;
}

TEST(PreparedDifferential, ConstructQueriesOfRules) {
  TwoGraphs g(DATA, SHAPES);
  std::vector<TermId> values;
  for (const Triple& t : g.data.spo) {
    // Only subjects and objects are taken, so $this never starts out in the predicate position.
    for (TermId id : {t.subject, t.object}) {
      if (std::find(values.begin(), values.end(), id) == values.end()) values.push_back(id);
    }
  }
  // WhenMentioned, also passed to run_query below, lets MINUS and VALUES blocks that do not name
  // $this through on both paths.
  QuerySession session(g.data, g.store, nullptr, MinusValuesCheck::WhenMentioned);
  size_t produced = 0;
  for (std::string_view text : CONSTRUCTS) {
    std::shared_ptr<const SparqlQuery> q = query_of(text);
    ASSERT_TRUE(q) << text;
    for (TermId v : values) {
      // A fresh view for each value means the reference run starts with no local terms from
      // earlier runs.
      SparqlDataset view(g.data, g.store);
      const PreBinding by_value[] = {{"this", export_term(g.store, v)}};
      std::expected<std::vector<rdf::RdfTriple>, Error> expected_triples;
      std::expected<QueryResult, Error> result =
          run_query(*q, by_value, view, MinusValuesCheck::WhenMentioned);
      if (!result) {
        expected_triples = std::unexpected(result.error());
      } else if (auto* triples = std::get_if<rdf::sparql::Triples>(&result->value)) {
        std::vector<rdf::RdfTriple> all;
        rdf::RdfTriple t;
        // next fills t and yields true while triples remain; false ends the loop.
        while (auto more = triples->next(t)) {
          if (!*more) break;
          all.push_back(t);
        }
        expected_triples = std::move(all);
      } else {
        expected_triples = std::unexpected(Error::sparql("not triples"));
      }
      const BoundId by_id[] = {{"this", v}};
      auto got = session.construct(q, by_id);
      // Maps the session's result onto the same shape: an error stays an error, an empty result
      // becomes "not triples", and otherwise the triples are copied.
      std::expected<std::vector<rdf::RdfTriple>, Error> got_triples =
          !got ? std::expected<std::vector<rdf::RdfTriple>, Error>(std::unexpected(got.error()))
          : *got ? std::expected<std::vector<rdf::RdfTriple>, Error>(**got)
                 : std::unexpected(Error::sparql("not triples"));
      std::string want = triples_text(g.store, expected_triples);
      EXPECT_EQ(triples_text(g.store, got_triples), want) << text;
      // Counts only runs that produced triples.
      if (got_triples && !got_triples->empty()) ++produced;
    }
  }
  // Requires that enough runs produced triples for the comparison to mean something.
  EXPECT_GT(produced, 20u);
}

}  // namespace
}  // namespace shacl
