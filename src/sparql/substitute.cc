// Substitution of pre-bound values into the algebra, node by node.
#include "src/sparql/substitute.h"

#include <functional>
#include <utility>

#include "lib/sparql/algebra/overloaded.h"
#include "lib/term/vocab.h"

namespace shacl {

namespace sp = rdf::sparql;

namespace {

// No IRI of a document or a query begins with a control character.
constexpr std::string_view MARKER_PREFIX = "\x01shacl-parameter:";

// A marker is an IRI whose text starts with MARKER_PREFIX, which is exactly what parameter_marker
// builds, so only such markers turn into parameter variables here.
bool is_marker(const rdf::RdfTerm& t) {
  return t.is_iri() && t.iri().text.starts_with(MARKER_PREFIX);
}

// The parameter variable a marker stands for.
sp::Variable marker_variable(const rdf::RdfTerm& marker) {
  // Drops the prefix to recover the name: parameter_marker("x") comes back as
  // parameter_variable("x").
  return sp::parameter_variable(std::string_view(marker.iri().text).substr(MARKER_PREFIX.size()));
}

// The answer for a variable in a subject or object position: an IRI or a literal.
std::optional<rdf::RdfTerm> constant_for(const sp::Variable& v, BindingLookup lookup) {
  // An answer that is a blank node or a triple term counts as no answer, so such a variable stays
  // in subject or object position just as an unanswered one does.
  std::optional<rdf::RdfTerm> answer = lookup(v.name);
  if (answer && (answer->is_iri() || answer->is_literal())) return answer;
  return std::nullopt;
}

// A literal answer is written in too: no triple has a literal predicate, so the pattern matches
// nothing, as it would for any value that is not an IRI. Blank nodes and triple terms keep the
// variable (a blank node written into a pattern would read as a fresh variable); the runner
// binds them through the engine, where they match nothing either.
sp::TermPattern substitute_predicate(const sp::TermPattern& term, BindingLookup lookup) {
  // Constant predicates are returned unchanged and the lookup is not asked.
  if (!term.is_variable()) return term;
  std::optional<rdf::RdfTerm> answer = lookup(term.variable().name);
  // A marker answer passes this test as an IRI and becomes its parameter variable in
  // value_pattern.
  if (answer && (answer->is_iri() || answer->is_literal())) {
    return value_pattern(std::move(*answer));
  }
  return term;
}

// Rebuilds a boxed child through substitute_pattern into a new box, leaving the input tree
// untouched.
sp::Box<sp::Pattern> sub(const sp::Box<sp::Pattern>& p, BindingLookup lookup) {
  return sp::Box<sp::Pattern>(substitute_pattern(*p, lookup));
}

// Keeps the count and order of the expressions, so call and aggregate arguments stay positional.
std::vector<sp::Expr> substitute_all(const std::vector<sp::Expr>& exprs, BindingLookup lookup) {
  std::vector<sp::Expr> out;
  out.reserve(exprs.size());
  for (const sp::Expr& e : exprs) out.push_back(substitute_expression(e, lookup));
  return out;
}

// Kind, DISTINCT and separator are copied; only the argument expressions are rewritten.
sp::Aggregate substitute_aggregate(const sp::Aggregate& a, BindingLookup lookup) {
  return sp::Aggregate{a.kind, a.distinct, substitute_all(a.args, lookup), a.separator};
}

// Group keys and aggregate arguments are expressions like any other; a key's own variable
// (GROUP BY (expr AS ?v)) is a target and stays.
sp::Group substitute_group(const sp::Group& g, BindingLookup lookup) {
  // The inner pattern is rewritten first; keys and aggregates are then filled in their original
  // order.
  sp::Group out{sub(g.inner, lookup), {}, {}};
  out.keys.reserve(g.keys.size());
  for (const sp::GroupKey& k : g.keys) {
    out.keys.push_back(sp::GroupKey{substitute_expression(k.expr, lookup), k.var});
  }
  out.aggregates.reserve(g.aggregates.size());
  for (const sp::AggregateBinding& b : g.aggregates) {
    out.aggregates.push_back(
        sp::AggregateBinding{b.var, substitute_aggregate(b.aggregate, lookup)});
  }
  return out;
}

}  // namespace

// Appends the name to the prefix, the reverse of marker_variable; for example,
// parameter_marker("shape") is later written as parameter_variable("shape").
rdf::RdfTerm parameter_marker(std::string_view name) {
  return rdf::make_iri(std::string(MARKER_PREFIX).append(name));
}

// Every substituted value goes through here, so a marker answer lands as a variable while an
// ordinary IRI or literal lands as a constant.
sp::TermPattern value_pattern(rdf::RdfTerm value) {
  if (is_marker(value)) {
    return sp::TermPattern{marker_variable(value)};
  }
  return sp::TermPattern{std::move(value)};
}

// Works like value_pattern but for expression positions.
sp::Expr value_expression(rdf::RdfTerm value) {
  if (is_marker(value)) {
    return sp::Expr{marker_variable(value)};
  }
  return sp::Expr{std::move(value)};
}

// A linear scan in which the first binding with the name wins when names repeat; an absent name
// gives nullopt, which keeps the variable.
std::optional<rdf::RdfTerm> lookup_binding(std::span<const PreBinding> bindings,
                                           std::string_view name) {
  for (const PreBinding& b : bindings) {
    if (b.name == name) return b.value;
  }
  return std::nullopt;
}

sp::TermPattern substitute_term_pattern(const sp::TermPattern& term, BindingLookup lookup) {
  if (!term.is_variable()) return term;  // constants and triple-term patterns stay as written
  // Only IRI and literal answers replace the variable; see constant_for.
  if (std::optional<rdf::RdfTerm> value = constant_for(term.variable(), lookup)) {
    return value_pattern(std::move(*value));
  }
  return term;
}

sp::Expr substitute_expression(const sp::Expr& expr, BindingLookup lookup) {
  // Each alternative builds a fresh Expr, recursing into arguments and EXISTS patterns.
  return std::visit(
      sp::Overloaded{
          [&](const sp::Variable& v) -> sp::Expr {
            // An IRI or literal answer replaces the variable; a marker becomes its parameter
            // variable through value_expression.
            if (std::optional<rdf::RdfTerm> value = constant_for(v, lookup)) {
              return value_expression(std::move(*value));
            }
            return sp::Expr{v};
          },
          [&](const rdf::RdfTerm& t) -> sp::Expr { return sp::Expr{t}; },
          [&](const sp::Call& c) -> sp::Expr {
            return sp::Expr{
                sp::Call{c.function, substitute_all(c.args, lookup), c.iri, c.distinct}};
          },
          [&](const sp::Bound& b) -> sp::Expr {
            // Any answer at all makes BOUND true, including a blank node or triple term that
            // constant_for would not write in; with VariableSeen this is also where a BOUND
            // occurrence gets recorded.
            if (lookup(b.var.name)) {
              return sp::Expr{rdf::make_typed_literal("true", std::string(rdf::XSD_BOOLEAN))};
            }
            return sp::Expr{b};
          },
          [&](const sp::Exists& e) -> sp::Expr {
            // The EXISTS pattern is rewritten recursively, and the negation flag is kept.
            return sp::Expr{sp::Exists{sub(e.pattern, lookup), e.negated}};
          },
          [&](const sp::Aggregate& a) -> sp::Expr {
            return sp::Expr{substitute_aggregate(a, lookup)};
          },
      },
      expr.value);
}

sp::Pattern substitute_pattern(const sp::Pattern& pattern, BindingLookup lookup) {
  // Each node kind is rebuilt; leaves that hold no variables to rewrite are copied whole.
  return std::visit(
      sp::Overloaded{
          [&](const sp::Bgp& b) -> sp::Pattern {
            sp::Bgp out;
            out.triples.reserve(b.triples.size());
            for (const sp::TriplePattern& t : b.triples) {
              // Subject, predicate, object: the order in which a lookup is asked.
              sp::TermPattern s = substitute_term_pattern(t.subject, lookup);
              // Predicates take their own rule, under which a literal answer is written in as
              // well.
              sp::TermPattern p = substitute_predicate(t.predicate, lookup);
              sp::TermPattern o = substitute_term_pattern(t.object, lookup);
              out.triples.push_back(sp::TriplePattern{std::move(s), std::move(p), std::move(o)});
            }
            return sp::Pattern{std::move(out)};
          },
          [&](const sp::PathPattern& p) -> sp::Pattern {
            // The path expression itself is kept; only its two ends are substituted.
            sp::TermPattern s = substitute_term_pattern(p.subject, lookup);
            sp::TermPattern o = substitute_term_pattern(p.object, lookup);
            return sp::Pattern{sp::PathPattern{std::move(s), p.path, std::move(o)}};
          },
          [&](const sp::Join& j) -> sp::Pattern {
            // Naming the left result first makes the lookup see left before right, because C++
            // leaves the evaluation order of constructor arguments unspecified.
            auto left = sub(j.left, lookup);
            return sp::Pattern{sp::Join{std::move(left), sub(j.right, lookup)}};
          },
          [&](const sp::LeftJoin& j) -> sp::Pattern {
            auto left = sub(j.left, lookup);
            auto right = sub(j.right, lookup);
            std::optional<sp::Expr> e;
            // An absent LEFT JOIN condition stays absent.
            if (j.expr) e = substitute_expression(*j.expr, lookup);
            return sp::Pattern{sp::LeftJoin{std::move(left), std::move(right), std::move(e)}};
          },
          [&](const sp::Filter& f) -> sp::Pattern {
            // The filter expression is rewritten before its inner pattern, which fixes the order
            // of lookups.
            sp::Expr e = substitute_expression(f.expr, lookup);
            return sp::Pattern{sp::Filter{std::move(e), sub(f.inner, lookup)}};
          },
          [&](const sp::Union& u) -> sp::Pattern {
            auto left = sub(u.left, lookup);
            return sp::Pattern{sp::Union{std::move(left), sub(u.right, lookup)}};
          },
          [&](const sp::Graph& g) -> sp::Pattern {
            // The GRAPH name is kept as written, even when it is a variable.
            return sp::Pattern{sp::Graph{g.name, sub(g.inner, lookup)}};
          },
          [&](const sp::Extend& e) -> sp::Pattern {
            // The BIND target e.var is kept; only the bound expression is rewritten.
            auto inner = sub(e.inner, lookup);
            return sp::Pattern{
                sp::Extend{std::move(inner), e.var, substitute_expression(e.expr, lookup)}};
          },
          [&](const sp::Minus& m) -> sp::Pattern {
            auto left = sub(m.left, lookup);
            return sp::Pattern{sp::Minus{std::move(left), sub(m.right, lookup)}};
          },
          [&](const sp::Values& v) -> sp::Pattern { return sp::Pattern{v}; },
          [&](const sp::OrderBy& o) -> sp::Pattern {
            // ORDER BY keys are copied without substitution.
            return sp::Pattern{sp::OrderBy{sub(o.inner, lookup), o.keys}};
          },
          [&](const sp::Project& p) -> sp::Pattern {
            // Any answer, whatever its kind, removes the variable from the projection list, while
            // the inner pattern still asks about it.
            auto inner = sub(p.inner, lookup);
            std::vector<sp::Variable> vars;
            for (const sp::Variable& v : p.vars) {
              if (!lookup(v.name)) vars.push_back(v);  // a bound variable is now a constant
            }
            return sp::Pattern{sp::Project{std::move(inner), std::move(vars)}};
          },
          [&](const sp::Distinct& d) -> sp::Pattern {
            return sp::Pattern{sp::Distinct{sub(d.inner, lookup)}};
          },
          [&](const sp::Reduced& r) -> sp::Pattern {
            return sp::Pattern{sp::Reduced{sub(r.inner, lookup)}};
          },
          [&](const sp::Slice& s) -> sp::Pattern {
            // Offset and limit are copied unchanged.
            return sp::Pattern{sp::Slice{sub(s.inner, lookup), s.start, s.length}};
          },
          [&](const sp::Group& g) -> sp::Pattern {
            return sp::Pattern{substitute_group(g, lookup)};
          },
          [&](const sp::Service& s) -> sp::Pattern {
            // The SERVICE name and the SILENT flag are kept.
            return sp::Pattern{sp::Service{s.name, sub(s.inner, lookup), s.silent}};
          },
      },
      pattern.node);
}

bool variable_occurs(const sp::Pattern& pattern, std::string_view name) {
  // Runs a full rewrite with a lookup that never answers and discards the tree, so every position
  // where a lookup would be asked is visited, including BOUND and projections.
  VariableSeen seen{name};
  // std::ref makes the walk update this `seen`, whose flag is read afterwards.
  substitute_pattern(pattern, std::ref(seen));
  return seen.seen;
}

}  // namespace shacl
