// Algebra rewrites before compilation: BGP merging and filter pushing.
#include "lib/sparql/plan/optimize.h"

#include <algorithm>
#include <utility>

#include "lib/sparql/algebra/overloaded.h"
#include "lib/sparql/algebra/walk.h"

namespace rdf::sparql {
namespace {

void optimize_expr(Expr& e);

// Flattens nested && into a list with the left operand first, moving the operands out of `e`.
void split_conjuncts(Expr e, std::vector<Expr>& out) {
  if (Call* c = std::get_if<Call>(&e.value); c && c->function == Function::And) {
    split_conjuncts(std::move(c->args[0]), out);
    split_conjuncts(std::move(c->args[1]), out);
    return;
  }
  out.push_back(std::move(e));
}

// Rebuilds a left-nested && chain in the order given. `parts` must not be empty: push checks
// `kept`, and the join branches check their lists, before calling.
Expr conjunction(std::vector<Expr> parts) {
  Expr e = std::move(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    e = Expr{Call{Function::And, {std::move(e), std::move(parts[i])}, {}, false}};
  }
  return e;
}

// True when every variable the expression mentions is in `vars`. An expression with no variables
// is vacuously true, so at a join it goes to the left side.
bool all_in(const Expr& e, const std::vector<Variable>& vars) {
  std::vector<Variable> used;
  mentioned_variables(e, used);
  for (const Variable& v : used) {
    if (std::find(vars.begin(), vars.end(), v) == vars.end()) return false;
  }
  return true;
}

Pattern with_filters(std::vector<Expr> conjuncts, Pattern inner);

// Places `conjuncts` over `inner`, moving each as far down as scope allows.
Pattern push(std::vector<Expr> conjuncts, Pattern inner) {
  // A Filter directly below is absorbed into the conjunct list, so stacked filters are split and
  // placed together.
  if (Filter* f = std::get_if<Filter>(&inner.node)) {
    split_conjuncts(std::move(f->expr), conjuncts);
    Pattern below = std::move(*f->inner);
    return push(std::move(conjuncts), std::move(below));
  }
  std::vector<Expr> kept;
  if (Join* j = std::get_if<Join>(&inner.node)) {
    // Only variables certain to be bound on a side count. A conjunct on a variable that may be
    // unbound stays above the join.
    std::vector<Variable> left = variable_scope(*j->left).certain;
    std::vector<Variable> right = variable_scope(*j->right).certain;
    std::vector<Expr> to_left, to_right;
    for (Expr& c : conjuncts) {
      // A conjunct containing EXISTS is never moved into either side.
      if (contains_exists(c)) {
        kept.push_back(std::move(c));
      } else if (all_in(c, left)) {
        to_left.push_back(std::move(c));
      } else if (all_in(c, right)) {
        to_right.push_back(std::move(c));
      } else {
        kept.push_back(std::move(c));
      }
    }
    if (!to_left.empty()) *j->left = with_filters(std::move(to_left), std::move(*j->left));
    if (!to_right.empty()) *j->right = with_filters(std::move(to_right), std::move(*j->right));
  } else if (LeftJoin* lj = std::get_if<LeftJoin>(&inner.node)) {
    // Conjuncts can move only into the left side of a left join; the optional right side never
    // receives any.
    std::vector<Variable> left = variable_scope(*lj->left).certain;
    std::vector<Expr> to_left;
    for (Expr& c : conjuncts) {
      if (!contains_exists(c) && all_in(c, left)) {
        to_left.push_back(std::move(c));
      } else {
        kept.push_back(std::move(c));
      }
    }
    if (!to_left.empty()) *lj->left = with_filters(std::move(to_left), std::move(*lj->left));
  } else {
    // Any other kind of node keeps all the conjuncts directly above it.
    kept = std::move(conjuncts);
  }
  // When every conjunct moved down, no Filter node is left at this level.
  if (kept.empty()) return inner;
  return Pattern{Filter{conjunction(std::move(kept)), Box<Pattern>(std::move(inner))}};
}

// Sends pushed conjuncts back through push, so they can keep sinking through nested joins and
// filters.
Pattern with_filters(std::vector<Expr> conjuncts, Pattern inner) {
  return push(std::move(conjuncts), std::move(inner));
}

// Replaces the boxed pattern in place with its optimized form.
void optimize_box(Box<Pattern>& p) { *p = optimize(std::move(*p)); }

// Only the patterns of EXISTS are rewritten; the expressions themselves are left as they are.
void optimize_expr(Expr& e) {
  if (Exists* x = std::get_if<Exists>(&e.value)) {
    optimize_box(x->pattern);
  } else if (Call* c = std::get_if<Call>(&e.value)) {
    for (Expr& a : c->args) optimize_expr(a);
  }
}

// True when an EXISTS anywhere in the expression holds a pattern that can_optimize accepts.
bool expr_can_optimize(const Expr& e) {
  if (const Exists* x = std::get_if<Exists>(&e.value)) return can_optimize(*x->pattern);
  if (const Call* c = std::get_if<Call>(&e.value)) {
    for (const Expr& a : c->args) {
      if (expr_can_optimize(a)) return true;
    }
  }
  return false;
}

}  // namespace

// True for a join of two BGPs and for a filter over a join, left join or filter, or a conjunction
// over anything but a BGP. It also holds when any such node lies below, including inside EXISTS. A
// lone filter over a BGP, Values, Service and paths all give false.
bool can_optimize(const Pattern& pattern) {
  return std::visit(
      Overloaded{
          [](const Bgp&) { return false; },
          [](const PathPattern&) { return false; },
          [](const Join& n) {
            return (std::holds_alternative<Bgp>(n.left->node) &&
                    std::holds_alternative<Bgp>(n.right->node)) ||
                   can_optimize(*n.left) || can_optimize(*n.right);
          },
          [](const LeftJoin& n) {
            return can_optimize(*n.left) || can_optimize(*n.right) ||
                   (n.expr && expr_can_optimize(*n.expr));
          },
          [](const Filter& n) {
            const auto& inner = n.inner->node;
            bool conjunction = false;
            if (const Call* c = std::get_if<Call>(&n.expr.value)) {
              conjunction = c->function == Function::And;
            }
            return std::holds_alternative<Join>(inner) || std::holds_alternative<LeftJoin>(inner) ||
                   std::holds_alternative<Filter>(inner) ||
                   (conjunction && !std::holds_alternative<Bgp>(inner)) ||
                   expr_can_optimize(n.expr) || can_optimize(*n.inner);
          },
          [](const Union& n) { return can_optimize(*n.left) || can_optimize(*n.right); },
          [](const Graph& n) { return can_optimize(*n.inner); },
          [](const Extend& n) { return can_optimize(*n.inner) || expr_can_optimize(n.expr); },
          [](const Minus& n) { return can_optimize(*n.left) || can_optimize(*n.right); },
          [](const Values&) { return false; },
          [](const OrderBy& n) { return can_optimize(*n.inner); },
          [](const Project& n) { return can_optimize(*n.inner); },
          [](const Distinct& n) { return can_optimize(*n.inner); },
          [](const Reduced& n) { return can_optimize(*n.inner); },
          [](const Slice& n) { return can_optimize(*n.inner); },
          [](const Group& n) { return can_optimize(*n.inner); },
          [](const Service&) { return false; },
      },
      pattern.node);
}

// Children are optimized first, so BGPs merge from the bottom up and a join whose sides became
// BGPs also merges here.
Pattern optimize(Pattern pattern) {
  std::visit(Overloaded{
                 [](Bgp&) {},
                 [](PathPattern&) {},
                 [](Join& n) {
                   optimize_box(n.left);
                   optimize_box(n.right);
                 },
                 [](LeftJoin& n) {
                   optimize_box(n.left);
                   optimize_box(n.right);
                   if (n.expr) optimize_expr(*n.expr);
                 },
                 [](Filter& n) {
                   optimize_box(n.inner);
                   optimize_expr(n.expr);
                 },
                 [](Union& n) {
                   optimize_box(n.left);
                   optimize_box(n.right);
                 },
                 [](Graph& n) { optimize_box(n.inner); },
                 [](Extend& n) {
                   optimize_box(n.inner);
                   optimize_expr(n.expr);
                 },
                 [](Minus& n) {
                   optimize_box(n.left);
                   optimize_box(n.right);
                 },
                 [](Values&) {},
                 [](OrderBy& n) { optimize_box(n.inner); },
                 [](Project& n) { optimize_box(n.inner); },
                 [](Distinct& n) { optimize_box(n.inner); },
                 [](Reduced& n) { optimize_box(n.inner); },
                 [](Slice& n) { optimize_box(n.inner); },
                 [](Group& n) { optimize_box(n.inner); },
                 [](Service&) {},
             },
             pattern.node);
  if (Join* j = std::get_if<Join>(&pattern.node)) {
    Bgp* a = std::get_if<Bgp>(&j->left->node);
    Bgp* b = std::get_if<Bgp>(&j->right->node);
    if (a && b) {
      // The right side's triples are appended after the left's, keeping their order.
      Bgp merged = std::move(*a);
      for (TriplePattern& t : b->triples) merged.triples.push_back(std::move(t));
      return Pattern{std::move(merged)};
    }
  }
  // Runs after the children have been optimized, so push sees already merged BGPs below the
  // filter.
  if (Filter* f = std::get_if<Filter>(&pattern.node)) {
    std::vector<Expr> conjuncts;
    split_conjuncts(std::move(f->expr), conjuncts);
    Pattern inner = std::move(*f->inner);
    return push(std::move(conjuncts), std::move(inner));
  }
  return pattern;
}

}  // namespace rdf::sparql
