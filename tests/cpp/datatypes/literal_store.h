// Shared by the literal tests: a store with the vocabulary and short ways to
// intern literals of the XML Schema datatypes.
#pragma once

#include <string>
#include <string_view>

#include "lib/term/rdf_term.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

struct LiteralStore {
  TermStore store = new_term_store();
  Vocabulary vocab = intern_vocabulary(store);

  // A literal typed xsd:{type}, such as typed("5", "integer").
  TermId typed(std::string_view lexical, std::string_view type) {
    return intern_term(
        store,
        rdf::make_typed_literal(std::string(lexical),
                                "http://www.w3.org/2001/XMLSchema#" + std::string(type)),
        DATA_BLANK_SCOPE);
  }
  TermId plain(std::string_view lexical) {
    return intern_term(store, rdf::make_simple_literal(std::string(lexical)), DATA_BLANK_SCOPE);
  }
  TermId tagged(std::string_view lexical, std::string_view language) {
    return intern_term(store, rdf::make_lang_literal(std::string(lexical), std::string(language)),
                       DATA_BLANK_SCOPE);
  }
  TermId iri(std::string_view text) {
    return intern_term(store, rdf::make_iri(std::string(text)), DATA_BLANK_SCOPE);
  }
};

}  // namespace shacl
