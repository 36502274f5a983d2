// Fuzz target for RDF parsers, built once per syntax with FUZZ_PARSERS naming the parsing
// functions: what a parser reads must be written in every syntax and read back. Turtle and
// N-Triples/N-Quads are also loaded on several threads, as the one-thread load loads them.
#include "fuzz/fuzz_check.h"
#include "fuzz/parallel_check.h"
#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/io/turtle/n3_parser.h"
#include "lib/io/turtle/parsers.h"

namespace {

const fuzz::Parser PARSERS[] = {FUZZ_PARSERS};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (fuzz::Parser parse : PARSERS) {
    if (auto graph = fuzz::parse_graph(parse, fuzz::text_of(data, size))) {
      fuzz::check_round_trips(*graph);
    }
  }
#ifdef FUZZ_PARALLEL_TURTLE
  fuzz::check_parallel_turtle(fuzz::text_of(data, size));
#endif
#ifdef FUZZ_PARALLEL_LINES
  fuzz::check_parallel_lines(fuzz::text_of(data, size), shacl::RdfFormat::NTriples);
  fuzz::check_parallel_lines(fuzz::text_of(data, size), shacl::RdfFormat::NQuads);
#endif
  return 0;
}
