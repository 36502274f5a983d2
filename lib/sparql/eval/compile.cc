// The compiler from algebra to plan: patterns to operators.
#include "lib/sparql/eval/compile.h"

#include <algorithm>

#include "lib/sparql/algebra/overloaded.h"
#include "lib/sparql/algebra/walk.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql {
namespace {

// Flattens nested && into its operands, left to right: (a && b) && c gives a, b, c. Any other
// expression is kept whole as one conjunct.
void split_conjuncts(const Expr& e, std::vector<const Expr*>& out) {
  if (const Call* c = std::get_if<Call>(&e.value); c && c->function == Function::And) {
    split_conjuncts(c->args[0], out);
    split_conjuncts(c->args[1], out);
    return;
  }
  out.push_back(&e);
}

// Strips filters: the pattern a GRAPH reads through.
const Pattern& under_filters(const Pattern& p) {
  const Pattern* q = &p;
  while (const Filter* f = std::get_if<Filter>(&q->node)) q = &*f->inner;
  return *q;
}

// Excludes generated variables and blank nodes standing in as "_:label" variables.
bool is_user_variable(const Variable& v) { return !is_generated(v) && !v.name.starts_with("_:"); }

// Whether an expression gives the same value whenever it is evaluated on the same bindings: no
// EXISTS (which reads the active graph) and no call that makes a new value each time.
bool repeatable(const Expr& e) {
  // EXISTS is never repeatable; a call is repeatable when it is none of the four value-making
  // functions and all its arguments are repeatable.
  if (std::holds_alternative<Exists>(e.value)) return false;
  if (const Call* c = std::get_if<Call>(&e.value)) {
    switch (c->function) {
      case Function::Rand:
      case Function::Bnode:
      case Function::Uuid:
      case Function::StrUuid:
        return false;
      default:
        break;
    }
    for (const Expr& a : c->args) {
      if (!repeatable(a)) return false;
    }
  }
  return true;
}

// Appends the variables without whose value `e` is an error: those of a variable, and those of
// the arguments of a function that is an error when an argument is (of the condition of IF,
// the left side of IN, both sides of ||); none under the forms that can make an error false.
void error_variables(const Expr& e, std::vector<Variable>& out) {
  if (const Variable* v = std::get_if<Variable>(&e.value)) {
    add_variable(out, *v);
    return;
  }
  const Call* c = std::get_if<Call>(&e.value);
  if (c == nullptr) return;
  switch (c->function) {
    // && and COALESCE can turn an erroring operand into a value, so they contribute no variables.
    case Function::And:
    case Function::Coalesce:
      return;
    case Function::If:
    case Function::In:
    case Function::NotIn:
      error_variables(c->args[0], out);
      return;
    // Only variables both sides need count, since either side can make || true. For example, ?a =
    // 1 || ?b = 2 gives none, while ?a = 1 || ?a = 2 gives ?a.
    case Function::Or: {
      std::vector<Variable> left, right;
      error_variables(c->args[0], left);
      error_variables(c->args[1], right);
      for (const Variable& v : left) {
        if (std::find(right.begin(), right.end(), v) != right.end()) add_variable(out, v);
      }
      return;
    }
    default:
      for (const Expr& a : c->args) error_variables(a, out);
  }
}

}  // namespace

// Operators refer to each other by index into plan_.ops. Children are compiled before their parent
// is added, so a parent's index exceeds its children's.
uint32_t Compiler::add(Op op) {
  plan_.ops.push_back(std::move(op));
  return static_cast<uint32_t>(plan_.ops.size() - 1);
}

uint32_t Compiler::slot(const std::string& name) {
  auto [it, inserted] = plan_.variables.try_emplace(name, plan_.width);
  if (inserted) {
    ++plan_.width;
    plan_.fixed.push_back(NO_TERM_ID);
    if (is_parameter(Variable{name})) parameters_.add(it->second);
  }
  return it->second;
}

SlotSet Compiler::slots_of(const std::vector<Variable>& vars) {
  SlotSet s;
  for (const Variable& v : vars) s.add(slot(v.name));
  return s;
}

Compiler::Scope Compiler::scope(const Pattern& p) {
  VariableScope v = variable_scope(p);
  return Scope{slots_of(v.certain), slots_of(v.maybe)};
}

SlotSet Compiler::mentioned(const Pattern& p) {
  std::vector<Variable> vars;
  mentioned_variables(p, vars);
  return slots_of(vars);
}

SlotSet Compiler::mentioned(const Expr& e) {
  std::vector<Variable> vars;
  mentioned_variables(e, vars);
  return slots_of(vars);
}

SlotSet Compiler::user_slots(const Pattern& p) {
  std::vector<Variable> vars;
  in_scope_variables(p, vars);
  SlotSet s;
  for (const Variable& v : vars) {
    if (is_user_variable(v)) s.add(slot(v.name));
  }
  return s;
}

// A later binding of a name already set is skipped; a bound slot joins fixed_, which bgp counts as
// already bound.
void Compiler::bind_initial(const InitialBindings& bindings) {
  for (const auto& [name, value] : bindings) {
    uint32_t s = slot(name);
    if (plan_.fixed[s] != NO_TERM_ID) continue;  // the first binding of a name applies
    plan_.fixed[s] = dataset_.encode_term(value);
    fixed_.add(s);
  }
}

// Marks the slot as fixed without giving it a value; Statement::start supplies one per run.
uint32_t Compiler::fix(const std::string& name) {
  uint32_t s = slot(name);
  fixed_.add(s);
  return s;
}

void Compiler::compile_root(const Pattern& pattern) {
  plan_.root = compile(pattern, SlotSet{}, GraphRef{}, false);
}

// A blank node becomes the slot "_:label", so it acts as a variable shared by all triples of the
// pattern. A triple term gets an entry in plan_.triples, and its index is returned.
TermRef Compiler::term_ref(const TermPattern& t) {
  if (t.is_variable()) return TermRef{TermRef::Kind::Slot, NO_TERM_ID, slot(t.variable().name)};
  if (t.is_triple()) {
    const TripleTermPattern& tt = t.triple();
    TripleRef ref{term_ref(*tt.subject), term_ref(*tt.predicate), term_ref(*tt.object)};
    plan_.triples.push_back(ref);
    return TermRef{TermRef::Kind::Triple, NO_TERM_ID,
                   static_cast<uint32_t>(plan_.triples.size() - 1)};
  }
  const RdfTerm& term = t.term();
  if (term.is_blank()) {
    return TermRef{TermRef::Kind::Slot, NO_TERM_ID, slot("_:" + term.blank().label)};
  }
  return TermRef{TermRef::Kind::Constant, dataset_.encode_term(term), 0};
}

// The child is compiled with no input slots, so its rows do not depend on the outer bindings. The
// cache key is the input slots the pattern certainly binds.
uint32_t Compiler::cache(const Pattern& p, const SlotSet& in, const GraphRef& graph) {
  uint32_t child = compile(p, SlotSet{}, graph, false);
  CacheOp op;
  op.child = child;
  (scope(p).certain & in).for_each([&](uint32_t s) { op.key_slots.push_back(s); });
  return add(std::move(op));
}

// `in` holds the slots the input rows may bind. With `substitute` set, no node becomes a cache and
// compilation only passes it down.
uint32_t Compiler::compile(const Pattern& p, const SlotSet& in, const GraphRef& graph,
                           bool substitute) {
  // Operators that read all their input before yielding are evaluated once
  // when the input cannot change their rows.
  bool blocking = std::holds_alternative<Project>(p.node) ||
                  std::holds_alternative<Group>(p.node) || std::holds_alternative<Slice>(p.node) ||
                  std::holds_alternative<Distinct>(p.node) ||
                  std::holds_alternative<OrderBy>(p.node);
  // The input touches no slot the pattern may bind, so its rows cannot differ between inputs; the
  // cache key is then empty.
  if (blocking && !substitute && !in.empty() && !in.intersects(scope(p).maybe)) {
    return cache(p, in, graph);
  }
  return std::visit(
      Overloaded{
          [&](const Bgp& n) -> uint32_t { return bgp(n, {}, in, graph); },
          [&](const PathPattern& n) -> uint32_t {
            PathOp op;
            op.subject = term_ref(n.subject);
            op.object = term_ref(n.object);
            op.path = path(n.path);
            op.graph = graph;
            return add(std::move(op));
          },
          [&](const Join& n) -> uint32_t {
            uint32_t left = compile(*n.left, in, graph, substitute);
            // The right side sees the left's slots as input, since left rows flow into it.
            uint32_t right = compile(*n.right, in | scope(*n.left).maybe, graph, substitute);
            return add(JoinOp{left, right, {}, false});
          },
          [&](const LeftJoin& n) -> uint32_t {
            Scope left_scope = scope(*n.left);
            if (!substitute) {
              SlotSet used = mentioned(*n.right);
              if (n.expr) used |= mentioned(*n.expr);
              // Any input slot the optional side or its condition mentions must be certainly bound
              // by the left; otherwise the whole LeftJoin becomes a cache.
              if (!(used & in).subset_of(left_scope.certain)) return cache(p, in, graph);
            }
            uint32_t left = compile(*n.left, in, graph, substitute);
            // The index of the first operator the right side adds, so may_fail scans only that
            // side.
            uint32_t first = static_cast<uint32_t>(plan_.ops.size());
            uint32_t right = compile(*n.right, in | left_scope.maybe, graph, substitute);
            LeftJoinOp op;
            op.left = left;
            op.right = right;
            if (n.expr) {
              std::vector<const Expr*> conjuncts;
              split_conjuncts(*n.expr, conjuncts);
              size_t all = conjuncts.size();
              // guard removes the conjuncts it takes. If none were taken, the whole condition is
              // kept; if some remain, they are rejoined; if none remain, there is no condition.
              if (!may_fail(first)) op.guard = guard(conjuncts, scope(*n.right).maybe, graph);
              if (conjuncts.size() == all) {
                op.expr = expr(*n.expr, graph);
              } else if (!conjuncts.empty()) {
                op.expr = conjunction(conjuncts, graph);
              }
            }
            return add(std::move(op));
          },
          [&](const Filter& n) -> uint32_t {
            // Input slots that the condition mentions and the inner pattern may leave unbound
            // would change its result, so the Filter becomes a cache.
            if (!substitute && !(mentioned(n.expr) & in).subset_of(scope(*n.inner).certain)) {
              return cache(p, in, graph);
            }
            std::vector<const Expr*> conjuncts;
            split_conjuncts(n.expr, conjuncts);
            // Directly over a BGP, the conjuncts are placed between the BGP's steps; guard runs
            // first and takes its share.
            if (const Bgp* b = std::get_if<Bgp>(&n.inner->node)) {
              std::optional<Guard> g = guard(conjuncts, scope(*n.inner).maybe, graph);
              return guarded(bgp(*b, std::move(conjuncts), in, graph), std::move(g));
            }
            uint32_t first = static_cast<uint32_t>(plan_.ops.size());
            uint32_t child = compile(*n.inner, in, graph, substitute);
            size_t all = conjuncts.size();
            std::optional<Guard> g;
            if (!may_fail(first)) g = guard(conjuncts, scope(*n.inner).maybe, graph);
            if (!conjuncts.empty()) {
              child = add(FilterOp{child, conjuncts.size() == all ? expr(n.expr, graph)
                                                                  : conjunction(conjuncts, graph)});
            }
            return guarded(child, std::move(g));
          },
          [&](const Union& n) -> uint32_t {
            uint32_t left = compile(*n.left, in, graph, substitute);
            uint32_t right = compile(*n.right, in, graph, substitute);
            return add(UnionOp{left, right, {}, false});
          },
          [&](const Graph& n) -> uint32_t { return this->graph(n, in, graph, substitute); },
          [&](const Extend& n) -> uint32_t {
            if (!substitute && !(mentioned(n.expr) & in).subset_of(scope(*n.inner).certain)) {
              return cache(p, in, graph);
            }
            uint32_t child = compile(*n.inner, in, graph, substitute);
            // The target slot is recorded in computed_slots.
            uint32_t target = slot(n.var.name);
            plan_.computed_slots.push_back(target);
            return add(ExtendOp{child, target, expr(n.expr, graph)});
          },
          [&](const Minus& n) -> uint32_t {
            if (!substitute && !(mentioned(*n.right) & in).subset_of(scope(*n.left).certain)) {
              return cache(p, in, graph);
            }
            MinusOp op;
            op.left = compile(*n.left, in, graph, substitute);
            // The right side is compiled without input and never substituting. Rows are compared
            // on its in-scope slots, generated and blank ones excepted.
            op.right = compile(*n.right, SlotSet{}, graph, false);
            user_slots(*n.right).for_each([&](uint32_t s) { op.shared.push_back(s); });
            return add(std::move(op));
          },
          [&](const Values& n) -> uint32_t {
            ValuesOp op;
            for (const Variable& v : n.vars) op.slots.push_back(slot(v.name));
            for (const auto& row : n.rows) {
              std::vector<TermId> ids;
              for (const std::optional<RdfTerm>& t : row) {
                // An unbound cell becomes NO_TERM_ID.
                ids.push_back(t ? dataset_.encode_term(*t) : NO_TERM_ID);
              }
              op.rows.push_back(std::move(ids));
            }
            return add(std::move(op));
          },
          [&](const OrderBy& n) -> uint32_t {
            OrderOp op;
            op.child = compile(*n.inner, in, graph, substitute);
            for (const OrderKey& k : n.keys) op.keys.push_back({expr(k.expr, graph), k.descending});
            return add(std::move(op));
          },
          [&](const Project& n) -> uint32_t {
            ProjectOp op;
            SlotSet projected;
            for (const Variable& v : n.vars) {
              uint32_t s = slot(v.name);
              op.slots.push_back(s);
              projected.add(s);
            }
            // Only the projected input slots reach the child; the rest are hidden below the
            // projection.
            SlotSet pass = in & projected;
            pass.for_each([&](uint32_t s) { op.pass.push_back(s); });
            op.child = compile(*n.inner, pass, graph, substitute);
            return add(std::move(op));
          },
          [&](const Distinct& n) -> uint32_t {
            if (!substitute) {
              Scope s = scope(*n.inner);
              // An input slot the inner pattern might bind but does not always bind would change
              // which rows are duplicates, so the Distinct becomes a cache.
              if (!(in & s.maybe).subset_of(s.certain)) return cache(p, in, graph);
            }
            uint32_t child = compile(*n.inner, in, graph, substitute);
            return add(DistinctOp{child, {}});
          },
          [&](const Reduced& n) -> uint32_t { return compile(*n.inner, in, graph, substitute); },
          [&](const Slice& n) -> uint32_t {
            if (!substitute && in.intersects(scope(*n.inner).maybe)) return cache(p, in, graph);
            SliceOp op;
            op.child = compile(*n.inner, in, graph, substitute);
            op.offset = n.start;
            op.limit = n.length;
            return add(std::move(op));
          },
          [&](const Group& n) -> uint32_t {
            // The group's child is compiled without input; an input that overlaps the group's
            // scope makes the Group a cache.
            if (!substitute && in.intersects(scope(p).maybe)) return cache(p, in, graph);
            GroupOp op;
            op.child = compile(*n.inner, SlotSet{}, graph, false);
            for (const GroupKey& k : n.keys) {
              GroupKeyRef key{expr(k.expr, graph), std::nullopt};
              if (k.var) {
                // The key's slot is its AS variable, or the variable itself when the key is a
                // plain variable; otherwise the key has none.
                key.slot = slot(k.var->name);
              } else if (const Variable* v = std::get_if<Variable>(&k.expr.value)) {
                key.slot = slot(v->name);
              }
              op.keys.push_back(std::move(key));
            }
            for (const AggregateBinding& b : n.aggregates) {
              AggregateRef a;
              a.kind = b.aggregate.kind;
              a.distinct = b.aggregate.distinct;
              // An aggregate with no argument, such as COUNT(*), is a star.
              a.star = b.aggregate.args.empty();
              if (!a.star) a.arg = expr(b.aggregate.args[0], graph);
              a.separator = b.aggregate.separator;
              a.slot = slot(b.var.name);
              op.aggregates.push_back(std::move(a));
            }
            return add(std::move(op));
          },
          [&](const Service& n) -> uint32_t { return add(ServiceOp{n.silent, false, {}}); },
      },
      p.node);
}

// Sorts the conjuncts three ways. A repeatable conjunct that mentions no slot in `bound` becomes a
// test. For the other repeatable ones, the slots they need but `bound` lacks become required.
// Non-repeatable conjuncts stay. For example, with bound {?x}: ?y > 3 becomes a test, and ?x = ?y
// stays but requires ?y. When there is nothing to test or require, it returns none and leaves
// `conjuncts` untouched.
std::optional<Guard> Compiler::guard(std::vector<const Expr*>& conjuncts, const SlotSet& bound,
                                     const GraphRef& graph) {
  std::vector<const Expr*> tests, rest;
  SlotSet required;
  for (const Expr* c : conjuncts) {
    if (!repeatable(*c)) {
      rest.push_back(c);
    } else if (!mentioned(*c).intersects(bound)) {
      tests.push_back(c);
    } else {
      std::vector<Variable> needed;
      error_variables(*c, needed);
      slots_of(needed).for_each([&](uint32_t s) {
        if (!bound.has(s)) required.add(s);
      });
      rest.push_back(c);
    }
  }
  if (tests.empty() && required.empty()) return std::nullopt;
  conjuncts = std::move(rest);
  Guard g;
  required.for_each([&](uint32_t s) { g.required.push_back(s); });
  if (!tests.empty()) g.test = conjunction(tests, graph);
  return g;
}

// True when an operator added since `first` is a SERVICE without SILENT.
bool Compiler::may_fail(uint32_t first) const {
  for (size_t i = first; i < plan_.ops.size(); ++i) {
    const ServiceOp* s = std::get_if<ServiceOp>(&plan_.ops[i]);
    if (s && !s->silent) return true;
  }
  return false;
}

// Needs at least one part; it builds left-nested &&, so a, b, c becomes (a && b) && c.
CExpr Compiler::conjunction(const std::vector<const Expr*>& parts, const GraphRef& graph) {
  CExpr c = expr(*parts[0], graph);
  for (size_t i = 1; i < parts.size(); ++i) {
    CExpr both;
    both.kind = CExpr::Kind::Call;
    both.function = Function::And;
    both.args.push_back(std::move(c));
    both.args.push_back(expr(*parts[i], graph));
    c = std::move(both);
  }
  return c;
}

uint32_t Compiler::guarded(uint32_t child, std::optional<Guard> guard) {
  if (!guard) return child;
  return add(GuardOp{child, std::move(*guard), false});
}

// A constant graph name over a non-empty BGP (filters aside) compiles with a Named GraphRef and no
// GraphOp. Otherwise a GraphOp stores the graph in a hidden slot that the body reads through a
// Slot GraphRef.
uint32_t Compiler::graph(const Graph& g, const SlotSet& in, const GraphRef& outer,
                         bool substitute) {
  const Pattern& body = under_filters(*g.inner);
  const Bgp* b = std::get_if<Bgp>(&body.node);
  // Enumeration is chosen when the body is not a BGP or is an empty BGP.
  bool enumerate = b == nullptr || b->triples.empty();
  if (!g.name.is_variable() && !enumerate) {
    GraphRef named{GraphRef::Kind::Named, dataset_.encode_term(g.name.term()), 0};
    return compile(*g.inner, in, named, substitute);
  }
  GraphOp op;
  // The counter gives each GRAPH its own slot, ".g0", ".g1" and so on, recorded in
  // plan_.graph_slots.
  op.hidden = slot(str_cat(".g", hidden_++));
  plan_.graph_slots.push_back(op.hidden);
  op.enumerate = enumerate;
  if (g.name.is_variable()) {
    op.var = slot(g.name.variable().name);
  } else {
    op.constant = dataset_.encode_term(g.name.term());
  }
  GraphRef inner{GraphRef::Kind::Slot, NO_TERM_ID, op.hidden};
  op.child = compile(*g.inner, in, inner, substitute);
  return add(std::move(op));
}

// Orders the triples greedily: each step takes the unused triple with the lowest cost given what
// is bound so far. A filter is attached to the first step after which all its slots are placed;
// EXISTS filters never are.
uint32_t Compiler::bgp(const Bgp& b, std::vector<const Expr*> filters, const SlotSet& in,
                       const GraphRef& graph) {
  size_t n = b.triples.size();
  std::vector<TripleRef> refs;
  std::vector<SlotSet> vars(n);
  for (size_t i = 0; i < n; ++i) {
    const TriplePattern& t = b.triples[i];
    refs.push_back(TripleRef{term_ref(t.subject), term_ref(t.predicate), term_ref(t.object)});
    std::vector<Variable> v;
    mentioned_variables(Pattern{Bgp{{t}}}, v);
    vars[i] = slots_of(v);
  }
  // Bound for ordering: the input's slots count as bound; for placing filters
  // only what the patterns placed so far bind counts.
  SlotSet bound = in | fixed_;
  SlotSet placed = fixed_;
  auto is_bound = [&](const TermRef& r) {
    switch (r.kind) {
      case TermRef::Kind::Constant:
        return true;
      case TermRef::Kind::Slot:
        return bound.has(r.index);
      case TermRef::Kind::Triple:
        return false;
    }
    return false;
  };
  std::vector<bool> used(n, false);
  std::vector<bool> filter_done(filters.size(), false);
  std::vector<SlotSet> filter_vars;
  for (const Expr* f : filters) filter_vars.push_back(mentioned(*f));
  BgpOp op;
  op.graph = graph;
  for (size_t step = 0; step < n; ++step) {
    size_t best = n;
    // 100 exceeds every cost, so some unused triple is always picked; on equal cost the earliest
    // wins.
    int best_cost = 100;
    for (size_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      bool s = is_bound(refs[i].subject), p = is_bound(refs[i].predicate),
           o = is_bound(refs[i].object);
      // Cheaper first: all three given, then subject with predicate, ...,
      // predicate alone (a scan of the whole predicate), nothing.
      static constexpr int COST[8] = {7, 5, 6, 3, 4, 2, 1, 0};  // index s*4 + p*2 + o
      // Triple-term positions never count as bound. For example, subject alone bound gives index 4
      // and cost 4, predicate alone gives index 2 and cost 6.
      int cost = COST[(s ? 4 : 0) + (p ? 2 : 0) + (o ? 1 : 0)];
      if (cost < best_cost) {
        best_cost = cost;
        best = i;
      }
    }
    used[best] = true;
    BgpOp::Step st;
    st.pattern = refs[best];
    // Both sets take the chosen triple's variables, so later choices and filter placement see them
    // as bound.
    bound |= vars[best];
    placed |= vars[best];
    for (size_t f = 0; f < filters.size(); ++f) {
      if (filter_done[f] || contains_exists(*filters[f]) || !filter_vars[f].subset_of(placed)) {
        continue;
      }
      filter_done[f] = true;
      st.filters.push_back(expr(*filters[f], graph));
    }
    op.steps.push_back(std::move(st));
  }
  // An empty BGP becomes a unit operator, so all its filters wrap it below.
  uint32_t root = n == 0 ? add(UnitOp{}) : add(std::move(op));
  for (size_t f = 0; f < filters.size(); ++f) {
    // Filters never placed, such as EXISTS or those mentioning a slot no triple binds, wrap the
    // result in order.
    if (!filter_done[f]) root = add(FilterOp{root, expr(*filters[f], graph)});
  }
  return root;
}

}  // namespace rdf::sparql
