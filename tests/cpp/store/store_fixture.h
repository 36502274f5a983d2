// Shared by the store tests: a store holding the vocabulary, and the term constructors.
#pragma once

#include "lib/term/rdf_term.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

using rdf::make_blank;
using rdf::make_dir_literal;
using rdf::make_iri;
using rdf::make_lang_literal;
using rdf::make_simple_literal;
using rdf::make_triple;
using rdf::make_typed_literal;

// A new store after intern_vocabulary: the next term gets id 233.
inline TermStore vocabulary_store() {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  return store;
}

}  // namespace shacl
