// Shared by the inference tests: Turtle text into a store holding the vocabulary, and triples
// back out as N-Triples lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "src/store/interner.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl::testing {

inline constexpr std::string_view PREFIXES =
    "@prefix ex: <http://example.org/> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

struct Loaded {
  TermStore store = new_term_store();
  Vocabulary vocabulary = intern_vocabulary(store);
  std::vector<Triple> triples;
};

// Parses `text` (Turtle; ex:, rdf: and rdfs: are declared in front unless `bare`).
inline void load_turtle(Loaded& loaded, std::string_view text, std::string_view base,
                        bool bare = false) {
  std::string document = bare ? std::string(text) : std::string(PREFIXES) + std::string(text);
  auto ok = rdf::io::parse_turtle(document, base,
                                  [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p,
                                      const rdf::RdfTerm& o, const rdf::RdfTerm*) {
                                    TermId subject = intern_term(loaded.store, s, DATA_BLANK_SCOPE);
                                    TermId predicate =
                                        intern_term(loaded.store, p, DATA_BLANK_SCOPE);
                                    TermId object = intern_term(loaded.store, o, DATA_BLANK_SCOPE);
                                    loaded.triples.push_back({subject, predicate, object});
                                  });
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
}

inline std::string line_of(const TermStore& store, const Triple& t) {
  return ntriples_text(export_term(store, t.subject)) + " " +
         ntriples_text(export_term(store, t.predicate)) + " " +
         ntriples_text(export_term(store, t.object));
}

// The triples as N-Triples lines without the final " .", sorted.
inline std::vector<std::string> lines_of(const TermStore& store,
                                         const std::vector<Triple>& triples) {
  std::vector<std::string> lines;
  for (const Triple& t : triples) lines.push_back(line_of(store, t));
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace shacl::testing
