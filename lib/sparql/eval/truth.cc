// The effective boolean value of the boolean forms (||, &&, !, comparisons, sameTerm, IN,
// BOUND, EXISTS, isIRI, isBlank, isLiteral), computed without making terms: a variable's value
// stays an id until its term is needed (equal ids are the same term), constants are read in
// place, and no boolean literal is made for an operand of ||, && or !.
#include "lib/sparql/eval/execution.h"
#include "lib/sparql/eval/values.h"

namespace rdf::sparql {
namespace {

// An argument of a boolean form: a bound variable's id (its term read through the execution's
// cache of decoded terms), a constant of the plan, or a computed term. Not to be copied or
// moved once loaded (it may point into itself).
class Operand {
 public:
  Operand() = default;
  Operand(const Operand&) = delete;
  Operand& operator=(const Operand&) = delete;

  // Evaluates `e`; false for an error.
  bool load(Execution& ex, const CExpr& e, const Row& row) {
    switch (e.kind) {
      case CExpr::Kind::Slot:
        id_ = row[e.slot];
        return id_ != NO_TERM_ID;
      case CExpr::Kind::Constant:
        term_ = &e.constant;
        return true;
      default: {
        std::optional<RdfTerm> v = ex.eval(e, row);
        if (!v) return false;
        owned_ = std::move(*v);
        term_ = &*owned_;
        return true;
      }
    }
  }

  // Valid until two other ids are read (Execution::term_of).
  const RdfTerm& term(Execution& ex) { return term_ ? *term_ : ex.term_of(id_); }

  // Whether both are the same term by their ids alone.
  bool same_id(const Operand& o) const { return id_ != NO_TERM_ID && id_ == o.id_; }

 private:
  TermId id_ = NO_TERM_ID;
  const RdfTerm* term_ = nullptr;
  std::optional<RdfTerm> owned_;
};

std::optional<bool> equal(Execution& ex, Operand& a, Operand& b) {
  if (a.same_id(b)) return true;
  return rdf_equal(a.term(ex), b.term(ex));
}

std::optional<bool> compare(Execution& ex, Function f, const CExpr& e, const Row& row) {
  Operand a, b;
  if (!a.load(ex, e.args[0], row) || !b.load(ex, e.args[1], row)) return std::nullopt;
  switch (f) {
    case Function::Equal:
    case Function::NotEqual: {
      std::optional<bool> eq = equal(ex, a, b);
      if (!eq) return std::nullopt;
      return *eq == (f == Function::Equal);
    }
    case Function::SameTerm:
      return a.same_id(b) || same_term(a.term(ex), b.term(ex));
    default:
      break;
  }
  std::optional<xsd::Order> o = rdf_compare(a.term(ex), b.term(ex));
  if (!o) return std::nullopt;
  switch (f) {
    case Function::Less:
      return *o == xsd::Order::Less;
    case Function::Greater:
      return *o == xsd::Order::Greater;
    case Function::LessEqual:
      return *o != xsd::Order::Greater;
    default:
      return *o != xsd::Order::Less;
  }
}

std::optional<bool> member(Execution& ex, const CExpr& e, const Row& row) {
  bool in = e.function == Function::In;
  Operand left;
  if (!left.load(ex, e.args[0], row)) return std::nullopt;
  bool error = false;
  for (size_t i = 1; i < e.args.size(); ++i) {
    Operand v;
    if (!v.load(ex, e.args[i], row)) {
      error = true;
      continue;
    }
    std::optional<bool> eq = equal(ex, left, v);
    if (!eq) {
      error = true;
    } else if (*eq) {
      return in;
    }
  }
  if (error) return std::nullopt;
  return !in;
}

}  // namespace

bool boolean_form(const CExpr& e) {
  switch (e.kind) {
    case CExpr::Kind::Bound:
    case CExpr::Kind::Exists:
      return true;
    case CExpr::Kind::Call:
      break;
    default:
      return false;
  }
  switch (e.function) {
    case Function::Or:
    case Function::And:
    case Function::Not:
    case Function::Equal:
    case Function::NotEqual:
    case Function::Less:
    case Function::Greater:
    case Function::LessEqual:
    case Function::GreaterEqual:
    case Function::SameTerm:
    case Function::In:
    case Function::NotIn:
    case Function::IsIri:
    case Function::IsBlank:
    case Function::IsLiteral:
      return true;
    default:
      return false;
  }
}

std::optional<bool> Execution::truth(const CExpr& e, const Row& row) {
  if (!boolean_form(e)) {
    std::optional<RdfTerm> v = eval(e, row);
    if (!v) return std::nullopt;
    return effective_boolean(*v);
  }
  switch (e.kind) {
    case CExpr::Kind::Bound:
      return row[e.slot] != NO_TERM_ID;
    case CExpr::Kind::Exists: {
      open(e.exists_op, row);
      Row r;
      return next(e.exists_op, r) != e.negated;
    }
    default:
      break;
  }
  switch (e.function) {
    case Function::Or: {
      // An error on one side is forgiven when the other side is true.
      std::optional<bool> a = truth(e.args[0], row);
      if (a && *a) return true;
      std::optional<bool> b = truth(e.args[1], row);
      if (b && *b) return true;
      if (a && b) return false;
      return std::nullopt;
    }
    case Function::And: {
      std::optional<bool> a = truth(e.args[0], row);
      if (a && !*a) return false;
      std::optional<bool> b = truth(e.args[1], row);
      if (b && !*b) return false;
      if (a && b) return true;
      return std::nullopt;
    }
    case Function::Not: {
      std::optional<bool> a = truth(e.args[0], row);
      if (!a) return std::nullopt;
      return !*a;
    }
    case Function::In:
    case Function::NotIn:
      return member(*this, e, row);
    case Function::IsIri:
    case Function::IsBlank:
    case Function::IsLiteral: {
      Operand a;
      if (!a.load(*this, e.args[0], row)) return std::nullopt;
      const RdfTerm& t = a.term(*this);
      if (e.function == Function::IsIri) return t.is_iri();
      return e.function == Function::IsBlank ? t.is_blank() : t.is_literal();
    }
    default:
      return compare(*this, e.function, e, row);
  }
}

}  // namespace rdf::sparql
