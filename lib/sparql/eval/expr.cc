// Expression evaluation: variables, constants, the boolean forms (truth.cc), the functional
// forms with their own error rules (IF, COALESCE) and the dispatch of every other call to the
// built-in functions.
#include "lib/sparql/eval/execution.h"
#include "lib/sparql/eval/functions.h"
#include "lib/sparql/eval/values.h"

namespace rdf::sparql {

std::optional<RdfTerm> Execution::eval(const CExpr& e, const Row& row) {
  if (boolean_form(e)) {
    std::optional<bool> b = truth(e, row);
    if (!b) return std::nullopt;
    return boolean_term(*b);
  }
  switch (e.kind) {
    case CExpr::Kind::Slot:
      if (row[e.slot] == NO_TERM_ID) return std::nullopt;
      return decode(row[e.slot]);
    case CExpr::Kind::Constant:
      return e.constant;
    default:
      break;
  }
  switch (e.function) {
    case Function::If: {
      std::optional<bool> c = truth(e.args[0], row);
      if (!c) return std::nullopt;
      return eval(e.args[*c ? 1 : 2], row);
    }
    case Function::Coalesce:
      for (const CExpr& a : e.args) {
        std::optional<RdfTerm> v = eval(a, row);
        if (v) return v;
      }
      return std::nullopt;
    case Function::Bnode:
      if (e.args.empty()) return fresh_blank();
      break;
    default:
      break;
  }
  std::vector<RdfTerm> args;
  args.reserve(e.args.size());
  for (const CExpr& a : e.args) {
    std::optional<RdfTerm> v = eval(a, row);
    if (!v) return std::nullopt;
    args.push_back(std::move(*v));
  }
  return call_builtin(*this, e, args, row);
}

}  // namespace rdf::sparql
