// Test helper: a store with the vocabulary, a triple list, and the loaded statements as N-Triples.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lib/term/ntriples_text.h"
#include "src/error/error.h"
#include "src/store/interner.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

inline void PrintTo(const Error& error, std::ostream* out) { *out << error_display(error); }

}  // namespace shacl

namespace shacl::testing {

struct Loaded {
  TermStore store = new_term_store();
  std::vector<Triple> triples;
  Loaded() { intern_vocabulary(store); }

  // One line per triple: "s p o" in N-Triples term syntax (blank nodes in exported form).
  std::string text() const {
    std::string out;
    for (const Triple& t : triples) {
      out += rdf::ntriples_text(export_term(store, t.subject)) + " " +
             rdf::ntriples_text(export_term(store, t.predicate)) + " " +
             rdf::ntriples_text(export_term(store, t.object)) + "\n";
    }
    return out;
  }
};

}  // namespace shacl::testing
