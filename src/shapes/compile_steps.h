// Steps of compiling one shape, shared by the compiler's files: graph reading helpers,
// reifier look-ups, targets, rules and sh:order.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/term.h"

namespace shacl {

// The objects of (subject, predicate), ascending.
std::vector<TermId> objects(const Graph& graph, TermId subject, TermId predicate);

// True when `term` has a text (term_text) that is exactly "true".
bool text_is_true(const TermStore& store, std::optional<TermId> term);

// The reifiers of the triple term (subject, predicate, object): the subjects of
// (rdf:reifies, that triple term), ascending; empty when the store lacks the triple term.
std::span<const Triple> reifier_rows(const ShapeCompiler& compiler, TermId subject,
                                     TermId predicate, TermId object);

// The text of `term` read as a decimal floating-point number; 0 when absent or unreadable.
double read_order(const TermStore& store, std::optional<TermId> term);

// True when the graph types `node` rdfs:Class, sh:ShapeClass, owl:Class or a class that it
// places below one of these through rdfs:subClassOf*: a node with an implicit class target.
bool is_class(const Graph& graph, const Vocabulary& vocabulary, TermId node);

// The targets of shape node `node`, in target order.
std::vector<Target> compile_targets(const ShapeCompiler& compiler, TermId node);

// The rule whose node is `rule_node`. Never fails: a rule that does not compile is Invalid.
Rule compile_rule(const ShapeCompiler& compiler, TermId rule_node);

// Messages and severities that reifiers of the shape's own triples give their components.
void apply_reifier_overrides(const ShapeCompiler& compiler, TermId node, Shape& shape);

}  // namespace shacl
