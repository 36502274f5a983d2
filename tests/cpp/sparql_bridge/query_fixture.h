// Shared by the SPARQL bridge tests: parsing a query text into the engine's algebra.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib/sparql/algebra/algebra.h"
#include "lib/sparql/syntax/parser.h"

namespace shacl {

inline rdf::sparql::Query parse_algebra(std::string_view text) {
  std::expected<rdf::sparql::Query, rdf::Error> q = rdf::sparql::parse_query(text);
  EXPECT_TRUE(q.has_value()) << text << ": " << (q ? "" : q.error().message());
  return q ? std::move(*q) : rdf::sparql::Query{};
}

}  // namespace shacl
