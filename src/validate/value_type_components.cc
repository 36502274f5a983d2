// sh:class, sh:datatype and sh:nodeKind.
#include <algorithm>

#include "src/datatypes/literal_value.h"
#include "src/validate/components.h"
#include "src/valueset/class_membership.h"

namespace shacl {
namespace {

// Each combined kind is the union of its parts, so BlankNodeOrIri admits what Iri or BlankNode
// admits.
bool kind_admits(NodeKind kind, const Term& term) {
  const bool iri = term.is_iri();
  const bool blank = term.is_blank();
  const bool literal = term.is_literal();
  switch (kind) {
    case NodeKind::Iri:
      return iri;
    case NodeKind::BlankNode:
      return blank;
    case NodeKind::Literal:
      return literal;
    case NodeKind::BlankNodeOrIri:
      return blank || iri;
    case NodeKind::BlankNodeOrLiteral:
      return blank || literal;
    case NodeKind::IriOrLiteral:
      return iri || literal;
  }
  // Reached only for a kind value outside the listed enumerators; such a kind admits nothing.
  return false;
}

}  // namespace

Outcome evaluate_component(const ConstraintCall& call, const constraint::Class& c) {
  InstanceTest& test = call.context.instance_test;
  // The context's test is refilled for c.classes on every call, before any value is checked.
  fill_instance_test(call.data(), call.vocab(), c.classes, test, call.context.worklist);
  check_each_value<Reads::TypeRows>(call, call.vocab().sh_ClassConstraintComponent,
                   [&](TermId v) { return test.accepts(call.data(), call.vocab(), v); });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Datatype& c) {
  const TermStore& store = call.terms();
  check_each_value<Reads::Text>(call, call.vocab().sh_DatatypeConstraintComponent, [&](TermId v) {
    const Term& term = term_record(store, v);
    if (!term.is_literal()) return false;
    // The literal's datatype must be one of the listed ones; otherwise it fails without a lexical
    // check.
    if (std::find(c.datatypes.begin(), c.datatypes.end(), term.datatype) == c.datatypes.end()) {
      return false;
    }
    // A listed datatype still fails when its lexical form is not valid for that datatype.
    return lexical_form_valid(call.vocab(), term.datatype, string_text(store, term.lexical()));
  });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::NodeKind& c) {
  const TermStore& store = call.terms();
  check_each_value<Reads::Record>(call, call.vocab().sh_NodeKindConstraintComponent, [&](TermId v) {
    const Term& term = term_record(store, v);
    // The value passes when any listed kind admits it, e.g. a literal under Literal or
    // IriOrLiteral; an empty kind list passes nothing.
    return std::any_of(c.kinds.begin(), c.kinds.end(),
                       [&](NodeKind k) { return kind_admits(k, term); });
  });
  return {};
}

}  // namespace shacl
