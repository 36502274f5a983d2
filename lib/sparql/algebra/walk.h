// Read-only walks over the algebra: the variables in scope of a pattern and the
// variables an expression mentions.
#pragma once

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

// Appends `v` to `out` unless it is already there or is a parameter (every walk above leaves
// parameters out: they are constants to the analyses).
void add_variable(std::vector<Variable>& out, const Variable& v);

}  // namespace rdf::sparql
