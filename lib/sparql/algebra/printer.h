// An s-expression form of the algebra, for golden tests and debugging:
//   (project (?x) (filter (> ?y "1"^^xsd:integer) (bgp (triple ?x <http://e/p> ?y))))
#pragma once

#include <string>

#include "lib/sparql/algebra/algebra.h"

namespace rdf::sparql {

std::string to_sexpr(const Query& query);
std::string to_sexpr(const Pattern& pattern);
std::string to_sexpr(const Expr& expr);
std::string to_sexpr(const PathExpr& path);
std::string to_sexpr(const TermPattern& term);
std::string to_sexpr(const RdfTerm& term);

}  // namespace rdf::sparql
