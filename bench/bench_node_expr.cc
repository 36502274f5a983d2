// Node-expression evaluation over generated people: each expression evaluated for every person,
// compiled once with its queries prepared once (as a validation run does), against the same
// evaluations compiling the expression and running its queries per call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/nodeexpr/eval.h"
#include "src/nodeexpr/query_cache.h"
#include "src/nodeexpr/tree.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

// Each ex:expr object is one expression: a SELECT query, a concatenation of two paths, a count
// along a two-step knows path, an uppercase of a SPARQL expression, and distinct last names
// reached through ex:knows.
constexpr std::string_view EXPRESSIONS = R"ttl(
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix shnex: <http://www.w3.org/ns/shacl-node-expr#> .
@prefix sparql: <http://www.w3.org/ns/sparql#> .
@prefix ex: <http://ex/> .
ex:select ex:expr [ sh:select "SELECT ?n WHERE { $this <http://ex/first> ?n }" ] .
ex:concat ex:expr [ sparql:concat ( [ sh:path ex:first ] " " [ sh:path ex:last ] ) ] .
ex:count ex:expr [ shnex:count [ sh:path ( ex:knows ex:knows ) ] ] .
ex:upper ex:expr [ sparql:ucase ( [ sh:sparqlExpr "STR($this)" ] ) ] .
ex:filter ex:expr [ shnex:distinct [ shnex:flatMap [ sh:path ex:last ] ;
  shnex:nodes [ sh:path ex:knows ] ] ] .
)ttl";

// Members initialise in declaration order, so the store exists before the vocabularies are
// interned into it. Both graphs are parsed into this one store, so the expression, person and
// graph ids share one id space.
struct Fixture {
  TermStore store = new_term_store();
  Vocabulary vocabulary = intern_vocabulary(store);
  NodeExprVocabulary nx = intern_node_expr_vocabulary(store);
  Graph shapes;
  Graph data;
  std::vector<TermId> expressions;
  std::vector<TermId> people;

  explicit Fixture(int count) {
    std::vector<Triple> triples;
    if (!parse_text(EXPRESSIONS, RdfFormat::Turtle, "http://ex/", SHAPES_BLANK_SCOPE, store,
                    triples)) {
      std::abort();
    }
    shapes = build_graph(std::move(triples));
    TermId expr = intern_iri(store, "http://ex/expr");
    // Collects every ex:expr object in the order of the spo rows.
    for (const Triple& t : shapes.spo) {
      if (t.predicate == expr) expressions.push_back(t.object);
    }
    std::string text = "@prefix ex: <http://ex/> .\n";
    // Person i knows p(i+1)%count and p(i*7)%count. With 2000 people, p1999 knows p0 and p1993,
    // and p0 knows p1 and itself. First names cycle through 50 values and last names through 20.
    for (int i = 0; i < count; ++i) {
      rdf::str_append(text, "ex:p", i, " ex:first \"Name", i % 50, "\" ; ex:last \"Family", i % 20,
                      "\" ; ex:knows ex:p", (i + 1) % count, " , ex:p", (i * 7) % count, " .\n");
    }
    std::vector<Triple> data_triples;
    if (!parse_text(text, RdfFormat::Turtle, "http://ex/", DATA_BLANK_SCOPE, store, data_triples)) {
      std::abort();
    }
    data = build_graph(std::move(data_triples));
    for (int i = 0; i < count; ++i) {
      people.push_back(intern_iri(store, rdf::str_cat("http://ex/p", i)));
    }
  }

  NodeExprContext context() const {
    return NodeExprContext{data, shapes, vocabulary, nx, {}, nullptr};
  }
};

// One call runs every expression for every person: 5 × 2000 = 10,000 evaluations. A failed
// evaluation marks the run with an error and adds nothing to `produced`.
void evaluate_all(benchmark::State& state, Fixture& f, const NodeExprContext& context) {
  size_t produced = 0;
  for (TermId expression : f.expressions) {
    for (TermId person : f.people) {
      auto nodes = eval_node_expr(expression, person, context, f.store, 0);
      if (!nodes) state.SkipWithError("evaluation failed");
      produced += nodes ? nodes->size() : 0;
    }
  }
  // Passing the total to DoNotOptimize keeps the evaluations from being optimised away.
  benchmark::DoNotOptimize(produced);
}

void BM_NodeExprPerCall(benchmark::State& state) {
  // The fixture is built before the timed loop, and the context is passed on unchanged.
  Fixture f(static_cast<int>(state.range(0)));
  const NodeExprContext context = f.context();
  for (auto _ : state) evaluate_all(state, f, context);
}

void BM_NodeExprCompiled(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  // Each expression is added once, and finish is called on the moved builder, so the builder is
  // consumed.
  ExprTreeBuilder builder(f.shapes, f.store, f.vocabulary);
  for (TermId expression : f.expressions) builder.add(expression);
  const ExprTree tree = std::move(builder).finish();
  // The queries are prepared once over the data and shapes graphs, outside timing.
  NodeExprQueries queries(f.data, f.shapes, f.store);
  NodeExprContext context = f.context();
  // The tree and queries are locals that outlive the loop, so the pointers stay valid for every
  // iteration.
  context.tree = &tree;
  context.queries = &queries;
  for (auto _ : state) evaluate_all(state, f, context);
}

// Both benchmarks use 2000 people, so their times compare directly.
BENCHMARK(BM_NodeExprPerCall)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeExprCompiled)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shacl

BENCHMARK_MAIN();
