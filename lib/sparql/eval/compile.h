// The compiler from algebra to plan: variables to slots, constants to ids,
// expressions and paths to their compiled forms, patterns to operators, with
// the order of each basic graph pattern's triples and the placement of its
// filters chosen here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/sparql/algebra/algebra.h"
#include "lib/sparql/dataset.h"
#include "lib/sparql/eval/slots.h"
#include "lib/sparql/plan/plan.h"

namespace rdf::sparql {

using InitialBindings = std::vector<std::pair<std::string, RdfTerm>>;

class Compiler {
 public:
  Compiler(Plan& plan, Dataset& dataset) : plan_(plan), dataset_(dataset) {}

  // Declares the initial bindings (before any pattern is compiled).
  void bind_initial(const InitialBindings& bindings);
  // Declares a variable whose value every evaluation writes into the fixed row (before any
  // pattern is compiled); its slot.
  uint32_t fix(const std::string& name);
  // Compiles the query's pattern as the plan's root.
  void compile_root(const Pattern& pattern);

  uint32_t slot(const std::string& name);
  TermRef term_ref(const TermPattern& t);
  CExpr expr(const Expr& e, const GraphRef& graph);

 private:
  struct Scope {
    SlotSet certain, maybe;
  };

  uint32_t add(Op op);
  SlotSet slots_of(const std::vector<Variable>& vars);
  Scope scope(const Pattern& p);
  SlotSet mentioned(const Pattern& p);
  SlotSet mentioned(const Expr& e);
  SlotSet user_slots(const Pattern& p);

  uint32_t compile(const Pattern& p, const SlotSet& in, const GraphRef& graph, bool substitute);
  uint32_t cache(const Pattern& p, const SlotSet& in, const GraphRef& graph);
  uint32_t bgp(const Bgp& b, std::vector<const Expr*> filters, const SlotSet& in,
               const GraphRef& graph);
  uint32_t graph(const Graph& g, const SlotSet& in, const GraphRef& outer, bool substitute);
  uint32_t path(const PathExpr& p);
  void regex(CExpr& call);

  // The guard of filter conjuncts over a pattern that may bind `bound`: the conjuncts that no
  // solution of the pattern can change (they read none of `bound` and evaluate the same each
  // time) move from `conjuncts` into its test, tested once per evaluation of the pattern, on
  // its input; and the variables outside `bound` that a conjunct is an error without must be
  // bound in the input. None when there is nothing to check.
  std::optional<Guard> guard(std::vector<const Expr*>& conjuncts, const SlotSet& bound,
                             const GraphRef& graph);
  // Whether an operator compiled since `first` can end the evaluation with an error (a
  // SERVICE): a guard that skips it would hide that error.
  bool may_fail(uint32_t first) const;
  CExpr conjunction(const std::vector<const Expr*>& parts, const GraphRef& graph);
  // `child` under a GuardOp, if there is a guard.
  uint32_t guarded(uint32_t child, std::optional<Guard> guard);

  Plan& plan_;
  Dataset& dataset_;
  SlotSet fixed_;
  SlotSet parameters_;   // the slots of parameters
  uint32_t hidden_ = 0;  // hidden graph slots made so far
};

}  // namespace rdf::sparql
