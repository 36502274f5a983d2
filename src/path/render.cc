// A compiled path as SPARQL 1.1 property-path text.
#include <string>

#include "src/path/path.h"
#include "src/store/interner.h"

namespace shacl {

namespace {

// Appends the path to `out` instead of returning strings, so each nested path adds its text to one
// buffer as the recursion walks through inner paths and steps.
void render(const Path& path, const TermStore& store, std::string& out) {
  switch (path.kind) {
    case PathKind::Predicate: {
      out.push_back('<');
      const Term& term = term_record(store, path.iri);
      // A term that is not an IRI leaves nothing between the brackets, so its step renders as
      // "<>".
      if (term.is_iri()) out.append(string_text(store, term.text()));
      out.push_back('>');
      return;
    }
    case PathKind::Inverse:
      out.push_back('^');
      render(path.inner(), store, out);
      return;
    case PathKind::Sequence:
    case PathKind::Alternative: {
      // Every group is parenthesised so nesting keeps its grouping: an alternative whose steps are
      // the sequence p then q and the predicate r gives "((<p>/<q>)|<r>)".
      char separator = path.kind == PathKind::Sequence ? '/' : '|';
      out.push_back('(');
      for (size_t i = 0; i < path.steps.size(); ++i) {
        if (i > 0) out.push_back(separator);
        render(path.steps[i], store, out);
      }
      out.push_back(')');
      return;
    }
    case PathKind::ZeroOrMore:
    case PathKind::OneOrMore:
    case PathKind::ZeroOrOne:
      // The inner path is wrapped before the quantifier so it applies to the whole inner path:
      // one-or-more of the sequence p then q gives "((<p>/<q>))+".
      out.push_back('(');
      render(path.inner(), store, out);
      out.push_back(')');
      out.push_back(path.kind == PathKind::ZeroOrMore  ? '*'
                    : path.kind == PathKind::OneOrMore ? '+'
                                                       : '?');
      return;
  }
}

}  // namespace

std::string path_to_sparql(const Path& path, const TermStore& store) {
  std::string out;
  render(path, store, out);
  return out;
}

}  // namespace shacl
