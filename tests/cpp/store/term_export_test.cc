// Export of store terms and their text forms.
#include "src/store/term_export.h"

#include <gtest/gtest.h>

#include "lib/util/str_cat.h"
#include "src/store/vocabulary.h"
#include "tests/cpp/store/store_fixture.h"

namespace shacl {
namespace {

// Thirteen blanks labelled n0 to n12 are interned in blank scope 1, and id keeps the last one. The
// store's text for it is expected to be scope 1, a colon, then b12, so the source label n12 is not
// what comes back.
TEST(TermExportTest, BlankLabelsExportWithUnderscores) {
  TermStore store = vocabulary_store();
  TermId id = 0;
  for (int i = 0; i <= 12; ++i) id = intern_term(store, make_blank(rdf::str_cat("n", i)), 1);
  EXPECT_EQ(term_text(store, id), "1:b12");
  // Export swaps the store's colon for an underscore, giving a label that can follow "_:" in
  // N-Triples.
  EXPECT_EQ(export_term(store, id), make_blank("1_b12"));
  EXPECT_EQ(term_plain_text(store, id), "_:1_b12");
  EXPECT_EQ(ntriples_text(export_term(store, id)), "_:1_b12");
  EXPECT_EQ(term_local_name(store, id), "_:1_b12");
  // iri_text yields an empty string for anything that is not an IRI, blanks included.
  EXPECT_EQ(iri_text(store, id), "");
  // Looking up the exported underscore form must lead back to the same id, so export and find_term
  // agree on blank labels.
  EXPECT_EQ(find_term(store, export_term(store, id)), id);
}

// Every kind of term: export, round trip through find_term, and each text form.
struct ExportCase {
  // Shown by SCOPED_TRACE so a failing assertion names its case.
  const char* name;
  rdf::RdfTerm term;
  const char* ntriples;
  // The expected term_text; it is nullopt only for the nested triple, which has no such text.
  std::optional<std::string_view> text;
  const char* plain;
  // The expected term_local_name: for IRIs it is the part after the last '#' or '/', and for other
  // terms it is the full N-Triples form.
  const char* local;
};

TEST(TermExportTest, TextFormsOfEveryKind) {
  // The IRI cases show the local-name edge cases: an IRI ending in '/' gives an empty local name,
  // and an IRI with neither separator falls back to its bracketed form.
  const ExportCase cases[] = {
      {"iri", make_iri("http://example.org/a#b"), "<http://example.org/a#b>",
       "http://example.org/a#b", "http://example.org/a#b", "b"},
      {"iri ending in slash", make_iri("http://example.org/"), "<http://example.org/>",
       "http://example.org/", "http://example.org/", ""},
      {"iri without separator", make_iri("urn:x-y"), "<urn:x-y>", "urn:x-y", "urn:x-y",
       "<urn:x-y>"},
      {"component", make_iri("http://www.w3.org/ns/shacl#MinCountConstraintComponent"),
       "<http://www.w3.org/ns/shacl#MinCountConstraintComponent>",
       "http://www.w3.org/ns/shacl#MinCountConstraintComponent",
       "http://www.w3.org/ns/shacl#MinCountConstraintComponent", "MinCountConstraintComponent"},
      {"simple", make_simple_literal("a/b"), "\"a/b\"", "a/b", "\"a/b\"", "\"a/b\""},
      {"integer", make_typed_literal("5", "http://www.w3.org/2001/XMLSchema#integer"),
       "\"5\"^^<http://www.w3.org/2001/XMLSchema#integer>", "5",
       "\"5\"^^<http://www.w3.org/2001/XMLSchema#integer>",
       "\"5\"^^<http://www.w3.org/2001/XMLSchema#integer>"},
      {"language", make_lang_literal("chat", "fr"), "\"chat\"@fr", "chat", "\"chat\"@fr",
       "\"chat\"@fr"},
      {"directional", make_dir_literal("x", "ar", rdf::Direction::Rtl), "\"x\"@ar--rtl", "x",
       "\"x\"@ar--rtl", "\"x\"@ar--rtl"},
      {"quote and line break", make_simple_literal("say \"hi\"\nbye"), "\"say \\\"hi\\\"\\nbye\"",
       "say \"hi\"\nbye", "\"say \\\"hi\\\"\\nbye\"", "\"say \\\"hi\\\"\\nbye\""},
      {"nested triple",
       make_triple(
           make_iri("http://e/s"), make_iri("http://e/p"),
           make_triple(make_iri("http://e/a"), make_iri("http://e/b"), make_simple_literal("c"))),
       "<<( <http://e/s> <http://e/p> <<( <http://e/a> <http://e/b> \"c\" )>> )>>", std::nullopt,
       "<<( <http://e/s> <http://e/p> <<( <http://e/a> <http://e/b> \"c\" )>> )>>",
       "<<( <http://e/s> <http://e/p> <<( <http://e/a> <http://e/b> \"c\" )>> )>>"},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    // Each case gets a fresh store, so earlier cases cannot affect the ids.
    TermId id = intern_term(store, c.term, DATA_BLANK_SCOPE);
    rdf::RdfTerm exported = export_term(store, id);
    // Export must rebuild exactly the term that went in, including the datatype, language and
    // direction.
    EXPECT_EQ(exported, c.term);
    EXPECT_EQ(find_term(store, exported), id);
    EXPECT_EQ(ntriples_text(exported), c.ntriples);
    EXPECT_EQ(term_text(store, id), c.text);
    EXPECT_EQ(term_plain_text(store, id), c.plain);
    EXPECT_EQ(term_local_name(store, id), c.local);
    // c.text.value() is evaluated only for IRIs, and every IRI case has a text, so the nullopt of
    // the triple case is never dereferenced.
    EXPECT_EQ(iri_text(store, id), c.term.is_iri() ? c.text.value() : "");
  }
}

// A literal typed xsd:string exports as a simple literal, so its plain text carries no ^^
// datatype.
TEST(TermExportTest, XsdStringLiteralsExportInTheSimpleForm) {
  TermStore store = vocabulary_store();
  TermId id = intern_literal(store, "v", rdf::XSD_STRING, std::nullopt, std::nullopt);
  EXPECT_EQ(export_term(store, id), make_simple_literal("v"));
  EXPECT_EQ(term_plain_text(store, id), "\"v\"");
}

}  // namespace
}  // namespace shacl
