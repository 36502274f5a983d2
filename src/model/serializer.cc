// serialize_graph: writer choice and prefixes.
#include "src/model/serializer.h"

#include "lib/io/jsonld/jsonld_writer.h"
#include "lib/io/rdfxml/rdfxml_writer.h"
#include "lib/io/turtle/writers.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"
#include "src/model/vocabulary.h"

namespace shacl {
namespace {

using rdf::io::Prefix;
using rdf::io::WriteResult;
using Writer = WriteResult (*)(rdf::io::TripleList, std::span<const Prefix>);

// `prefixes` says whether the writer gets output_prefixes; `name` goes into the unsupported-format
// error.
struct WriterChoice {
  Writer writer = nullptr;
  bool prefixes = false;
  std::string_view name;
};

WriterChoice writer_for(RdfFormat format) {
  switch (format) {
    case RdfFormat::N3:
    // N3 output is produced by the Turtle writer.
    case RdfFormat::Turtle:
      return {&rdf::io::write_turtle, true, "Turtle"};
    case RdfFormat::NQuads:
      return {&rdf::io::write_nquads, false, "N-Quads"};
    case RdfFormat::NTriples:
      return {&rdf::io::write_ntriples, false, "N-Triples"};
    case RdfFormat::TriG:
      return {&rdf::io::write_trig, true, "TriG"};
    case RdfFormat::RdfXml:
      return {&rdf::io::write_rdfxml, true, "RDF/XML"};
    case RdfFormat::JsonLd:
      // JSON-LD, like the line-based formats, is written without prefixes.
      return {&rdf::io::write_jsonld, false, "JSON-LD"};
  }
  // An unlisted format gets a null writer and an empty name, which serialize_graph reports as
  // unsupported.
  return {};
}

}  // namespace

const std::vector<Prefix>& output_prefixes() {
  // Built once on first use and shared by every later call.
  static const std::vector<Prefix> prefixes = {
      {"sh", SHACL_VOCAB_NS_sh},
      {"rdf", SHACL_VOCAB_NS_rdf},
      {"rdfs", SHACL_VOCAB_NS_rdfs},
      {"xsd", SHACL_VOCAB_NS_xsd},
  };
  return prefixes;
}

std::expected<std::string, Error> serialize_graph(const rdf::TextGraph& graph, RdfFormat format) {
  WriterChoice choice = writer_for(format);
  if (!choice.writer) {
    return std::unexpected(
        Error::io(rdf::str_cat("writing ", choice.name, " is not supported yet")));
  }
  std::span<const Prefix> prefixes;
  if (choice.prefixes) prefixes = output_prefixes();
  // The span stays empty for writers that take no prefixes.
  WriteResult text = choice.writer(rdf::io::TripleList(graph), prefixes);
  if (!text) return std::unexpected(Error::io(std::move(text.error())));
  // The writer's output is checked afterwards, and invalid UTF-8 anywhere turns the whole result
  // into an I/O error.
  if (!rdf::utf8::is_valid(*text)) {
    return std::unexpected(Error::io("stream did not contain valid UTF-8"));
  }
  return std::move(*text);
}

// Converts to a TextGraph and reuses the overload above.
std::expected<std::string, Error> serialize_graph(const rdf::RdfGraph& graph, RdfFormat format) {
  return serialize_graph(rdf::text_graph(graph), format);
}

}  // namespace shacl
