// SPARQL-based constraints (sh:sparql), SPARQL-based custom components and SPARQL targets:
// queries run through the SPARQL bridge with SHACL's pre-bound variables, solutions turned
// into results and focus nodes.
#include <string>
#include <vector>

#include "src/shapes/sparql_query.h"
#include "src/sparql/query_session.h"
#include "src/store/term_export.h"
#include "src/validate/components.h"
#include "src/validate/extensions.h"
#include "src/validate/message_template.h"

namespace shacl {

namespace {

// The session of this thread for the call's run, with or without the shapes graph.
QuerySession& query_session(const ConstraintCall& call, bool with_shapes) {
  ValidationContext& context = call.context;
  if (context.sparql_serial != call.config.serial || context.sparql_store != &call.terms()) {
    context.sparql_with_shapes.reset();
    context.sparql_without_shapes.reset();
    context.sparql_serial = call.config.serial;
    context.sparql_store = &call.terms();
  }
  std::unique_ptr<QuerySession>& session =
      with_shapes ? context.sparql_with_shapes : context.sparql_without_shapes;
  if (!session) {
    session = std::make_unique<QuerySession>(call.data(), call.terms(),
                                             with_shapes ? &call.config.shapes_graph : nullptr);
  }
  return *session;
}

// A message template filled: interned on a thread that may write the store, else pending.
TermId message_id(const ConstraintCall& call, TermId message, PlaceholderLookup lookup) {
  if (call.store.can_write()) return fill_message_template(call.store.writable(), message, lookup);
  std::optional<MessageLiteral> filled = filled_message(call.terms(), message, lookup);
  if (!filled) return message;
  ValidationContext& context = call.context;
  PendingMessage& pending = context.pending_messages.emplace_back();
  pending.literal = std::move(*filled);
  for (size_t f = 0; f < context.frames_used; ++f) {
    pending.constraint_path.push_back(
        static_cast<uint32_t>(context.frames[f]->next_constraint - 1));
  }
  return pending_message_id(context.pending_messages.size() - 1);
}

// The message text of what row `row` binds to a name; none when it binds nothing (or there is
// no such row).
auto row_text(QuerySession& session, const QueryRows& rows, std::optional<size_t> row) {
  return [&session, &rows, row](std::string_view name) -> std::optional<std::string> {
    if (!row) return std::nullopt;
    TermId v = rows.find(*row, name);
    if (v == NO_TERM) return std::nullopt;
    return render_message_term(session.term(v));
  };
}

// The run store's id of a term a solution binds: the store's own, or, for a term the query
// computed, that term interned, so that the result keeps it. Runs whose queries can bind a
// computed term to a result variable stay on the calling thread, which may intern.
TermId kept_id(const ConstraintCall& call, QuerySession& session, TermId id) {
  if (std::optional<TermId> stored = session.store_id(id)) return *stored;
  return intern_term(call.store.writable(), session.term(id), QUERY_BLANK_SCOPE);
}

// Focus node, value and path of the result of solution `row` on `focus` (row none: the empty
// row of a false ASK): ?this, ?value and ?path where the row binds them; else the focus node,
// the focus node and the shape's path.
void read_solution_fields(const ConstraintCall& call, QuerySession& session,
                          const QueryRows& rows, std::optional<size_t> row, TermId focus,
                          ValidationResult& r) {
  auto bound = [&](std::string_view name) -> TermId {
    return row ? rows.find(*row, name) : NO_TERM;
  };
  TermId this_id = bound("this");
  r.focus_node = this_id == NO_TERM ? focus : kept_id(call, session, this_id);
  TermId value = bound("value");
  r.value = value == NO_TERM ? r.focus_node : kept_id(call, session, value);
  TermId path = bound("path");
  r.path = path == NO_TERM ? call.shape.path_node : std::optional(kept_id(call, session, path));
}

// The result of one sh:sparql solution on `focus` (row none: the empty row of a false ASK).
ValidationResult sparql_result(const ConstraintCall& call, const PreparedQuery& query,
                               QuerySession& session, const QueryRows& rows,
                               std::optional<size_t> row, TermId focus, std::string_view focus_text,
                               std::string_view shape_text) {
  ValidationResult r;
  r.component = call.vocab().sh_SPARQLConstraintComponent;
  r.source_shape = call.shape.node;
  r.source_constraint = query.node;
  r.severity = query.severity.value_or(call.shape.severity);
  read_solution_fields(call, session, rows, row, focus, r);
  if (query.messages.empty()) {
    r.messages = call.shape.messages;
  } else {
    auto text = row_text(session, rows, row);
    for (TermId message : query.messages) {
      r.messages.push_back(message_id(call, message, [&](std::string_view name) {
        return lookup_sparql_placeholder(text, focus_text, shape_text, name);
      }));
    }
  }
  return r;
}

// The message text of the first pre-bound value of a name.
auto bound_text(const ConstraintCall& call, std::span<const BoundId> bindings) {
  return [&call, bindings](std::string_view name) -> std::optional<std::string> {
    for (const BoundId& b : bindings) {
      if (b.name == name) return render_message_term(export_term(call.terms(), b.id));
    }
    return std::nullopt;
  };
}

// Replaces the messages of a custom component's result by the validator's, filled from the
// solution `row` (none for an ASK violation) and the pre-bound values.
void fill_custom_messages(const ConstraintCall& call, const PreparedQuery& query,
                          QuerySession& session, const QueryRows& rows, std::optional<size_t> row,
                          std::span<const BoundId> bindings, ValidationResult& r) {
  if (query.messages.empty()) return;
  auto row_texts = row_text(session, rows, row);
  auto bound = bound_text(call, bindings);
  r.messages.clear();
  for (TermId message : query.messages) {
    r.messages.push_back(message_id(call, message, [&](std::string_view name) {
      return lookup_custom_placeholder(row_texts, bound, name);
    }));
  }
}

// The pre-bound values of a validator run: $this, $value (ASK validators only), then the
// parameters in their order.
void pre_bind(std::vector<BoundId>& bindings, const CustomConstraint& custom, TermId focus,
              std::optional<TermId> value) {
  bindings.clear();
  bindings.push_back({"this", focus});
  if (value) bindings.push_back({"value", *value});
  for (const ParameterBinding& p : custom.parameters) bindings.push_back({p.name, p.value});
}

// An ASK validator runs once per value node, with $this, $value and the parameters pre-bound;
// a value node whose answer is false gets one result.
Outcome ask_validator(const ConstraintCall& call, const CustomConstraint& custom) {
  const PreparedQuery& query = custom.query;
  const ValueSet& set = call.values;
  QuerySession& session = query_session(call, false);
  std::vector<BoundId> bindings;
  for (size_t i = 0; i < set.size(); ++i) {
    for (TermId v : set.row(i)) {
      pre_bind(bindings, custom, set.focus_nodes[i], v);
      std::expected<const QueryRows*, Error> rows = session.run(query.query, bindings);
      if (!rows) return std::unexpected(std::move(rows.error()));
      if ((*rows)->count != 0) continue;
      ValidationResult& r = call.value_result(i, custom.component, v);
      fill_custom_messages(call, query, session, **rows, std::nullopt, bindings, r);
    }
  }
  return {};
}

// A SELECT validator runs once per focus node, with $this and the parameters pre-bound (not
// $value); each solution is one result, its focus node, value and path read as for sh:sparql.
Outcome select_validator(const ConstraintCall& call, const CustomConstraint& custom) {
  const PreparedQuery& query = custom.query;
  const ValueSet& set = call.values;
  QuerySession& session = query_session(call, false);
  std::vector<BoundId> bindings;
  for (size_t i = 0; i < set.size(); ++i) {
    const TermId focus = set.focus_nodes[i];
    pre_bind(bindings, custom, focus, std::nullopt);
    std::expected<const QueryRows*, Error> rows = session.run(query.query, bindings);
    if (!rows) return std::unexpected(std::move(rows.error()));
    const QueryRows& found = **rows;
    for (size_t r = 0; r < found.count; ++r) {
      ValidationResult result = new_result(call.shape, custom.component, focus);
      read_solution_fields(call, session, found, r, focus, result);
      fill_custom_messages(call, query, session, found, r, bindings, result);
      call.results.push_back(std::move(result));
    }
  }
  return {};
}

}  // namespace

std::expected<void, Error> sparql_target_nodes(const RunConfig& config, const Target& target,
                                               RunStore store, std::vector<TermId>& out) {
  if (target.error) return std::unexpected(*target.error);
  if (!target.query) return {};
  QuerySession session(config.data_graph, store.get(), nullptr);
  std::expected<const QueryRows*, Error> rows = session.run(target.query->query, {});
  if (!rows) return std::unexpected(std::move(rows.error()));
  const QueryRows& found = **rows;
  for (size_t r = 0; r < found.count; ++r) {
    TermId term = found.find(r, "this");
    // Without ?this, the first variable of the projection that the row binds: a fixed choice,
    // where the row's own order would differ from one process to the next.
    for (size_t i = 0; term == NO_TERM && i < found.width; ++i) {
      term = found.find(r, (*found.variables)[i]);
    }
    if (term == NO_TERM) continue;
    if (std::optional<TermId> id = session.store_id(term)) out.push_back(*id);
  }
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Sparql& c) {
  const PreparedQuery& query = c.query;
  const ValueSet& set = call.values;
  QuerySession& session = query_session(call, true);
  for (size_t i = 0; i < set.size(); ++i) {
    TermId focus = set.focus_nodes[i];
    const TermStore& terms = call.terms();
    const BoundId bindings[] = {
        {"this", focus},
        {"currentShape", call.shape.node},
        {"shapesGraph", session.shapes_graph_id(), true},
    };
    std::expected<const QueryRows*, Error> rows = session.run(query.query, bindings);
    if (!rows) return std::unexpected(std::move(rows.error()));
    const QueryRows& found = **rows;
    std::string focus_text, shape_text;
    if (!query.messages.empty()) {
      focus_text = render_message_term(export_term(terms, focus));
      shape_text = render_message_term(export_term(terms, call.shape.node));
    }
    if (query.ask) {
      // An ASK constraint reports when the answer is false.
      if (found.count == 0) {
        call.results.push_back(sparql_result(call, query, session, found, std::nullopt, focus,
                                             focus_text, shape_text));
      }
      continue;
    }
    for (size_t r = 0; r < found.count; ++r) {
      call.results.push_back(
          sparql_result(call, query, session, found, r, focus, focus_text, shape_text));
    }
  }
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Custom& c) {
  return c.custom.query.ask ? ask_validator(call, c.custom) : select_validator(call, c.custom);
}

}  // namespace shacl
