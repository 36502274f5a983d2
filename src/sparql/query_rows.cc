// Reading a query's outcome into solution rows.
#include "src/sparql/query_rows.h"

#include "src/sparql/dataset_view.h"
#include "src/sparql/run_query.h"

namespace shacl {

std::expected<std::vector<SolutionRow>, Error> query_rows(
    const SparqlQuery& query, std::span<const PreBinding> bindings, const Graph& data_graph,
    const TermStore& store, const Graph* shapes_graph, std::vector<std::string>* variables) {
  // The view lives only for this call, so each row receives its terms by value before the view is
  // destroyed.
  SparqlDataset view(data_graph, store);
  if (shapes_graph != nullptr) view.expose_shapes_graph(*shapes_graph);
  std::expected<QueryResult, Error> result = run_query(query, bindings, view);
  if (!result) return std::unexpected(std::move(result.error()));

  std::vector<SolutionRow> rows;
  // ASK: true gives one row with no bindings, false gives none, and `variables` is left untouched.
  if (bool* answer = std::get_if<bool>(&result->value)) {
    if (*answer) rows.emplace_back();
    return rows;
  }
  rdf::sparql::Solutions* solutions = std::get_if<rdf::sparql::Solutions>(&result->value);
  // A result that is neither a boolean nor solutions holds triples, which means CONSTRUCT or
  // DESCRIBE.
  if (solutions == nullptr) {
    return std::unexpected(Error::sparql("CONSTRUCT is not valid for a SPARQL constraint"));
  }
  const std::vector<std::string>& names = solutions->variables();
  if (variables != nullptr) *variables = names;
  std::vector<std::optional<rdf::RdfTerm>> solution;
  while (true) {
    std::expected<bool, rdf::Error> more = solutions->next(solution);
    if (!more) return std::unexpected(Error::sparql(more.error().message()));
    if (!*more) break;
    SolutionRow& row = rows.emplace_back();
    // Bounded by both lengths, so a solution shorter than the name list cannot be indexed past its
    // end. An unbound position leaves that name absent from the row.
    for (size_t i = 0; i < names.size() && i < solution.size(); ++i) {
      if (solution[i]) row.insert_or_assign(names[i], std::move(*solution[i]));
    }
  }
  return rows;
}

}  // namespace shacl
