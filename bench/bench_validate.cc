// Validation of a generated data set: persons with ten property shapes (counts, datatypes,
// classes, patterns, ranges, sh:in, sh:node), single-threaded and on the worker pool, and the
// scaling from 100k to 10M triples. Reports time, results and the peak memory of the run.
//
//   build/bench/bench_validate --benchmark_filter=Validate/1000000
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>
#include <thread>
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

// The data from generate fits these shapes except on purpose. Names start with a capital, ages lie
// in 0..150 and statuses come from the sh:in list. The sh:node on ex:employer also checks each
// person's company against ex:CompanyShape.
constexpr std::string_view SHAPES = R"(
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
ex:PersonShape a sh:NodeShape ; sh:targetClass ex:Person ;
  sh:property [ sh:path ex:name ; sh:minCount 1 ; sh:maxCount 1 ; sh:datatype xsd:string ;
                sh:pattern "^[A-Z]" ] ;
  sh:property [ sh:path ex:age ; sh:datatype xsd:integer ; sh:minInclusive 0 ;
                sh:maxInclusive 150 ] ;
  sh:property [ sh:path ex:email ; sh:maxCount 1 ; sh:pattern "^[^@]+@[^@]+$" ] ;
  sh:property [ sh:path ex:status ; sh:in ( "active" "inactive" "pending" ) ] ;
  sh:property [ sh:path ex:knows ; sh:class ex:Person ] ;
  sh:property [ sh:path ex:employer ; sh:class ex:Company ; sh:node ex:CompanyShape ] ;
  sh:property [ sh:path ex:score ; sh:datatype xsd:decimal ; sh:minExclusive 0 ] ;
  sh:property [ sh:path ex:code ; sh:minLength 3 ; sh:maxLength 10 ] ;
  sh:property [ sh:path ex:created ; sh:datatype xsd:date ; sh:maxCount 1 ] ;
  sh:property [ sh:path ex:tag ; sh:maxCount 3 ; sh:nodeKind sh:IRI ] .
ex:CompanyShape a sh:NodeShape ;
  sh:property [ sh:path ex:name ; sh:minCount 1 ; sh:datatype xsd:string ] .
)";

constexpr std::string_view EX = "http://example.org/";
constexpr std::string_view XSD = "http://www.w3.org/2001/XMLSchema#";

// Compiled through the bench helper, which aborts the process if the shapes text fails to compile.
Shapes compiled_shapes() { return compile_shapes_text(SHAPES); }

// Ten triples per person (one in a hundred breaks a constraint), two per company.
struct DataSet {
  // Starts as a clone of the shapes' store and gets the data's terms interned into it, so the
  // graph's ids and the compiled shapes' ids come from one table.
  TermStore store;
  Graph data;
};

// With persons = 10,000 there are 100 companies (persons / 100, at least one). Space is reserved
// for 10,000 × 10 + 100 × 2 = 100,200 triples.
DataSet generate(const Shapes& shapes, size_t persons) {
  DataSet set{clone_store(shapes.store), {}};
  TermStore& s = set.store;
  auto iri = [&](std::string_view local) { return intern_iri(s, rdf::str_cat(EX, local)); };
  auto typed = [&](std::string_view lexical, std::string_view type) {
    return intern_literal(s, lexical, rdf::str_cat(XSD, type), std::nullopt, std::nullopt);
  };
  const TermId type = shapes.vocabulary.rdf_type;
  const TermId person = iri("Person");
  const TermId company = iri("Company");
  const TermId name = iri("name"), age = iri("age"), email = iri("email"), status = iri("status"),
               knows = iri("knows"), employer = iri("employer"), score = iri("score"),
               code = iri("code"), created = iri("created");
  // The fourth status, "unknown", is outside the sh:in list and is given only to the bad persons.
  const TermId statuses[] = {typed("active", "string"), typed("inactive", "string"),
                             typed("pending", "string"), typed("unknown", "string")};
  const size_t companies = std::max<size_t>(persons / 100, 1);
  std::vector<Triple> triples;
  triples.reserve(persons * 10 + companies * 2);
  std::vector<TermId> company_ids;
  for (size_t c = 0; c < companies; ++c) {
    TermId id = iri(rdf::str_cat("company", c));
    company_ids.push_back(id);
    triples.push_back({id, type, company});
    triples.push_back({id, name, typed(rdf::str_cat("Company ", c), "string")});
  }
  std::vector<TermId> person_ids;
  person_ids.reserve(persons);
  // Every person id is interned before any triple is made, so ex:knows can point at a person
  // further down the list: person (i × 7919 + 1) mod persons.
  for (size_t i = 0; i < persons; ++i) person_ids.push_back(iri(rdf::str_cat("person", i)));
  for (size_t i = 0; i < persons; ++i) {
    const TermId p = person_ids[i];
    // Person 7, 107, 207 and so on is bad. It gets a lower-case name that fails sh:pattern
    // "^[A-Z]", age 200 that fails sh:maxInclusive 150, and the "unknown" status.
    const bool bad = i % 100 == 7;
    triples.push_back({p, type, person});
    triples.push_back({p, name, typed(rdf::str_cat(bad ? "p" : "P", "erson ", i), "string")});
    triples.push_back({p, age, typed(rdf::str_cat(bad ? 200 : i % 90), "integer")});
    triples.push_back({p, email, typed(rdf::str_cat("person", i, "@example.org"), "string")});
    triples.push_back({p, status, statuses[bad ? 3 : i % 3]});
    triples.push_back({p, knows, person_ids[(i * 7919 + 1) % persons]});
    triples.push_back({p, employer, company_ids[i % companies]});
    triples.push_back({p, score, typed(rdf::str_cat(i % 1000, ".5"), "decimal")});
    triples.push_back({p, code, typed(rdf::str_cat("C", i % 100000), "string")});
    // The month is 1 + i mod 9 and the day is "1" followed by i mod 10. For i = 12 this gives
    // "2020-04-12".
    triples.push_back({p, created, typed(rdf::str_cat("2020-0", 1 + i % 9, "-1", i % 10), "date")});
  }
  set.data = build_graph(std::move(triples));
  return set;
}

// The resident-set high-water mark of the process, in bytes.
long peak_rss_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The VmHWM value is in kB. stol skips the spaces after the label and stops at " kB", and the
    // result is scaled to bytes. If the line is missing, 0 is returned.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return 0;
}

long current_rss_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return 0;
}

// Hands freed memory back to the system, then lets the high-water mark restart from the
// resident set that remains, so that a run's peak is not hidden by memory freed before it.
void reset_peak_rss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Arguments: persons, threads (1 = the calling thread only; 0 = the platform's count).
void BM_Validate(benchmark::State& state) {
  // Static, so the shapes are compiled once for every argument pair. Only the data is generated
  // again for each pair, outside the timed loop.
  static const Shapes shapes = compiled_shapes();
  const size_t persons = static_cast<size_t>(state.range(0));
  DataSet set = generate(shapes, persons);
  ValidationOptions options;
  // threads 0 leaves the option unset, so the run uses the platform's count.
  if (state.range(1) != 0) options.run.threads = static_cast<uint32_t>(state.range(1));
  size_t results = 0;
  long peak = 0;
  for (auto _ : state) {
    reset_peak_rss();
    // The peak is taken relative to the resident set before the run, so the data set and shapes
    // already in memory are not counted. The largest value over all iterations is kept.
    const long base = current_rss_bytes();
    auto report = run_validation(shapes, set.store, set.data, options);
    if (!report) std::abort();
    peak = std::max(peak, peak_rss_bytes() - base);
    // Only the last iteration's result count is kept. Each iteration validates the same data, so
    // each iteration is expected to give the same count.
    results = report->results().size();
    benchmark::DoNotOptimize(report->conforms);
  }
  state.counters["triples"] = static_cast<double>(triple_count(set.data));
  state.counters["results"] = static_cast<double>(results);
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  // An iteration-invariant rate multiplies the triple count by the iterations and divides by the
  // time, giving triples validated per second.
  state.counters["triples/s"] = benchmark::Counter(static_cast<double>(triple_count(set.data)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
// Six runs: three sizes, each on one thread and on the full pool. Real time and process CPU time
// are used because pool threads do work the calling thread's clock would miss.
BENCHMARK(BM_Validate)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {1, 0}})
    ->ArgNames({"persons", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace shacl

BENCHMARK_MAIN();
