// JSON-LD to RDF: node map generation over an expanded document, then the
// statements of every graph (lists as RDF collections, native values in
// canonical form, @json as rdf:JSON, @direction as directional literals).
#pragma once

#include "lib/io/jsonld/json_value.h"
#include "lib/io/jsonld/jsonld_context.h"
#include "lib/io/statement.h"

namespace rdf::io::jsonld {

// Emits the statements of an expanded document. Blank nodes are labelled b0, b1, ...
Result<void> to_rdf(const Json& expanded, StatementSink sink);

// The canonical xsd:double text of a JSON number ("1.5E0").
std::string canonical_double(double d);

}  // namespace rdf::io::jsonld
