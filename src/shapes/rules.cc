// Compiling sh:rule values: triple rules, SPARQL CONSTRUCT rules, and invalid rules that
// keep their message for the rules engine.
#include "lib/util/str_cat.h"
#include "src/shapes/compile_steps.h"
#include "src/shapes/sparql_query.h"
#include "src/store/interner.h"
#include "src/store/node_name.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

namespace {

// sh:construct wins: a node that also has sh:subject, sh:predicate and sh:object is still a SPARQL
// rule. A construct that fails gives Invalid and never falls back to the triple form.
RuleKind compile_rule_kind(const ShapeCompiler& compiler, TermId rule_node) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  if (std::optional<TermId> construct = first_object(graph, rule_node, v.sh_construct)) {
    // An object with no text is parsed as an empty query text rather than being skipped.
    std::string_view text = term_text(compiler.store, *construct).value_or("");
    std::expected<std::shared_ptr<const SparqlQuery>, Error> query = parse_shapes_query(
        shapes_query_text(rule_node, text, std::nullopt), graph, compiler.store, v);
    // Failures are kept as display text inside the rule instead of failing the compilation, so the
    // rules engine can report them later.
    if (!query) return rule::Invalid{error_display(query.error())};
    if (!is_construct_query(**query)) {
      return rule::Invalid{
          error_display(Error::invalid_shapes("sh:construct must be a CONSTRUCT query"))};
    }
    return rule::Sparql{PreparedQuery{std::move(*query), {}, std::nullopt, rule_node, false}};
  }
  std::optional<TermId> subject = first_object(graph, rule_node, v.sh_subject);
  std::optional<TermId> predicate = first_object(graph, rule_node, v.sh_predicate);
  std::optional<TermId> object = first_object(graph, rule_node, v.sh_object);
  // All three of sh:subject, sh:predicate and sh:object are required, and only the first object of
  // each is read.
  if (subject && predicate && object) return rule::Triple{*subject, *predicate, *object};
  return rule::Invalid{rdf::str_cat(
      "rule on ", shapes_node_name(graph, compiler.store, rule_node),
      " is neither a triple rule (sh:subject, sh:predicate, sh:object) nor a SPARQL rule "
      "(sh:construct)")};
}

}  // namespace

// Conditions, order, node and deactivation are read whatever the kind, so an Invalid rule still
// carries its node and sh:order.
Rule compile_rule(const ShapeCompiler& compiler, TermId rule_node) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  Rule rule;
  rule.kind = compile_rule_kind(compiler, rule_node);
  rule.conditions = objects(graph, rule_node, v.sh_condition);
  // A missing or non-numeric sh:order gives 0, so such rules sort together with rules that say 0.
  rule.order = read_order(compiler.store, first_object(graph, rule_node, v.sh_order));
  rule.node = rule_node;
  rule.deactivated = text_is_true(compiler.store, first_object(graph, rule_node, v.sh_deactivated));
  return rule;
}

}  // namespace shacl
