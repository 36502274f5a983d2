// The fixed vocabulary and the node-expression vocabulary: ids, texts, order.
#include "src/store/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "src/nodeexpr/vocabulary.h"
#include "src/store/term_export.h"

namespace shacl {
namespace {

// On a fresh store both the term and the string counters start at 0, so vocabulary entry i must
// land on term id i and string id i.
TEST(VocabularyTest, FieldIHoldsTermIdAndStringIdI) {
  TermStore store = new_term_store();
  Vocabulary v = intern_vocabulary(store);
  // One term and one string are made per vocabulary IRI, and nothing else is created.
  EXPECT_EQ(term_count(store), 233u);
  EXPECT_EQ(string_count(store), 233u);
  std::array<TermId, VOCABULARY_SIZE> ids = vocabulary_ids(v);
  std::set<std::string_view> distinct;
  for (uint32_t i = 0; i < VOCABULARY_SIZE; ++i) {
    EXPECT_EQ(ids[i], i);
    // Term i is an IRI record that points at string i.
    EXPECT_EQ(term_record(store, i), Term::iri(i));
    EXPECT_EQ(string_text(store, i), VOCABULARY_IRIS[i]);
    distinct.insert(VOCABULARY_IRIS[i]);
  }
  // Because a repeated IRI would be interned only once, a duplicate in VOCABULARY_IRIS would break
  // the i-to-i mapping; the set catches that.
  EXPECT_EQ(distinct.size(), VOCABULARY_SIZE);
}

TEST(VocabularyTest, NamedFieldsHaveTheirPositionsAndIris) {
  TermStore store = new_term_store();
  Vocabulary v = intern_vocabulary(store);
  struct Case {
    TermId field;
    TermId id;
    const char* iri;
  };
  // These are spot checks at block boundaries, for example the component block running from 133 to
  // 174 and the last id, 232.
  const Case cases[] = {
      {v.sh_NodeShape, 0, "http://www.w3.org/ns/shacl#NodeShape"},
      {v.sh_Violation, 12, "http://www.w3.org/ns/shacl#Violation"},
      {v.sh_minCount, 38, "http://www.w3.org/ns/shacl#minCount"},
      {v.sh_this, 104, "http://www.w3.org/ns/shacl#this"},
      {v.sh_AndConstraintComponent, 133, "http://www.w3.org/ns/shacl#AndConstraintComponent"},
      {v.sh_XoneConstraintComponent, 174, "http://www.w3.org/ns/shacl#XoneConstraintComponent"},
      {v.rdf_type, 175, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"},
      {v.rdf_reifies, 185, "http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies"},
      {v.rdfs_subClassOf, 186, "http://www.w3.org/2000/01/rdf-schema#subClassOf"},
      {v.xsd_string, 195, "http://www.w3.org/2001/XMLSchema#string"},
      {v.xsd_unsignedByte, 217, "http://www.w3.org/2001/XMLSchema#unsignedByte"},
      {v.owl_imports, 218, "http://www.w3.org/2002/07/owl#imports"},
      {v.mf_Manifest, 220, "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#Manifest"},
      {v.sht_failure, 232, "http://www.w3.org/ns/shacl-test#failure"},
  };
  // The IRI is streamed into the failure message so that a mismatch names its entry.
  for (const Case& c : cases) {
    EXPECT_EQ(c.field, c.id) << c.iri;
    EXPECT_EQ(iri_text(store, c.field), c.iri);
  }
}

// The components at 133 through 174 must be sorted by name without regard to case. The strict
// less-than also rules out two equal names.
TEST(VocabularyTest, ConstraintComponentsAreAlphabeticalIgnoringCase) {
  // The component name: the local name without "ConstraintComponent".
  auto lower = [](std::string_view s) {
    // This runs only after the ASSERT loop below, so the suffix is known to be there. For example,
    // ...#AndConstraintComponent becomes ...#and once lowered, and the shared prefix leaves only
    // the local name to decide the order.
    s.remove_suffix(std::string_view("ConstraintComponent").size());
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  // ASSERT ends the test before lower can strip a suffix from an IRI that lacks it.
  for (size_t i = 133; i <= 174; ++i) {
    ASSERT_TRUE(VOCABULARY_IRIS[i].ends_with("ConstraintComponent")) << i;
  }
  for (size_t i = 133; i < 174; ++i) {
    EXPECT_LT(lower(VOCABULARY_IRIS[i]), lower(VOCABULARY_IRIS[i + 1])) << i;
  }
}

// Interning an IRI that equals a vocabulary entry returns that entry's id instead of a new term.
TEST(VocabularyTest, DocumentsReuseVocabularyIdsAndClonesKeepThem) {
  TermStore store = new_term_store();
  Vocabulary v = intern_vocabulary(store);
  EXPECT_EQ(intern_term(store, rdf::make_iri("http://www.w3.org/ns/shacl#minCount"), 0),
            v.sh_minCount);
  EXPECT_EQ(intern_term(store, rdf::make_iri(std::string(rdf::XSD_STRING)), 0), v.xsd_string);
  // The count is still 233, so neither call above added a term.
  EXPECT_EQ(term_count(store), 233u);
  // The clone must find every vocabulary IRI at its original id.
  TermStore copy = clone_store(store);
  std::array<TermId, VOCABULARY_SIZE> ids = vocabulary_ids(v);
  for (uint32_t i = 0; i < VOCABULARY_SIZE; ++i) {
    EXPECT_EQ(find_term(copy, rdf::make_iri(std::string(VOCABULARY_IRIS[i]))), ids[i]);
  }
}

// The node-expression IRIs are appended after whatever the store already holds, here the
// vocabulary plus one data IRI, so their ids run from before onward.
TEST(NodeExprVocabularyTest, FollowsTheLastTermAndRepeatsExactly) {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  intern_term(store, rdf::make_iri("http://example.org/data"), 0);
  uint32_t before = term_count(store);
  NodeExprVocabulary v = intern_node_expr_vocabulary(store);
  std::array<TermId, NODE_EXPR_VOCABULARY_SIZE> ids = node_expr_ids(v);
  for (uint32_t i = 0; i < NODE_EXPR_VOCABULARY_SIZE; ++i) EXPECT_EQ(ids[i], before + i);
  EXPECT_EQ(iri_text(store, v.if_), "http://www.w3.org/ns/shacl-node-expr#if");
  EXPECT_EQ(iri_text(store, v.matchAll), "http://www.w3.org/ns/shacl-node-expr#matchAll");
  uint32_t after = term_count(store);
  // A second call returns an equal struct and adds no terms; the clone behaves the same way.
  EXPECT_EQ(intern_node_expr_vocabulary(store), v);
  EXPECT_EQ(term_count(store), after);
  TermStore copy = clone_store(store);
  EXPECT_EQ(intern_node_expr_vocabulary(copy), v);
}

// An IRI that shapes interned first keeps its id, and the remaining node-expression IRIs follow
// it. For example, count gets 233, nodes gets 234 and distinct gets 237.
TEST(NodeExprVocabularyTest, KeepsIdsTheShapesAlreadyGave) {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  TermId count = intern_iri(store, "http://www.w3.org/ns/shacl-node-expr#count");
  NodeExprVocabulary v = intern_node_expr_vocabulary(store);
  EXPECT_EQ(v.count, count);
  EXPECT_EQ(v.nodes, count + 1);
  EXPECT_EQ(v.distinct, count + 4);  // nodes, pathValues, focusNode, then distinct
}

}  // namespace
}  // namespace shacl
