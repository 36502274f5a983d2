// The RDF syntaxes in one table: per syntax the names callers give it, the file extensions
// that select it, its parsers and its writer.
#pragma once

#include <span>
#include <string_view>

#include "lib/io/reader.h"
#include "lib/io/statement.h"
#include "lib/io/turtle/parsers.h"
#include "lib/io/writer.h"
#include "src/load/syntax_names.h"

namespace shacl {

using TextParser = rdf::io::ParseResult (*)(std::string_view text, std::string_view base_iri,
                                            rdf::io::StatementSink sink);
using ReaderParser = rdf::io::ParseResult (*)(rdf::io::Reader& reader, std::string_view base_iri,
                                              rdf::io::StatementSink sink);
using GraphWriter = rdf::io::WriteResult (*)(rdf::io::TripleList triples,
                                             std::span<const rdf::io::Prefix> prefixes);

struct FormatEntry {
  RdfFormat format;
  std::string_view title;  // in messages: "Turtle", "RDF/XML", ...
  std::string_view shown;  // in the list of accepted names: "turtle", "rdfxml", ...
  std::span<const std::string_view> names;       // accepted names, ASCII lower case
  bool output;                                   // names accepted for writing too
  std::span<const std::string_view> extensions;  // file extensions, ASCII lower case
  TextParser parse_text;
  ReaderParser parse_reader;
  GraphWriter write;    // N3 is written as Turtle
  bool write_prefixes;  // the writer takes the output prefixes
};

// Every syntax, in the order the list of accepted names shows them.
std::span<const FormatEntry> format_table();

// The entry of `format`, or null for a value outside the enumeration.
const FormatEntry* format_entry(RdfFormat format);

}  // namespace shacl
