// SPARQL-based constraints (sh:sparql), SPARQL-based custom components and SPARQL targets:
// queries run through the SPARQL bridge with SHACL's pre-bound variables, solutions turned
// into results and focus nodes.
#include <string>
#include <vector>

#include "src/model/term_export.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/query_rows.h"
#include "src/validate/components.h"
#include "src/validate/extensions.h"
#include "src/validate/message_template.h"

namespace shacl {

namespace {

// The store's id of the term a row binds to `name`; none when unbound or unknown to the store.
std::optional<TermId> bound_id(const TermStore& store, const SolutionRow& row,
                               std::string_view name) {
  const rdf::RdfTerm* term = row_binding(row, name);
  if (term == nullptr) return std::nullopt;
  return find_term(store, *term);
}

// The result of one sh:sparql solution on `focus`.
ValidationResult sparql_result(const ConstraintCall& call, const PreparedQuery& query,
                               const SolutionRow& row, TermId focus,
                               const SparqlMessageScope& scope) {
  const TermStore& terms = call.terms();
  ValidationResult r;
  r.component = call.vocab().sh_SPARQLConstraintComponent;
  r.source_shape = call.shape.node;
  r.source_constraint = query.node;
  r.severity = query.severity.value_or(call.shape.severity);
  r.focus_node = bound_id(terms, row, "this").value_or(focus);
  if (row_binding(row, "value") != nullptr) {
    r.value = bound_id(terms, row, "value");
  } else {
    r.value = r.focus_node;
  }
  r.path = bound_id(terms, row, "path");
  if (!r.path) r.path = call.shape.path_node;
  if (query.messages.empty()) {
    r.messages = call.shape.messages;
  } else {
    TermStore& store = call.store.writable();
    for (TermId message : query.messages) {
      r.messages.push_back(fill_message_template(store, message, [&](std::string_view name) {
        return lookup_sparql_placeholder(scope, name);
      }));
    }
  }
  return r;
}

}  // namespace

std::expected<void, Error> sparql_target_nodes(const RunConfig& config, const Target& target,
                                               RunStore store, std::vector<TermId>& out) {
  if (target.error) return std::unexpected(*target.error);
  if (!target.query) return {};
  const TermStore& terms = store.get();
  std::vector<std::string> variables;
  std::expected<std::vector<SolutionRow>, Error> rows =
      query_rows(*target.query->query, {}, config.data_graph, terms, nullptr, &variables);
  if (!rows) return std::unexpected(std::move(rows.error()));
  for (const SolutionRow& row : *rows) {
    const rdf::RdfTerm* term = row_binding(row, "this");
    // Without ?this, the first variable of the projection that the row binds: a fixed choice,
    // where the row's own order would differ from one process to the next.
    for (size_t i = 0; term == nullptr && i < variables.size(); ++i) {
      term = row_binding(row, variables[i]);
    }
    if (term == nullptr) continue;
    if (std::optional<TermId> id = find_term(terms, *term)) out.push_back(*id);
  }
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Sparql& c) {
  const PreparedQuery& query = c.query;
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    TermId focus = set.focus_nodes[i];
    const TermStore& terms = call.terms();
    rdf::RdfTerm focus_term = export_term(terms, focus);
    rdf::RdfTerm shape_term = export_term(terms, call.shape.node);
    std::string focus_text = render_message_term(focus_term);
    std::string shape_text = render_message_term(shape_term);
    const PreBinding bindings[] = {
        {"this", std::move(focus_term)},
        {"currentShape", std::move(shape_term)},
        {"shapesGraph", rdf::make_iri(std::string(SHAPES_GRAPH_IRI))},
    };
    std::expected<std::vector<SolutionRow>, Error> rows =
        query_rows(*query.query, bindings, call.data(), terms, &call.config.shapes_graph);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (query.ask) {
      // An ASK constraint reports when the answer is false.
      bool answer = !rows->empty();
      rows->clear();
      if (!answer) rows->emplace_back();
    }
    for (const SolutionRow& row : *rows) {
      SparqlMessageScope scope{row, focus_text, shape_text};
      call.results.push_back(sparql_result(call, query, row, focus, scope));
    }
  }
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Custom& c) {
  const CustomConstraint& custom = c.custom;
  const PreparedQuery& query = custom.query;
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    std::span<const TermId> row = set.row(i);
    if (row.empty()) continue;
    std::vector<PreBinding> bindings;
    bindings.reserve(2 + custom.parameters.size());
    bindings.push_back({"this", export_term(call.terms(), set.focus_nodes[i])});
    bindings.push_back({"value", rdf::RdfTerm{}});
    for (const ParameterBinding& p : custom.parameters) {
      bindings.push_back({p.name, export_term(call.terms(), p.value)});
    }
    for (TermId v : row) {
      bindings[1].value = export_term(call.terms(), v);
      std::expected<std::vector<SolutionRow>, Error> rows =
          query_rows(*query.query, bindings, call.data(), call.terms(), nullptr);
      if (!rows) return std::unexpected(std::move(rows.error()));
      // A SELECT validator reports when it returns rows, an ASK validator when it says false.
      if (rows->empty() != query.ask) continue;
      ValidationResult& r = call.value_result(i, custom.component, v);
      if (!query.messages.empty()) {
        CustomMessageScope scope{rows->empty() ? nullptr : &rows->front(), bindings};
        TermStore& store = call.store.writable();
        r.messages.clear();
        for (TermId message : query.messages) {
          r.messages.push_back(fill_message_template(store, message, [&](std::string_view name) {
            return lookup_custom_placeholder(scope, name);
          }));
        }
      }
    }
  }
  return {};
}

}  // namespace shacl
