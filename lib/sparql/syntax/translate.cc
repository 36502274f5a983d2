// Translation of the syntax tree into the algebra (SPARQL 1.1 section 18).
#include "lib/sparql/syntax/translate.h"

#include <algorithm>
#include <utility>

#include "lib/sparql/algebra/walk.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql {
namespace {

using syntax::BindElement;
using syntax::Element;
using syntax::FilterElement;
using syntax::GraphElement;
using syntax::GroupPattern;
using syntax::MinusElement;
using syntax::OptionalElement;
using syntax::PathTriple;
using syntax::ServiceElement;
using syntax::SubSelect;
using syntax::SubSelectElement;
using syntax::TriplesElement;
using syntax::UnionElement;
using syntax::ValuesElement;

template <typename T>
using Result = std::expected<T, TranslateError>;

// The empty BGP is the identity of join and is dropped. This keeps trees shallow, and a group with
// no elements stays one empty BGP.
Pattern join(Pattern left, Pattern right) {
  if (is_empty_bgp(left)) return right;
  if (is_empty_bgp(right)) return left;
  return Pattern{Join{Box<Pattern>(std::move(left)), Box<Pattern>(std::move(right))}};
}

bool contains(const std::vector<Variable>& vars, const Variable& v) {
  return std::find(vars.begin(), vars.end(), v) != vars.end();
}

// The translated group and whether its top is the group's own FILTER (which an
// enclosing OPTIONAL turns into the LeftJoin's expression).
struct GroupResult {
  // own_filter is set only when the group had at least one FILTER; its pattern is then a Filter
  // node.
  Pattern pattern;
  bool own_filter = false;
};

// The counters and blank-node scopes live in the shared context. Translations that use the same
// context draw fresh names and basic-graph-pattern numbers from one sequence.
class Translator {
 public:
  explicit Translator(TranslateContext& context) : ctx_(context) {}

  Result<GroupResult> group(const GroupPattern& g);
  Result<Pattern> select(const SubSelect& s, bool project);

 private:
  // Names begin with '.', which SPARQL variable syntax cannot write. With next_variable at 3,
  // fresh('p') gives ".p3".
  Variable fresh(char kind) { return Variable{str_cat(".", kind, ctx_.next_variable++)}; }
  Result<Pattern> triples(const std::vector<const PathTriple*>& run, size_t offset);
  void add_path(const TermPattern& x, const PathExpr& path, const TermPattern& y, Bgp& current,
                Pattern& result);
  bool check_blank(const TermPattern& t, uint32_t bgp);
  Result<Pattern> element(Pattern g, const Element& e);
  bool replace_aggregates(Expr& e, std::vector<AggregateBinding>& out);

  TranslateContext& ctx_;
  std::string blank_error_;
};

// A blank-node label may appear in only one basic graph pattern. Its first use records the pattern
// number in blank_scopes, and a use under another number fails. Triple terms are checked part by
// part. For example, in "_:x :p 1 . OPTIONAL { ... } _:x :q 2", the two runs get different
// numbers, so this is an error.
bool Translator::check_blank(const TermPattern& t, uint32_t bgp) {
  if (t.is_triple()) {
    const TripleTermPattern& tt = t.triple();
    return check_blank(*tt.subject, bgp) && check_blank(*tt.predicate, bgp) &&
           check_blank(*tt.object, bgp);
  }
  if (!t.is_term() || !t.term().is_blank()) return true;
  const std::string& label = t.term().blank().label;
  if (!label.empty() && label[0] == '.') return true;  // made by the parser: unique
  auto [it, inserted] = ctx_.blank_scopes.try_emplace(label, bgp);
  if (inserted || it->second == bgp) return true;
  blank_error_ = str_cat("blank node _:", label, " is used in two basic graph patterns");
  return false;
}

void Translator::add_path(const TermPattern& x, const PathExpr& path, const TermPattern& y,
                          Bgp& current, Pattern& result) {
  // A single link becomes a plain triple, and an inverted single link becomes a triple with its
  // ends swapped. Both stay in the current BGP.
  if (const PathLink* link = std::get_if<PathLink>(&path.value)) {
    current.triples.push_back(TriplePattern{x, TermPattern{make_iri(link->iri)}, y});
    return;
  }
  if (const PathInverse* inv = std::get_if<PathInverse>(&path.value)) {
    if (const PathLink* link = std::get_if<PathLink>(&inv->inner->value)) {
      current.triples.push_back(TriplePattern{y, TermPattern{make_iri(link->iri)}, x});
      return;
    }
  }
  // A sequence is split through a fresh variable. "?s :a/^:b ?o" becomes "?s :a ?.p0" and "?o :b
  // ?.p0", both in one BGP.
  if (const PathSequence* seq = std::get_if<PathSequence>(&path.value)) {
    TermPattern middle{fresh('p')};
    add_path(x, *seq->left, middle, current, result);
    add_path(middle, *seq->right, y, current, result);
    return;
  }
  // Any other path first flushes the triples gathered so far, so the order of the joins follows
  // the source.
  if (!current.triples.empty()) {
    result = join(std::move(result), Pattern{std::move(current)});
    current = Bgp{};
  }
  result = join(std::move(result), Pattern{PathPattern{x, path, y}});
}

Result<Pattern> Translator::triples(const std::vector<const PathTriple*>& run, size_t offset) {
  // Every triple in the run shares one basic-graph-pattern number for the blank-node scope check.
  uint32_t bgp = ctx_.next_bgp++;
  Pattern result = empty_bgp();
  Bgp current;
  for (const PathTriple* t : run) {
    if (!check_blank(t->subject, bgp) || !check_blank(t->predicate, bgp) ||
        !check_blank(t->object, bgp)) {
      // The error offset is the run's first element, not the offending triple.
      return std::unexpected(TranslateError{offset, blank_error_});
    }
    if (t->path) {
      add_path(t->subject, *t->path, t->object, current, result);
    } else {
      current.triples.push_back(TriplePattern{t->subject, t->predicate, t->object});
    }
  }
  if (!current.triples.empty()) result = join(std::move(result), Pattern{std::move(current)});
  return result;
}

Result<Pattern> Translator::element(Pattern g, const Element& e) {
  // When the optional group's top is its own FILTER, that filter becomes the LeftJoin condition,
  // so it can see variables from g.
  if (const OptionalElement* opt = std::get_if<OptionalElement>(&e)) {
    Result<GroupResult> r = group(*opt->group);
    if (!r) return std::unexpected(std::move(r.error()));
    if (r->own_filter) {
      Filter& f = std::get<Filter>(r->pattern.node);
      return Pattern{LeftJoin{Box<Pattern>(std::move(g)), std::move(f.inner), std::move(f.expr)}};
    }
    return Pattern{
        LeftJoin{Box<Pattern>(std::move(g)), Box<Pattern>(std::move(r->pattern)), std::nullopt}};
  }
  if (const MinusElement* minus = std::get_if<MinusElement>(&e)) {
    Result<GroupResult> r = group(*minus->group);
    if (!r) return std::unexpected(std::move(r.error()));
    return Pattern{Minus{Box<Pattern>(std::move(g)), Box<Pattern>(std::move(r->pattern))}};
  }
  if (const BindElement* bind = std::get_if<BindElement>(&e)) {
    std::vector<Variable> scope;
    in_scope_variables(g, scope);
    // Scope is checked against g only, the pattern built so far. A variable bound later in the
    // same group is not seen.
    if (contains(scope, bind->var)) {
      return std::unexpected(TranslateError{
          bind->offset, str_cat("BIND assigns ?", bind->var.name, ", which is already in scope")});
    }
    return Pattern{Extend{Box<Pattern>(std::move(g)), bind->var, bind->expr}};
  }
  // The alternatives nest to the left, and each branch keeps its own FILTER inside. A single-group
  // element is simply joined.
  if (const UnionElement* u = std::get_if<UnionElement>(&e)) {
    Result<GroupResult> first = group(u->groups[0]);
    if (!first) return std::unexpected(std::move(first.error()));
    Pattern a = std::move(first->pattern);
    for (size_t i = 1; i < u->groups.size(); ++i) {
      Result<GroupResult> next = group(u->groups[i]);
      if (!next) return std::unexpected(std::move(next.error()));
      a = Pattern{Union{Box<Pattern>(std::move(a)), Box<Pattern>(std::move(next->pattern))}};
    }
    return join(std::move(g), std::move(a));
  }
  if (const GraphElement* graph = std::get_if<GraphElement>(&e)) {
    Result<GroupResult> r = group(*graph->group);
    if (!r) return std::unexpected(std::move(r.error()));
    return join(std::move(g), Pattern{Graph{graph->name, Box<Pattern>(std::move(r->pattern))}});
  }
  if (const ServiceElement* service = std::get_if<ServiceElement>(&e)) {
    Result<GroupResult> r = group(*service->group);
    if (!r) return std::unexpected(std::move(r.error()));
    return join(std::move(g), Pattern{Service{service->name, Box<Pattern>(std::move(r->pattern)),
                                              service->silent}});
  }
  if (const ValuesElement* values = std::get_if<ValuesElement>(&e)) {
    return join(std::move(g), Pattern{values->values});
  }
  // Every other element kind has been handled, so only a subquery remains; it is translated with
  // its own projection.
  const SubSelectElement& sub = std::get<SubSelectElement>(e);
  Result<Pattern> r = select(*sub.query, true);
  if (!r) return r;
  return join(std::move(g), std::move(*r));
}

Result<GroupResult> Translator::group(const GroupPattern& g) {
  // FILTERs from anywhere in the group are collected here. They wrap the whole group at the end,
  // whatever their position.
  std::vector<const Expr*> filters;
  Pattern result = empty_bgp();
  const std::vector<Element>& elements = g.elements;
  size_t i = 0;
  while (i < elements.size()) {
    const Element& e = elements[i];
    if (const FilterElement* f = std::get_if<FilterElement>(&e)) {
      filters.push_back(&f->expr);
      ++i;
      continue;
    }
    if (const TriplesElement* t = std::get_if<TriplesElement>(&e)) {
      // Triples separated only by FILTERs form one basic graph pattern.
      std::vector<const PathTriple*> run;
      size_t offset = t->offset;
      while (i < elements.size()) {
        if (const TriplesElement* more = std::get_if<TriplesElement>(&elements[i])) {
          for (const PathTriple& pt : more->triples) run.push_back(&pt);
        } else if (const FilterElement* f = std::get_if<FilterElement>(&elements[i])) {
          filters.push_back(&f->expr);
        } else {
          break;
        }
        ++i;
      }
      Result<Pattern> a = triples(run, offset);
      if (!a) return std::unexpected(std::move(a.error()));
      result = join(std::move(result), std::move(*a));
      continue;
    }
    Result<Pattern> next = element(std::move(result), e);
    if (!next) return std::unexpected(std::move(next.error()));
    result = std::move(*next);
    ++i;
  }
  if (filters.empty()) return GroupResult{std::move(result), false};
  // Filters are combined with And in source order: FILTER(a) ... FILTER(b) becomes
  // Filter(And(a,b), group).
  Expr conjunction = *filters[0];
  for (size_t k = 1; k < filters.size(); ++k) {
    conjunction = Expr{Call{Function::And, {std::move(conjunction), *filters[k]}, {}, false}};
  }
  return GroupResult{Pattern{Filter{std::move(conjunction), Box<Pattern>(std::move(result))}},
                     true};
}

// Replaces every aggregate in `e` by a fresh variable bound by the Group.
// False when an aggregate holds another.
bool Translator::replace_aggregates(Expr& e, std::vector<AggregateBinding>& out) {
  // Aggregate arguments are checked first: COUNT(SUM(?x)) returns false. Otherwise the aggregate
  // moves into out, and the expression becomes its fresh ?.aN variable.
  if (Aggregate* agg = std::get_if<Aggregate>(&e.value)) {
    for (const Expr& a : agg->args) {
      if (contains_aggregate(a)) return false;
    }
    Variable v = fresh('a');
    out.push_back(AggregateBinding{v, std::move(*agg)});
    e.value = std::move(v);
    return true;
  }
  if (Call* c = std::get_if<Call>(&e.value)) {
    for (Expr& a : c->args) {
      if (!replace_aggregates(a, out)) return false;
    }
  }
  return true;
}

Result<Pattern> Translator::select(const SubSelect& s, bool project) {
  Result<GroupResult> where = group(s.where);
  if (!where) return std::unexpected(std::move(where.error()));
  Pattern p = std::move(where->pattern);
  const syntax::SolutionModifiers& m = s.modifiers;

  // Copies are taken because aggregates are rewritten in place while s stays const.
  std::vector<syntax::SelectItem> items = s.select.items;
  std::vector<Expr> having = m.having;
  std::vector<OrderKey> order = m.order_by;
  // Aggregation applies when there is a GROUP BY, or when any select expression, HAVING or ORDER
  // BY contains an aggregate. SELECT (COUNT(*) AS ?n) with no GROUP BY still groups.
  bool aggregated = !m.group_by.empty();
  for (const syntax::SelectItem& item : items) {
    if (item.expr && contains_aggregate(*item.expr)) aggregated = true;
  }
  for (const Expr& h : having) aggregated = aggregated || contains_aggregate(h);
  for (const OrderKey& k : order) aggregated = aggregated || contains_aggregate(k.expr);

  if (aggregated) {
    // Only a projecting SELECT rejects '*'. Bodies of other query forms pass project as false.
    if (s.select.star && project) {
      return std::unexpected(
          TranslateError{s.offset, "SELECT * cannot be used with GROUP BY or aggregates"});
    }
    // Only plain-variable keys and "(expr AS ?v)" keys become selectable; an expression key
    // without AS adds nothing.
    std::vector<Variable> keys;
    for (const GroupKey& k : m.group_by) {
      if (k.var) {
        add_variable(keys, *k.var);
      } else if (const Variable* v = std::get_if<Variable>(&k.expr.value)) {
        add_variable(keys, *v);
      }
    }
    std::vector<AggregateBinding> aggregates;
    const char* nested = "an aggregate cannot contain another aggregate";
    // visible grows item by item, so a later item may use an earlier AS variable: SELECT (SUM(?x)
    // AS ?s) (?s*2 AS ?d).
    std::vector<Variable> visible = keys;
    for (syntax::SelectItem& item : items) {
      if (!item.expr) {
        if (!contains(keys, item.var)) {
          return std::unexpected(TranslateError{
              item.offset, str_cat("?", item.var.name,
                                   " is selected but is neither a group key nor an aggregate")});
        }
        continue;
      }
      if (!replace_aggregates(*item.expr, aggregates)) {
        return std::unexpected(TranslateError{item.offset, nested});
      }
      std::vector<Variable> used;
      expression_variables(*item.expr, used);
      for (const Variable& v : used) {
        // Generated variables, such as the ?.aN replacing aggregates, are always allowed.
        if (!is_generated(v) && !contains(visible, v)) {
          return std::unexpected(TranslateError{
              item.offset,
              str_cat("?", v.name, " is used outside an aggregate but is not a group key")});
        }
      }
      visible.push_back(item.var);
    }
    for (Expr& h : having) {
      if (!replace_aggregates(h, aggregates)) {
        return std::unexpected(TranslateError{s.offset, nested});
      }
    }
    for (OrderKey& k : order) {
      if (!replace_aggregates(k.expr, aggregates)) {
        return std::unexpected(TranslateError{s.offset, nested});
      }
    }
    // The Group holds every aggregate found in the select items, HAVING and ORDER BY.
    p = Pattern{Group{Box<Pattern>(std::move(p)), m.group_by, std::move(aggregates)}};
  }
  // Each HAVING becomes its own Filter above the Group. The VALUES of the query is joined after
  // them.
  for (Expr& h : having) p = Pattern{Filter{std::move(h), Box<Pattern>(std::move(p))}};
  if (s.values) p = join(std::move(p), Pattern{*s.values});

  std::vector<Variable> projected;
  // '*' projects all in-scope variables except generated ones such as path midpoints and aggregate
  // variables.
  if (s.select.star) {
    std::vector<Variable> all;
    in_scope_variables(p, all);
    for (Variable& v : all) {
      if (!is_generated(v)) projected.push_back(std::move(v));
    }
  } else {
    std::vector<Variable> scope;
    // Scope is taken once, before any Extend, and projected also catches two items with the same
    // AS variable.
    in_scope_variables(p, scope);
    for (syntax::SelectItem& item : items) {
      if (item.expr) {
        if (contains(scope, item.var) || contains(projected, item.var)) {
          return std::unexpected(TranslateError{
              item.offset, str_cat("?", item.var.name, " is assigned by AS but already in scope")});
        }
        p = Pattern{Extend{Box<Pattern>(std::move(p)), item.var, std::move(*item.expr)}};
      }
      add_variable(projected, item.var);
    }
  }
  // OrderBy sits below Project, so sort keys can use variables that are not projected. Distinct
  // and Reduced sit above Project, and Slice is outermost, with the offset defaulting to 0.
  if (!order.empty()) p = Pattern{OrderBy{Box<Pattern>(std::move(p)), std::move(order)}};
  if (project) p = Pattern{Project{Box<Pattern>(std::move(p)), std::move(projected)}};
  if (s.select.distinct) p = Pattern{Distinct{Box<Pattern>(std::move(p))}};
  if (s.select.reduced) p = Pattern{Reduced{Box<Pattern>(std::move(p))}};
  if (m.limit || m.offset) {
    p = Pattern{Slice{Box<Pattern>(std::move(p)), m.offset.value_or(0), m.limit}};
  }
  return p;
}

}  // namespace

// Translates one group and discards the own_filter flag.
std::expected<Pattern, TranslateError> translate_group(const syntax::GroupPattern& group,
                                                       TranslateContext& context) {
  Translator t(context);
  Result<GroupResult> r = t.group(group);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(r->pattern);
}

std::expected<Query, TranslateError> translate_query(syntax::QueryAst&& ast,
                                                     TranslateContext& context) {
  Translator t(context);
  Query q;
  q.form = ast.form;
  // Only SELECT projects; the bodies of the other forms keep all their variables.
  Result<Pattern> p = t.select(ast.body, ast.form == QueryForm::Select);
  if (!p) return std::unexpected(std::move(p.error()));
  q.pattern = std::move(*p);
  q.construct_template = std::move(ast.construct_template);
  if (ast.form == QueryForm::Describe) {
    // DESCRIBE * targets every non-generated variable in scope in the translated pattern.
    if (ast.describe_star) {
      std::vector<Variable> all;
      in_scope_variables(q.pattern, all);
      for (Variable& v : all) {
        if (!is_generated(v)) q.describe_targets.push_back(TermPattern{std::move(v)});
      }
    } else {
      q.describe_targets = std::move(ast.describe_targets);
    }
  }
  q.default_graphs = std::move(ast.default_graphs);
  q.named_graphs = std::move(ast.named_graphs);
  q.base = std::move(ast.base);
  return q;
}

}  // namespace rdf::sparql
