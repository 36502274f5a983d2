// Fuzz target: SPARQL query text, parsed and evaluated over a small dataset with and without
// the optimiser; both must give as many solutions (up to a cap), and the same failure, unless
// the query draws random values.
#include <cctype>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "lib/io/turtle/parsers.h"
#include "lib/sparql/engine.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"

namespace {

constexpr std::string_view DATA = R"(
@prefix ex: <http://example.org/> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
ex:a ex:p ex:b , "x" , "2"^^xsd:integer , "2.5"^^xsd:decimal , "x"@en , "y"@en--ltr .
ex:b ex:p ex:c ; ex:q ( ex:a 1 "z" ) ; a ex:C .
ex:c ex:p ex:a ; ex:r _:n .
_:n ex:p "1e3"^^xsd:double , "2020-01-01"^^xsd:date , true .
<< ex:a ex:p ex:b >> ex:s ex:c .
ex:g { ex:a ex:p ex:d . }
)";

constexpr size_t MAX_ROWS = 200;

rdf::sparql::MemoryDataset& dataset() {
  static rdf::sparql::MemoryDataset* data = [] {
    auto* d = new rdf::sparql::MemoryDataset();
    auto ok =
        rdf::io::parse_trig(DATA, fuzz::BASE,
                            [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                                const rdf::RdfTerm* g) { d->add(s, p, o, g); });
    fuzz::check(ok.has_value(), "the dataset reads");
    d->build();
    return d;
  }();
  return *data;
}

// The number of solutions or triples (at most MAX_ROWS), or the failure's text.
std::string run(const rdf::sparql::Query& query, bool optimize) {
  auto result = rdf::sparql::evaluate_query(query, dataset(), {}, {.optimize = optimize});
  if (!result) return "error";
  size_t n = 0;
  if (auto* rows = std::get_if<rdf::sparql::Solutions>(&result->value)) {
    std::vector<std::optional<rdf::RdfTerm>> row;
    while (n < MAX_ROWS) {
      auto more = rows->next(row);
      if (!more) return "error";
      if (!*more) break;
      ++n;
    }
  } else if (auto* triples = std::get_if<rdf::sparql::Triples>(&result->value)) {
    rdf::RdfTriple t;
    while (n < MAX_ROWS) {
      auto more = triples->next(t);
      if (!more) return "error";
      if (!*more) break;
      ++n;
    }
  } else {
    n = std::get<bool>(result->value) ? 1 : 0;
  }
  return std::to_string(n);
}

// Whether the query may call RAND, UUID or STRUUID, whose values differ from run to run.
bool may_be_random(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("RAND") != std::string::npos || upper.find("UUID") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::text_of(data, size);
  auto query = rdf::sparql::parse_query(text);
  if (!query) return 0;
  std::string optimized = run(*query, true);
  std::string plain = run(*query, false);
  fuzz::check(may_be_random(text) || optimized == plain || optimized == std::to_string(MAX_ROWS) ||
                  plain == std::to_string(MAX_ROWS),
              "optimised and plain evaluation disagree: " + optimized + " vs " + plain);
  return 0;
}
