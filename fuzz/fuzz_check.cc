// The checks shared by the fuzz targets.
#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/jsonld/jsonld_writer.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/io/rdfxml/rdfxml_writer.h"
#include "lib/io/turtle/parsers.h"
#include "lib/io/turtle/writers.h"

namespace fuzz {

void check(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  // std::abort need not flush C streams, so the message is pushed out first and reaches the
  // fuzzer's log.
  std::fflush(stderr);
  std::abort();
}

namespace {

// Blank-node labels as the loader makes them: parsers label anonymous nodes with labels that no
// syntax can write ("-1"), on purpose.
struct Relabel {
  // Maps each label a parser gave to its new label; one Relabel lives for one parse, so a label
  // repeated within a text always gets the same new label.
  absl::flat_hash_map<std::string, std::string> labels;

  rdf::RdfTerm operator()(const rdf::RdfTerm& t) {
    if (t.is_blank()) {
      auto [it, added] = labels.try_emplace(t.blank().label);
      // Only a newly seen label takes a name, numbered by the map's size after insertion: the
      // first label becomes "b1", the second "b2", and a repeat returns the name it already has.
      if (added) it->second = "b" + std::to_string(labels.size());
      return rdf::make_blank(it->second);
    }
    // A triple term is rebuilt with its subject and object relabeled recursively; its predicate is
    // kept as it is.
    if (t.is_triple()) {
      const rdf::TripleParts& parts = *t.triple().parts;
      return rdf::make_triple((*this)(parts.subject), parts.predicate, (*this)(parts.object));
    }
    return t;
  }
};

}  // namespace

std::optional<rdf::RdfGraph> parse_graph(const Parser& parse, std::string_view text) {
  rdf::RdfGraph graph;
  Relabel relabel;
  // The graph-name argument is ignored, and inserting into the graph collapses repeated triples.
  auto ok =
      parse(text, BASE,
            [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                const rdf::RdfTerm*) { graph.insert(rdf::RdfTriple{relabel(s), p, relabel(o)}); });
  // On a refusal the partly filled graph is dropped.
  if (!ok) return std::nullopt;
  return graph;
}

namespace {

// Looks into triple terms at any depth, including their predicates.
bool has_blank(const rdf::RdfTerm& t) {
  if (t.is_blank()) return true;
  if (!t.is_triple()) return false;
  const rdf::TripleParts& parts = *t.triple().parts;
  return has_blank(parts.subject) || has_blank(parts.predicate) || has_blank(parts.object);
}

// Triples with a blank node are left out of the per-triple comparison, because the read-back graph
// is not relabeled and its blank labels are whatever the parser chose.
bool ground(const rdf::RdfTriple& t) { return !has_blank(t.subject) && !has_blank(t.object); }

// What a writer may refuse: anything (true), or only IRIs whose dot segments reading back would
// remove (Turtle and TriG resolve every IRI they read).
struct Syntax {
  const char* name;
  rdf::io::WriteResult (*write)(rdf::io::TripleList, std::span<const rdf::io::Prefix>);
  Parser parse;
  bool may_refuse;
  // Only Turtle and TriG set this, so only their dot-segment refusals are accepted.
  bool resolves = false;
};

const Syntax SYNTAXES[] = {
    {"N-Triples", rdf::io::write_ntriples, rdf::io::parse_ntriples, false},
    {"N-Quads", rdf::io::write_nquads, rdf::io::parse_nquads, false},
    {"Turtle", rdf::io::write_turtle, rdf::io::parse_turtle, false, true},
    {"TriG", rdf::io::write_trig, rdf::io::parse_trig, false, true},
    {"RDF/XML", rdf::io::write_rdfxml, rdf::io::parse_rdfxml, true},
    {"JSON-LD", rdf::io::write_jsonld, rdf::io::parse_jsonld, true},
};

const std::vector<rdf::io::Prefix> PREFIXES = {
    {"ex", "http://example.org/"},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
};

}  // namespace

void check_round_trips(const rdf::RdfGraph& graph) {
  for (const Syntax& syntax : SYNTAXES) {
    auto text = syntax.write(graph.triples(), PREFIXES);
    if (!text) {
      // A refusal counts as a dot-segment one only by this phrase in its detail text; any other
      // refusal from a syntax that may not refuse aborts the run.
      bool dot_segments =
          text.error().detail.find("would remove its dot segments") != std::string::npos;
      check(syntax.may_refuse || (syntax.resolves && dot_segments),
            std::string(syntax.name) + " writer refused: " + text.error().message());
      continue;
    }
    rdf::RdfGraph read;
    // Graph names are dropped here too, and no relabeling is done.
    auto ok = syntax.parse(*text, BASE,
                           [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                               const rdf::RdfTerm*) { read.insert(rdf::RdfTriple{s, p, o}); });
    check(ok.has_value(), std::string(syntax.name) + " output does not read back: " +
                              (ok ? "" : ok.error().message()) + "\n" + *text);
    // Both graphs are sets, so a count match also catches blank nodes merged or split by the round
    // trip.
    check(read.size() == graph.size(),
          std::string(syntax.name) + " output reads back to another number of triples\n" + *text);
    for (const rdf::RdfTriple& t : graph.triples()) {
      if (ground(t)) {
        check(read.contains(t), std::string(syntax.name) + " output lost a triple\n" + *text);
      }
    }
  }
}

}  // namespace fuzz
