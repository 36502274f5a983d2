// Read-only walks over the algebra: the variables in scope of a pattern and the
// variables an expression mentions.
#pragma once

#include <variant>
#include <vector>

#include "lib/sparql/algebra/algebra.h"

namespace rdf::sparql {

// Appends the variables in scope of `pattern` (SPARQL's definition: those that
// a solution of it may bind) to `out`, in order of first appearance, without
// repeats; generated variables included.
void in_scope_variables(const Pattern& pattern, std::vector<Variable>& out);

// Appends the variables that `expr` mentions outside EXISTS patterns and
// outside aggregates, in order of first appearance, without repeats.
void expression_variables(const Expr& expr, std::vector<Variable>& out);

// True when `expr` contains an aggregate call.
bool contains_aggregate(const Expr& expr);

// Every variable that occurs anywhere in the pattern or expression (EXISTS
// patterns, aggregates and sub-selects included), without repeats. Blank nodes
// of basic graph patterns count as variables named "_:label".
void mentioned_variables(const Pattern& pattern, std::vector<Variable>& out);
void mentioned_variables(const Expr& expr, std::vector<Variable>& out);

// The variables a pattern binds in every solution (`certain`) and in some
// (`maybe`, which includes `certain`). Blank nodes of basic graph patterns count
// as variables named "_:label".
struct VariableScope {
  std::vector<Variable> certain;
  std::vector<Variable> maybe;
};
VariableScope variable_scope(const Pattern& pattern);

// True when the expression contains EXISTS or NOT EXISTS.
bool contains_exists(const Expr& expr);

// The first node of kind `Node` met going down from `pattern` through the solution modifiers at
// its top (Slice, Distinct, Reduced, OrderBy, Project); null when the walk reaches another kind
// of node first.
template <class Node>
const Node* find_solution_modifier(const Pattern& pattern) {
  const Pattern* p = &pattern;
  while (true) {
    if (const Node* node = std::get_if<Node>(&p->node)) return node;
    if (const Slice* s = std::get_if<Slice>(&p->node)) {
      p = &*s->inner;
    } else if (const Distinct* d = std::get_if<Distinct>(&p->node)) {
      p = &*d->inner;
    } else if (const Reduced* r = std::get_if<Reduced>(&p->node)) {
      p = &*r->inner;
    } else if (const OrderBy* o = std::get_if<OrderBy>(&p->node)) {
      p = &*o->inner;
    } else if (const Project* pr = std::get_if<Project>(&p->node)) {
      p = &*pr->inner;
    } else {
      return nullptr;
    }
  }
}

// Appends `v` to `out` unless it is already there or is a parameter (every walk above leaves
// parameters out: they are constants to the analyses).
void add_variable(std::vector<Variable>& out, const Variable& v);

}  // namespace rdf::sparql
