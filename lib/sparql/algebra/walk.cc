// Read-only walks over the algebra.
#include "lib/sparql/algebra/walk.h"

#include <algorithm>

#include "lib/sparql/algebra/overloaded.h"

namespace rdf::sparql {
namespace {

void term_variables(const TermPattern& t, std::vector<Variable>& out) {
  if (t.is_variable()) {
    add_variable(out, t.variable());
  } else if (t.is_triple()) {
    const TripleTermPattern& tt = t.triple();
    term_variables(*tt.subject, out);
    term_variables(*tt.predicate, out);
    term_variables(*tt.object, out);
  }
}

}  // namespace

void add_variable(std::vector<Variable>& out, const Variable& v) {
  if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
}

void in_scope_variables(const Pattern& pattern, std::vector<Variable>& out) {
  std::visit(Overloaded{
                 [&](const Bgp& n) {
                   for (const TriplePattern& t : n.triples) {
                     term_variables(t.subject, out);
                     term_variables(t.predicate, out);
                     term_variables(t.object, out);
                   }
                 },
                 [&](const PathPattern& n) {
                   term_variables(n.subject, out);
                   term_variables(n.object, out);
                 },
                 [&](const Join& n) {
                   in_scope_variables(*n.left, out);
                   in_scope_variables(*n.right, out);
                 },
                 [&](const LeftJoin& n) {
                   in_scope_variables(*n.left, out);
                   in_scope_variables(*n.right, out);
                 },
                 [&](const Filter& n) { in_scope_variables(*n.inner, out); },
                 [&](const Union& n) {
                   in_scope_variables(*n.left, out);
                   in_scope_variables(*n.right, out);
                 },
                 [&](const Graph& n) {
                   term_variables(n.name, out);
                   in_scope_variables(*n.inner, out);
                 },
                 [&](const Extend& n) {
                   in_scope_variables(*n.inner, out);
                   add_variable(out, n.var);
                 },
                 [&](const Minus& n) { in_scope_variables(*n.left, out); },
                 [&](const Values& n) {
                   for (const Variable& v : n.vars) add_variable(out, v);
                 },
                 [&](const OrderBy& n) { in_scope_variables(*n.inner, out); },
                 [&](const Project& n) {
                   for (const Variable& v : n.vars) add_variable(out, v);
                 },
                 [&](const Distinct& n) { in_scope_variables(*n.inner, out); },
                 [&](const Reduced& n) { in_scope_variables(*n.inner, out); },
                 [&](const Slice& n) { in_scope_variables(*n.inner, out); },
                 [&](const Group& n) {
                   for (const GroupKey& k : n.keys) {
                     if (k.var) {
                       add_variable(out, *k.var);
                     } else if (const Variable* v = std::get_if<Variable>(&k.expr.value)) {
                       add_variable(out, *v);
                     }
                   }
                   for (const AggregateBinding& a : n.aggregates) add_variable(out, a.var);
                 },
                 [&](const Service& n) {
                   term_variables(n.name, out);
                   in_scope_variables(*n.inner, out);
                 },
             },
             pattern.node);
}

void expression_variables(const Expr& expr, std::vector<Variable>& out) {
  std::visit(Overloaded{
                 [&](const Variable& v) { add_variable(out, v); },
                 [&](const RdfTerm&) {},
                 [&](const Call& c) {
                   for (const Expr& a : c.args) expression_variables(a, out);
                 },
                 [&](const Bound& b) { add_variable(out, b.var); },
                 [&](const Exists&) {},
                 [&](const Aggregate&) {},
             },
             expr.value);
}

bool contains_aggregate(const Expr& expr) {
  if (std::holds_alternative<Aggregate>(expr.value)) return true;
  if (const Call* c = std::get_if<Call>(&expr.value)) {
    for (const Expr& a : c->args) {
      if (contains_aggregate(a)) return true;
    }
  }
  return false;
}

}  // namespace rdf::sparql
