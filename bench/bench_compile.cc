// Compile speed of the shapes compiler over a generated shapes graph of 10,000 shapes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

// `node_shapes` node shapes with three property shapes each: datatypes, counts, patterns,
// lists, nested shapes and logical lists; every 50th has a SPARQL constraint and every
// 100th a reified constraint triple with its own message.
std::string generate_shapes(int node_shapes) {
  // The prefix lines are written once, before any shape, so every statement appended below can use
  // the sh:, xsd:, rdf: and ex: names.
  std::string t =
      "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
      "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
      "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
      "@prefix ex: <http://example.org/> .\n";
  for (int i = 0; i < node_shapes; ++i) {
    rdf::str_append(t, "ex:Shape", i, " a sh:NodeShape ; sh:targetClass ex:Class", i,
                    " ; sh:closed true ; sh:ignoredProperties ( rdf:type ) ;\n",
                    "  sh:property ex:Shape", i, "_name, ex:Shape", i, "_age, ex:Shape", i,
                    "_link ;\n  sh:or ( [ sh:class ex:A", i, " ] [ sh:class ex:B", i, " ] ) .\n");
    // `i % 97` makes paths repeat across shapes: Shape0 and Shape97 both use ex:name0, so the
    // compiler sees 97 distinct name predicates rather than one per shape.
    rdf::str_append(t, "ex:Shape", i, "_name sh:path ex:name", i % 97,
                    " ; sh:datatype xsd:string ; sh:minCount 1 ; sh:maxCount 3 ;",
                    " sh:pattern \"^[A-Z][a-z]+\" ; sh:flags \"i\" ; sh:message \"bad name\" .\n");
    // The path is a two-step sequence whose second step is an inverse path, and `i % 13` gives 13
    // distinct age predicates.
    rdf::str_append(t, "ex:Shape", i, "_age sh:path ( ex:info [ sh:inversePath ex:age", i % 13,
                    " ] ) ; sh:datatype xsd:integer ; sh:minInclusive 0 ; sh:maxInclusive 150 ;",
                    " sh:in ( 1 2 3 ) ; sh:severity sh:Warning .\n");
    // `(i + 1) % node_shapes` wraps the last shape's sh:node back to Shape0, so the references
    // form one ring: with 1,667 shapes, Shape1666 points at Shape0. With node_shapes of 0 the loop
    // never runs, so the modulo is never reached.
    rdf::str_append(t, "ex:Shape", i,
                    "_link sh:path [ sh:zeroOrMorePath ex:link ] ; sh:node ex:Shape",
                    (i + 1) % node_shapes, " ; sh:nodeKind sh:IRI ; sh:lessThan ex:other .\n");
    // Shapes 0, 50, …, 1650 get a SPARQL constraint: 34 of them for 1,667 shapes.
    if (i % 50 == 0) {
      rdf::str_append(t, "ex:Shape", i, "_name sh:sparql [ sh:select \"\"\"SELECT $this ?value ",
                      "WHERE { $this $PATH ?value . FILTER (STRLEN(?value) > 40) }\"\"\" ] .\n");
    }
    if (i % 100 == 0) {
      // The triple term names the age shape's minInclusive triple written above, and the blank
      // node _:r<i> attaches a message to it; shapes 0, 100, …, 1600 give 17 such nodes.
      rdf::str_append(t, "_:r", i, " rdf:reifies <<( ex:Shape", i,
                      "_age sh:minInclusive 0 )>> ; sh:message \"too young\" .\n");
    }
  }
  return t;
}

// Keeps the graph with the store that interned its terms and with the vocabulary interned into
// that store, so the term ids stay meaningful together.
struct Loaded {
  TermStore store;
  Vocabulary vocabulary;
  Graph graph;
};

Loaded load(const std::string& text) {
  // The vocabulary is interned into the new store before the document is parsed.
  Loaded l{new_term_store(), {}, {}};
  l.vocabulary = intern_vocabulary(l.store);
  std::vector<Triple> triples;
  // A failed parse aborts the process, because the benchmark has no graph to compile without it.
  if (!parse_text(text, RdfFormat::Turtle, "http://example.org/shapes", SHAPES_BLANK_SCOPE, l.store,
                  triples)) {
    std::abort();
  }
  l.graph = build_graph(std::move(triples));
  return l;
}

void BM_CompileShapes(benchmark::State& state) {
  // Generating and loading happen once, before the timed loop, so each iteration measures only
  // compile_shapes.
  Loaded l = load(generate_shapes(static_cast<int>(state.range(0))));
  size_t shapes = 0;
  for (auto _ : state) {
    // Each iteration compiles the same graph again, and its ShapeSet is destroyed when the
    // iteration ends.
    std::expected<ShapeSet, Error> set = compile_shapes(l.graph, l.store, l.vocabulary);
    if (!set) std::abort();
    shapes = set->shapes.size();
    benchmark::DoNotOptimize(set->shapes.data());
  }
  // `shapes` keeps the count from the last iteration; the triple count is read from the loaded
  // graph.
  state.counters["shapes"] = static_cast<double>(shapes);
  state.counters["triples"] = static_cast<double>(triple_count(l.graph));
  // Items are iterations times shapes, so the reported rate is shapes compiled per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes));
}
// 1,667 node shapes, each with three property shapes and two sh:or members: 10,002 shapes.
BENCHMARK(BM_CompileShapes)->Arg(1'667)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shacl

BENCHMARK_MAIN();
