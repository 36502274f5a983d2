// Message templates: placeholder syntax, lookups, rendering and the literals they intern.
#include "src/validate/message_template.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

// Renders as the bare IRI text, without angle brackets.
const rdf::RdfTerm VALUE_IRI = rdf::make_iri("http://e/v");
// Renders as its lexical form "7", without the datatype.
const rdf::RdfTerm SEVEN = rdf::make_typed_literal("7", "http://www.w3.org/2001/XMLSchema#integer");

struct Fill {
  const char* name;
  const char* text;
  // When this is set, it must equal the filled literal's text, and the result must be a new term.
  const char* expected;  // nullptr: the template comes back unchanged
};

TEST(MessageTemplate, FillsPlaceholdersTheLookupAnswers) {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  SolutionRow row;
  row.emplace("value", VALUE_IRI);
  row.emplace("x", SEVEN);
  // Bound names give their rendered text. Unbound names give nullopt, which leaves the placeholder
  // in the output exactly as written.
  auto lookup = [&](std::string_view name) -> std::optional<std::string> {
    if (const rdf::RdfTerm* t = row_binding(row, name)) return render_message_term(*t);
    return std::nullopt;
  };
  // Traces of the harder cases. In "{{?x}}" the outer braces stay as text and "{?x}" becomes 7,
  // giving "{7}". In "{?x {?x}" the name runs up to the first closing brace and is "x {?x"; that
  // name is unbound, so nothing changes. In "{ {$x}" the first brace has no sigil after it and
  // stays as text.
  const std::vector<Fill> cases = {
      {"IRI alone", "{?value}", "http://e/v"},
      {"both sigils", "{$x} and {?x}", "7 and 7"},
      {"unbound only", "missing {?missing}", nullptr},
      {"unbound stays beside bound", "{?missing} {?value}", "{?missing} http://e/v"},
      {"not placeholders", "{} {?} { ?x} {x}", nullptr},
      {"doubled brace", "{{?x}}", "{7}"},
      {"no brace", "plain text", nullptr},
      {"unclosed", "value {?x", nullptr},
      {"name runs to the first closing brace", "{?x {?x}", nullptr},
      {"brace before sigil", "{ {$x}", "{ 7"},
      {"name with spaces", "{?a b}", nullptr},
  };
  for (const Fill& c : cases) {
    // Each case is interned as an xsd:string literal. It exports as a simple literal, which the
    // expected values rely on.
    TermId t = intern_literal(store, c.text, rdf::XSD_STRING, std::nullopt, std::nullopt);
    TermId filled = fill_message_template(store, t, lookup);
    if (c.expected == nullptr) {
      // When nothing is replaced, the same id comes back and no literal is interned.
      EXPECT_EQ(filled, t) << c.name;
    } else {
      EXPECT_NE(filled, t) << c.name;
      EXPECT_EQ(export_term(store, filled), rdf::make_simple_literal(c.expected)) << c.name;
    }
  }
}

TEST(MessageTemplate, NewLiteralKeepsLanguageDirectionAndDatatype) {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  SolutionRow row;
  row.emplace("x", SEVEN);
  auto lookup = [&](std::string_view name) -> std::optional<std::string> {
    if (const rdf::RdfTerm* t = row_binding(row, name)) return render_message_term(*t);
    return std::nullopt;
  };
  auto fill = [&](const rdf::RdfTerm& t) {
    // Interns the term, fills it, then exports the result so it can be compared as a term.
    return export_term(store, fill_message_template(store, intern_term(store, t, 0), lookup));
  };
  EXPECT_EQ(fill(rdf::make_lang_literal("n={?x}", "en")), rdf::make_lang_literal("n=7", "en"));
  EXPECT_EQ(fill(rdf::make_dir_literal("n={?x}", "ar", rdf::Direction::Rtl)),
            rdf::make_dir_literal("n=7", "ar", rdf::Direction::Rtl));
  EXPECT_EQ(fill(rdf::make_typed_literal("n={?x}", "http://e/dt")),
            rdf::make_typed_literal("n=7", "http://e/dt"));
  // An IRI's text is filled too, but the result is a simple literal, not an IRI.
  EXPECT_EQ(fill(rdf::make_iri("http://e/{?x}")), rdf::make_simple_literal("http://e/7"));
  // A triple term has no text: it comes back unchanged.
  rdf::RdfTerm triple = rdf::make_triple(VALUE_IRI, VALUE_IRI, rdf::make_simple_literal("{?x}"));
  TermId t = intern_term(store, triple, 0);
  // The placeholder inside the triple term's literal is not filled; the triple term's own id is
  // returned.
  EXPECT_EQ(fill_message_template(store, t, lookup), t);
  // The same text twice is one literal.
  TermId a = intern_literal(store, "{?x}!", rdf::XSD_STRING, std::nullopt, std::nullopt);
  // Filling the same template twice interns the text once, so both calls return one id.
  EXPECT_EQ(fill_message_template(store, a, lookup), fill_message_template(store, a, lookup));
}

TEST(MessageTemplate, RendersTermsAsMessageText) {
  TermStore store = new_term_store();
  TermId blank = intern_term(store, rdf::make_blank("x"), 65537);
  std::string text = render_message_term(export_term(store, blank));
  // A blank node renders as "_:" followed by a label with no further colon.
  EXPECT_TRUE(text.starts_with("_:")) << text;
  EXPECT_EQ(text.find(':', 2), std::string::npos) << text;
  EXPECT_EQ(render_message_term(VALUE_IRI), "http://e/v");
  // The language tag is dropped: only the lexical form is rendered.
  EXPECT_EQ(render_message_term(rdf::make_lang_literal("chat", "fr")), "chat");
  EXPECT_EQ(render_message_term(SEVEN), "7");
  // A triple term renders in N-Triples form, with full IRIs and a typed literal.
  EXPECT_EQ(render_message_term(rdf::make_triple(VALUE_IRI, VALUE_IRI, SEVEN)),
            "<<( <http://e/v> <http://e/v> \"7\"^^<http://www.w3.org/2001/XMLSchema#integer> )>>");
}

TEST(MessageTemplate, SparqlLookupPrefersTheRowThenTheFixedTexts) {
  SolutionRow row;
  row.emplace("value", VALUE_IRI);
  // Lookups check the row first. The fixed texts are the focus node for "this" and the shape for
  // "currentShape". "shapesGraph" has no fixed text.
  SparqlMessageScope scope{row, "http://e/focus", "http://e/shape"};
  EXPECT_EQ(lookup_sparql_placeholder(scope, "value"), "http://e/v");
  EXPECT_EQ(lookup_sparql_placeholder(scope, "this"), "http://e/focus");
  EXPECT_EQ(lookup_sparql_placeholder(scope, "currentShape"), "http://e/shape");
  EXPECT_EQ(lookup_sparql_placeholder(scope, "shapesGraph"), std::nullopt);
  // The binding is added after the scope was built, and the scope still sees it. It reads the row
  // itself, and the row's value wins over the focus text.
  row.emplace("this", SEVEN);
  EXPECT_EQ(lookup_sparql_placeholder(scope, "this"), "7");
  SolutionRow empty;
  SparqlMessageScope bare{empty, "f", "s"};
  // An empty row leaves "value" unbound: no fixed text covers it.
  EXPECT_EQ(lookup_sparql_placeholder(bare, "value"), std::nullopt);
}

TEST(MessageTemplate, CustomLookupPrefersTheFirstRowThenTheBindings) {
  // "min" appears twice, and the lookup below shows that the first binding in the list wins.
  std::vector<PreBinding> bindings = {{"this", VALUE_IRI},
                                      {"value", SEVEN},
                                      {"min", rdf::make_simple_literal("3")},
                                      {"min", rdf::make_simple_literal("4")}};
  SolutionRow row;
  row.emplace("value", rdf::make_simple_literal("from row"));
  CustomMessageScope with_row{&row, bindings};
  CustomMessageScope without_row{nullptr, bindings};
  // The row's binding beats the pre-binding of the same name. With no row, the lookup falls back
  // to the bindings.
  EXPECT_EQ(lookup_custom_placeholder(with_row, "value"), "from row");
  EXPECT_EQ(lookup_custom_placeholder(without_row, "value"), "7");
  EXPECT_EQ(lookup_custom_placeholder(with_row, "min"), "3");
  EXPECT_EQ(lookup_custom_placeholder(with_row, "this"), "http://e/v");
  // A name in neither the row nor the bindings gives nullopt.
  EXPECT_EQ(lookup_custom_placeholder(with_row, "max"), std::nullopt);
}

}  // namespace
}  // namespace shacl
