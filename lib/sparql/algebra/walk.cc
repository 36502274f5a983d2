// Read-only walks over the algebra.
#include "lib/sparql/algebra/walk.h"

#include <algorithm>

#include "lib/sparql/algebra/overloaded.h"

namespace rdf::sparql {
namespace {

// Collects variables from a term pattern, including those inside nested triple-term patterns.
// Concrete terms add nothing here, and that includes blank nodes, which term_all treats
// differently.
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

// Skips any variable for which is_parameter is true. It keeps first-occurrence order and drops
// duplicates with a linear search, so a list of n variables costs O(n²) to build.
void add_variable(std::vector<Variable>& out, const Variable& v) {
  if (is_parameter(v)) return;
  if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
}

// Appends the variables that a pattern can bind, as seen from outside it. A Filter adds nothing
// from its expression, a Minus contributes only its left side, and a Project or Values contributes
// only its own variable list, without visiting what lies beneath.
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
                   // The variable bound by the Extend is added after those of its inner pattern,
                   // so it comes after them in the output order.
                   add_variable(out, n.var);
                 },
                 [&](const Minus& n) { in_scope_variables(*n.left, out); },
                 [&](const Values& n) {
                   for (const Variable& v : n.vars) add_variable(out, v);
                 },
                 [&](const OrderBy& n) { in_scope_variables(*n.inner, out); },
                 [&](const Project& n) {
                   // A projection hides its inner pattern, so only the projected variables are in
                   // scope above it, even when the inner pattern binds more.
                   for (const Variable& v : n.vars) add_variable(out, v);
                 },
                 [&](const Distinct& n) { in_scope_variables(*n.inner, out); },
                 [&](const Reduced& n) { in_scope_variables(*n.inner, out); },
                 [&](const Slice& n) { in_scope_variables(*n.inner, out); },
                 [&](const Group& n) {
                   // A grouped result exposes only its keys and aggregate variables. A key that
                   // has no variable and whose expression is not a plain variable contributes
                   // nothing.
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

// Collects variables used directly in an expression. It does not descend into EXISTS patterns or
// aggregate arguments; mentioned_variables does.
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

// Looks only through call arguments, recursively, and never into Exists patterns. For example, (+
// (sum ?x) 1) returns true.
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

namespace rdf::sparql {
namespace {

// Like term_variables, but a blank node is also recorded, as a Variable whose name is "_:"
// followed by the label, so _:b appears as "_:b".
void term_all(const TermPattern& t, std::vector<Variable>& out) {
  if (t.is_variable()) {
    add_variable(out, t.variable());
  } else if (t.is_term() && t.term().is_blank()) {
    add_variable(out, Variable{"_:" + t.term().blank().label});
  } else if (t.is_triple()) {
    const TripleTermPattern& tt = t.triple();
    term_all(*tt.subject, out);
    term_all(*tt.predicate, out);
    term_all(*tt.object, out);
  }
}

bool contains(const std::vector<Variable>& vars, const Variable& v) {
  return std::find(vars.begin(), vars.end(), v) != vars.end();
}

// Keeps the order of a and keeps only the elements that also appear in b; each lookup is a linear
// search.
std::vector<Variable> intersect(const std::vector<Variable>& a, const std::vector<Variable>& b) {
  std::vector<Variable> out;
  for (const Variable& v : a) {
    if (contains(b, v)) out.push_back(v);
  }
  return out;
}

void add_all(std::vector<Variable>& out, const std::vector<Variable>& in) {
  for (const Variable& v : in) add_variable(out, v);
}

}  // namespace

// Unlike expression_variables, this descends into EXISTS patterns and into aggregate arguments, so
// every variable written anywhere in the expression is reported.
void mentioned_variables(const Expr& expr, std::vector<Variable>& out) {
  std::visit(Overloaded{
                 [&](const Variable& v) { add_variable(out, v); },
                 [&](const RdfTerm&) {},
                 [&](const Call& c) {
                   for (const Expr& a : c.args) mentioned_variables(a, out);
                 },
                 [&](const Bound& b) { add_variable(out, b.var); },
                 [&](const Exists& x) { mentioned_variables(*x.pattern, out); },
                 [&](const Aggregate& a) {
                   for (const Expr& e : a.args) mentioned_variables(e, out);
                 },
             },
             expr.value);
}

// Reports every variable written anywhere in the pattern, including filter and join conditions,
// the right side of a Minus, order keys, group keys, and the contents of a Project. Blank nodes
// are included through term_all.
void mentioned_variables(const Pattern& pattern, std::vector<Variable>& out) {
  std::visit(Overloaded{
                 [&](const Bgp& n) {
                   for (const TriplePattern& t : n.triples) {
                     term_all(t.subject, out);
                     term_all(t.predicate, out);
                     term_all(t.object, out);
                   }
                 },
                 [&](const PathPattern& n) {
                   term_all(n.subject, out);
                   term_all(n.object, out);
                 },
                 [&](const Join& n) {
                   mentioned_variables(*n.left, out);
                   mentioned_variables(*n.right, out);
                 },
                 [&](const LeftJoin& n) {
                   mentioned_variables(*n.left, out);
                   mentioned_variables(*n.right, out);
                   if (n.expr) mentioned_variables(*n.expr, out);
                 },
                 [&](const Filter& n) {
                   mentioned_variables(n.expr, out);
                   mentioned_variables(*n.inner, out);
                 },
                 [&](const Union& n) {
                   mentioned_variables(*n.left, out);
                   mentioned_variables(*n.right, out);
                 },
                 [&](const Graph& n) {
                   term_all(n.name, out);
                   mentioned_variables(*n.inner, out);
                 },
                 [&](const Extend& n) {
                   mentioned_variables(*n.inner, out);
                   add_variable(out, n.var);
                   mentioned_variables(n.expr, out);
                 },
                 [&](const Minus& n) {
                   mentioned_variables(*n.left, out);
                   mentioned_variables(*n.right, out);
                 },
                 [&](const Values& n) { add_all(out, n.vars); },
                 [&](const OrderBy& n) {
                   mentioned_variables(*n.inner, out);
                   for (const OrderKey& k : n.keys) mentioned_variables(k.expr, out);
                 },
                 [&](const Project& n) {
                   add_all(out, n.vars);
                   mentioned_variables(*n.inner, out);
                 },
                 [&](const Distinct& n) { mentioned_variables(*n.inner, out); },
                 [&](const Reduced& n) { mentioned_variables(*n.inner, out); },
                 [&](const Slice& n) { mentioned_variables(*n.inner, out); },
                 [&](const Group& n) {
                   for (const GroupKey& k : n.keys) {
                     mentioned_variables(k.expr, out);
                     if (k.var) add_variable(out, *k.var);
                   }
                   for (const AggregateBinding& a : n.aggregates) {
                     add_variable(out, a.var);
                     for (const Expr& e : a.aggregate.args) mentioned_variables(e, out);
                   }
                   mentioned_variables(*n.inner, out);
                 },
                 [&](const Service& n) {
                   term_all(n.name, out);
                   mentioned_variables(*n.inner, out);
                 },
             },
             pattern.node);
}

// Computes two lists for a pattern: certain holds the variables bound in every solution, and maybe
// holds those bound in at least some. Each case shown builds maybe to contain certain, provided
// its sub-patterns' scopes do too.
VariableScope variable_scope(const Pattern& pattern) {
  VariableScope s;
  std::visit(Overloaded{
                 [&](const Bgp& n) {
                   for (const TriplePattern& t : n.triples) {
                     term_all(t.subject, s.certain);
                     term_all(t.predicate, s.certain);
                     term_all(t.object, s.certain);
                   }
                   s.maybe = s.certain;
                 },
                 [&](const PathPattern& n) {
                   term_all(n.subject, s.certain);
                   term_all(n.object, s.certain);
                   s.maybe = s.certain;
                 },
                 [&](const Join& n) {
                   VariableScope a = variable_scope(*n.left), b = variable_scope(*n.right);
                   s.certain = std::move(a.certain);
                   add_all(s.certain, b.certain);
                   s.maybe = std::move(a.maybe);
                   add_all(s.maybe, b.maybe);
                 },
                 [&](const LeftJoin& n) {
                   // Variables from the optional right side go only into maybe, because solutions
                   // in which the right side does not match leave them unbound.
                   VariableScope a = variable_scope(*n.left), b = variable_scope(*n.right);
                   s.certain = std::move(a.certain);
                   s.maybe = std::move(a.maybe);
                   add_all(s.maybe, b.maybe);
                 },
                 [&](const Filter& n) { s = variable_scope(*n.inner); },
                 [&](const Union& n) {
                   VariableScope a = variable_scope(*n.left), b = variable_scope(*n.right);
                   // A variable is certain only if it is certain on both branches. For example, a
                   // left branch with {?a ?b} and a right branch with {?a} give certain {?a} and
                   // maybe {?a ?b}.
                   s.certain = intersect(a.certain, b.certain);
                   s.maybe = std::move(a.maybe);
                   add_all(s.maybe, b.maybe);
                 },
                 [&](const Graph& n) {
                   s = variable_scope(*n.inner);
                   if (n.name.is_variable()) {
                     add_variable(s.certain, n.name.variable());
                     add_variable(s.maybe, n.name.variable());
                   }
                 },
                 [&](const Extend& n) {
                   s = variable_scope(*n.inner);
                   // The variable bound by the Extend is added to maybe only, and never to
                   // certain.
                   add_variable(s.maybe, n.var);
                 },
                 [&](const Minus& n) { s = variable_scope(*n.left); },
                 [&](const Values& n) {
                   // A column is certain only if every row holds a value in it; with zero rows,
                   // every column counts as certain. Each row must have at least as many cells as
                   // there are variables.
                   for (size_t i = 0; i < n.vars.size(); ++i) {
                     bool always = true;
                     for (const auto& row : n.rows) always = always && row[i].has_value();
                     if (always) s.certain.push_back(n.vars[i]);
                   }
                   s.maybe = n.vars;
                 },
                 [&](const OrderBy& n) { s = variable_scope(*n.inner); },
                 [&](const Project& n) {
                   VariableScope a = variable_scope(*n.inner);
                   s.certain = intersect(a.certain, n.vars);
                   s.maybe = intersect(a.maybe, n.vars);
                 },
                 [&](const Distinct& n) { s = variable_scope(*n.inner); },
                 [&](const Reduced& n) { s = variable_scope(*n.inner); },
                 [&](const Slice& n) { s = variable_scope(*n.inner); },
                 [&](const Group& n) {
                   // Variables of the inner pattern do not pass through a grouping. The inner
                   // scope is used only to decide whether a key that is a plain variable is
                   // certain; a key bound to a variable goes into maybe only.
                   VariableScope a = variable_scope(*n.inner);
                   for (const GroupKey& k : n.keys) {
                     if (k.var) {
                       add_variable(s.maybe, *k.var);
                     } else if (const Variable* v = std::get_if<Variable>(&k.expr.value)) {
                       add_variable(s.maybe, *v);
                       if (contains(a.certain, *v)) add_variable(s.certain, *v);
                     }
                   }
                   for (const AggregateBinding& b : n.aggregates) {
                     add_variable(s.maybe, b.var);
                     // Only Count aggregates mark their variable as certain; every other aggregate
                     // kind adds its variable to maybe alone.
                     if (b.aggregate.kind == AggregateKind::Count) add_variable(s.certain, b.var);
                   }
                 },
                 [&](const Service&) {},
             },
             pattern.node);
  // A Service pattern reaches this point with both lists still empty, because its visitor branch
  // adds nothing.
  return s;
}

// Has the same shape as contains_aggregate: it recurses only through call arguments and does not
// look inside aggregate arguments.
bool contains_exists(const Expr& expr) {
  if (std::holds_alternative<Exists>(expr.value)) return true;
  if (const Call* c = std::get_if<Call>(&expr.value)) {
    for (const Expr& a : c->args) {
      if (contains_exists(a)) return true;
    }
  }
  return false;
}

}  // namespace rdf::sparql
