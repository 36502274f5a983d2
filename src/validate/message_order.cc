// Terms that SPARQL-based shapes intern during a run, on the parallel road: the decisions and
// the order in which filled messages are interned.
#include "src/validate/message_order.h"

#include <algorithm>
#include <string>

#include "lib/sparql/algebra/overloaded.h"

namespace shacl {
namespace {

namespace sp = rdf::sparql;

// What a query's patterns bind otherwise than by matching the graphs.
struct Bindings {
  // A pair (y, x) comes from BIND(?x AS ?y) or GROUP BY (?x AS ?y): ?y holds whatever ?x holds.
  std::vector<std::pair<std::string, std::string>> copies;  // (variable, the variable it copies)
  std::vector<std::string> computed;
};

// Walks the algebra tree recursively. Basic patterns, paths and SERVICE bind only by matching and
// record nothing, and only the left side of MINUS is walked because its right side binds nothing
// in the result.
void collect_bindings(const sp::Pattern& pattern, Bindings& out) {
  auto inner = [&](const sp::Box<sp::Pattern>& p) { collect_bindings(*p, out); };
  std::visit(sp::Overloaded{
                 [](const sp::Bgp&) {},
                 [](const sp::PathPattern&) {},
                 [](const sp::Service&) {},
                 [&](const sp::Join& j) {
                   inner(j.left);
                   inner(j.right);
                 },
                 [&](const sp::LeftJoin& j) {
                   inner(j.left);
                   inner(j.right);
                 },
                 [&](const sp::Union& u) {
                   inner(u.left);
                   inner(u.right);
                 },
                 [&](const sp::Minus& m) { inner(m.left); },
                 [&](const sp::Filter& f) { inner(f.inner); },
                 [&](const sp::Graph& g) {
                   // GRAPH ?g binds the name of the shapes graph, which the store may lack.
                   if (g.name.is_variable()) out.computed.push_back(g.name.variable().name);
                   inner(g.inner);
                 },
                 [&](const sp::OrderBy& o) { inner(o.inner); },
                 [&](const sp::Project& p) { inner(p.inner); },
                 [&](const sp::Distinct& d) { inner(d.inner); },
                 [&](const sp::Reduced& r) { inner(r.inner); },
                 [&](const sp::Slice& s) { inner(s.inner); },
                 [&](const sp::Extend& e) {
                   // An expression that is just a variable makes a copy; any other expression
                   // computes a new term.
                   if (const auto* v = std::get_if<sp::Variable>(&e.expr.value)) {
                     out.copies.push_back({e.var.name, v->name});
                   } else {
                     out.computed.push_back(e.var.name);
                   }
                   inner(e.inner);
                 },
                 [&](const sp::Values& v) {
                   // VALUES variables take inline data, not graph terms, so each counts as
                   // computed.
                   for (const sp::Variable& var : v.vars) out.computed.push_back(var.name);
                 },
                 [&](const sp::Group& g) {
                   for (const sp::GroupKey& key : g.keys) {
                     // A grouping key without an AS variable binds no new name.
                     if (!key.var) continue;
                     if (const auto* v = std::get_if<sp::Variable>(&key.expr.value)) {
                       out.copies.push_back({key.var->name, v->name});
                     } else {
                       out.computed.push_back(key.var->name);
                     }
                   }
                   // Every aggregate result is a computed term.
                   for (const sp::AggregateBinding& a : g.aggregates)
                     out.computed.push_back(a.var.name);
                   inner(g.inner);
                 },
             },
             pattern.node);
}

// Only SPARQL constraints and custom components with at least one message template fill messages.
bool fills_messages(const Constraint& c) {
  if (const auto* s = std::get_if<constraint::Sparql>(&c.body)) return !s->query.messages.empty();
  if (const auto* s = std::get_if<constraint::Custom>(&c.body)) {
    return !s->custom.query.messages.empty();
  }
  return false;
}

// Calls `visit(shape, by_call)` for each shape `shape` refers to: by_call false for
// sh:property, whose shapes the driver walks as frames of the same call, true for the shapes
// other components validate in calls of their own and for targetWhere shapes.
template <typename Visit>
void for_each_reference(const ShapeSet& set, const Shape& shape, Visit&& visit) {
  for (const Constraint& c : shape.constraints) {
    std::visit(
        [&](const auto& body) {
          using T = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<T, constraint::Property>) {
            visit(body.shape, false);
          } else if constexpr (std::is_same_v<T, constraint::Not> ||
                               std::is_same_v<T, constraint::Node> ||
                               std::is_same_v<T, constraint::MemberShape> ||
                               std::is_same_v<T, constraint::SomeValue> ||
                               std::is_same_v<T, constraint::ReifierShape>) {
            visit(body.shape, true);
          } else if constexpr (std::is_same_v<T, constraint::And> ||
                               std::is_same_v<T, constraint::Or> ||
                               std::is_same_v<T, constraint::Xone>) {
            for (ShapeId s : body.shapes) visit(s, true);
          } else if constexpr (std::is_same_v<T, constraint::QualifiedValueShape>) {
            visit(body.shape, true);
            for (ShapeId s : body.siblings) visit(s, true);
          }
        },
        c.body);
  }
  // targetWhere terms that are not compiled shapes are skipped, matching append_where_nodes, which
  // selects nothing for them.
  for (const Target& t : shape.targets) {
    if (t.kind != TargetKind::Where) continue;
    if (auto s = find_shape(set, t.term)) visit(*s, true);
  }
}

}  // namespace

bool may_bind_computed_term(const sp::Query& query, std::span<const std::string> names) {
  Bindings bindings;
  collect_bindings(query.pattern, bindings);
  // With no names given every variable is watched, so any computed binding answers true.
  if (names.empty()) return !bindings.computed.empty();
  std::vector<std::string> watched(names.begin(), names.end());
  // A copy of a watched variable's source is watched too; the list only grows.
  for (size_t i = 0; i < watched.size(); ++i) {
    for (const auto& [var, source] : bindings.copies) {
      if (var == watched[i] && std::find(watched.begin(), watched.end(), source) == watched.end()) {
        watched.push_back(source);
      }
    }
  }
  return std::any_of(bindings.computed.begin(), bindings.computed.end(), [&](const std::string& v) {
    return std::find(watched.begin(), watched.end(), v) != watched.end();
  });
}

bool kept_terms_allow_parallel(const ShapeSet& set) {
  // The variables whose bindings a SELECT validator's result rows keep.
  static const std::string RESULT_VARIABLES[] = {"this", "value", "path"};
  for (const Shape& shape : set.shapes) {
    for (const Constraint& c : shape.constraints) {
      const PreparedQuery* query = nullptr;
      if (const auto* s = std::get_if<constraint::Sparql>(&c.body)) query = &s->query;
      if (const auto* s = std::get_if<constraint::Custom>(&c.body)) query = &s->custom.query;
      // ASK queries are skipped, and so are queries without a parsed form.
      if (query && !query->ask && query->query &&
          may_bind_computed_term(query->query->algebra, RESULT_VARIABLES)) {
        return false;
      }
    }
  }
  return true;
}

bool filled_messages_allow_parallel(const ShapeSet& set) {
  const size_t n = set.shapes.size();
  bool fills = false;
  for (const Shape& shape : set.shapes) {
    for (const Constraint& c : shape.constraints) fills = fills || fills_messages(c);
  }
  if (!fills) return true;  // the store never grows during the run

  // The shapes validated in calls of other components, and every shape those reach.
  std::vector<uint8_t> nested(n, 0);
  std::vector<ShapeId> work;
  // Out-of-range ids and shapes already marked are ignored, so each shape enters `work` at most
  // once and the walk ends even on cyclic references.
  auto mark = [&](ShapeId s) {
    if (s >= n || nested[s]) return;
    nested[s] = 1;
    work.push_back(s);
  };
  // Only shapes referenced by a call start the walk; sh:property shapes of a top-level shape are
  // frames of the same call and stay unmarked unless reached otherwise.
  for (const Shape& shape : set.shapes) {
    for_each_reference(set, shape, [&](ShapeId s, bool by_call) {
      if (by_call) mark(s);
    });
  }
  // Every shape reachable from a nested shape, by sh:property too, is itself validated inside
  // another component's call, so it is marked as well.
  while (!work.empty()) {
    ShapeId s = work.back();
    work.pop_back();
    for_each_reference(set, set.shapes[s], [&](ShapeId t, bool) { mark(t); });
  }

  for (ShapeId s = 0; s < n; ++s) {
    const Shape& shape = set.shapes[s];
    for (const Constraint& c : shape.constraints) {
      // Only nested shapes are rejected here; a shape validated only at top level may fill
      // messages.
      if (nested[s] && fills_messages(c)) return false;
    }
    for (const Target& t : shape.targets) {
      // This test covers every shape, nested or not: a SPARQL target that can bind any computed
      // term rejects the road.
      if (t.kind == TargetKind::Sparql && t.query && t.query->query &&
          may_bind_computed_term(t.query->query->algebra, {})) {
        return false;
      }
    }
  }
  return true;
}

std::vector<std::vector<TermId>> intern_pending_messages(
    TermStore& store, std::span<const ShapeId> item_roots,
    std::span<const std::vector<PendingMessage>* const> messages) {
  struct Entry {
    size_t root;  // position of the item's root among the roots met
    const PendingMessage* message;
    size_t item;
    size_t index;
  };
  std::vector<Entry> entries;
  // `root` counts changes of root between neighbouring items, so items with one root must be
  // adjacent: roots A A B A give positions 0 0 1 2.
  size_t root = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i > 0 && item_roots[i] != item_roots[i - 1]) ++root;
    for (size_t m = 0; m < messages[i]->size(); ++m) {
      entries.push_back({root, &(*messages[i])[m], i, m});
    }
  }
  // Entries are in item order already; a stable sort keeps it within a root and path.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.root != b.root) return a.root < b.root;
    return a.message->constraint_path < b.message->constraint_path;
  });
  // The ids are stored at each message's original item and index, so the result lines up with
  // `messages` whatever order the interning took.
  std::vector<std::vector<TermId>> ids(messages.size());
  for (size_t i = 0; i < messages.size(); ++i) ids[i].resize(messages[i]->size());
  // Interning follows the sorted order, which decides which message gets the lower id when ids are
  // fresh.
  for (const Entry& e : entries) ids[e.item][e.index] = intern_message(store, e.message->literal);
  return ids;
}

}  // namespace shacl
