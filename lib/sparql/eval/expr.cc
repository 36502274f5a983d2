// Expression evaluation: variables, constants, BOUND, EXISTS, the functional
// forms with their own error rules (||, &&, IF, COALESCE, IN) and the dispatch
// of every other call to the built-in functions.
#include "lib/sparql/eval/execution.h"
#include "lib/sparql/eval/functions.h"
#include "lib/sparql/eval/values.h"

namespace rdf::sparql {
namespace {

std::optional<bool> ebv_of(Execution& ex, const CExpr& e, const Row& row) {
  std::optional<RdfTerm> v = ex.eval(e, row);
  if (!v) return std::nullopt;
  return effective_boolean(*v);
}

}  // namespace

bool Execution::test(const CExpr& e, const Row& row) {
  std::optional<bool> b = ebv_of(*this, e, row);
  return b && *b;
}

std::optional<RdfTerm> Execution::eval(const CExpr& e, const Row& row) {
  switch (e.kind) {
    case CExpr::Kind::Slot:
      if (row[e.slot] == NO_TERM_ID) return std::nullopt;
      return decode(row[e.slot]);
    case CExpr::Kind::Constant:
      return e.constant;
    case CExpr::Kind::Bound:
      return boolean_term(row[e.slot] != NO_TERM_ID);
    case CExpr::Kind::Exists: {
      open(e.exists_op, row);
      Row r;
      bool found = next(e.exists_op, r);
      return boolean_term(found != e.negated);
    }
    case CExpr::Kind::Call:
      break;
  }
  switch (e.function) {
    case Function::Or: {
      // An error on one side is forgiven when the other side is true.
      std::optional<bool> a = ebv_of(*this, e.args[0], row);
      if (a && *a) return boolean_term(true);
      std::optional<bool> b = ebv_of(*this, e.args[1], row);
      if (b && *b) return boolean_term(true);
      if (a && b) return boolean_term(false);
      return std::nullopt;
    }
    case Function::And: {
      std::optional<bool> a = ebv_of(*this, e.args[0], row);
      if (a && !*a) return boolean_term(false);
      std::optional<bool> b = ebv_of(*this, e.args[1], row);
      if (b && !*b) return boolean_term(false);
      if (a && b) return boolean_term(true);
      return std::nullopt;
    }
    case Function::Not: {
      std::optional<bool> a = ebv_of(*this, e.args[0], row);
      if (!a) return std::nullopt;
      return boolean_term(!*a);
    }
    case Function::If: {
      std::optional<bool> c = ebv_of(*this, e.args[0], row);
      if (!c) return std::nullopt;
      return eval(e.args[*c ? 1 : 2], row);
    }
    case Function::Coalesce:
      for (const CExpr& a : e.args) {
        std::optional<RdfTerm> v = eval(a, row);
        if (v) return v;
      }
      return std::nullopt;
    case Function::In:
    case Function::NotIn: {
      bool in = e.function == Function::In;
      std::optional<RdfTerm> left = eval(e.args[0], row);
      if (!left) return std::nullopt;
      bool error = false;
      for (size_t i = 1; i < e.args.size(); ++i) {
        std::optional<RdfTerm> v = eval(e.args[i], row);
        if (!v) {
          error = true;
          continue;
        }
        std::optional<bool> eq = rdf_equal(*left, *v);
        if (!eq) {
          error = true;
        } else if (*eq) {
          return boolean_term(in);
        }
      }
      if (error) return std::nullopt;
      return boolean_term(!in);
    }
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
