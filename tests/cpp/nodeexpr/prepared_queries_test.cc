// Node expressions compiled once and their queries prepared once (the context's tree and query
// sessions) against the per-evaluation road (an expression compiled per call, queries run with
// the values written in): sh:select, sh:sparqlExpr and sparql: calls of the W3C suite and of a
// generated table, each evaluated for many focus nodes of every kind, compared id for id and
// error text for error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/nodeexpr/query_cache.h"
#include "src/nodeexpr/tree.h"
#include "tests/cpp/nodeexpr/expr_fixture.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl::testing {
namespace {

namespace fs = std::filesystem;

// A result by id ("7 12 7"), or "error: {display}". Terms the evaluation added to the store
// (ids from `first_new` on: made by either road) are written as their text, except blank nodes,
// which are fresh on both roads and written by their order of appearance ("_:new0").
std::string outcome(const std::expected<NodeList, Error>& result, const TermStore& store,
                    TermId first_new) {
  if (!result) return rdf::str_cat("error: ", error_display(result.error()));
  std::string out;
  std::vector<TermId> fresh;
  for (TermId id : *result) {
    if (id < first_new) {
      rdf::str_append(out, id, " ");
    } else if (term_record(store, id).is_blank()) {
      size_t k = std::find(fresh.begin(), fresh.end(), id) - fresh.begin();
      if (k == fresh.size()) fresh.push_back(id);
      rdf::str_append(out, "_:new", k, " ");
    } else {
      rdf::str_append(out, ntriples_text(export_term(store, id)), " ");
    }
  }
  return out;
}

// Every subject and object of `graph`, in first-seen order.
std::vector<TermId> graph_terms(const Graph& graph) {
  std::vector<TermId> out;
  for (const Triple& t : graph.spo) {
    for (TermId id : {t.subject, t.object}) {
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
  }
  return out;
}

// What a comparison saw: evaluations that gave nodes, and errors.
struct Tally {
  size_t nodes = 0;
  size_t errors = 0;
  size_t total = 0;
  size_t parsed_queries = 0;  // sh:select and sh:sparqlExpr nodes of the compiled tree
};

// Evaluates each expression for each focus node, per evaluation and through one tree and one
// pair of sessions (in alternation, so that the store grows between the sessions' runs), and
// compares.
void compare_roads(TermStore& store, const Graph& graph, const ShapeSet* shape_set,
                   const Vocabulary& vocabulary, std::span<const TermId> expressions,
                   std::span<const TermId> focus_nodes, const std::string& where, Tally& tally) {
  const NodeExprVocabulary nx = intern_node_expr_vocabulary(store);
  NodeExprContext per_call{graph, graph, vocabulary, nx, {}, shape_set, node_expr_shape_test};
  NodeExprQueries queries(graph, graph, store);
  ExprTreeBuilder builder(graph, store, vocabulary);
  for (TermId expression : expressions) builder.add(expression);
  const ExprTree tree = std::move(builder).finish();
  NodeExprContext prepared = per_call;
  prepared.queries = &queries;
  prepared.tree = &tree;
  for (TermId expression : expressions) {
    for (TermId focus : focus_nodes) {
      const TermId first_new = term_count(store);
      std::string want =
          outcome(eval_node_expr(expression, focus, per_call, store, 0), store, first_new);
      std::string got =
          outcome(eval_node_expr(expression, focus, prepared, store, 0), store, first_new);
      EXPECT_EQ(got, want) << where << ": expression "
                           << ntriples_text(export_term(store, expression)) << " on "
                           << ntriples_text(export_term(store, focus));
      ++tally.total;
      if (want.starts_with("error")) {
        ++tally.errors;
      } else if (!want.empty()) {
        ++tally.nodes;
      }
    }
  }
  for (const ExprNode& node : tree.nodes) {
    tally.parsed_queries += node.form == ExprForm::Select || node.form == ExprForm::SparqlExpr;
  }
}

// Generated cases: each function called with the focus node (of every kind) in every argument
// place, next to constants; queries over the data and the shapes graph; errors of every stage.
constexpr std::string_view GENERATED = R"ttl(
ex:a ex:p ex:b , "x" , "Ann"@en , "ann"@EN , 3 , _:n ; ex:n 4 .
ex:b ex:p ex:c ; ex:n 2.5 ; ex:d "2024-03-01T10:20:30Z"^^xsd:dateTime .
_:n ex:p ex:a ; ex:name "a.*" .
ex:c ex:r <<( ex:a ex:p ex:b )>> ; ex:v "01"^^xsd:integer , "abc"^^xsd:integer , 1.5e0 , true ,
  "line\nbreak \"quoted\" \u00e9" , "x"@en--rtl , "2024-03-01"^^xsd:date , "-0"^^xsd:decimal ,
  <http://ex/\u00e9t\u00e9> , "1"^^ex:custom .

ex:e1 ex:expr [ sh:select "SELECT ?x WHERE { $this ex:p ?x }" ] .
ex:e2 ex:expr [ sh:select "SELECT ?x WHERE { ?x ex:p $this }" ] .
ex:e3 ex:expr [ sh:select "SELECT ?b WHERE { $this ex:p ?o BIND(BNODE(STR(?o)) AS ?b) }" ] .
ex:e4 ex:expr [ sh:select "SELECT ?b WHERE { BIND(BNODE() AS ?b) }" ] .
ex:e5 ex:expr [ sh:select "SELECT ?s WHERE { GRAPH <urn:x-shacl:shapes-graph> { ?s ex:p $this } }" ] .
ex:e6 ex:expr [ sh:select "SELECT ?v WHERE { $this ?p ?o BIND(CONCAT(STR(?o), \"!\") AS ?v) } ORDER BY ?v" ] .
ex:e7 ex:expr [ sh:select "SELECT DISTINCT ?x WHERE { ?x ?p ?o FILTER(?o = $this || ?x = $this) }" ] .
ex:e8 ex:expr [ sh:select "SELECT ?t WHERE { $this ex:r ?t }" ] .
ex:e9 ex:expr [ sh:select "SELECT ?x WHERE { ?x ex:name ?nm FILTER(REGEX(?nm, STR($this))) }" ] .
ex:e10 ex:expr [ sh:select "SELECT (COUNT(?o) AS ?c) WHERE { $this ?p ?o }" ] .
ex:e11 ex:expr [ sh:select "SELECT ?x WHERE { VALUES ?x { 1 } }" ] .
ex:e12 ex:expr [ sh:select "SELECT ?x WHERE { $this ex:p ?x " ] .
ex:e13 ex:expr [ sh:select "ASK { $this ex:p ?x }" ] .
ex:e14 ex:expr [ sh:select "CONSTRUCT { $this ex:p ?x } WHERE { $this ex:p ?x }" ] .
ex:e15 ex:expr [ sh:select 3 ] .
ex:e16 ex:expr [ sh:select "SELECT $this WHERE { $this ex:n ?n }" ] .
ex:e17 ex:expr [ sh:select "SELECT ?x ?x WHERE { OPTIONAL { $this ex:p ?x } }" ] .
ex:e18 ex:expr [ sh:select "SELECT ?n WHERE { $this ex:n ?m BIND(?m * 2 AS ?n) }" ] .
ex:e19 ex:expr [ sh:select "SELECT ?x WHERE { $this ex:p ?x MINUS { ?x ex:n 2 } }" ] .

ex:x1 ex:expr [ sh:sparqlExpr "STR($this)" ] .
ex:x2 ex:expr [ sh:sparqlExpr "$this + 1" ] .
ex:x3 ex:expr [ sh:sparqlExpr "BNODE()" ] .
ex:x4 ex:expr [ sh:sparqlExpr "isBlank($this)" ] .
ex:x5 ex:expr [ sh:sparqlExpr "STR(" ] .
ex:x6 ex:expr [ sh:sparqlExpr "LANG($this)" ] .
ex:x7 ex:expr [ sh:sparqlExpr "REGEX(STR($this), \"[\")" ] .
ex:x8 ex:expr [ sh:sparqlExpr <<( ex:a ex:p ex:b )>> ] .
ex:x9 ex:expr [ sh:sparqlExpr "$this" ] .
ex:x10 ex:expr [ sh:sparqlExpr "EXISTS { $this ex:p ?o }" ] .

ex:c1 ex:expr [ sparql:str ( sh:this ) ] .
ex:c2 ex:expr [ sparql:lang ( sh:this ) ] .
ex:c3 ex:expr [ sparql:datatype ( sh:this ) ] .
ex:c4 ex:expr [ sparql:concat ( sh:this "-" sh:this ) ] .
ex:c5 ex:expr [ sparql:plus ( sh:this 1 ) ] .
ex:c6 ex:expr [ sparql:divide ( 1 sh:this ) ] .
ex:c7 ex:expr [ sparql:unary-minus ( sh:this ) ] .
ex:c8 ex:expr [ sparql:equals ( sh:this ex:a ) ] .
ex:c9 ex:expr [ sparql:less-than ( sh:this 3 ) ] .
ex:c10 ex:expr [ sparql:sameValue ( sh:this sh:this ) ] .
ex:c11 ex:expr [ sparql:isNumeric ( sh:this ) ] .
ex:c12 ex:expr [ sparql:isTriple ( sh:this ) ] .
ex:c13 ex:expr [ sparql:strlen ( sh:this ) ] .
ex:c14 ex:expr [ sparql:ucase ( sh:this ) ] .
ex:c15 ex:expr [ sparql:substr ( sh:this 2 ) ] .
ex:c16 ex:expr [ sparql:substr ( sh:this 1 2 ) ] .
ex:c17 ex:expr [ sparql:regex ( sh:this "^a" "i" ) ] .
ex:c18 ex:expr [ sparql:regex ( "abc" sh:this ) ] .
ex:c19 ex:expr [ sparql:replace ( sh:this "a" "X" ) ] .
ex:c20 ex:expr [ sparql:uri ( sh:this ) ] .
ex:c21 ex:expr [ sparql:bnode ( sh:this ) ] .
ex:c22 ex:expr [ sparql:bnode () ] .
ex:c23 ex:expr [ sparql:strdt ( sh:this xsd:integer ) ] .
ex:c24 ex:expr [ sparql:strlang ( sh:this "en" ) ] .
ex:c25 ex:expr [ sparql:year ( sh:this ) ] .
ex:c26 ex:expr [ sparql:seconds ( sh:this ) ] .
ex:c27 ex:expr [ sparql:abs ( sh:this ) ] .
ex:c28 ex:expr [ sparql:round ( sh:this ) ] .
ex:c29 ex:expr [ sparql:if ( sh:this "yes" "no" ) ] .
ex:c30 ex:expr [ sparql:logical-not ( sh:this ) ] .
ex:c31 ex:expr [ sparql:logical-and ( sh:this true ) ] .
ex:c32 ex:expr [ sparql:encode ( sh:this ) ] .
ex:c33 ex:expr [ sparql:md5 ( sh:this ) ] .
ex:c34 ex:expr [ sparql:langMatches ( sh:this "*" ) ] .
ex:c35 ex:expr [ sparql:plus ( sh:this ) ] .
ex:c36 ex:expr [ sparql:nosuch ( sh:this ) ] .
ex:c37 ex:expr [ sparql:exists ( sh:this ) ] .
ex:c38 ex:expr [ <http://www.w3.org/ns/sparql#str(> ( sh:this ) ] .
ex:c39 ex:expr [ sparql:count ( sh:this ) ] .
ex:c40 ex:expr [ sparql:strstarts ( sh:this "a" ) ] .
ex:c41 ex:expr [ sparql:subject ( sh:this ) ] .
ex:c42 ex:expr [ sparql:triple ( sh:this ex:p sh:this ) ] .
ex:c43 ex:expr [ sparql:str ( [ sh:path ex:p ] ) ] .
ex:c44 ex:expr [ sparql:multiply ( sh:this 2 ) ] .
ex:c45 ex:expr [ sparql:strlen ( [ sparql:concat ( sh:this sh:this ) ] ) ] .
ex:c46 ex:expr [ sparql:hours ( sh:this ) ] .
ex:c47 ex:expr [ sparql:isIRI ( sh:this ) ] .
ex:c48 ex:expr [ sparql:lcase ( [ sh:select "SELECT ?x WHERE { $this ex:p ?x }" ] ) ] .
)ttl";

TEST(PreparedNodeExprQueries, GeneratedCasesWithEveryKindOfValue) {
  ExprDoc doc(GENERATED);
  std::vector<TermId> expressions;
  for (const Triple& t : doc.graph.spo) {
    if (t.predicate == doc.ex("expr")) expressions.push_back(t.object);
  }
  ASSERT_GT(expressions.size(), 70u);
  std::vector<TermId> focus_nodes = graph_terms(doc.graph);
  // Terms no graph holds, and terms the store gains after the cache was made (the literals
  // the first evaluations intern).
  focus_nodes.push_back(doc.ex("new"));
  focus_nodes.push_back(intern_term(doc.store, rdf::make_blank("fresh"), DATA_BLANK_SCOPE));
  Tally tally;
  compare_roads(doc.store, doc.graph, &doc.shape_set, doc.vocabulary, expressions, focus_nodes,
                "generated", tally);
  // Not vacuous: many evaluations give nodes, and errors of several kinds are compared.
  EXPECT_GT(tally.nodes, tally.total / 8);
  EXPECT_GT(tally.errors, 100u);
  // ex:e1..e19 and ex:x1..x10 (ex:c48's inner sh:select is one more), each parsed once for
  // every focus node.
  EXPECT_EQ(tally.parsed_queries, 30u);
}

// Every node expression of the W3C suite's files, for the focus nodes its file mentions.
TEST(PreparedNodeExprQueries, W3cSuiteExpressions) {
  fs::path root = testsuites_dir() / "shacl12-partial/tests/node-expr";
  if (!fs::exists(root)) GTEST_SKIP() << shacl::testing::suite_absent(root);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".ttl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  Tally tally;
  size_t with_queries = 0;
  for (const fs::path& file : files) {
    TermStore store = new_term_store();
    Vocabulary vocabulary = intern_vocabulary(store);
    std::vector<Triple> triples;
    if (!parse_text(read_file(file), RdfFormat::Turtle, file_iri(file), SHAPES_BLANK_SCOPE, store,
                    triples)) {
      continue;
    }
    Graph graph = build_graph(std::move(triples));
    std::expected<ShapeSet, Error> shape_set = compile_shapes(graph, store, vocabulary);
    std::optional<TermId> node_expr = find_iri(store, "http://www.w3.org/ns/shacl-test#nodeExpr");
    if (!node_expr) continue;
    std::vector<TermId> expressions;
    for (const Triple& t : graph.spo) {
      if (t.predicate == *node_expr) expressions.push_back(t.object);
    }
    std::string text = read_file(file);
    if (text.find("sparql") != std::string::npos || text.find("sh:select") != std::string::npos) {
      ++with_queries;
    }
    std::vector<TermId> focus_nodes = graph_terms(graph);
    if (focus_nodes.size() > 40) focus_nodes.resize(40);
    compare_roads(store, graph, shape_set ? &*shape_set : nullptr, vocabulary, expressions,
                  focus_nodes, file.filename().string(), tally);
  }
  EXPECT_GT(with_queries, 20u);
  EXPECT_GT(tally.nodes, 1000u);
}

}  // namespace
}  // namespace shacl::testing
