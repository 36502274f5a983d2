// SPARQL evaluation speed over a 1M-triple graph: a per-focus-node constraint
// query run with its focus node bound (the way SHACL runs sh:sparql), and a few
// whole-graph queries (joins, paths, GROUP BY). bench/sparql_vs_oxigraph.py
// runs the same queries on the same data with pyoxigraph.
//
// SPARQL_BENCH_DATA names an N-Triples file to load; without it the graph of
// sparql_vs_oxigraph.py is generated in memory (200,000 subjects, 5 triples each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/io/turtle/parsers.h"
#include "lib/sparql/engine.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"

namespace {

using namespace rdf;
using namespace rdf::sparql;

constexpr int SUBJECTS = 200000;
constexpr const char* EX = "http://example.com/ns#";

std::string subject(int i) { return std::string(EX) + "s" + std::to_string(i); }

MemoryDataset& dataset() {
  static MemoryDataset* ds = [] {
    auto* d = new MemoryDataset();
    if (const char* path = std::getenv("SPARQL_BENCH_DATA")) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      auto ok = io::parse_ntriples(text.str(), "",
                                   [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o,
                                       const RdfTerm*) { d->add(s, p, o); });
      if (!ok) std::abort();
    } else {
      std::string ex = EX;
      RdfTerm type = make_iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
      RdfTerm p = make_iri(ex + "p"), knows = make_iri(ex + "knows"), name = make_iri(ex + "name");
      for (int i = 0; i < SUBJECTS; ++i) {
        RdfTerm s = make_iri(subject(i));
        d->add(s, type, make_iri(ex + "C" + std::to_string(i % 10)));
        d->add(s, p,
               make_typed_literal(std::to_string(i % 100),
                                  "http://www.w3.org/2001/XMLSchema#integer"));
        d->add(s, knows, make_iri(subject((i * 7 + 1) % SUBJECTS)));
        d->add(s, knows, make_iri(subject((i * 13 + 5) % SUBJECTS)));
        d->add(s, name, make_simple_literal("name " + std::to_string(i)));
      }
    }
    d->build();
    return d;
  }();
  return *ds;
}

Query parse(const std::string& text) {
  auto q = parse_query("PREFIX ex: <http://example.com/ns#>\n" + text);
  if (!q) std::abort();
  return std::move(*q);
}

size_t consume(QueryResult& r) {
  size_t n = 0;
  if (auto* s = std::get_if<Solutions>(&r.value)) {
    std::vector<std::optional<RdfTerm>> row;
    while (*s->next(row)) ++n;
  }
  return n;
}

constexpr const char* FOCUS_QUERY =
    "SELECT $this ?value WHERE { $this ex:p ?value FILTER(?value > 50) }";

// The focus node as an initial binding of $this.
void BM_FocusNodeInitialBinding(benchmark::State& state) {
  MemoryDataset& ds = dataset();
  Query q = parse(FOCUS_QUERY);
  int i = 0;
  size_t rows = 0;
  for (auto _ : state) {
    InitialBindings b{{"this", make_iri(subject(i++ % SUBJECTS))}};
    auto r = evaluate_query(q, ds, b);
    rows += consume(*r);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FocusNodeInitialBinding);

// As SHACL pre-binds an IRI: a copy of the query with $this replaced by the
// constant (here in the triple pattern and the projection).
void BM_FocusNodeSubstituted(benchmark::State& state) {
  MemoryDataset& ds = dataset();
  Query q = parse(FOCUS_QUERY);
  int i = 0;
  size_t rows = 0;
  for (auto _ : state) {
    Query copy = q;
    Project& project = std::get<Project>(copy.pattern.node);
    std::erase_if(project.vars, [](const Variable& v) { return v.name == "this"; });
    Filter& filter = std::get<Filter>(project.inner->node);
    std::get<Bgp>(filter.inner->node).triples[0].subject =
        TermPattern{make_iri(subject(i++ % SUBJECTS))};
    auto r = evaluate_query(copy, ds);
    rows += consume(*r);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FocusNodeSubstituted);

void whole_graph(benchmark::State& state, const char* text) {
  MemoryDataset& ds = dataset();
  Query q = parse(text);
  for (auto _ : state) {
    auto r = evaluate_query(q, ds);
    benchmark::DoNotOptimize(consume(*r));
  }
}

void BM_JoinCount(benchmark::State& state) {
  whole_graph(state,
              "SELECT (COUNT(*) AS ?n) WHERE { ?a ex:knows ?b . ?b ex:knows ?c . "
              "?c ex:p 7 }");
}
BENCHMARK(BM_JoinCount)->Unit(benchmark::kMillisecond);

void BM_PathReach(benchmark::State& state) {
  whole_graph(state, "SELECT (COUNT(*) AS ?n) WHERE { ex:s0 ex:knows+ ?x }");
}
BENCHMARK(BM_PathReach)->Unit(benchmark::kMillisecond);

void BM_GroupBy(benchmark::State& state) {
  whole_graph(state,
              "SELECT ?t (COUNT(*) AS ?n) (AVG(?v) AS ?avg) WHERE { ?s a ?t ; ex:p ?v } "
              "GROUP BY ?t");
}
BENCHMARK(BM_GroupBy)->Unit(benchmark::kMillisecond);

// Filters of the common forms over every row of a scan: comparisons with constants and between
// variables, IN, isIRI, BOUND and the logical operators.
void BM_FilterCompare(benchmark::State& state) {
  whole_graph(state,
              "SELECT (COUNT(*) AS ?n) WHERE { ?s ex:p ?v ; ex:knows ?o "
              "FILTER(?v > 50 && ?v != 70 && isIRI(?o) && ?o != ?s && BOUND(?v)) }");
}
BENCHMARK(BM_FilterCompare)->Unit(benchmark::kMillisecond);

void BM_FilterIn(benchmark::State& state) {
  whole_graph(state,
              "SELECT (COUNT(*) AS ?n) WHERE { ?s a ?t "
              "FILTER(?t IN (ex:C1, ex:C3, ex:C5) || sameTerm(?t, ex:C7) || !isLiteral(?s)) }");
}
BENCHMARK(BM_FilterIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
