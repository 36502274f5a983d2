// The s-expression printer of the algebra.
#include "lib/sparql/algebra/printer.h"

#include "lib/sparql/algebra/overloaded.h"
#include "lib/term/vocab.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql {
namespace {

// These declarations are needed because the printers recurse into each other: expr prints the
// pattern inside an Exists, pattern prints filter and extend expressions, and term prints nested
// triple terms.
void term(std::string& out, const RdfTerm& t);
void term_pattern(std::string& out, const TermPattern& t);
void pattern(std::string& out, const Pattern& p);
void expr(std::string& out, const Expr& e);
void path(std::string& out, const PathExpr& p);

// Escapes only the double quote, backslash, newline and carriage return, and copies every other
// byte as it is, including tabs and non-ASCII bytes. For example, the input a"b becomes "a\"b"
// with the surrounding quotes added.
void quoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  out.push_back('"');
}

void term(std::string& out, const RdfTerm& t) {
  std::visit(Overloaded{
                 [&](const Iri& i) { str_append(out, "<", i.text, ">"); },
                 [&](const BlankNode& b) { str_append(out, "_:", b.label); },
                 [&](const Literal& l) {
                   // A language tag takes precedence over the datatype: when the literal has a
                   // language, its datatype is never printed. A literal with neither a language
                   // nor a datatype prints as the bare quoted string.
                   quoted(out, l.lexical);
                   if (l.has_language()) {
                     str_append(out, "@", l.language);
                     // The direction suffix is written only after a language tag, so "x"@en with
                     // right-to-left direction prints as "x"@en--rtl.
                     if (l.direction) out += *l.direction == Direction::Ltr ? "--ltr" : "--rtl";
                   } else if (!l.datatype.empty()) {
                     std::string_view dt = l.datatype;
                     // Datatypes under the XSD namespace are shortened, so a datatype made of
                     // XSD_NS followed by "integer" prints as ^^xsd:integer. Any other datatype is
                     // printed as a full IRI in angle brackets.
                     if (dt.starts_with(XSD_NS)) {
                       str_append(out, "^^xsd:", dt.substr(XSD_NS.size()));
                     } else {
                       str_append(out, "^^<", dt, ">");
                     }
                   }
                 },
                 [&](const TripleTerm& tt) {
                   // Triple terms are wrapped in "<<( ... )>>", and each part goes back through
                   // term, so nested triple terms print recursively.
                   out += "<<( ";
                   term(out, tt.parts->subject);
                   out += " ";
                   term(out, tt.parts->predicate);
                   out += " ";
                   term(out, tt.parts->object);
                   out += " )>>";
                 },
             },
             t.value);
}

void variable(std::string& out, const Variable& v) { str_append(out, "?", v.name); }

// This is the pattern-level counterpart of term. It also accepts variables, and its triple-term
// branch reaches the three parts through pointers and recurses on each.
void term_pattern(std::string& out, const TermPattern& t) {
  std::visit(Overloaded{
                 [&](const Variable& v) { variable(out, v); },
                 [&](const RdfTerm& r) { term(out, r); },
                 [&](const TripleTermPattern& tt) {
                   out += "<<( ";
                   term_pattern(out, *tt.subject);
                   out += " ";
                   term_pattern(out, *tt.predicate);
                   out += " ";
                   term_pattern(out, *tt.object);
                   out += " )>>";
                 },
             },
             t.value);
}

void triple(std::string& out, const TriplePattern& t) {
  out += "(triple ";
  term_pattern(out, t.subject);
  out += " ";
  term_pattern(out, t.predicate);
  out += " ";
  term_pattern(out, t.object);
  out += ")";
}

// The two lambdas give every path operator the same "(name operand...)" shape. For example,
// ^<p>/<q> prints as (seq (reverse <p>) <q>), and <p>* prints as (path* <p>).
void path(std::string& out, const PathExpr& p) {
  auto unary = [&](const char* name, const PathExpr& inner) {
    str_append(out, "(", name, " ");
    path(out, inner);
    out += ")";
  };
  auto binary = [&](const char* name, const PathExpr& l, const PathExpr& r) {
    str_append(out, "(", name, " ");
    path(out, l);
    out += " ";
    path(out, r);
    out += ")";
  };
  std::visit(Overloaded{
                 [&](const PathLink& l) { str_append(out, "<", l.iri, ">"); },
                 [&](const PathInverse& n) { unary("reverse", *n.inner); },
                 [&](const PathSequence& n) { binary("seq", *n.left, *n.right); },
                 [&](const PathAlternative& n) { binary("alt", *n.left, *n.right); },
                 [&](const PathZeroOrMore& n) { unary("path*", *n.inner); },
                 [&](const PathOneOrMore& n) { unary("path+", *n.inner); },
                 [&](const PathZeroOrOne& n) { unary("path?", *n.inner); },
                 [&](const PathNegated& n) {
                   // A negated property set lists each excluded IRI in turn; an empty set prints
                   // as "(notoneof)".
                   out += "(notoneof";
                   for (const std::string& i : n.iris) str_append(out, " <", i, ">");
                   out += ")";
                 },
             },
             p.value);
}

// An aggregate with no arguments prints "*", so COUNT(*) becomes (count *) and COUNT(DISTINCT ?x)
// becomes (count distinct ?x).
void aggregate(std::string& out, const Aggregate& a) {
  str_append(out, "(", aggregate_name(a.kind));
  if (a.distinct) out += " distinct";
  if (a.args.empty()) out += " *";
  for (const Expr& e : a.args) {
    out += " ";
    expr(out, e);
  }
  // For GroupConcat the separator is always written last, even when it is empty, which gives
  // (group_concat ?x "").
  if (a.kind == AggregateKind::GroupConcat) {
    out += " ";
    quoted(out, a.separator);
  }
  out += ")";
}

void expr(std::string& out, const Expr& e) {
  std::visit(Overloaded{
                 [&](const Variable& v) { variable(out, v); },
                 [&](const RdfTerm& t) { term(out, t); },
                 [&](const Call& c) {
                   out += "(";
                   // A custom call uses its IRI as the head instead of function_name. Its distinct
                   // flag is printed only here, so a built-in call never shows "distinct".
                   if (c.function == Function::Custom) {
                     str_append(out, "<", c.iri, ">");
                     if (c.distinct) out += " distinct";
                   } else {
                     out += function_name(c.function);
                   }
                   for (const Expr& a : c.args) {
                     out += " ";
                     expr(out, a);
                   }
                   out += ")";
                 },
                 [&](const Bound& b) {
                   out += "(bound ";
                   variable(out, b.var);
                   out += ")";
                 },
                 [&](const Exists& x) {
                   out += x.negated ? "(notexists " : "(exists ";
                   pattern(out, *x.pattern);
                   out += ")";
                 },
                 [&](const Aggregate& a) { aggregate(out, a); },
             },
             e.value);
}

// Prints a parenthesised list separated by spaces, such as "(?a ?b)"; an empty list prints as
// "()".
void variables(std::string& out, const std::vector<Variable>& vars) {
  out += "(";
  for (size_t i = 0; i < vars.size(); ++i) {
    if (i > 0) out += " ";
    variable(out, vars[i]);
  }
  out += ")";
}

void pattern(std::string& out, const Pattern& p) {
  auto binary = [&](const char* name, const Pattern& l, const Pattern& r) {
    str_append(out, "(", name, " ");
    pattern(out, l);
    out += " ";
    pattern(out, r);
    out += ")";
  };
  // Patterns keep their alternative in p.node, whereas expressions, terms and paths keep theirs in
  // value.
  std::visit(Overloaded{
                 [&](const Bgp& n) {
                   out += "(bgp";
                   for (const TriplePattern& t : n.triples) {
                     out += " ";
                     triple(out, t);
                   }
                   out += ")";
                 },
                 [&](const PathPattern& n) {
                   out += "(path ";
                   term_pattern(out, n.subject);
                   out += " ";
                   path(out, n.path);
                   out += " ";
                   term_pattern(out, n.object);
                   out += ")";
                 },
                 [&](const Join& n) { binary("join", *n.left, *n.right); },
                 [&](const LeftJoin& n) {
                   out += "(leftjoin ";
                   pattern(out, *n.left);
                   out += " ";
                   pattern(out, *n.right);
                   // The LeftJoin condition is optional; when it is present it is printed as a
                   // third element after the right-hand pattern.
                   if (n.expr) {
                     out += " ";
                     expr(out, *n.expr);
                   }
                   out += ")";
                 },
                 [&](const Filter& n) {
                   // A filter prints its expression before the pattern it filters, matching the
                   // (filter expr pattern) shape shown in printer.h.
                   out += "(filter ";
                   expr(out, n.expr);
                   out += " ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Union& n) { binary("union", *n.left, *n.right); },
                 [&](const Graph& n) {
                   out += "(graph ";
                   term_pattern(out, n.name);
                   out += " ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Extend& n) {
                   out += "(extend (";
                   variable(out, n.var);
                   out += " ";
                   expr(out, n.expr);
                   out += ") ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Minus& n) { binary("minus", *n.left, *n.right); },
                 [&](const Values& n) {
                   out += "(values ";
                   variables(out, n.vars);
                   for (const auto& row : n.rows) {
                     out += " (";
                     for (size_t i = 0; i < row.size(); ++i) {
                       if (i > 0) out += " ";
                       // An empty cell, meaning the variable is unbound in that row, prints as
                       // "undef". Each row is printed in the same column order as the variable
                       // list written just above.
                       if (row[i]) {
                         term(out, *row[i]);
                       } else {
                         out += "undef";
                       }
                     }
                     out += ")";
                   }
                   out += ")";
                 },
                 [&](const OrderBy& n) {
                   // A descending key is wrapped in (desc ...) and an ascending key prints as the
                   // bare expression, so ORDER BY ?a DESC(?b) becomes (order (?a (desc ?b)) ...).
                   out += "(order (";
                   for (size_t i = 0; i < n.keys.size(); ++i) {
                     if (i > 0) out += " ";
                     if (n.keys[i].descending) out += "(desc ";
                     expr(out, n.keys[i].expr);
                     if (n.keys[i].descending) out += ")";
                   }
                   out += ") ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Project& n) {
                   out += "(project ";
                   variables(out, n.vars);
                   out += " ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Distinct& n) {
                   out += "(distinct ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Reduced& n) {
                   out += "(reduced ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Slice& n) {
                   // The start is always printed, and a missing length prints as "_". For example,
                   // OFFSET 10 with no LIMIT gives (slice 10 _ ...).
                   str_append(out, "(slice ", n.start, " ");
                   if (n.length) {
                     str_append(out, *n.length);
                   } else {
                     out += "_";
                   }
                   out += " ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Group& n) {
                   out += "(group (";
                   for (size_t i = 0; i < n.keys.size(); ++i) {
                     if (i > 0) out += " ";
                     // A key bound to a variable prints as the pair (?v expr); a key without a
                     // variable prints as the bare expression.
                     if (n.keys[i].var) {
                       out += "(";
                       variable(out, *n.keys[i].var);
                       out += " ";
                       expr(out, n.keys[i].expr);
                       out += ")";
                     } else {
                       expr(out, n.keys[i].expr);
                     }
                   }
                   // The second list pairs each aggregate with the variable it binds, written as
                   // (?var (agg ...)).
                   out += ") (";
                   for (size_t i = 0; i < n.aggregates.size(); ++i) {
                     if (i > 0) out += " ";
                     out += "(";
                     variable(out, n.aggregates[i].var);
                     out += " ";
                     aggregate(out, n.aggregates[i].aggregate);
                     out += ")";
                   }
                   out += ") ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
                 [&](const Service& n) {
                   out += n.silent ? "(service silent " : "(service ";
                   term_pattern(out, n.name);
                   out += " ";
                   pattern(out, *n.inner);
                   out += ")";
                 },
             },
             p.node);
}

}  // namespace

// Each public overload starts from an empty string and runs the matching internal printer on it.
std::string to_sexpr(const Pattern& p) {
  std::string out;
  pattern(out, p);
  return out;
}

std::string to_sexpr(const Expr& e) {
  std::string out;
  expr(out, e);
  return out;
}

std::string to_sexpr(const PathExpr& p) {
  std::string out;
  path(out, p);
  return out;
}

std::string to_sexpr(const TermPattern& t) {
  std::string out;
  term_pattern(out, t);
  return out;
}

std::string to_sexpr(const RdfTerm& t) {
  std::string out;
  term(out, t);
  return out;
}

// The body is printed first; the dataset and the query form are then wrapped around it. SELECT
// adds no wrapper, so any projection appears only inside the body. For example, ASK FROM <g> gives
// (dataset (<g>) () (ask ...)).
std::string to_sexpr(const Query& q) {
  std::string out;
  std::string body = to_sexpr(q.pattern);
  if (!q.default_graphs.empty() || !q.named_graphs.empty()) {
    out += "(dataset (";
    for (size_t i = 0; i < q.default_graphs.size(); ++i) {
      // Only entries after the first get a leading space, so the list reads "(<a> <b>)".
      str_append(out, i > 0 ? " <" : "<", q.default_graphs[i], ">");
    }
    out += ") (";
    for (size_t i = 0; i < q.named_graphs.size(); ++i) {
      str_append(out, i > 0 ? " <" : "<", q.named_graphs[i], ">");
    }
    out += ") ";
  }
  switch (q.form) {
    case QueryForm::Select:
      out += body;
      break;
    case QueryForm::Ask:
      str_append(out, "(ask ", body, ")");
      break;
    case QueryForm::Construct:
      out += "(construct (";
      for (size_t i = 0; i < q.construct_template.size(); ++i) {
        if (i > 0) out += " ";
        triple(out, q.construct_template[i]);
      }
      str_append(out, ") ", body, ")");
      break;
    case QueryForm::Describe:
      out += "(describe (";
      for (size_t i = 0; i < q.describe_targets.size(); ++i) {
        if (i > 0) out += " ";
        term_pattern(out, q.describe_targets[i]);
      }
      str_append(out, ") ", body, ")");
      break;
  }
  // This closes the "(dataset" opened above. It tests the same condition as that opening, and the
  // two conditions must stay identical to keep the parentheses balanced.
  if (!q.default_graphs.empty() || !q.named_graphs.empty()) out += ")";
  return out;
}

}  // namespace rdf::sparql
