// Shared by the SPARQL bridge tests: a store holding a data graph and a shapes graph, and
// queries parsed with the validator's own parser.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/shapes/sparql_query.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

// Loads Turtle (with the prefix e: for http://e/) into `store` under `scope`.
inline Graph load_graph(TermStore& store, std::string_view turtle, uint32_t scope) {
  std::string text = rdf::str_cat("@prefix e: <http://e/> .\n", turtle);
  std::vector<Triple> triples;
  std::expected<void, Error> parsed =
      parse_text(text, RdfFormat::Turtle, "http://e/base", scope, store, triples);
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message);
  return build_graph(std::move(triples));
}

struct TwoGraphs {
  TermStore store = new_term_store();
  Vocabulary vocabulary = intern_vocabulary(store);
  Graph data;
  Graph shapes;

  TwoGraphs(std::string_view data_turtle, std::string_view shapes_turtle) {
    shapes = load_graph(store, shapes_turtle, SHAPES_BLANK_SCOPE);
    data = load_graph(store, data_turtle, DATA_BLANK_SCOPE);
  }
  TermId iri(std::string_view text) const {
    std::optional<TermId> id = find_iri(store, text);
    EXPECT_TRUE(id.has_value()) << text;
    return id.value_or(NO_TERM);
  }
};

inline std::shared_ptr<const SparqlQuery> query_of(std::string_view text) {
  std::expected<std::shared_ptr<const SparqlQuery>, Error> q = parse_sparql_query("", text);
  EXPECT_TRUE(q.has_value()) << text << ": " << (q ? "" : q.error().message);
  return q ? *q : nullptr;
}

}  // namespace shacl
