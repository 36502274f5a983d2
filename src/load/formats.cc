// The table of RDF syntaxes: names, extensions, parsers and writers.
#include "src/load/formats.h"

#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/jsonld/jsonld_writer.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/io/rdfxml/rdfxml_writer.h"
#include "lib/io/turtle/n3_parser.h"
#include "lib/io/turtle/writers.h"

namespace shacl {
namespace {

namespace io = rdf::io;

// Names double as extensions for Turtle, TriG and N3. For the other syntaxes a separate, narrower
// list decides which file endings select them, so "ntriples" is accepted as a name but
// "data.ntriples" gives an unknown syntax in format_for_path.
constexpr std::string_view TURTLE_NAMES[] = {"ttl", "turtle"};
constexpr std::string_view NTRIPLES_NAMES[] = {"nt", "ntriples", "n-triples"};
constexpr std::string_view NTRIPLES_EXTENSIONS[] = {"nt"};
constexpr std::string_view NQUADS_NAMES[] = {"nq", "nquads", "n-quads"};
constexpr std::string_view NQUADS_EXTENSIONS[] = {"nq"};
constexpr std::string_view TRIG_NAMES[] = {"trig"};
constexpr std::string_view RDFXML_NAMES[] = {"xml", "rdf", "rdfxml", "rdf/xml"};
// "owl" selects RDF/XML as a file extension only; it is not among the accepted names.
constexpr std::string_view RDFXML_EXTENSIONS[] = {"rdf", "xml", "owl"};
constexpr std::string_view JSONLD_NAMES[] = {"json", "jsonld", "json-ld"};
constexpr std::string_view JSONLD_EXTENSIONS[] = {"json", "jsonld"};
constexpr std::string_view N3_NAMES[] = {"n3"};

// Each parse_text and parse_reader pair names one overloaded parser twice, and the pointer types
// TextParser and ReaderParser pick the overload. format_for_path takes the first entry whose
// extensions hold the lowercased ending. N-Quads and TriG have output false, so their names are
// not marked for writing.
const FormatEntry FORMATS[] = {
    {RdfFormat::Turtle, "Turtle", "turtle", TURTLE_NAMES, true, TURTLE_NAMES, &io::parse_turtle,
     &io::parse_turtle, &io::write_turtle, true},
    {RdfFormat::NTriples, "N-Triples", "ntriples", NTRIPLES_NAMES, true, NTRIPLES_EXTENSIONS,
     &io::parse_ntriples, &io::parse_ntriples, &io::write_ntriples, false},
    {RdfFormat::NQuads, "N-Quads", "nquads", NQUADS_NAMES, false, NQUADS_EXTENSIONS,
     &io::parse_nquads, &io::parse_nquads, &io::write_nquads, false},
    {RdfFormat::TriG, "TriG", "trig", TRIG_NAMES, false, TRIG_NAMES, &io::parse_trig,
     &io::parse_trig, &io::write_trig, true},
    {RdfFormat::RdfXml, "RDF/XML", "rdfxml", RDFXML_NAMES, true, RDFXML_EXTENSIONS,
     &io::parse_rdfxml, &io::parse_rdfxml, &io::write_rdfxml, true},
    {RdfFormat::JsonLd, "JSON-LD", "jsonld", JSONLD_NAMES, true, JSONLD_EXTENSIONS,
     &io::parse_jsonld, &io::parse_jsonld, &io::write_jsonld, false},
    {RdfFormat::N3, "N3", "n3", N3_NAMES, true, N3_NAMES, &io::parse_n3, &io::parse_n3,
     &io::write_turtle, true},
};

}  // namespace

// The span views the static array, so it stays valid for the program's lifetime.
std::span<const FormatEntry> format_table() { return FORMATS; }

// Linear search over the seven entries; each enumerator appears in only one entry, so the first
// match is the only one.
const FormatEntry* format_entry(RdfFormat format) {
  for (const FormatEntry& entry : FORMATS) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

}  // namespace shacl
