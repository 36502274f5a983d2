// Interning of the node-expression vocabulary.
#include "src/nodeexpr/vocabulary.h"

namespace shacl {

NodeExprVocabulary intern_node_expr_vocabulary(TermStore& store) {
  NodeExprVocabulary v;
// Each X entry expands to one assignment, so fields are interned in the vocabulary macro's order;
// adjacent string literals join the namespace and the local name into one IRI.
#define SHACL_NODE_EXPR_INTERN(field, local) v.field = intern_iri(store, SHACL_NODE_EXPR_NS #local);
  SHACL_NODE_EXPR_VOCABULARY(SHACL_NODE_EXPR_INTERN)
#undef SHACL_NODE_EXPR_INTERN
  return v;
}

std::array<TermId, NODE_EXPR_VOCABULARY_SIZE> node_expr_ids(const NodeExprVocabulary& v) {
  // The same X list expanded as initializers, so element i is field i, matching NODE_EXPR_IRIS.
  return {
#define SHACL_NODE_EXPR_ID(field, local) v.field,
      SHACL_NODE_EXPR_VOCABULARY(SHACL_NODE_EXPR_ID)
#undef SHACL_NODE_EXPR_ID
  };
}

}  // namespace shacl
