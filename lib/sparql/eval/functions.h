// The built-in functions and operators applied to evaluated arguments (internal
// to eval/). Every function returns none for an error.
#pragma once

#include <optional>
#include <vector>

#include "lib/sparql/eval/execution.h"

namespace rdf::sparql {

// Dispatches a call whose arguments are all values (not the boolean forms: truth.cc).
std::optional<RdfTerm> call_builtin(Execution& ex, const CExpr& call, std::vector<RdfTerm>& args,
                                    const Row& row);

// The groups of functions call_builtin dispatches to.
// REGEX and REPLACE fail the evaluation (ex.fail) when a search reaches the match limit.
std::optional<RdfTerm> string_function(Execution& ex, const CExpr& call,
                                       std::vector<RdfTerm>& args);
std::optional<RdfTerm> time_function(Execution& ex, Function f, std::vector<RdfTerm>& args);
std::optional<RdfTerm> hash_function(Function f, const RdfTerm& arg);
std::optional<RdfTerm> cast(xsd::Datatype target, const RdfTerm& arg);

}  // namespace rdf::sparql
