// SPARQL function calls in node expressions: finding the call, evaluating its arguments, and
// the functions answered without the engine.
#include "src/nodeexpr/sparql_call.h"

#include <vector>

#include "lib/term/language_tag.h"
#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/literals.h"
#include "src/store/term_export.h"

namespace shacl {

namespace {

using DirectFunction = NodeList (*)(std::span<const CallArgument> arguments, TermStore& store);

// [] without a first bound argument; else [the boolean of `test` on its value].
template <typename Test>
NodeList test_first(std::span<const CallArgument> arguments, TermStore& store, Test test) {
  // Only the first argument is read; any further arguments are ignored and raise no error, so
  // isIRI(a, b) tests a alone.
  if (arguments.empty() || !arguments[0].bound) return {};
  return {boolean_literal(store, test(term_record(store, arguments[0].value)))};
}

// Unlike the type tests, this one always gives a node: false for an empty argument list or an
// unbound first argument, never [].
NodeList bound_fn(std::span<const CallArgument> arguments, TermStore& store) {
  return {boolean_literal(store, !arguments.empty() && arguments[0].bound)};
}

NodeList is_iri_fn(std::span<const CallArgument> arguments, TermStore& store) {
  return test_first(arguments, store, [](const Term& t) { return t.is_iri(); });
}

NodeList is_blank_fn(std::span<const CallArgument> arguments, TermStore& store) {
  return test_first(arguments, store, [](const Term& t) { return t.is_blank(); });
}

NodeList is_literal_fn(std::span<const CallArgument> arguments, TermStore& store) {
  return test_first(arguments, store, [](const Term& t) { return t.is_literal(); });
}

// A language-tagged literal without a direction gives false; only a literal carrying a direction
// gives true.
NodeList has_langdir_fn(std::span<const CallArgument> arguments, TermStore& store) {
  return test_first(arguments, store,
                    [](const Term& t) { return t.is_literal() && t.direction.has_value(); });
}

NodeList has_lang_fn(std::span<const CallArgument> arguments, TermStore& store) {
  // Both the tag and the range must be bound, else []. A first argument with no language tag, or a
  // range with no text, is passed to language_matches as the empty string.
  if (arguments.size() < 2 || !arguments[0].bound || !arguments[1].bound) return {};
  std::string_view tag = language_of(store, arguments[0].value).value_or("");
  std::string_view range = term_text(store, arguments[1].value).value_or("");
  return {boolean_literal(store, rdf::language_matches(tag, range))};
}

// Each argument already holds only the first node its expression gave, so the result is that node
// of the first argument whose expression gave any.
NodeList coalesce_fn(std::span<const CallArgument> arguments, TermStore&) {
  return first_bound(arguments);
}

struct NamedDirectFunction {
  std::string_view name;
  DirectFunction eval;
};

// Searched in order by exact, case-sensitive name; isURI shares isIRI's evaluator. A name not
// listed goes to eval_sparql_function.
constexpr NamedDirectFunction DIRECT_FUNCTIONS[] = {
    {"bound", bound_fn},
    {"isIRI", is_iri_fn},
    {"isURI", is_iri_fn},
    {"isBlank", is_blank_fn},
    {"isLiteral", is_literal_fn},
    {"hasLang", has_lang_fn},
    {"hasLangdir", has_langdir_fn},
    {"coalesce", coalesce_fn},
};

}  // namespace

std::optional<SparqlCall> find_sparql_call(TermId node, const Graph& shapes_graph,
                                           const TermStore& store) {
  // The first IRI predicate in the namespace wins, so a node with two sparql: predicates is read
  // as the call of whichever comes first in subject-predicate-object order.
  for (const Triple& t : rows_of(shapes_graph, GraphCopy::Spo, node)) {
    const Term& predicate = term_record(store, t.predicate);
    if (!predicate.is_iri()) continue;
    std::string_view iri = string_text(store, predicate.text());
    if (iri.starts_with(SPARQL_FN_NAMESPACE)) {
      return SparqlCall{std::string(iri.substr(SPARQL_FN_NAMESPACE.size())), t.object};
    }
  }
  return std::nullopt;
}

EvalResult eval_sparql_call(const ExprStep& step, const SparqlCall& call) {
  std::optional<std::vector<TermId>> members =
      read_list(step.shapes(), call.arguments, step.vocab());
  // A malformed argument list fails the call before any argument is evaluated.
  if (!members) return std::unexpected(sparql_call_needs_list_error());
  std::vector<CallArgument> arguments;
  arguments.reserve(members->size());
  for (TermId member : *members) {
    NODE_EXPR_TRY(nodes, step.eval(member));
    // An argument whose expression gave [a, b] binds a; one that gave [] is unbound and still
    // holds its place in the list.
    arguments.push_back(nodes.empty() ? CallArgument{} : CallArgument{true, nodes.front()});
  }
  for (const NamedDirectFunction& direct : DIRECT_FUNCTIONS) {
    if (direct.name == call.function) return direct.eval(arguments, step.store);
  }
  // No prepared query or session is passed here, so the engine gets the argument values written
  // into the query text.
  return eval_sparql_function(call.function, arguments, step.store, step.vocab().xsd_decimal);
}

NodeList first_bound(std::span<const CallArgument> arguments) {
  for (const CallArgument& argument : arguments) {
    if (argument.bound) return {argument.value};
  }
  return {};
}

std::optional<std::string_view> language_of(const TermStore& store, TermId term) {
  const Term& t = term_record(store, term);
  // Only the tag is returned; a direction the literal also carries is not part of it.
  if (!t.is_literal() || !t.has_language()) return std::nullopt;
  return string_text(store, t.language);
}

// Used by both the compiler and the evaluator, so a malformed argument list reports the same error
// either way.
Error sparql_call_needs_list_error() {
  return Error::invalid_shapes("a sparql: call needs a list of arguments");
}

}  // namespace shacl
