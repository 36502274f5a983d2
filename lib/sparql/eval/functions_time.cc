// Built-in functions on numbers, dates and times, the hashes and the XML
// Schema casts.
#include "lib/sparql/eval/functions.h"
#include "lib/sparql/eval/hash.h"
#include "lib/sparql/eval/values.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql {
namespace {

// YEAR, MONTH and DAY accept a dateTime or date, and HOURS, MINUTES and SECONDS a dateTime or
// time. Any other type gives none.
std::optional<RdfTerm> date_part(Function f, const TypedValue& v) {
  const xsd::DateTime* dt = std::get_if<xsd::DateTime>(&v.value);
  const xsd::Date* d = std::get_if<xsd::Date>(&v.value);
  const xsd::Time* t = std::get_if<xsd::Time>(&v.value);
  switch (f) {
    case Function::Year:
      if (dt) return integer_term(dt->year);
      if (d) return integer_term(d->year);
      return std::nullopt;
    case Function::Month:
      if (dt) return integer_term(dt->month);
      if (d) return integer_term(d->month);
      return std::nullopt;
    case Function::Day:
      if (dt) return integer_term(dt->day);
      if (d) return integer_term(d->day);
      return std::nullopt;
    case Function::Hours:
      if (dt) return integer_term(dt->hour);
      if (t) return integer_term(t->hour);
      return std::nullopt;
    case Function::Minutes:
      if (dt) return integer_term(dt->minute);
      if (t) return integer_term(t->minute);
      return std::nullopt;
    case Function::Seconds:
      // SECONDS is a numeric term that can carry a fraction; the other parts are integers.
      if (dt) return numeric_term(dt->seconds());
      if (t) return numeric_term(t->seconds());
      return std::nullopt;
    // This branch serves TIMEZONE and TZ. Without a zone, TZ still gives the simple literal
    // timezone_text returns for none, while TIMEZONE is none; with a zone, TIMEZONE gives a
    // dayTimeDuration.
    default: {
      std::optional<int16_t> zone = dt  ? dt->timezone
                                    : d ? d->timezone
                                    : t ? t->timezone
                                        : std::nullopt;
      if (!dt && !d && !t) return std::nullopt;
      if (f == Function::Tz) return make_simple_literal(xsd::timezone_text(zone));
      if (!zone) return std::nullopt;
      return typed_term(xsd::Datatype::DayTimeDuration, xsd::timezone_duration(*zone));
    }
  }
}

}  // namespace

std::optional<RdfTerm> time_function(Execution& ex, Function f, std::vector<RdfTerm>& args) {
  switch (f) {
    case Function::Now:
      // NOW takes no arguments and returns the Execution's own NOW(), which reset() clears between
      // runs.
      return ex.now();
    case Function::Abs:
    case Function::Ceil:
    case Function::Floor:
    case Function::Round: {
      // ABS, CEIL, FLOOR and ROUND need a numeric argument and keep the numeric kind xsd returns.
      std::optional<xsd::Numeric> n = numeric_value(args[0]);
      if (!n) return std::nullopt;
      switch (f) {
        case Function::Abs:
          return numeric_term(xsd::numeric_abs(*n));
        case Function::Ceil:
          return numeric_term(xsd::numeric_ceil(*n));
        case Function::Floor:
          return numeric_term(xsd::numeric_floor(*n));
        default:
          return numeric_term(xsd::numeric_round(*n));
      }
    }
    default: {
      // A literal that does not parse as a typed value is none before any part is read.
      std::optional<TypedValue> v = typed_value(args[0]);
      if (!v) return std::nullopt;
      return date_part(f, *v);
    }
  }
}

std::optional<RdfTerm> hash_function(Function f, const RdfTerm& arg) {
  // Only plain strings are hashed; tagged or other typed literals give none. The digest covers the
  // bytes of the lexical form and is returned as lower-case hex.
  if (!is_plain_string(arg)) return std::nullopt;
  const std::string& text = arg.literal().lexical;
  switch (f) {
    case Function::Md5:
      return make_simple_literal(md5_hex(text));
    case Function::Sha1:
      return make_simple_literal(sha1_hex(text));
    case Function::Sha256:
      return make_simple_literal(sha256_hex(text));
    case Function::Sha384:
      return make_simple_literal(sha384_hex(text));
    default:
      return make_simple_literal(sha512_hex(text));
  }
}

// An IRI casts only to xsd:string. A language-tagged literal, a blank node or a failing xsd::cast
// gives none.
std::optional<RdfTerm> cast(xsd::Datatype target, const RdfTerm& arg) {
  if (arg.is_iri()) {
    if (target != xsd::Datatype::String) return std::nullopt;
    return make_simple_literal(arg.iri().text);
  }
  if (!arg.is_literal() || arg.literal().has_language()) return std::nullopt;
  std::optional<TypedValue> v = typed_value(arg);
  if (!v) return std::nullopt;
  std::optional<xsd::Value> r = xsd::cast(v->type, v->value, target);
  if (!r) return std::nullopt;
  return typed_term(target, *r);
}

}  // namespace rdf::sparql
