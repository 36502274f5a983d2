// Calls of SPARQL functions and operators in node expressions: a blank node with a predicate
// in the SPARQL functions namespace whose object lists the argument expressions.
//
//   [ sparql:concat ( [ sh:path ex:first ] " " [ sh:path ex:last ] ) ]
//
// bound, isIRI, isURI, isBlank, isLiteral, hasLang, hasLangdir and coalesce are evaluated here;
// every other function goes to the SPARQL engine as a one-line SELECT over an empty graph.
// The result holds at most one node.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/nodeexpr/eval.h"
#include "src/shapes/sparql_query.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

// The SPARQL functions namespace; a predicate names a function when its IRI begins with it.
inline constexpr std::string_view SPARQL_FN_NAMESPACE = "http://www.w3.org/ns/sparql#";

// A call found on an expression node: the rest of the predicate's IRI after the namespace
// (possibly empty) and the head of the argument list.
struct SparqlCall {
  std::string function;
  TermId arguments = NO_TERM;
};

// The call on `node` in the shapes graph: of its triples in subject-predicate-object order,
// the first whose predicate is an IRI in the namespace.
std::optional<SparqlCall> find_sparql_call(TermId node, const Graph& shapes_graph,
                                           const TermStore& store);

// One evaluated argument: whether its expression gave a node, and the first node it gave.
struct CallArgument {
  bool bound = false;
  TermId value = NO_TERM;  // meaningful only when bound
};

// A function the engine evaluates, applied to evaluated arguments: [] when an argument is
// unbound or the engine finds no value; one node otherwise. Fails with InvalidShapes for an
// operator given the wrong number of arguments, with Sparql when the generated query does
// not parse (an unknown function, a blank-node argument).
// With `prepared` (compile_call_query) and `queries`, the arguments are pre-bound by id and
// the prepared query runs in the queries' session; without them, and for a blank-node or
// triple-term argument, the arguments are written into the text of the query.
std::expected<NodeList, Error> eval_sparql_function(
    std::string_view function, std::span<const CallArgument> arguments, TermStore& store,
    TermId decimal_datatype, const std::shared_ptr<const SparqlQuery>& prepared = nullptr,
    NodeExprQueries* queries = nullptr);

// [value of the first bound argument], or [] when none is bound.
NodeList first_bound(std::span<const CallArgument> arguments);

// The language tag of a language-tagged literal (with or without a direction); none else.
std::optional<std::string_view> language_of(const TermStore& store, TermId term);

// The error of a call whose argument list is malformed.
Error sparql_call_needs_list_error();

}  // namespace shacl
