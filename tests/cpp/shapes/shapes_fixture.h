// Shared by the shapes and path tests: a Turtle text loaded as a shapes graph.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

inline constexpr std::string_view TEST_PREFIXES =
    "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
    "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix ex: <http://ex/> .\n";

// A store with the vocabulary, the triples of a document and their graph.
struct Loaded {
  TermStore store;
  Vocabulary vocabulary;
  Graph graph;

  // The id of an interned IRI, "ex:a" standing for <http://ex/a>.
  TermId iri(std::string_view name) const {
    std::string text(name);
    if (name.starts_with("ex:")) text = rdf::str_cat("http://ex/", name.substr(3));
    if (name.starts_with("sh:")) text = rdf::str_cat("http://www.w3.org/ns/shacl#", name.substr(3));
    std::optional<TermId> id = find_iri(store, text);
    EXPECT_TRUE(id.has_value()) << "not interned: " << name;
    return id.value_or(NO_TERM);
  }
};

// Loads `turtle` (the test prefixes are declared in front) as a shapes document.
inline Loaded load_turtle(std::string_view turtle, bool with_prefixes = true) {
  Loaded loaded{new_term_store(), {}, {}};
  loaded.vocabulary = intern_vocabulary(loaded.store);
  std::string text = with_prefixes ? rdf::str_cat(TEST_PREFIXES, turtle) : std::string(turtle);
  std::vector<Triple> triples;
  std::expected<void, Error> parsed = parse_text(text, RdfFormat::Turtle, "http://ex/base",
                                                 SHAPES_BLANK_SCOPE, loaded.store, triples);
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message);
  loaded.graph = build_graph(std::move(triples));
  return loaded;
}

}  // namespace shacl
