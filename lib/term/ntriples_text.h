// N-Triples text of a term (RDF 1.2, canonical escapes): how results and messages show terms.
#pragma once

#include <string>
#include <string_view>

#include "lib/term/rdf_term.h"

namespace rdf {

// IRIs in angle brackets (text unchanged), blank nodes as "_:" + label, literals quoted
// with the canonical escapes and followed by "@tag", "@tag--ltr"/"@tag--rtl" or
// "^^<datatype>" (none for xsd:string), triple terms as "<<( s p o )>>". Nested triple
// terms are written without recursion.
std::string ntriples_text(const RdfTerm& term);
void append_ntriples_text(std::string& out, const RdfTerm& term);

// Appends `text` as the inside of an N-Triples string literal: \b \t \n \f \r \" \\ for
// those characters, \uXXXX (upper-case hex) for the other controls U+0000-U+001F, U+007F,
// U+FFFE and U+FFFF; everything else unchanged.
void append_escaped_lexical(std::string& out, std::string_view text);

}  // namespace rdf
