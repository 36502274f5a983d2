// Parse speed of the RDF/XML and JSON-LD parsers over files named on the
// command line (bench/compare_rdfxml_jsonld.py generates them and compares
// with peers): --rdfxml=FILE --jsonld=FILE, then Google Benchmark's flags.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/rdfxml/rdfxml_parser.h"

namespace {

// Reads the file whole in binary mode; a path that cannot be read gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// `triples` is reset at the start of each parse, so the counter reports a single parse's
// statements. The sink ignores its pointer argument, and a parse error stops the run.
template <typename Parse>
void run(benchmark::State& state, const std::string& text, Parse parse) {
  size_t triples = 0;
  for (auto _ : state) {
    triples = 0;
    auto r = parse(text, [&](const rdf::RdfTerm&, const rdf::RdfTerm&, const rdf::RdfTerm&,
                             const rdf::RdfTerm*) { ++triples; });
    if (!r) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(triples);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["triples"] = static_cast<double>(triples);
}

}  // namespace

int main(int argc, char** argv) {
  std::string rdfxml_path, jsonld_path;
  std::vector<char*> rest;
  // argv[0] falls into `rest` too, so benchmark::Initialize still sees the program name first. The
  // 9 is the length of both "--rdfxml=" and "--jsonld=".
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rdfxml=", 9) == 0) {
      rdfxml_path = argv[i] + 9;
    } else if (std::strncmp(argv[i], "--jsonld=", 9) == 0) {
      jsonld_path = argv[i] + 9;
    } else {
      rest.push_back(argv[i]);
    }
  }
  // Static storage lets the capture-free lambdas refer to the texts and keeps them alive while the
  // benchmarks run.
  static std::string rdfxml, jsonld;
  if (!rdfxml_path.empty()) {
    rdfxml = read_file(rdfxml_path);
    benchmark::RegisterBenchmark("parse_rdfxml", [](benchmark::State& state) {
      run(state, rdfxml, [](std::string_view text, rdf::io::StatementSink sink) {
        return rdf::io::parse_rdfxml(text, "http://example.org/bench", sink);
      });
    })->Unit(benchmark::kMillisecond);
  }
  if (!jsonld_path.empty()) {
    jsonld = read_file(jsonld_path);
    benchmark::RegisterBenchmark("parse_jsonld", [](benchmark::State& state) {
      run(state, jsonld, [](std::string_view text, rdf::io::StatementSink sink) {
        return rdf::io::parse_jsonld(text, "http://example.org/bench", sink);
      });
    })->Unit(benchmark::kMillisecond);
  }
  // Only the arguments left after removing the two path flags go to Google Benchmark.
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
