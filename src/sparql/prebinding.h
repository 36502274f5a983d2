// The restrictions SHACL puts on queries whose variables are pre-bound, and the widening of a
// SELECT projection by variables that the engine binds.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lib/sparql/algebra/algebra.h"

namespace shacl {

// How MINUS and VALUES are judged: refused wherever they occur (constraints, validators,
// targets), or refused only when the MINUS block or the VALUES block mentions one of the
// pre-bound names (the CONSTRUCT queries of rules, whose result cannot depend on pre-binding
// through a block that never names a pre-bound variable).
enum class MinusValuesCheck { Always, WhenMentioned };

// Walks `pattern` depth first, left to right, and names the first construct that cannot be
// combined with pre-bound `names`: "MINUS", "VALUES", "SERVICE", "re-binding a pre-bound
// variable" (BIND to one of the names) or "a subquery that uses $this without returning it".
// `at_top` is true for a query's own WHERE pattern: its own projection is not a subquery.
// Expressions (FILTER, EXISTS) are not looked into.
std::optional<std::string_view> check_prebinding(
    const rdf::sparql::Pattern& pattern, std::span<const std::string_view> names, bool at_top,
    MinusValuesCheck minus_values = MinusValuesCheck::Always);

// A copy of a SELECT pattern whose own projection (reached through ORDER BY, DISTINCT,
// REDUCED and LIMIT/OFFSET) also lists `names`; unchanged when no projection is reached.
rdf::sparql::Pattern extend_projection(const rdf::sparql::Pattern& pattern,
                                       std::span<const std::string_view> names);

// True when the projection holds a variable named "this".
bool projects_this(std::span<const rdf::sparql::Variable> vars);

// True when ?this occurs in the pattern where a pre-bound value would replace it.
bool uses_this(const rdf::sparql::Pattern& pattern);

}  // namespace shacl
