// Rewriting a query's algebra with variables replaced by values. The walk never changes its
// input; it builds a complete new tree.
//
//   std::vector<PreBinding> bound = {{"this", rdf::make_iri("http://ex/a")}};
//   Pattern p = substitute_pattern(query.pattern, [&](std::string_view name) {
//     return lookup_binding(bound, name);
//   });                                   // every ?this that can hold an IRI is now <http://ex/a>
//
//   VariableSeen seen{"this"};
//   substitute_pattern(query.pattern, std::ref(seen));   // seen.seen: does ?this occur?
//
// What is rewritten: subjects and objects of triple and path patterns (an IRI or literal
// answer replaces the variable), predicates (likewise; a literal there matches nothing),
// expressions (variables, BOUND, EXISTS patterns, GROUP BY keys and aggregate arguments) and
// projections (an answered variable leaves the projection).
// What is kept: GRAPH and SERVICE names, BIND targets, ORDER BY keys, VALUES blocks and
// variables inside triple-term patterns.
#pragma once

#include <optional>
#include <string_view>

#include "absl/functional/function_ref.h"
#include "lib/sparql/algebra/algebra.h"
#include "src/sparql/bindings.h"

namespace shacl {

// Variable name (without "?") -> the value to put in its place, or none to keep it.
using BindingLookup = absl::FunctionRef<std::optional<rdf::RdfTerm>(std::string_view)>;

// A lookup that never answers and notes whether `name` was asked for.
struct VariableSeen {
  std::string_view name;
  bool seen = false;

  std::optional<rdf::RdfTerm> operator()(std::string_view asked) {
    if (asked == name) seen = true;
    return std::nullopt;
  }
};

rdf::sparql::Pattern substitute_pattern(const rdf::sparql::Pattern& pattern, BindingLookup lookup);
// A subject or object position.
rdf::sparql::TermPattern substitute_term_pattern(const rdf::sparql::TermPattern& term,
                                                 BindingLookup lookup);
rdf::sparql::Expr substitute_expression(const rdf::sparql::Expr& expr, BindingLookup lookup);

// A stand-in answer for a name whose value each run supplies (an IRI or a literal): the
// rewrite writes the parameter variable of that name (rdf::sparql::parameter_variable) wherever
// it would write the value, and treats it as the value everywhere else (BOUND, projections).
rdf::RdfTerm parameter_marker(std::string_view name);
// The pattern or expression that a looked-up value is written as: the value itself, or the
// parameter variable of a marker.
rdf::sparql::TermPattern value_pattern(rdf::RdfTerm value);
rdf::sparql::Expr value_expression(rdf::RdfTerm value);

// True when `name` occurs in `pattern` where substitute_pattern would ask for it.
bool variable_occurs(const rdf::sparql::Pattern& pattern, std::string_view name);

}  // namespace shacl
