// Translation of the syntax tree into the algebra (SPARQL 1.1 section 18):
// filter scope, OPTIONAL as LeftJoin, BIND as Extend, property paths, aggregates
// as Group with Extend, HAVING as Filter, the modifier chain, and the syntax
// rules that only the whole query shows (scope of AS, BIND and blank nodes,
// group keys in an aggregated projection).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "lib/sparql/algebra/algebra.h"
#include "lib/sparql/syntax/ast.h"
#include "lib/util/hash_containers.h"

namespace rdf::sparql {

struct TranslateError {
  size_t offset = 0;  // byte offset in the query text
  std::string message;
};

// State shared by the translation of all parts of one query.
struct TranslateContext {
  uint32_t next_variable = 0;  // generated variables: ".p<n>" and ".a<n>"
  uint32_t next_bgp = 0;
  // Blank-node label -> the basic graph pattern that first used it.
  rdf::HashMap<std::string, uint32_t> blank_scopes;
};

// Translates one group graph pattern (used for EXISTS while parsing).
std::expected<Pattern, TranslateError> translate_group(const syntax::GroupPattern& group,
                                                       TranslateContext& context);

// Translates a whole query.
std::expected<Query, TranslateError> translate_query(syntax::QueryAst&& ast,
                                                     TranslateContext& context);

}  // namespace rdf::sparql
