// Memory of a large report: the bytes a validation's Report holds per result (records and the
// plan of the report graph), the peak that making it adds, the bytes and the peak that making
// its report graph adds, and the peak that writing it adds in each syntax, against the length of
// the text. One run per size: these are memory figures; the processor
// seconds a writing takes are there to weigh them against.
//
//   build/bench/bench_report_memory
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_shapes.h"
#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/write/serializer.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validator.h"

namespace shacl {
namespace {

// Every node breaks two constraints: a missing ex:name and an ex:age that is no integer.
constexpr std::string_view SHAPES = R"(
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
ex:PersonShape a sh:NodeShape ; sh:targetClass ex:Person ;
  sh:property [ sh:path ex:name ; sh:minCount 1 ; sh:message "a person needs a name" ] ;
  sh:property [ sh:path ex:age ; sh:datatype xsd:integer ] .
)";

long status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size())) * 1024;
  }
  return 0;
}

void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Argument: persons (two results each).
void BM_ReportMemory(benchmark::State& state) {
  const Shapes shapes = compile_shapes_text(SHAPES);

  const size_t persons = static_cast<size_t>(state.range(0));
  TermStore store = clone_store(shapes.store);
  const TermId type = shapes.vocabulary.rdf_type;
  const TermId person = intern_iri(store, "http://example.org/Person");
  const TermId age = intern_iri(store, "http://example.org/age");
  std::vector<Triple> data;
  for (size_t i = 0; i < persons; ++i) {
    TermId p = intern_iri(store, rdf::str_cat("http://example.org/person", i));
    data.push_back({p, type, person});
    data.push_back(
        {p, age,
         intern_literal(store, rdf::str_cat("about ", i % 90),
                        "http://www.w3.org/2001/XMLSchema#string", std::nullopt, std::nullopt)});
  }
  Graph graph = build_graph(std::move(data));
  ValidationOptions options;
  options.run.threads = 1;
  for (auto _ : state) {
    reset_peak();
    const long before = status_bytes("VmRSS:");
    auto report = run_validation(shapes, store, graph, options);
    if (!report) std::abort();
    const long build_peak = status_bytes("VmHWM:") - before;
    malloc_trim(0);
    const long held = status_bytes("VmRSS:") - before;
    const double results = static_cast<double>(report->result_count());
    state.counters["results"] = results;
    state.counters["held_B_per_result"] = static_cast<double>(held) / results;
    state.counters["build_peak_B_per_result"] = static_cast<double>(build_peak) / results;
    reset_peak();
    const long before_graph = status_bytes("VmRSS:");
    if (report->report_graph().empty()) std::abort();
    const long graph_peak = status_bytes("VmHWM:") - before_graph;
    malloc_trim(0);
    state.counters["graph_B_per_result"] =
        static_cast<double>(status_bytes("VmRSS:") - before_graph) / results;
    state.counters["graph_peak_B_per_result"] = static_cast<double>(graph_peak) / results;
    for (auto [format, name] :
         {std::pair{RdfFormat::Turtle, "turtle"}, std::pair{RdfFormat::NTriples, "ntriples"},
          std::pair{RdfFormat::RdfXml, "rdfxml"}, std::pair{RdfFormat::JsonLd, "jsonld"}}) {
      reset_peak();
      const long base = status_bytes("VmRSS:");
      const std::clock_t start = std::clock();  // processor time: the machine is shared
      auto text = serialize_graph(report->report_graph(), format);
      const double took = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
      if (!text) std::abort();
      const long added = status_bytes("VmHWM:") - base;
      const std::string key(name);
      state.counters[key + "_MB"] = static_cast<double>(text->size()) / (1 << 20);
      state.counters[key + "_peak_per_text"] =
          static_cast<double>(added) / static_cast<double>(text->size());
      state.counters[key + "_cpu_s"] = took;
    }
  }
}
BENCHMARK(BM_ReportMemory)
    ->Arg(150'000)
    ->Arg(600'000)
    ->ArgNames({"persons"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace shacl

BENCHMARK_MAIN();
