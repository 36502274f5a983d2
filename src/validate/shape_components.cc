// The shape-based components: sh:not, sh:and, sh:or, sh:xone, sh:node, the sh:property
// fallback, sh:qualifiedValueShape, sh:someValue, sh:memberShape and sh:reifierShape. Each
// asks whether nodes conform to another shape through a nested validate_shape call.
#include "src/store/term_export.h"
#include "src/validate/components.h"
#include "src/validate/driver.h"

namespace shacl {
namespace {

// The most verdicts a context keeps.
constexpr size_t MAX_VERDICTS = size_t{1} << 20;

// conforms_to for one node. Without a recursion guard the verdict of (shape, node) is the same
// wherever it is asked, so it is kept and reused; a reuse must leave room for as many nested
// calls as finding it out took, so that the depth limit fails where it would have failed.
std::expected<bool, Error> node_conforms_to(const ConstraintCall& call, ShapeId shape,
                                            TermId node) {
  // The span points at the local `node`, so it is valid only within this call.
  const std::span<const TermId> batch(&node, 1);
  ValidationContext& context = call.context;
  // With a recursion guard the verdict can depend on where it is asked, so nothing is cached.
  if (call.config.guard_needed) return conforms_to(call, shape, batch);
  // Verdicts belong to one configuration; a context reused for a run with another serial starts
  // with an empty cache.
  if (context.verdicts_serial != call.config.serial) {
    context.verdicts.clear();
    context.verdicts_serial = call.config.serial;
  }
  const uint64_t key = guard_key(shape, node);
  if (auto it = context.verdicts.find(key); it != context.verdicts.end()) {
    // Example: at depth 10, a verdict that took 5 levels is reused only if 15 ≤ MAX_SHAPE_DEPTH.
    // Otherwise it is recomputed, so the depth limit fails exactly where a fresh evaluation would.
    if (context.depth + it->second.levels <= MAX_SHAPE_DEPTH) {
      // The levels the verdict stands for count towards every caller's own levels.
      context.peak_depth = std::max(context.peak_depth, context.depth + it->second.levels);
      return it->second.conforms;
    }
  }
  // peak_depth is reset to the current depth so that afterwards peak minus depth counts only this
  // call's nesting. Example: depth 3 with a deepest nested call at 7 gives levels 4. The caller's
  // peak is then restored as the larger of the two.
  const uint64_t outer_peak = context.peak_depth;
  context.peak_depth = context.depth;
  std::expected<bool, Error> conforms = conforms_to(call, shape, batch);
  const uint64_t levels = context.peak_depth - context.depth;
  context.peak_depth = std::max(outer_peak, context.peak_depth);
  // Only successful verdicts are stored, and only while the cache holds fewer than MAX_VERDICTS.
  // Past that, new verdicts are not kept but existing ones are still reused.
  if (conforms && context.verdicts.size() < MAX_VERDICTS) {
    context.verdicts[key] = Verdict{*conforms, static_cast<uint32_t>(levels)};
  }
  return conforms;
}

// Runs `fails(v)` (an expected<bool>) for every value node and appends a value result for each
// that fails; the first Error ends the walk.
template <typename Fails>
Outcome check_each_nested(const ConstraintCall& call, TermId component, Fails fails) {
  const ValueSet& set = call.values;
  const std::span<const TermId> values(set.values);
  // `next` walks the flat value list in step with the rows, giving read_ahead the position of each
  // value as it is reached.
  size_t next = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    for (TermId v : set.row(i)) {
      read_ahead<Reads::Neighbours>(call, values, next++);
      std::expected<bool, Error> failed = fails(v);
      if (!failed) return std::unexpected(std::move(failed.error()));
      // A failing value adds a result for its row's focus node, with `v` as the value.
      if (*failed) call.value_result(i, component, v);
    }
  }
  return {};
}

// The triple term (s, p, o) of the store, if it holds one.
std::optional<TermId> find_triple_term(const TermStore& store, TermId s, TermId p, TermId o) {
  // A store without triple terms cannot hold (s, p, o), so the term export and lookup are skipped.
  if (store.triple_terms.empty()) return std::nullopt;
  return find_term(
      store, rdf::make_triple(export_term(store, s), export_term(store, p), export_term(store, o)));
}

}  // namespace

std::expected<bool, Error> conforms_to(const ConstraintCall& call, ShapeId shape,
                                       std::span<const TermId> nodes) {
  // The node conforms only if the nested validation yields no result of any severity. The nested
  // list is pooled from the context, so its results are not added to the caller's.
  PooledResults nested(call.context);
  auto ok = validate_shape(call.config, shape, nodes, nested.list(), call.context, call.store);
  if (!ok) return std::unexpected(std::move(ok.error()));
  return nested.list().empty();
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Not& c) {
  // sh:not fails exactly when the value conforms to the shape.
  return check_each_nested(call, call.vocab().sh_NotConstraintComponent,
                           [&](TermId v) { return node_conforms_to(call, c.shape, v); });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Node& c) {
  return check_each_nested(call, call.vocab().sh_NodeConstraintComponent,
                           [&](TermId v) -> std::expected<bool, Error> {
                             auto conforms = node_conforms_to(call, c.shape, v);
                             if (!conforms) return conforms;
                             return !*conforms;
                           });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::And& c) {
  // The first shape the value does not conform to ends the loop. An empty list of shapes never
  // fails.
  return check_each_nested(call, call.vocab().sh_AndConstraintComponent,
                           [&](TermId v) -> std::expected<bool, Error> {
                             for (ShapeId s : c.shapes) {
                               auto conforms = node_conforms_to(call, s, v);
                               if (!conforms) return conforms;
                               if (!*conforms) return true;
                             }
                             return false;
                           });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Or& c) {
  // The first conforming shape ends the loop. An empty list of shapes always fails.
  return check_each_nested(call, call.vocab().sh_OrConstraintComponent,
                           [&](TermId v) -> std::expected<bool, Error> {
                             for (ShapeId s : c.shapes) {
                               auto conforms = node_conforms_to(call, s, v);
                               if (!conforms) return conforms;
                               if (*conforms) return false;
                             }
                             return true;
                           });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Xone& c) {
  // All shapes are asked, with no early exit. Example: conforming to two shapes gives count 2,
  // which fails; so does conforming to none.
  return check_each_nested(call, call.vocab().sh_XoneConstraintComponent,
                           [&](TermId v) -> std::expected<bool, Error> {
                             size_t count = 0;
                             for (ShapeId s : c.shapes) {
                               auto conforms = node_conforms_to(call, s, v);
                               if (!conforms) return conforms;
                               count += *conforms ? 1 : 0;
                             }
                             return count != 1;
                           });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Property& c) {
  // The values become focus nodes of the property shape, and its results go straight into
  // call.results as that shape's own; this component adds no result of its own.
  return validate_shape(call.config, c.shape, call.values.values, call.results, call.context,
                        call.store);
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::QualifiedValueShape& c) {
  const Vocabulary& vocab = call.vocab();
  const ValueSet& set = call.values;
  const std::span<const TermId> values(set.values);
  size_t next = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    // The count is per focus node: only values conforming to the shape, and with `disjoint` also
    // to none of the siblings, are counted.
    uint64_t count = 0;
    for (TermId v : set.row(i)) {
      read_ahead<Reads::Neighbours>(call, values, next++);
      auto conforms = node_conforms_to(call, c.shape, v);
      if (!conforms) return std::unexpected(std::move(conforms.error()));
      if (!*conforms) continue;
      bool sibling = false;
      if (c.disjoint) {
        for (ShapeId s : c.siblings) {
          auto in_sibling = node_conforms_to(call, s, v);
          if (!in_sibling) return std::unexpected(std::move(in_sibling.error()));
          if (*in_sibling) {
            sibling = true;
            break;
          }
        }
      }
      if (!sibling) ++count;
    }
    // Example: min_count 2 with one counted value gives a QualifiedMinCount result on the focus
    // node; min and max are checked independently.
    if (c.min_count && count < *c.min_count) {
      call.focus_result(i, vocab.sh_QualifiedMinCountConstraintComponent);
    }
    if (c.max_count && count > *c.max_count) {
      call.focus_result(i, vocab.sh_QualifiedMaxCountConstraintComponent);
    }
  }
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::SomeValue& c) {
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    // The first conforming value ends the row. A row with no values always yields a result.
    bool found = false;
    for (TermId v : set.row(i)) {
      auto conforms = node_conforms_to(call, c.shape, v);
      if (!conforms) return std::unexpected(std::move(conforms.error()));
      if (*conforms) {
        found = true;
        break;
      }
    }
    if (!found) call.focus_result(i, call.vocab().sh_SomeValueConstraintComponent);
  }
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MemberShape& c) {
  const TermId component = call.vocab().sh_MemberShapeConstraintComponent;
  return for_each_list_value(
      call, component, [&](size_t i, TermId v, const std::vector<TermId>& members) -> Outcome {
        // All list members are validated together in one nested call. Any nested results become
        // the details of a single value result for the list.
        PooledResults nested(call.context);
        auto ok =
            validate_shape(call.config, c.shape, members, nested.list(), call.context, call.store);
        if (!ok) return ok;
        if (!nested.list().empty()) {
          call.value_result(i, component, v).details = std::move(nested.list());
        }
        return {};
      });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::ReifierShape& c) {
  const Shape& shape = call.shape;
  // Only a predicate path gives a triple (focus, predicate, value) to look for; with any other
  // path this component reports nothing.
  if (!shape.path || shape.path->kind != PathKind::Predicate) return {};
  const TermId predicate = shape.path->iri;
  const TermId component = call.vocab().sh_ReifierShapeConstraintComponent;
  const ValueSet& set = call.values;
  std::vector<TermId> reifiers;
  for (size_t i = 0; i < set.size(); ++i) {
    for (TermId v : set.row(i)) {
      reifiers.clear();
      if (std::optional<TermId> t =
              find_triple_term(call.terms(), set.focus_nodes[i], predicate, v)) {
        for (const Triple& r : subjects_of(call.data(), call.vocab().rdf_reifies, *t)) {
          reifiers.push_back(r.subject);
        }
      }
      // A value with no reifier fails only when reification is required.
      if (reifiers.empty()) {
        if (c.reification_required) call.value_result(i, component, v);
        continue;
      }
      // All reifiers of the triple are validated together, and any nested result fails the value
      // once.
      auto conforms = conforms_to(call, c.shape, reifiers);
      if (!conforms) return std::unexpected(std::move(conforms.error()));
      if (!*conforms) call.value_result(i, component, v);
    }
  }
  return {};
}

}  // namespace shacl
