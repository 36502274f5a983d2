// SPARQL-based custom constraint components: applicability, parameter bindings, validators.
#include "src/shapes/custom_components.h"

#include <algorithm>

#include "src/shapes/compile_steps.h"
#include "src/shapes/sparql_query.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

namespace {

// The nodes with an sh:parameter, ascending, without repeats.
std::vector<TermId> component_nodes(const ShapeCompiler& compiler) {
  std::vector<TermId> nodes;
  for (const Triple& t :
       rows_of(compiler.graph, GraphCopy::Pos, compiler.vocabulary.sh_parameter)) {
    nodes.push_back(t.subject);
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

// The part of an IRI after its last '/' or '#'; the whole text when it has neither.
std::string_view local_name(std::string_view iri) {
  size_t cut = iri.find_last_of("/#");
  return cut == std::string_view::npos ? iri : iri.substr(cut + 1);
}

// The bindings of component `component` for `node`; none when the component does not apply.
std::optional<std::vector<ParameterBinding>> bind_parameters(const ShapeCompiler& compiler,
                                                             TermId component, TermId node) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  std::vector<ParameterBinding> bindings;
  for (const Triple& p : objects_of(graph, component, v.sh_parameter)) {
    std::optional<TermId> path = first_object(graph, p.object, v.sh_path);
    if (!path) continue;
    bool optional = text_is_true(compiler.store, first_object(graph, p.object, v.sh_optional));
    // Only an IRI can be a predicate: any other path has no value.
    const Term& term = term_record(compiler.store, *path);
    std::optional<TermId> value = term.is_iri() ? first_object(graph, node, *path) : std::nullopt;
    if (!value) {
      if (optional) continue;
      return std::nullopt;
    }
    bindings.push_back(ParameterBinding{
        std::string(local_name(string_text(compiler.store, term.text()))), *value});
  }
  if (bindings.empty()) return std::nullopt;
  return bindings;
}

}  // namespace

std::expected<void, Error> compile_custom_components(ShapeCompiler& compiler, TermId node,
                                                     const Path* path,
                                                     std::vector<Constraint>& constraints) {
  if (!compiler.components) compiler.components = component_nodes(compiler);
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  for (TermId component : *compiler.components) {
    std::optional<std::vector<ParameterBinding>> bindings =
        bind_parameters(compiler, component, node);
    if (!bindings) continue;
    std::optional<TermId> validator = first_object(
        graph, component, path != nullptr ? v.sh_propertyValidator : v.sh_nodeValidator);
    if (!validator) validator = first_object(graph, component, v.sh_validator);
    if (!validator) continue;
    std::expected<PreparedQuery, Error> query = prepare_sparql(compiler, *validator, path);
    if (!query) return std::unexpected(std::move(query.error()));
    constraints.push_back(Constraint{
        constraint::Custom{CustomConstraint{std::move(*query), std::move(*bindings), component}}});
  }
  return {};
}

}  // namespace shacl
