// Typed values of literals, effective boolean values, '=', '<' and the ORDER BY order.
#include "lib/sparql/eval/values.h"

#include <cmath>

#include "lib/util/ascii.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql {
// Literals must match on lexical form, datatype IRI and direction, with the language tag compared
// without regard to ASCII case. Triple terms recurse component by component, so a nested tag also
// ignores case. Every other pair, including a literal against a non-literal, falls to operator==.
bool same_term(const RdfTerm& a, const RdfTerm& b) {
  if (a.is_literal() && b.is_literal()) {
    const Literal& x = a.literal();
    const Literal& y = b.literal();
    return x.lexical == y.lexical && x.datatype_iri() == y.datatype_iri() &&
           x.direction == y.direction && ascii_equals_ignoring_case(x.language, y.language);
  }
  if (a.is_triple() && b.is_triple()) {
    const TripleParts& x = *a.triple().parts;
    const TripleParts& y = *b.triple().parts;
    return same_term(x.subject, y.subject) && same_term(x.predicate, y.predicate) &&
           same_term(x.object, y.object);
  }
  return a == b;
}

namespace {

// Ranks the kinds in ORDER BY sequence. Anything that is not a blank node, IRI or literal ranks
// last.
int kind_rank(const RdfTerm& t) {
  if (t.is_blank()) return 1;
  if (t.is_iri()) return 2;
  if (t.is_literal()) return 3;
  return 4;
}

// Folds string_view::compare to -1, 0 or 1 so the result can be returned directly as an order.
int compare_text(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Categories of literals ordered among themselves by value.
int literal_category(const std::optional<TypedValue>& v) {
  // 9 puts literals with no typed value (language-tagged, unknown datatype or invalid lexical
  // form) after every typed category. Literals of different categories sort by this number alone.
  if (!v) return 9;
  if (std::holds_alternative<xsd::Numeric>(v->value)) return 0;
  if (std::holds_alternative<std::string>(v->value)) return 1;
  if (std::holds_alternative<bool>(v->value)) return 2;
  if (std::holds_alternative<xsd::DateTime>(v->value)) return 3;
  if (std::holds_alternative<xsd::Date>(v->value)) return 4;
  if (std::holds_alternative<xsd::Time>(v->value)) return 5;
  return 6;  // durations
}

// Within one category, literals sort by value when compare_values orders them as unequal. Values
// that are equal or cannot be ordered fall through to datatype IRI, language, direction and then
// lexical form. So "1" and "01" typed xsd:integer still get a stable nonzero order.
int order_literals(const RdfTerm& a, const RdfTerm& b) {
  std::optional<TypedValue> va = typed_value(a), vb = typed_value(b);
  int ca = literal_category(va), cb = literal_category(vb);
  if (ca != cb) return ca < cb ? -1 : 1;
  if (va && vb) {
    xsd::PartialOrder o = xsd::compare_values(va->type, va->value, vb->type, vb->value);
    if (o && *o != xsd::Order::Equal) return *o == xsd::Order::Less ? -1 : 1;
  }
  const Literal& x = a.literal();
  const Literal& y = b.literal();
  if (int c = compare_text(x.datatype_iri(), y.datatype_iri())) return c;
  if (int c = compare_text(x.language, y.language)) return c;
  if (x.direction != y.direction)
    return !x.direction ? -1 : (!y.direction ? 1 : (*x.direction < *y.direction ? -1 : 1));
  return compare_text(x.lexical, y.lexical);
}

int order_present(const RdfTerm& a, const RdfTerm& b) {
  int ka = kind_rank(a), kb = kind_rank(b);
  if (ka != kb) return ka < kb ? -1 : 1;
  switch (ka) {
    case 1:
      return compare_text(a.blank().label, b.blank().label);
    case 2:
      return compare_text(a.iri().text, b.iri().text);
    case 3:
      return order_literals(a, b);
    default: {
      const TripleParts& x = *a.triple().parts;
      const TripleParts& y = *b.triple().parts;
      // Triple terms compare subject, then predicate, then object, each by this same order.
      if (int c = order_present(x.subject, y.subject)) return c;
      if (int c = order_present(x.predicate, y.predicate)) return c;
      return order_present(x.object, y.object);
    }
  }
}

}  // namespace

std::optional<xsd::Datatype> literal_type(const Literal& l) {
  // Language-tagged literals have no xsd type. An empty datatype marks a simple literal and is
  // read as xsd:string.
  if (l.has_language()) return std::nullopt;
  if (l.datatype.empty()) return xsd::Datatype::String;
  return xsd::datatype_from_iri(l.datatype);
}

std::optional<TypedValue> typed_value(const RdfTerm& t) {
  if (!t.is_literal()) return std::nullopt;
  std::optional<xsd::Datatype> type = literal_type(t.literal());
  if (!type) return std::nullopt;
  std::optional<xsd::Value> v = xsd::parse_value(*type, t.literal().lexical);
  if (!v) return std::nullopt;
  return TypedValue{*type, std::move(*v)};
}

std::optional<xsd::Numeric> numeric_value(const RdfTerm& t) {
  if (!t.is_literal()) return std::nullopt;
  std::optional<xsd::Datatype> type = literal_type(t.literal());
  if (!type || !xsd::is_numeric_type(*type)) return std::nullopt;
  std::optional<xsd::Value> v = xsd::parse_value(*type, t.literal().lexical);
  if (!v) return std::nullopt;
  return std::get<xsd::Numeric>(std::move(*v));
}

RdfTerm typed_term(xsd::Datatype type, const xsd::Value& value) {
  // Float and double go through numeric_term to get positional notation. Every other type uses the
  // xsd layer's canonical form with its datatype IRI.
  if (type == xsd::Datatype::Float || type == xsd::Datatype::Double) {
    return numeric_term(std::get<xsd::Numeric>(value));
  }
  return make_typed_literal(xsd::canonical_form(type, value), std::string(xsd::datatype_iri(type)));
}

namespace {

// A float or double in positional notation with the fewest digits that read
// back as the same value ("6", "0.25", "1000000", "-0"), INF, -INF or NaN.
template <typename F>
std::string positional(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Zero is handled before the decimal conversion so that negative zero keeps its sign.
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // Only finite, nonzero values reach the conversion below.
  std::optional<xsd::Decimal> d;
  if constexpr (std::is_same_v<F, float>) {
    d = xsd::Decimal::from_float(value);
  } else {
    d = xsd::Decimal::from_double(value);
  }
  return d->to_string();
}

}  // namespace

RdfTerm numeric_term(const xsd::Numeric& n) {
  switch (xsd::kind_of(n)) {
    case xsd::NumericKind::Integer:
      return make_typed_literal(std::get<xsd::Integer>(n).to_string(), str_cat(XSD_NS, "integer"));
    case xsd::NumericKind::Decimal:
      return make_typed_literal(std::get<xsd::Decimal>(n).to_string(), str_cat(XSD_NS, "decimal"));
    case xsd::NumericKind::Float:
      return make_typed_literal(positional(std::get<float>(n)), str_cat(XSD_NS, "float"));
    case xsd::NumericKind::Double:
      return make_typed_literal(positional(std::get<double>(n)), str_cat(XSD_NS, "double"));
  }
  return {};
}

RdfTerm boolean_term(bool b) {
  return make_typed_literal(b ? "true" : "false", str_cat(XSD_NS, "boolean"));
}

RdfTerm integer_term(int64_t i) {
  return make_typed_literal(str_cat(i), str_cat(XSD_NS, "integer"));
}

bool is_plain_string(const RdfTerm& t) {
  if (!t.is_literal()) return false;
  const Literal& l = t.literal();
  // A simple literal (empty datatype) and an explicit xsd:string both count, but a language tag
  // excludes the literal.
  return !l.has_language() && (l.datatype.empty() || l.datatype_iri() == XSD_STRING);
}

bool is_string_literal(const RdfTerm& t) {
  return is_plain_string(t) || (t.is_literal() && t.literal().has_language());
}

std::optional<bool> effective_boolean(const RdfTerm& t) {
  if (!t.is_literal()) return std::nullopt;
  const Literal& l = t.literal();
  if (l.has_language()) return std::nullopt;
  std::optional<xsd::Datatype> type = literal_type(l);
  if (!type) return std::nullopt;
  // A string is true when its lexical form is nonempty. Booleans and numbers need a valid lexical
  // form, and numbers are judged by xsd::is_true. Any other datatype has no effective boolean
  // value.
  if (*type == xsd::Datatype::String) return !l.lexical.empty();
  if (*type != xsd::Datatype::Boolean && !xsd::is_numeric_type(*type)) return std::nullopt;
  // An invalid lexical form is an error.
  std::optional<xsd::Value> v = xsd::parse_value(*type, l.lexical);
  if (!v) return std::nullopt;
  if (*type == xsd::Datatype::Boolean) return std::get<bool>(*v);
  return xsd::is_true(std::get<xsd::Numeric>(*v));
}

std::optional<bool> rdf_equal(const RdfTerm& a, const RdfTerm& b) {
  if (a.is_literal() && b.is_literal()) {
    // Identical terms are equal before any value is parsed, so even a literal of unknown datatype
    // equals itself.
    if (same_term(a, b)) return true;
    const Literal& x = a.literal();
    const Literal& y = b.literal();
    // A language-tagged literal equals only itself.
    if (x.has_language() || y.has_language()) return false;
    std::optional<TypedValue> va = typed_value(a), vb = typed_value(b);
    // A literal of an unknown datatype or with an invalid lexical form: no value to compare.
    if (!va || !vb) return std::nullopt;
    xsd::PartialOrder o = xsd::compare_values(va->type, va->value, vb->type, vb->value);
    if (o) return *o == xsd::Order::Equal;
    // Values of one kind that cannot be ordered (dates with and without a time
    // zone) are an error; values of different kinds are not equal.
    bool dates = std::holds_alternative<xsd::DateTime>(va->value) ||
                 std::holds_alternative<xsd::Date>(va->value) ||
                 std::holds_alternative<xsd::Time>(va->value);
    // A date with a time zone against a date without one cannot be ordered but shares a variant
    // index, so the result is none. A date against an integer gives false.
    if (dates && va->value.index() == vb->value.index()) return std::nullopt;
    return false;
  }
  if (a.is_triple() && b.is_triple()) {
    const TripleParts& x = *a.triple().parts;
    const TripleParts& y = *b.triple().parts;
    std::optional<bool> s = rdf_equal(x.subject, y.subject);
    std::optional<bool> p = rdf_equal(x.predicate, y.predicate);
    std::optional<bool> o = rdf_equal(x.object, y.object);
    // If any component is known to be unequal, the triples are unequal even when another component
    // is an error. An error makes the whole result none only when no component is false.
    if ((s && !*s) || (p && !*p) || (o && !*o)) return false;
    if (!s || !p || !o) return std::nullopt;
    return true;
  }
  return a == b;
}

std::optional<xsd::Order> rdf_compare(const RdfTerm& a, const RdfTerm& b) {
  std::optional<TypedValue> va = typed_value(a), vb = typed_value(b);
  // Both sides need a typed value: non-literals, tagged literals and invalid forms give none.
  // compare_values can also give none for values it cannot order.
  if (!va || !vb) return std::nullopt;
  return xsd::compare_values(va->type, va->value, vb->type, vb->value);
}

int order_terms(const std::optional<RdfTerm>& a, const std::optional<RdfTerm>& b) {
  // Unbound sorts before every bound value, and two unbound values are equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  return order_present(*a, *b);
}

}  // namespace rdf::sparql
