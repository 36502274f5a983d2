// RdfTerm construction and equality.
#include "lib/term/rdf_term.h"

#include <gtest/gtest.h>

namespace rdf {
namespace {

TEST(RdfTerm, TypedXsdStringIsSimple) {
  // A literal typed xsd:string equals the simple literal with the same text.
  EXPECT_EQ(make_typed_literal("a", std::string(XSD_STRING)), make_simple_literal("a"));
  EXPECT_EQ(make_simple_literal("a").literal().datatype_iri(), XSD_STRING);
  // Language-tagged literals report rdf:langString, and those with a direction report
  // rdf:dirLangString.
  EXPECT_EQ(make_lang_literal("a", "en").literal().datatype_iri(), RDF_LANG_STRING);
  EXPECT_EQ(make_dir_literal("a", "ar", Direction::Rtl).literal().datatype_iri(),
            RDF_DIR_LANG_STRING);
}

TEST(RdfTerm, TripleTermsCompareByValue) {
  auto a = make_triple(make_iri("s"), make_iri("p"), make_simple_literal("o"));
  // Built separately from `a`, yet equal, since triple terms compare their three parts.
  auto b = make_triple(make_iri("s"), make_iri("p"), make_simple_literal("o"));
  auto c = make_triple(make_iri("s"), make_iri("p"), make_lang_literal("o", "en"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Same text, different kinds of term: an IRI never equals a blank node.
  EXPECT_NE(make_iri("x"), make_blank("x"));
}

}  // namespace
}  // namespace rdf
