// Parse-and-translate speed of SPARQL queries of the kind SHACL-SPARQL constraints use.
#include <benchmark/benchmark.h>

#include "lib/sparql/syntax/parser.h"

namespace {

// A constraint query as the shapes compiler hands it over: prologue, then the query.
constexpr const char* CONSTRAINT_QUERY =
    "PREFIX sh: <http://www.w3.org/ns/shacl#>\n"
    "PREFIX rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#>\n"
    "PREFIX xsd: <http://www.w3.org/2001/XMLSchema#>\n"
    "PREFIX ex: <http://example.com/ns#>\n"
    "SELECT $this ?value ?path WHERE {\n"
    "  $this ex:knows ?value .\n"
    "  BIND (ex:knows AS ?path)\n"
    "  FILTER NOT EXISTS { ?value a/rdf:type* ex:Person }\n"
    "  FILTER (?value != $this && (isIRI(?value) || STRLEN(STR(?value)) > 3))\n"
    "}\n";

// A one-pattern, one-filter query with no prologue and its IRI written out in full, timed beside
// the constraint query as the floor cost of a parse.
constexpr const char* SMALL_QUERY =
    "SELECT $this ?value WHERE { $this <http://example.com/ns#p> ?value "
    "FILTER(?value > 10) }";

void BM_ParseConstraintQuery(benchmark::State& state) {
  for (auto _ : state) {
    auto q = rdf::sparql::parse_query(CONSTRAINT_QUERY);
    // A parse error marks the run with the parser's message, so a broken query text shows up as an
    // error rather than as a fast timing.
    if (!q) state.SkipWithError(q.error().message().c_str());
    // Keeps the parsed query live, so the compiler cannot drop the parse as unused work.
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_ParseConstraintQuery);

void BM_ParseSmallQuery(benchmark::State& state) {
  for (auto _ : state) {
    auto q = rdf::sparql::parse_query(SMALL_QUERY);
    if (!q) state.SkipWithError(q.error().message().c_str());
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_ParseSmallQuery);

}  // namespace

BENCHMARK_MAIN();
