// NodeExprVocabulary: the TermIds of the 27 IRIs of the node-expression namespace.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "src/store/interner.h"

namespace shacl {

#define SHACL_NODE_EXPR_NS "http://www.w3.org/ns/shacl-node-expr#"

// X(field, local name), in field order. `if` and `else` are C++ keywords, so their
// fields carry a trailing underscore.
// clang-format off
#define SHACL_NODE_EXPR_VOCABULARY(X) \
  X(nodes, nodes) X(pathValues, pathValues) X(focusNode, focusNode) X(count, count) \
  X(distinct, distinct) X(exists, exists) X(if_, if) X(then, then) X(else_, else) \
  X(concat, concat) X(sum, sum) X(min, min) X(max, max) X(limit, limit) X(offset, offset) \
  X(intersection, intersection) X(remove, remove) X(instancesOf, instancesOf) \
  X(orderBy, orderBy) X(desc, desc) X(var, var) X(flatMap, flatMap) X(findFirst, findFirst) \
  X(conformsToShape, conformsToShape) X(filterShape, filterShape) \
  X(nodesMatching, nodesMatching) X(matchAll, matchAll)
// clang-format on

inline constexpr size_t NODE_EXPR_VOCABULARY_SIZE = 27;

struct NodeExprVocabulary {
#define SHACL_NODE_EXPR_FIELD(field, local) TermId field = NO_TERM;
  SHACL_NODE_EXPR_VOCABULARY(SHACL_NODE_EXPR_FIELD)
#undef SHACL_NODE_EXPR_FIELD
  friend bool operator==(const NodeExprVocabulary&, const NodeExprVocabulary&) = default;
};
static_assert(sizeof(NodeExprVocabulary) == NODE_EXPR_VOCABULARY_SIZE * sizeof(TermId));

// The IRI of each field, in field order.
inline constexpr std::array<std::string_view, NODE_EXPR_VOCABULARY_SIZE> NODE_EXPR_IRIS = {
#define SHACL_NODE_EXPR_IRI(field, local) SHACL_NODE_EXPR_NS #local,
    SHACL_NODE_EXPR_VOCABULARY(SHACL_NODE_EXPR_IRI)
#undef SHACL_NODE_EXPR_IRI
};

// Interns the 27 IRIs in field order; IRIs the store holds keep their ids, so calling it
// again on the same store (or a later copy) gives the same record and adds nothing.
NodeExprVocabulary intern_node_expr_vocabulary(TermStore& store);

// The fields in order.
std::array<TermId, NODE_EXPR_VOCABULARY_SIZE> node_expr_ids(const NodeExprVocabulary& v);

}  // namespace shacl
