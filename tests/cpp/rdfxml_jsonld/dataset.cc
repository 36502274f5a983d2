// Test helpers: collecting statements and their text.
#include "tests/cpp/rdfxml_jsonld/dataset.h"

#include <algorithm>

#include "lib/term/ntriples_text.h"

namespace rdf::testing {

// Parsing goes through the callback into a Dataset. On failure only the error message is returned,
// and any statements already collected are dropped.
std::expected<Dataset, std::string> collect(const TextParser& parse, std::string_view text,
                                            std::string_view base) {
  Dataset out;
  auto r = parse(text, base,
                 [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* g) {
                   out.push_back(Quad{s, p, o, g ? std::optional<RdfTerm>(*g) : std::nullopt});
                 });
  if (!r) return std::unexpected(r.error().message());
  return out;
}

// Lines are sorted, so datasets with the same statements in any order give equal text. Duplicates
// are kept, and blank node labels still have to match.
std::string dataset_text(const Dataset& dataset) {
  std::vector<std::string> lines;
  for (const Quad& q : dataset) {
    std::string line =
        ntriples_text(q.subject) + " " + ntriples_text(q.predicate) + " " + ntriples_text(q.object);
    if (q.graph) line += " " + ntriples_text(*q.graph);
    lines.push_back(line + " .");
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + '\n';
  return out;
}

// Only default-graph statements are kept, and statements in named graphs are dropped.
std::vector<RdfTriple> triples_of(const Dataset& dataset) {
  std::vector<RdfTriple> out;
  for (const Quad& q : dataset) {
    if (!q.graph) out.push_back(RdfTriple{q.subject, q.predicate, q.object});
  }
  return out;
}

// Every triple is placed in the default graph, with the graph left empty.
Dataset as_dataset(const std::vector<RdfTriple>& triples) {
  Dataset d;
  for (const RdfTriple& t : triples) d.push_back(Quad{t.subject, t.predicate, t.object, {}});
  return d;
}

}  // namespace rdf::testing
