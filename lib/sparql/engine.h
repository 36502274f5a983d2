// Evaluation of a parsed query against a caller's Dataset.
//
//   auto q = rdf::sparql::parse_query("SELECT ?x WHERE { ?x a <http://e/C> }");
//   auto result = rdf::sparql::evaluate_query(*q, dataset, {{"this", term}});
//   if (!result) fail(result.error());
//   auto& rows = std::get<rdf::sparql::Solutions>(result->value);
//   std::vector<std::optional<rdf::RdfTerm>> row;
//   while (true) {
//     auto more = rows.next(row);   // an error text, or whether a row came
//     if (!more) fail(more.error());
//     if (!*more) break;
//     use(row);                     // aligned with rows.variables()
//   }
//
// Results are lazy: the query is evaluated while they are consumed, reading
// the dataset, which must outlive them; ORDER BY, GROUP BY and DISTINCT keep
// what they need in memory behind the same interface. Initial bindings fix
// variables to values everywhere in the query (the first binding of a name
// applies). The engine opens no file and no connection: SERVICE fails (SILENT
// gives one empty solution), FROM and FROM NAMED name graphs of the dataset.
// The same query over the same data gives the same solutions in the same
// order; blank nodes the engine makes have labels that are unique in the
// process and contain no '_'.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/sparql/algebra/algebra.h"
#include "lib/sparql/dataset.h"
#include "lib/sparql/eval/compile.h"

namespace rdf::sparql {

class Execution;

struct EvalOptions {
  bool optimize = true;  // algebra rewrites and join ordering
};

// The solutions of a SELECT query, pulled one by one.
class Solutions {
 public:
  Solutions(std::unique_ptr<Execution> ex, std::vector<std::string> variables,
            std::vector<uint32_t> slots);
  Solutions(Solutions&&) noexcept;
  Solutions& operator=(Solutions&&) noexcept;
  ~Solutions();

  const std::vector<std::string>& variables() const { return variables_; }
  // Fills `row` with the next solution (absent: unbound); false when there is
  // none left; an error text when the evaluation fails.
  std::expected<bool, std::string> next(std::vector<std::optional<RdfTerm>>& row);

 private:
  std::unique_ptr<Execution> ex_;
  std::vector<std::string> variables_;
  std::vector<uint32_t> slots_;
  bool done_ = false;
};

// The triples of a CONSTRUCT or DESCRIBE query, each once, pulled one by one.
class Triples {
 public:
  struct State;
  explicit Triples(std::unique_ptr<State> state);
  Triples(Triples&&) noexcept;
  Triples& operator=(Triples&&) noexcept;
  ~Triples();

  std::expected<bool, std::string> next(RdfTriple& triple);

 private:
  std::unique_ptr<State> state_;
};

struct QueryResult {
  std::variant<Solutions, bool, Triples> value;
};

std::expected<QueryResult, std::string> evaluate_query(const Query& query, Dataset& dataset,
                                                       const InitialBindings& initial = {},
                                                       const EvalOptions& options = {});

}  // namespace rdf::sparql
