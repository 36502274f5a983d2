// The syntax tree of a query as the parser reads it, before translation to the
// algebra: group graph patterns as lists of elements, and the clauses of a query
// level. Terms, expressions and inline data already use the algebra's types;
// triple patterns hold paths as the parser wrote them (a plain IRI predicate is
// a term, not a path).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/sparql/algebra/algebra.h"

namespace rdf::sparql::syntax {

// A triple pattern whose predicate is a term (variable or IRI) or a path.
struct PathTriple {
  TermPattern subject;
  TermPattern predicate;         // when `path` is absent
  std::optional<PathExpr> path;  // any path but a single IRI
  TermPattern object;
};

struct GroupPattern;
struct SubSelect;

// Consecutive triples of one group (only FILTERs may stand between them).
struct TriplesElement {
  std::vector<PathTriple> triples;
  size_t offset = 0;  // of the first triple
};
struct OptionalElement {
  Box<GroupPattern> group;
};
struct MinusElement {
  Box<GroupPattern> group;
};
// { ... } UNION { ... } ...; a single nested group is a union of one.
struct UnionElement {
  std::vector<GroupPattern> groups;
};
struct GraphElement {
  TermPattern name;
  Box<GroupPattern> group;
};
struct ServiceElement {
  TermPattern name;
  bool silent = false;
  Box<GroupPattern> group;
};
struct FilterElement {
  Expr expr;
};
struct BindElement {
  Expr expr;
  Variable var;
  size_t offset = 0;  // of the variable, for errors
};
struct ValuesElement {
  Values values;
};
struct SubSelectElement {
  Box<SubSelect> query;
};

using Element =
    std::variant<TriplesElement, OptionalElement, MinusElement, UnionElement, GraphElement,
                 ServiceElement, FilterElement, BindElement, ValuesElement, SubSelectElement>;

struct GroupPattern {
  std::vector<Element> elements;
  size_t offset = 0;  // of the opening brace
};

struct SelectItem {
  Variable var;
  std::optional<Expr> expr;  // (expr AS ?var)
  size_t offset = 0;
};

struct SelectClause {
  bool distinct = false;
  bool reduced = false;
  bool star = false;
  std::vector<SelectItem> items;
};

struct SolutionModifiers {
  std::vector<GroupKey> group_by;
  std::vector<size_t> group_by_offsets;
  std::vector<Expr> having;
  std::vector<OrderKey> order_by;
  std::optional<uint64_t> limit;
  std::optional<uint64_t> offset;
};

// SELECT ... WHERE { ... } modifiers VALUES (also the top query's SELECT form).
struct SubSelect {
  SelectClause select;
  GroupPattern where;
  SolutionModifiers modifiers;
  std::optional<Values> values;
  size_t offset = 0;
};

struct QueryAst {
  QueryForm form = QueryForm::Select;
  SubSelect body;  // the select clause is used by SELECT only
  std::vector<TriplePattern> construct_template;
  bool describe_star = false;
  std::vector<TermPattern> describe_targets;
  std::vector<std::string> default_graphs;
  std::vector<std::string> named_graphs;
  std::optional<std::string> base;
};

}  // namespace rdf::sparql::syntax
