// The compiler from algebra to plan: expressions and property paths.

#include "lib/sparql/algebra/overloaded.h"
#include "lib/sparql/eval/compile.h"
#include "lib/sparql/eval/regex.h"
#include "lib/sparql/eval/values.h"

namespace rdf::sparql {

// Compiles an algebra expression into a CExpr by visiting its variant: variables and BOUND become
// slots, constants are copied, calls compile their arguments recursively, and EXISTS compiles its
// pattern as a separate operator with an empty input set in the same graph, with substitution on.
CExpr Compiler::expr(const Expr& e, const GraphRef& graph) {
  CExpr c;
  std::visit(Overloaded{
                 [&](const Variable& v) {
                   c.kind = CExpr::Kind::Slot;
                   c.slot = slot(v.name);
                 },
                 [&](const RdfTerm& t) {
                   c.kind = CExpr::Kind::Constant;
                   c.constant = t;
                 },
                 [&](const Call& call) {
                   c.kind = CExpr::Kind::Call;
                   c.function = call.function;
                   if (call.function == Function::Custom) {
                     // A Custom function's IRI is read as an XSD datatype, which becomes the
                     // call's cast target.
                     c.cast = xsd::datatype_from_iri(call.iri);
                   }
                   for (const Expr& a : call.args) c.args.push_back(expr(a, graph));
                   // This comes after the arguments are compiled, because regex() reads the
                   // compiled pattern and flags from c.args.
                   if (call.function == Function::Regex || call.function == Function::Replace) {
                     regex(c);
                   }
                 },
                 [&](const Bound& b) {
                   c.kind = CExpr::Kind::Bound;
                   c.slot = slot(b.var.name);
                 },
                 [&](const Exists& x) {
                   c.kind = CExpr::Kind::Exists;
                   c.negated = x.negated;
                   c.exists_op = compile(*x.pattern, SlotSet{}, graph, true);
                 },
                 [&](const Aggregate&) {
                   // Aggregates live in Group nodes; one left here is no value.
                   c.kind = CExpr::Kind::Call;
                   // The kind and function are set, but no arguments or cast are set.
                   c.function = Function::Custom;
                 },
             },
             e.value);
  return c;
}

// Decides when the regular expression of a REGEX or REPLACE call is built. If the flags are
// absent, constant or a parameter, and the pattern or the flags is a parameter, only fixed_regex
// is marked, and evaluation builds the regex then. Otherwise it is compiled now, and only from
// constant plain-string pattern and flags. For example, REGEX(?x, ?p) with ?p a parameter has no
// flags argument, so fixed_regex is set from the parameter pattern and nothing is compiled here.
void Compiler::regex(CExpr& call) {
  // REGEX(text, pattern, flags?) and REPLACE(text, pattern, replacement, flags?).
  size_t flags_at = call.function == Function::Regex ? 2 : 3;
  const CExpr& pattern = call.args[1];
  auto parameter = [&](const CExpr& e) {
    return e.kind == CExpr::Kind::Slot && parameters_.has(e.slot);
  };
  // Short-circuiting keeps args[flags_at] from being read when there is no flags argument.
  bool fixed_flags = call.args.size() <= flags_at || parameter(call.args[flags_at]) ||
                     call.args[flags_at].kind == CExpr::Kind::Constant;
  if (fixed_flags &&
      (parameter(pattern) || (call.args.size() > flags_at && parameter(call.args[flags_at])))) {
    // A pattern that is neither constant nor a parameter leaves fixed_regex false, even though the
    // early return still skips compilation.
    call.fixed_regex = pattern.kind == CExpr::Kind::Constant || parameter(pattern);
    return;
  }
  // Only a pattern and flags of xsd:string are compiled here; anything else is the error that
  // evaluation gives.
  if (pattern.kind != CExpr::Kind::Constant || !is_plain_string(pattern.constant)) return;
  std::string_view flags;
  if (call.args.size() > flags_at) {
    const CExpr& f = call.args[flags_at];
    if (f.kind != CExpr::Kind::Constant || !is_plain_string(f.constant)) return;
    // Only the lexical form is used; a plain string carries no language or datatype that matters
    // here.
    flags = f.constant.literal().lexical;
  }
  call.regex = compile_regex(pattern.constant.literal().lexical, flags);
}

// Builds the compiled path post-order, so each child sits at a smaller index in plan_.paths than
// its parent, and returns the index of the new node. For example, a/b pushes link a at 0, link b
// at 1 and the sequence at 2.
uint32_t Compiler::path(const PathExpr& p) {
  CPath c;
  std::visit(Overloaded{
                 [&](const PathLink& n) {
                   c.kind = CPath::Kind::Link;
                   // Link and negated IRIs are encoded to term ids through the dataset at compile
                   // time.
                   c.iri = dataset_.encode_term(make_iri(n.iri));
                 },
                 [&](const PathInverse& n) {
                   c.kind = CPath::Kind::Inverse;
                   c.a = path(*n.inner);
                 },
                 [&](const PathSequence& n) {
                   c.kind = CPath::Kind::Sequence;
                   c.a = path(*n.left);
                   c.b = path(*n.right);
                 },
                 [&](const PathAlternative& n) {
                   c.kind = CPath::Kind::Alternative;
                   c.a = path(*n.left);
                   c.b = path(*n.right);
                 },
                 [&](const PathZeroOrMore& n) {
                   c.kind = CPath::Kind::ZeroOrMore;
                   c.a = path(*n.inner);
                 },
                 [&](const PathOneOrMore& n) {
                   c.kind = CPath::Kind::OneOrMore;
                   c.a = path(*n.inner);
                 },
                 [&](const PathZeroOrOne& n) {
                   c.kind = CPath::Kind::ZeroOrOne;
                   c.a = path(*n.inner);
                 },
                 [&](const PathNegated& n) {
                   c.kind = CPath::Kind::Negated;
                   for (const std::string& iri : n.iris) {
                     c.iris.push_back(dataset_.encode_term(make_iri(iri)));
                   }
                 },
             },
             p.value);
  plan_.paths.push_back(std::move(c));
  return static_cast<uint32_t>(plan_.paths.size() - 1);
}

}  // namespace rdf::sparql
