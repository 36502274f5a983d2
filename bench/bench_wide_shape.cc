// One node shape with many members (sh:property and sh:or, 20,000 and 100,000 each), validated
// against a data graph of one node: the per-call cost of the shape-reference checks a run
// makes before any constraint is evaluated.
//
//   build/bench/bench_wide_shape
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_shapes.h"
#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validator.h"

namespace shacl {
namespace {

std::string wide_shapes(int members) {
  std::string text =
      "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
      "@prefix ex: <http://example.org/> .\n"
      "ex:S sh:targetNode ex:a ; sh:or (";
  for (int i = 0; i < members; ++i) rdf::str_append(text, " ex:O", i);
  text += " ) .\n";
  for (int i = 0; i < members; ++i) {
    rdf::str_append(text, "ex:S sh:property ex:P", i, " . ex:P", i, " sh:path ex:p", i, " .\n");
    rdf::str_append(text, "ex:O", i, " sh:nodeKind sh:IRI .\n");
  }
  return text;
}

Shapes compiled_shapes(int members) { return compile_shapes_text(wide_shapes(members)); }

// Argument: members of the shape.
void BM_ValidateWideShape(benchmark::State& state) {
  const Shapes shapes = compiled_shapes(static_cast<int>(state.range(0)));
  TermStore store = clone_store(shapes.store);
  Graph data = build_graph({});
  for (auto _ : state) {
    auto report = run_validation(shapes, store, data, {});
    if (!report) std::abort();
    benchmark::DoNotOptimize(report->conforms);
  }
}
BENCHMARK(BM_ValidateWideShape)
    ->Arg(20'000)
    ->Arg(100'000)
    ->ArgNames({"members"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace shacl

BENCHMARK_MAIN();
