// Shared by the fuzz targets: the check that stops a run on a broken property, parsing into a
// graph, and the round trip of a graph through the writers and the parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lib/io/statement.h"
#include "lib/term/rdf_graph.h"

namespace fuzz {

// Prints `what` and aborts, so that the fuzzer keeps the input, when `ok` is false.
void check(bool ok, std::string_view what);

inline constexpr std::string_view BASE = "http://example.org/base";

// The text of a fuzz input.
inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

using Parser = std::expected<void, rdf::Error> (*)(std::string_view text, std::string_view base,
                                                   rdf::io::StatementSink sink);

// The statements of `text` (graph names dropped), or nothing when the parser refuses it.
std::optional<rdf::RdfGraph> parse_graph(const Parser& parse, std::string_view text);

// Writes `graph` in every syntax and reads each text back: N-Triples, N-Quads, Turtle and
// TriG must write any graph a parser gave; RDF/XML and JSON-LD may refuse what they cannot
// say. Whatever is written must read back to as many triples, with the triples free of blank
// nodes unchanged.
void check_round_trips(const rdf::RdfGraph& graph);

}  // namespace fuzz
