// Property paths as SPARQL path text.
#include <gtest/gtest.h>

#include "src/path/path.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

TEST(PathRender, EveryForm) {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  TermId p = intern_iri(store, "http://ex/p");
  TermId q = intern_iri(store, "http://ex/q");
  // This IRI contains '>' and a space, which shows that the IRI text is copied into the brackets
  // as is.
  TermId odd = intern_iri(store, "http://ex/a>b c");
  // A literal used as a predicate renders as empty brackets.
  TermId literal = intern_literal(store, "x", "http://www.w3.org/2001/XMLSchema#string",
                                  std::nullopt, std::nullopt);
  auto P = [](TermId id) { return Path::predicate(id); };
  struct Case {
    Path path;
    const char* text;
  };
  // Sequences, alternatives and closures wrap their operands in parentheses, while ^ is prefixed
  // without them. A sequence inside a closure therefore gets two pairs of parentheses.
  const Case cases[] = {
      {P(p), "<http://ex/p>"},
      {Path::inverse(P(p)), "^<http://ex/p>"},
      {Path::sequence({P(p), P(q)}), "(<http://ex/p>/<http://ex/q>)"},
      {Path::alternative({P(p), Path::inverse(P(q))}), "(<http://ex/p>|^<http://ex/q>)"},
      {Path::unary(PathKind::ZeroOrMore, P(p)), "(<http://ex/p>)*"},
      {Path::unary(PathKind::ZeroOrMore, Path::sequence({P(p), P(q)})),
       "((<http://ex/p>/<http://ex/q>))*"},
      {Path::inverse(Path::unary(PathKind::OneOrMore, P(p))), "^(<http://ex/p>)+"},
      {Path::unary(PathKind::ZeroOrOne, P(q)), "(<http://ex/q>)?"},
      {Path::inverse(Path::inverse(P(p))), "^^<http://ex/p>"},
      {Path::sequence({P(p), P(q), P(p)}), "(<http://ex/p>/<http://ex/q>/<http://ex/p>)"},
      // No escaping inside the brackets; a non-IRI gives empty brackets.
      {P(odd), "<http://ex/a>b c>"},
      {P(literal), "<>"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_to_sparql(c.path, store), c.text);
}

}  // namespace
}  // namespace shacl
