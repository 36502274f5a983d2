// Running a query with SHACL pre-binding: check, rewrite, initial bindings, evaluation.
#include "src/sparql/run_query.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/sparql/prebinding.h"

namespace shacl {

namespace sp = rdf::sparql;

namespace {

// A template position, searched into triple terms: subjects and objects take IRIs and
// literals, predicates IRIs only. A value that cannot stand in its position keeps the variable.
sp::TermPattern substitute_template_term(const sp::TermPattern& t, BindingLookup lookup,
                                         bool predicate) {
  if (t.is_variable()) {
    std::optional<rdf::RdfTerm> value = lookup(t.variable().name);
    if (value && (value->is_iri() || (!predicate && value->is_literal()))) {
      return value_pattern(std::move(*value));
    }
    return t;
  }
  if (!t.is_triple()) return t;
  const sp::TripleTermPattern& tt = t.triple();
  return sp::TermPattern{sp::TripleTermPattern{
      sp::Box<sp::TermPattern>(substitute_template_term(*tt.subject, lookup, false)),
      sp::Box<sp::TermPattern>(substitute_template_term(*tt.predicate, lookup, true)),
      sp::Box<sp::TermPattern>(substitute_template_term(*tt.object, lookup, false))}};
}

std::vector<sp::TriplePattern> substitute_template(const std::vector<sp::TriplePattern>& triples,
                                                   BindingLookup lookup) {
  std::vector<sp::TriplePattern> out;
  out.reserve(triples.size());
  for (const sp::TriplePattern& t : triples) {
    out.push_back(sp::TriplePattern{substitute_template_term(t.subject, lookup, false),
                                    substitute_template_term(t.predicate, lookup, true),
                                    substitute_template_term(t.object, lookup, false)});
  }
  return out;
}

// True when `t` is the variable `name` or a triple term that holds it.
bool mentions(const sp::TermPattern& t, std::string_view name) {
  if (t.is_variable()) return t.variable().name == name;
  if (!t.is_triple()) return false;
  const sp::TripleTermPattern& tt = t.triple();
  return mentions(*tt.subject, name) || mentions(*tt.predicate, name) ||
         mentions(*tt.object, name);
}

// True when a subject, predicate or object of the template is the variable `name`, or a triple
// term that holds it.
bool template_mentions(const std::vector<sp::TriplePattern>& triples, std::string_view name) {
  return std::any_of(triples.begin(), triples.end(), [&](const sp::TriplePattern& t) {
    return mentions(t.subject, name) || mentions(t.predicate, name) || mentions(t.object, name);
  });
}

}  // namespace

std::optional<Error> refuse_prebinding(const sp::Query& query,
                                       std::span<const std::string_view> names,
                                       MinusValuesCheck minus_values) {
  if (query.form == sp::QueryForm::Describe) return std::nullopt;
  if (std::optional<std::string_view> refused =
          check_prebinding(query.pattern, names, true, minus_values)) {
    return Error::sparql(rdf::str_cat(*refused, " cannot be combined with SHACL pre-binding"));
  }
  return std::nullopt;
}

RewrittenQuery rewrite_query(const sp::Query& original, BindingLookup written,
                             std::span<const std::string_view> engine_names) {
  RewrittenQuery out;
  sp::Query& rewritten = out.query;
  rewritten.form = original.form;
  rewritten.describe_targets = original.describe_targets;
  rewritten.default_graphs = original.default_graphs;
  rewritten.named_graphs = original.named_graphs;
  rewritten.base = original.base;
  if (original.form == sp::QueryForm::Describe) {
    rewritten.pattern = original.pattern;
    rewritten.construct_template = original.construct_template;
    return out;
  }
  if (original.form == sp::QueryForm::Construct) {
    rewritten.construct_template = substitute_template(original.construct_template, written);
  }
  rewritten.pattern = substitute_pattern(original.pattern, written);
  // Engine-side values take effect only where their variable occurs in the pattern or in the
  // CONSTRUCT template.
  for (std::string_view name : engine_names) {
    if (variable_occurs(rewritten.pattern, name) ||
        template_mentions(rewritten.construct_template, name)) {
      out.used.push_back(name);
    }
  }
  if (original.form == sp::QueryForm::Select && !out.used.empty()) {
    rewritten.pattern = extend_projection(rewritten.pattern, out.used);
  }
  return out;
}

std::expected<QueryResult, Error> run_query(const SparqlQuery& query,
                                            std::span<const PreBinding> bindings,
                                            SparqlDataset& dataset, MinusValuesCheck minus_values) {
  const sp::Query& original = query.algebra;
  std::vector<std::string_view> names;
  names.reserve(bindings.size());
  for (const PreBinding& b : bindings) names.push_back(b.name);
  if (std::optional<Error> refused = refuse_prebinding(original, names, minus_values)) {
    return std::unexpected(std::move(*refused));
  }

  // Blank nodes and triple terms go to the engine; IRIs and literals into the query.
  std::vector<PreBinding> engine_side;
  std::vector<PreBinding> written;
  for (const PreBinding& b : bindings) {
    (b.value.is_blank() || b.value.is_triple() ? engine_side : written).push_back(b);
  }
  std::vector<std::string_view> engine_names;
  for (const PreBinding& b : engine_side) engine_names.push_back(b.name);
  RewrittenQuery rewritten = rewrite_query(
      original, [&](std::string_view name) { return lookup_binding(written, name); },
      engine_names);
  sp::InitialBindings initial;
  for (std::string_view name : rewritten.used) {
    initial.emplace_back(std::string(name), *lookup_binding(engine_side, name));
  }

  std::expected<QueryResult, rdf::Error> result =
      sp::evaluate_query(rewritten.query, dataset, initial, sp::EvalOptions{});
  if (!result) return std::unexpected(Error::sparql(result.error().message()));
  return std::move(*result);
}

}  // namespace shacl
