// Checks that a term can be written in the Turtle family of syntaxes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/term/rdf_term.h"

namespace rdf::io {

// True when `label` matches BLANK_NODE_LABEL without the "_:".
bool is_blank_label(std::string_view label);

// True when `iri` holds only characters that IRIREF takes unescaped.
bool is_iriref_text(std::string_view iri);

// Why `term` (with the terms nested in it) cannot be written so that our parsers
// read it back unchanged, or nothing. Every IRI must be an absolute IRI; where
// the syntax resolves IRIs (Turtle, TriG: `resolves`), also one that resolution
// leaves as it is (no '.' or '..' path segments).
std::optional<std::string> unwritable(const RdfTerm& term, std::string_view syntax, bool resolves);

}  // namespace rdf::io
