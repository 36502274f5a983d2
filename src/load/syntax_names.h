// Syntax names: RdfFormat codes and the input and output name tables.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>


namespace shacl {

// The seven syntaxes, in code order. JSON-LD is always read with the empty processing
// profile, so the code carries nothing more.
enum class RdfFormat : uint8_t {
  N3 = 0,
  NQuads = 1,
  NTriples = 2,
  RdfXml = 3,
  TriG = 4,
  Turtle = 5,
  JsonLd = 6,
};

// The syntax of a document handed in as text, named as callers write it ("turtle", "nt",
// "json-ld", ...; ASCII case ignored, nothing trimmed). The error is the complete message.
std::expected<RdfFormat, std::string> parse_input_format(std::string_view name);

// The syntax to write a graph in: the input names without N-Quads and TriG ("n3" gives
// N3, which the serialiser writes as Turtle).
std::expected<RdfFormat, std::string> parse_output_format(std::string_view name);

}  // namespace shacl
