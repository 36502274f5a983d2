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

// The result of one sh:sparql solution on `focus` (row none: the empty row of a false ASK).
ValidationResult sparql_result(const ConstraintCall& call, const PreparedQuery& query,
                               QuerySession& session, const QueryRows& rows,
                               std::optional<size_t> row, TermId focus, std::string_view focus_text,
                               std::string_view shape_text) {
  auto bound = [&](std::string_view name) -> TermId {
    return row ? rows.find(*row, name) : NO_TERM;
  };
  ValidationResult r;
  r.component = call.vocab().sh_SPARQLConstraintComponent;
  r.source_shape = call.shape.node;
  r.source_constraint = query.node;
  r.severity = query.severity.value_or(call.shape.severity);
  TermId this_id = bound("this");
  r.focus_node = this_id == NO_TERM ? focus : session.store_id(this_id).value_or(focus);
  if (TermId value = bound("value"); value != NO_TERM) {
    r.value = session.store_id(value);
  } else {
    r.value = r.focus_node;
  }
  if (TermId path = bound("path"); path != NO_TERM) r.path = session.store_id(path);
  if (!r.path) r.path = call.shape.path_node;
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
  const CustomConstraint& custom = c.custom;
  const PreparedQuery& query = custom.query;
  const ValueSet& set = call.values;
  QuerySession& session = query_session(call, false);
  std::vector<BoundId> bindings;
  for (size_t i = 0; i < set.size(); ++i) {
    std::span<const TermId> row = set.row(i);
    if (row.empty()) continue;
    bindings.clear();
    bindings.push_back({"this", set.focus_nodes[i]});
    bindings.push_back({"value", NO_TERM});
    for (const ParameterBinding& p : custom.parameters) bindings.push_back({p.name, p.value});
    for (TermId v : row) {
      bindings[1].id = v;
      std::expected<const QueryRows*, Error> rows = session.run(query.query, bindings);
      if (!rows) return std::unexpected(std::move(rows.error()));
      const QueryRows& found = **rows;
      // A SELECT validator reports when it returns rows, an ASK validator when it says false.
      if ((found.count == 0) != query.ask) continue;
      ValidationResult& r = call.value_result(i, custom.component, v);
      if (!query.messages.empty()) {
        auto first_row =
            row_text(session, found, found.count == 0 ? std::nullopt : std::optional<size_t>(0));
        auto bound = [&](std::string_view name) -> std::optional<std::string> {
          for (const BoundId& b : bindings) {
            if (b.name == name) return render_message_term(export_term(call.terms(), b.id));
          }
          return std::nullopt;
        };
        r.messages.clear();
        for (TermId message : query.messages) {
          r.messages.push_back(message_id(call, message, [&](std::string_view name) {
            return lookup_custom_placeholder(first_row, bound, name);
          }));
        }
      }
    }
  }
  return {};
}

}  // namespace shacl
