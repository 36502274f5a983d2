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

// Appends `v` to `out` unless it is already there.
void add_variable(std::vector<Variable>& out, const Variable& v);

}  // namespace rdf::sparql
