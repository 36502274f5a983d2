// Constructors and small accessors of RdfTerm.
#include "lib/term/rdf_term.h"

namespace rdf {

// A non-empty language decides first (rdf:dirLangString with a direction, rdf:langString without);
// after that, an empty datatype means the simple form, whose datatype is xsd:string.
std::string_view Literal::datatype_iri() const {
  if (!language.empty()) return direction ? RDF_DIR_LANG_STRING : RDF_LANG_STRING;
  if (datatype.empty()) return XSD_STRING;
  return datatype;
}

RdfTerm make_iri(std::string text) { return RdfTerm(Iri{std::move(text)}); }
RdfTerm make_blank(std::string label) { return RdfTerm(BlankNode{std::move(label)}); }
RdfTerm make_simple_literal(std::string lexical) {
  return RdfTerm(Literal{std::move(lexical), {}, {}, std::nullopt});
}
RdfTerm make_lang_literal(std::string lexical, std::string language) {
  return RdfTerm(Literal{std::move(lexical), {}, std::move(language), std::nullopt});
}
RdfTerm make_dir_literal(std::string lexical, std::string language, Direction direction) {
  return RdfTerm(Literal{std::move(lexical), {}, std::move(language), direction});
}
RdfTerm make_typed_literal(std::string lexical, std::string datatype) {
  // Clearing xsd:string stores such a literal in the simple form, so it compares equal to the same
  // text made by make_simple_literal.
  if (datatype == XSD_STRING) datatype.clear();
  return RdfTerm(Literal{std::move(lexical), std::move(datatype), {}, std::nullopt});
}
RdfTerm make_triple(RdfTerm subject, RdfTerm predicate, RdfTerm object) {
  // Copies of the returned term share the const parts, but equality still compares them by value.
  return RdfTerm(TripleTerm{std::make_shared<const TripleParts>(
      TripleParts{std::move(subject), std::move(predicate), std::move(object)})});
}

}  // namespace rdf
