// Execution: one evaluation of a plan against a dataset. Opens and pulls the
// operators, reads the dataset through the query's dataset clause and
// evaluates expressions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/sparql/dataset.h"
#include "lib/sparql/plan/plan.h"
#include "lib/util/hash_containers.h"

namespace rdf::sparql {

class Execution {
 public:
  Execution(Dataset& dataset, Plan plan);

  Dataset& dataset() { return dataset_; }
  Plan& plan() { return plan_; }

  // The row an operator that reads its child alone opens it with: the initial
  // bindings and the active graph of `in`.
  Row base_row(const Row& in) const;
  // The active graph of a row: the values of the GRAPH operators' slots.
  std::vector<TermId> graph_context(const Row& in) const;

  // Forgets what the evaluation under way computed (cached rows and terms, NOW(), BNODE labels,
  // the error), so that the plan runs again, from its root, with the values now in plan().fixed.
  void reset();

  // Opens operator `op` with an input row, then pulls its rows one by one.
  void open(uint32_t op, const Row& in);
  bool next(uint32_t op, Row& out);

  // The id a pattern position stands for under the row, if it is fixed there.
  std::optional<TermId> resolve(const TermRef& r, const Row& row);
  // Matches a position against an id, binding the row's slots; false on a mismatch.
  bool bind(const TermRef& r, TermId id, Row& row);

  // The quads that match, in the graph `graph` names for the row.
  void lookup(std::optional<TermId> s, std::optional<TermId> p, std::optional<TermId> o,
              const GraphRef& graph, const Row& row, std::vector<Quad>& out);
  // The named graphs of the query's dataset.
  const std::vector<TermId>& named_graphs();
  // Subjects and objects of the active graph, each once, in order of first appearance.
  void graph_nodes(const GraphRef& graph, const Row& row, std::vector<TermId>& out);

  // The value of an expression for a row; none for an error.
  std::optional<RdfTerm> eval(const CExpr& e, const Row& row);
  // Whether an input satisfies a guard (see Guard).
  bool admits(const Guard& guard, const Row& in);
  // The effective boolean value of an expression; errors are false.
  bool test(const CExpr& e, const Row& row) { return truth(e, row).value_or(false); }
  // The effective boolean value of an expression; none for an error (truth.cc).
  std::optional<bool> truth(const CExpr& e, const Row& row);

  TermId encode(RdfTerm term) { return dataset_.encode_term(std::move(term)); }
  RdfTerm decode(TermId id) { return dataset_.decode_term(id); }
  // The term of an id, decoded once while it is among the recently read: the reference stays
  // valid until two other ids are read.
  const RdfTerm& term_of(TermId id);

  // The compiled pattern of a REGEX or REPLACE call with fixed_regex, for the values its
  // pattern and flags have (literals, as constants are compiled): kept while they stay the
  // same, across runs too. Null when the pattern does not compile.
  std::shared_ptr<const regex::Regex> fixed_regex(const CExpr& call, const RdfTerm& pattern,
                                                  const RdfTerm* flags);

  // A fresh blank node for BNODE() and CONSTRUCT templates.
  RdfTerm fresh_blank();
  // BNODE(text): one blank node per text within one solution.
  RdfTerm blank_for(const Row& row, const std::string& text);
  // The query's NOW().
  const RdfTerm& now();
  const std::optional<std::string>& base() const { return plan_.base; }

  // A failure that ends the evaluation (SERVICE).
  void fail(std::string message);
  const std::optional<std::string>& error() const { return error_; }

 private:
  void named_lookup(TermId graph, std::optional<TermId> s, std::optional<TermId> p,
                    std::optional<TermId> o, std::vector<Quad>& out);

  Dataset& dataset_;
  Plan plan_;
  std::optional<std::vector<TermId>> named_graphs_;
  std::optional<RdfTerm> now_;
  std::optional<std::string> error_;
  rdf::HashMap<std::pair<Row, std::string>, RdfTerm> blanks_;
  struct FixedRegex {
    std::string pattern, flags;
    std::shared_ptr<const regex::Regex> regex;
  };
  rdf::HashMap<const CExpr*, FixedRegex> fixed_regexes_;
  // term_of's cache: two ways per set, the least recently read of a set replaced.
  struct Decoded {
    TermId id = NO_TERM_ID;
    RdfTerm term;
  };
  static constexpr size_t DECODED_SETS = 16;
  std::array<std::array<Decoded, 2>, DECODED_SETS> decoded_;
  std::array<uint8_t, DECODED_SETS> decoded_recent_{};  // the way read last, per set
};

// Whether an expression is one of the forms whose value is a boolean that truth() computes
// without making terms.
bool boolean_form(const CExpr& e);

// Rows agree on every slot both bind.
bool compatible(const Row& a, const Row& b);
// Fills the unbound slots of `out` from `b`.
void merge_into(Row& out, const Row& b);

}  // namespace rdf::sparql
