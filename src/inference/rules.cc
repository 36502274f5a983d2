// One pass of the SHACL rules: the schedule, triple rules, SPARQL rules and the merges.
#include "src/inference/rules.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "src/nodeexpr/eval.h"
#include "src/nodeexpr/query_cache.h"
#include "src/nodeexpr/tree.h"
#include "src/nodeexpr/vocabulary.h"
#include "src/sparql/dataset_view.h"
#include "src/sparql/query_session.h"
#include "src/sparql/run_query.h"
#include "src/store/node_name.h"
#include "src/store/term_export.h"
#include "src/validate/context.h"
#include "src/validate/focus_nodes.h"
#include "src/validate/node_conforms.h"

namespace shacl {

namespace {

// Orders are equal as numbers, or both NaN.
bool same_order(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Numbers ascending, NaN after them all: a strict weak order for the sort.
bool order_before(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

Error limit_error(uint64_t limit) {
  return Error::inference_limit(rdf::str_cat("rules would infer more than ", limit,
                                             " triples; raise the limit or narrow the rules"));
}

// The triples a group infers, checked against the limit as they come: the working graph plus
// the buffer never hold more than the limit allows, so a rule that keeps making triples stops
// at the limit rather than when its group ends.
// When asked (`adding` given), it also notes which shape made each triple, and before each
// merge marks the shapes whose triples the working graph does not hold yet.
class InferredBuffer {
 public:
  InferredBuffer(std::vector<Triple>& triples, uint64_t limit, std::vector<uint8_t>* adding)
      : triples_(triples), limit_(limit), adding_(adding) {}

  // The working graph the group reads, whose triples count toward the limit.
  void set_working(const Graph& working) { working_count_ = triple_count(working); }
  // The shape whose rules make the triples added from now on.
  void set_shape(ShapeId shape) { shape_ = shape; }

  std::expected<void, Error> add(const Triple& t) {
    if (working_count_ + triples_.size() + 1 > limit_) return std::unexpected(limit_error(limit_));
    triples_.push_back(t);
    if (adding_) makers_.push_back(shape_);
    return {};
  }

  // Marks the shapes that made a triple `working` lacks; called before the triples join it.
  void note_new(const Graph& working) {
    if (!adding_) return;
    for (size_t i = 0; i < triples_.size(); ++i) {
      if (!holds(working, triples_[i])) (*adding_)[makers_[i]] = 1;
    }
    makers_.clear();
  }

 private:
  static bool holds(const Graph& graph, const Triple& t) {
    std::span<const Triple> rows = objects_of(graph, t.subject, t.predicate);
    return std::binary_search(rows.begin(), rows.end(), t, [](const Triple& a, const Triple& b) {
      return a.object < b.object;
    });
  }

  std::vector<Triple>& triples_;
  uint64_t limit_;
  uint64_t working_count_ = 0;
  std::vector<uint8_t>* adding_;
  std::vector<ShapeId> makers_;
  ShapeId shape_ = 0;
};

// Everything one rule needs to run for the focus nodes of its shape.
struct PassState {
  const Graph& working;
  const ShapeSet& shape_set;
  const Graph& shapes_graph;
  TermStore& store;
  const Vocabulary& vocabulary;
  NodeExprVocabulary node_expr_vocabulary;
  InferredBuffer& buffer;
  QuerySession& sparql;                // over `working`, for the CONSTRUCT queries of SPARQL rules
  NodeExprQueries& node_expr_queries;  // over `working`, for the node expressions of rules
  const ExprTree& expressions;         // the shape set's node expressions, compiled
};

std::expected<bool, Error> conditions_hold(const PassState& s, const Rule& rule, TermId focus) {
  for (TermId condition : rule.conditions) {
    std::expected<bool, Error> ok =
        node_conforms(focus, condition, s.working, s.shapes_graph, s.shape_set, s.store,
                      s.vocabulary, s.node_expr_vocabulary, &s.expressions);
    if (!ok || !*ok) return ok;
  }
  return true;
}

std::expected<void, Error> run_triple_rule(const PassState& s, const rule::Triple& r,
                                           TermId focus) {
  NodeExprContext context{s.working, s.shapes_graph, s.vocabulary,        s.node_expr_vocabulary,
                          {},        &s.shape_set,   node_expr_shape_test};
  context.queries = &s.node_expr_queries;
  context.tree = &s.expressions;
  std::expected<NodeList, Error> subjects = eval_node_expr(r.subject, focus, context, s.store, 0);
  if (!subjects) return std::unexpected(std::move(subjects.error()));
  std::expected<NodeList, Error> predicates =
      eval_node_expr(r.predicate, focus, context, s.store, 0);
  if (!predicates) return std::unexpected(std::move(predicates.error()));
  std::expected<NodeList, Error> objects = eval_node_expr(r.object, focus, context, s.store, 0);
  if (!objects) return std::unexpected(std::move(objects.error()));
  for (TermId subject : *subjects) {
    for (TermId predicate : *predicates) {
      if (!term_record(s.store, predicate).is_iri()) continue;
      for (TermId object : *objects) {
        if (auto ok = s.buffer.add(Triple{subject, predicate, object}); !ok) return ok;
      }
    }
  }
  return {};
}

// The triples of a CONSTRUCT rule for `focus`, interned and added to the buffer one by one as
// the query yields them. An engine error fails the rule (and with it the pass, which drops the
// buffer), so the triples added before it are never used.
std::expected<void, Error> run_sparql_rule(const PassState& s, const rule::Sparql& r,
                                           TermId focus) {
  auto id_of = [&](const rdf::RdfTerm& term) {
    if (std::optional<TermId> id = find_term(s.store, term)) return *id;
    return intern_term(s.store, term, DATA_BLANK_SCOPE);
  };
  const BoundId bindings[] = {{"this", focus}};
  std::expected<bool, Error> ran = s.sparql.for_each_triple(
      r.query.query, bindings, [&](rdf::RdfTriple& t) -> std::expected<void, Error> {
        TermId subject = id_of(t.subject);
        TermId predicate = intern_iri(s.store, t.predicate.iri().text);
        return s.buffer.add(Triple{subject, predicate, id_of(t.object)});
      });
  if (!ran) return std::unexpected(std::move(ran.error()));
  if (!*ran) {
    return std::unexpected(
        Error::sparql("sh:construct must be a CONSTRUCT query, not SELECT or ASK"));
  }
  return {};
}

std::expected<void, Error> run_rule(const PassState& s, const Rule& rule, TermId focus) {
  if (const auto* triple = std::get_if<rule::Triple>(&rule.kind)) {
    return run_triple_rule(s, *triple, focus);
  }
  if (const auto* sparql = std::get_if<rule::Sparql>(&rule.kind)) {
    return run_sparql_rule(s, *sparql, focus);
  }
  const auto& invalid = std::get<rule::Invalid>(rule.kind);
  return std::unexpected(Error::invalid_shapes(
      rdf::str_cat("rule on ", shapes_node_name(s.shapes_graph, s.store, rule.node),
                   " cannot run: ", invalid.message)));
}

// Runs the rules of one key over the focus nodes of its shape on `working`.
std::expected<void, Error> run_key(const RuleOrderKey& key, const Graph& working,
                                   const ShapeSet& shape_set, const Graph& shapes_graph,
                                   TermStore& store, const Vocabulary& vocabulary,
                                   const ExprTree& expressions, InferredBuffer& buffer) {
  const Shape& shape = shape_set.shapes[key.shape];
  buffer.set_shape(key.shape);
  const NodeExprVocabulary& nev = expressions.vocabulary;
  RunConfig config{.cap = std::nullopt,
                   .data_graph = working,
                   .shape_set = shape_set,
                   .shapes_graph = shapes_graph,
                   .vocabulary = vocabulary,
                   .node_expr_vocabulary = nev};
  ValidationContext context;
  std::expected<std::vector<TermId>, Error> focus =
      focus_nodes(config, shape.targets, context, RunStore(store));
  if (!focus) return std::unexpected(std::move(focus.error()));
  if (focus->empty()) return {};
  // MINUS and VALUES blocks that never name $this cannot depend on it, so a rule may use them.
  QuerySession sparql(working, store, nullptr, MinusValuesCheck::WhenMentioned);
  NodeExprQueries node_expr_queries(working, shapes_graph, store);
  PassState state{working, shape_set, shapes_graph,      store,      vocabulary, nev,
                  buffer,  sparql,    node_expr_queries, expressions};
  for (const Rule& rule : shape.rules) {
    if (rule.deactivated || !same_order(rule.order, key.rule_order)) continue;
    for (TermId node : *focus) {
      std::expected<bool, Error> holds = conditions_hold(state, rule, node);
      if (!holds) return std::unexpected(std::move(holds.error()));
      if (!*holds) continue;
      if (auto ok = run_rule(state, rule, node); !ok) return ok;
    }
  }
  return {};
}

}  // namespace

std::vector<RuleOrderKey> rule_schedule(const ShapeSet& shape_set) {
  std::vector<RuleOrderKey> keys;
  for (ShapeId id = 0; id < shape_set.shapes.size(); ++id) {
    const Shape& shape = shape_set.shapes[id];
    if (shape.deactivated) continue;
    size_t first = keys.size();
    for (const Rule& rule : shape.rules) {
      if (rule.deactivated) continue;
      bool known = std::any_of(keys.begin() + first, keys.end(), [&](const RuleOrderKey& k) {
        return same_order(k.rule_order, rule.order);
      });
      if (!known) keys.push_back(RuleOrderKey{id, shape.order, rule.order});
    }
  }
  std::stable_sort(keys.begin(), keys.end(), [](const RuleOrderKey& a, const RuleOrderKey& b) {
    if (!same_order(a.shape_order, b.shape_order)) {
      return order_before(a.shape_order, b.shape_order);
    }
    return order_before(a.rule_order, b.rule_order);
  });
  return keys;
}

std::expected<Graph, Error> apply_rules(const Graph& graph, const ShapeSet& shape_set,
                                        const Graph& shapes_graph, TermStore& store,
                                        const Vocabulary& vocabulary, const ExprTree& expressions,
                                        uint64_t limit, std::vector<ShapeId>* adding) {
  if (adding) adding->clear();
  std::vector<RuleOrderKey> keys = rule_schedule(shape_set);
  if (keys.empty()) return graph;
  Graph working = graph;
  std::vector<Triple> inferred;
  std::vector<uint8_t> marks(adding ? shape_set.shapes.size() : 0, 0);
  InferredBuffer buffer(inferred, limit, adding ? &marks : nullptr);
  buffer.set_working(working);
  const RuleOrderKey* group = &keys.front();
  for (const RuleOrderKey& key : keys) {
    if (!same_order(key.shape_order, group->shape_order) ||
        !same_order(key.rule_order, group->rule_order)) {
      buffer.note_new(working);
      std::expected<Graph, Error> merged = merge_inferred(working, std::move(inferred), limit);
      if (!merged) return merged;
      working = std::move(*merged);
      inferred.clear();
      buffer.set_working(working);
      group = &key;
    }
    if (auto ok =
            run_key(key, working, shape_set, shapes_graph, store, vocabulary, expressions, buffer);
        !ok) {
      return std::unexpected(std::move(ok.error()));
    }
  }
  buffer.note_new(working);
  if (adding) {
    for (ShapeId s = 0; s < marks.size(); ++s) {
      if (marks[s]) adding->push_back(s);
    }
  }
  return merge_inferred(working, std::move(inferred), limit);
}

std::expected<Graph, Error> merge_inferred(const Graph& graph, std::vector<Triple> inferred,
                                           uint64_t limit) {
  if (inferred.empty()) return graph;
  if (triple_count(graph) + inferred.size() > limit) return std::unexpected(limit_error(limit));
  std::vector<Triple> all;
  all.reserve(triple_count(graph) + inferred.size());
  all.insert(all.end(), graph.spo.begin(), graph.spo.end());
  all.insert(all.end(), inferred.begin(), inferred.end());
  return build_graph(std::move(all));
}

std::optional<rdf::RdfTriple> next_constructed_triple(rdf::sparql::Triples& triples,
                                                      std::optional<Error>& error) {
  rdf::RdfTriple t;
  std::expected<bool, rdf::Error> more = triples.next(t);
  if (!more) {
    error = Error::sparql(more.error().message());
    return std::nullopt;
  }
  if (!*more) return std::nullopt;
  return t;
}

}  // namespace shacl
