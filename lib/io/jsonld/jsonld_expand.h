// JSON-LD expansion: a document to expanded form under its active context.
#pragma once

#include <string>

#include "lib/io/jsonld/json_value.h"
#include "lib/io/jsonld/jsonld_context.h"

namespace rdf::io::jsonld {

// Expands a whole document; the result is always an array of node objects.
Result<Json> expand_document(ProcessingState& state, const Json& document,
                             const std::string& base_iri);

}  // namespace rdf::io::jsonld
