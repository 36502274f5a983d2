// Evaluation of a parsed query against a caller's Dataset.
//
//   auto q = rdf::sparql::parse_query("SELECT ?x WHERE { ?x a <http://e/C> }");
//   auto result = rdf::sparql::evaluate_query(*q, dataset, {{"this", term}});
//   if (!result) fail(result.error().message());
//   auto& rows = std::get<rdf::sparql::Solutions>(result->value);
//   std::vector<std::optional<rdf::RdfTerm>> row;
//   while (true) {
//     auto more = rows.next(row);   // an error, or whether a row came
//     if (!more) fail(more.error().message());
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
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib/sparql/algebra/algebra.h"
#include "lib/sparql/dataset.h"
#include "lib/sparql/eval/compile.h"
#include "lib/util/error.h"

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
  // none left; an error when the evaluation fails.
  std::expected<bool, Error> next(std::vector<std::optional<RdfTerm>>& row);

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

  std::expected<bool, Error> next(RdfTriple& triple);

 private:
  std::unique_ptr<State> state_;
};

struct QueryResult {
  std::variant<Solutions, bool, Triples> value;
};

std::expected<QueryResult, Error> evaluate_query(const Query& query, Dataset& dataset,
                                                 const InitialBindings& initial = {},
                                                 const EvalOptions& options = {});

// A query compiled once for one dataset and evaluated many times, each time with its own
// values for the `fixed` variables: initial bindings, or parameters (is_parameter) standing
// where the query held constants. A run gives what evaluate_query gives for the same query
// with those values; solutions come as the dataset's ids.
//
//   Statement st = Statement::prepare(query, dataset, {parameter_variable("this").name});
//   for (TermId focus : nodes) {
//     TermId values[] = {focus};
//     st.start(values);
//     while (*st.next()) use(st.value(0));   // aligned with st.variables()
//   }
//
// The statement reads the dataset, which must outlive it; one run at a time, on one thread.
class Statement {
 public:
  static Statement prepare(const Query& query, Dataset& dataset,
                           std::span<const std::string> fixed, const EvalOptions& options = {});
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

  QueryForm form() const { return form_; }
  // SELECT: the projected variables, in projection order.
  const std::vector<std::string>& variables() const { return variables_; }

  // Starts a run with `values` (ids of the dataset, aligned with `fixed`; NO_TERM_ID leaves a
  // variable unbound), ending the run under way.
  void start(std::span<const TermId> values);
  // The next solution of the WHERE pattern: false when there is none left; an error when
  // the evaluation fails. ASK: the first call answers.
  std::expected<bool, Error> next();
  // The current solution's id for variables()[i]; NO_TERM_ID when unbound.
  TermId value(size_t i) const { return row_[slots_[i]]; }
  // CONSTRUCT and DESCRIBE: the triples of the run just started (valid until the next start).
  Triples triples();

  RdfTerm decode(TermId id);

 private:
  Statement() = default;

  std::unique_ptr<Execution> ex_;
  QueryForm form_ = QueryForm::Select;
  std::vector<std::string> variables_;
  std::vector<uint32_t> slots_;
  std::vector<uint32_t> fixed_slots_;
  std::vector<TriplePattern> template_;
  std::vector<TermPattern> targets_;
  Row blank_;  // the fixed row with no values
  Row row_;
  bool done_ = true;
};

}  // namespace rdf::sparql
