// Terms out of the store: export to RdfTerm values and the short text forms of a term.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/term/ntriples_text.h"
#include "lib/term/rdf_term.h"
#include "src/store/interner.h"

namespace shacl {

using rdf::ntriples_text;

// The term as a value independent of the store. Blank labels are exported with every ':'
// replaced by '_' (stored 0:b7 becomes 0_b7); find_term reverses this.
rdf::RdfTerm export_term(const TermStore& store, TermId id);

// Borrowed text: the IRI text, the stored blank label (with ':'), or the lexical form;
// none for a triple term. Allocates nothing.
std::optional<std::string_view> term_text(const TermStore& store, TermId id);

// The IRI text of an IRI; the empty text for any other term.
std::string iri_text(const TermStore& store, TermId id);

// The IRI text (no angle brackets) of an IRI; the N-Triples text of any other term.
std::string term_plain_text(const TermStore& store, TermId id);

// The part of an IRI after its last '#' or '/' (empty when it ends with one); an IRI
// without either, and any other term, gives its N-Triples text.
std::string term_local_name(const TermStore& store, TermId id);

}  // namespace shacl
