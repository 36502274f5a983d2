// TermSlot: reusable RdfTerms, one per kind, so that a parser fills the strings
// of the kind it reads without reallocating them term after term.
#pragma once

#include <string>
#include <variant>

#include "lib/term/rdf_term.h"

namespace rdf::io {

struct TermSlot {
  RdfTerm iri{Iri{}};
  RdfTerm blank{BlankNode{}};
  RdfTerm literal{Literal{}};
  RdfTerm triple;  // triple terms are built anew each time

  std::string& iri_text() { return std::get<Iri>(iri.value).text; }
  std::string& blank_label() { return std::get<BlankNode>(blank.value).label; }
  Literal& lit() { return std::get<Literal>(literal.value); }
};

}  // namespace rdf::io
