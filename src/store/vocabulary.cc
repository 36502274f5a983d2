// Interning of the fixed vocabulary.
#include "src/store/vocabulary.h"

namespace shacl {

Vocabulary intern_vocabulary(TermStore& store) {
  Vocabulary v;
// Each expansion joins the namespace macro and the quoted local name into one IRI literal and
// stores its interned id in the field named prefix_local.
#define SHACL_VOCAB_INTERN(prefix, local) \
  v.prefix##_##local = intern_iri(store, SHACL_VOCAB_NS_##prefix #local);
  // Fields are interned in list order, which is what makes field i receive TermId i.
  SHACL_VOCABULARY(SHACL_VOCAB_INTERN)
#undef SHACL_VOCAB_INTERN
  return v;
}

std::array<TermId, VOCABULARY_SIZE> vocabulary_ids(const Vocabulary& v) {
  return {
#define SHACL_VOCAB_ID(prefix, local) v.prefix##_##local,
      SHACL_VOCABULARY(SHACL_VOCAB_ID)
#undef SHACL_VOCAB_ID
  };
}

}  // namespace shacl
