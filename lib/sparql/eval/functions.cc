// Built-in functions: dispatch, operators, and the functions on RDF terms,
// language tags and triple terms.
#include "lib/sparql/eval/functions.h"

#include <random>

#include "lib/iri/iri.h"
#include "lib/sparql/eval/values.h"
#include "lib/term/language_tag.h"
#include "lib/util/ascii.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql {
namespace {

constexpr std::string_view RDF_NS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// Both operands must convert to xsd numerics or the result is none. Any function other than Add,
// Subtract or Multiply reaches divide, so only the four arithmetic functions may be passed.
std::optional<RdfTerm> arithmetic(Function f, const RdfTerm& a, const RdfTerm& b) {
  std::optional<xsd::Numeric> x = numeric_value(a), y = numeric_value(b);
  if (!x || !y) return std::nullopt;
  std::expected<xsd::Numeric, xsd::ArithmeticError> r;
  switch (f) {
    case Function::Add:
      r = xsd::add(*x, *y);
      break;
    case Function::Subtract:
      r = xsd::subtract(*x, *y);
      break;
    case Function::Multiply:
      r = xsd::multiply(*x, *y);
      break;
    default:
      r = xsd::divide(*x, *y);
      break;
  }
  // An ArithmeticError reported by the xsd operation becomes none, which is an expression error
  // for the caller.
  if (!r) return std::nullopt;
  return numeric_term(*r);
}

// IRI()/URI(): an IRI argument is returned unchanged. A plain string with a scheme is only
// checked, while one without a scheme is resolved against the query's base. It is none when there
// is no base or the text is not an IRI reference, and any other term is none too.
std::optional<RdfTerm> iri_of(Execution& ex, const RdfTerm& a) {
  if (a.is_iri()) return a;
  if (!is_plain_string(a)) return std::nullopt;
  std::string text = a.literal().lexical;
  if (!iri::has_scheme(text)) {
    if (!ex.base() || !iri::check_iri_reference(text)) return std::nullopt;
    text = iri::resolve(*ex.base(), text);
  }
  // The resolved text is checked as well, so a result that is not an absolute IRI still gives
  // none.
  if (!iri::check_absolute_iri(text)) return std::nullopt;
  return make_iri(std::move(text));
}

// Only the exact lower-case words match: "LTR" gives none, and so does STRLANGDIR with it.
std::optional<Direction> direction_of(std::string_view d) {
  if (d == "ltr") return Direction::Ltr;
  if (d == "rtl") return Direction::Rtl;
  return std::nullopt;
}

std::string random_uuid() {
  // Each thread seeds its own generator once from random_device, so threads never share generator
  // state; RAND keeps a separate generator of its own.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  uint64_t hi = rng(), lo = rng();
  // The mask clears bits 12 to 15 of hi, which are hex digit 12 (shift 60 - 4 * 12 = 12), and the
  // OR sets that digit to 4, so the third dash-separated group always starts with 4.
  hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
  // The top two bits of lo become 1 and 0, so digit 16, the first of the fourth group, is always
  // 8, 9, a or b.
  lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 1
  static const char* DIGITS = "0123456789abcdef";
  std::string out;
  // Digits 0 to 15 come from hi and 16 to 31 from lo, most significant nibble first (shift 60 for
  // i = 0 and i = 16). The dashes after digits 7, 11, 15 and 19 give the 8-4-4-4-12 layout of 36
  // characters.
  for (int i = 0; i < 32; ++i) {
    uint64_t word = i < 16 ? hi : lo;
    int shift = 60 - 4 * (i % 16);
    out.push_back(DIGITS[(word >> shift) & 15]);
    if (i == 7 || i == 11 || i == 15 || i == 19) out.push_back('-');
  }
  return out;
}

}  // namespace

// Arguments arrive already evaluated, none of them an error, and are indexed without checks, so
// each function needs the number of arguments it reads. Functions not listed here fall through to
// string_function.
std::optional<RdfTerm> call_builtin(Execution& ex, const CExpr& call, std::vector<RdfTerm>& args,
                                    const Row& row) {
  switch (call.function) {
    case Function::Add:
    case Function::Subtract:
    case Function::Multiply:
    case Function::Divide:
      return arithmetic(call.function, args[0], args[1]);
    case Function::UnaryPlus:
    case Function::UnaryMinus: {
      std::optional<xsd::Numeric> n = numeric_value(args[0]);
      if (!n) return std::nullopt;
      // Unary plus still requires a numeric argument: a non-numeric one is none, not returned
      // unchanged.
      return numeric_term(call.function == Function::UnaryMinus ? xsd::negate(*n) : *n);
    }
    case Function::IsTriple:
      return boolean_term(args[0].is_triple());
    case Function::IsNumeric:
      return boolean_term(numeric_value(args[0]).has_value());
    case Function::Str:
      // STR of a blank node or a triple term is none.
      if (args[0].is_iri()) return make_simple_literal(args[0].iri().text);
      if (args[0].is_literal()) return make_simple_literal(args[0].literal().lexical);
      return std::nullopt;
    case Function::Lang:
      if (!args[0].is_literal()) return std::nullopt;
      return make_simple_literal(args[0].literal().language);
    case Function::LangDir: {
      if (!args[0].is_literal()) return std::nullopt;
      const std::optional<Direction>& d = args[0].literal().direction;
      // A literal without a direction gives the empty simple literal rather than an error.
      return make_simple_literal(!d ? "" : (*d == Direction::Ltr ? "ltr" : "rtl"));
    }
    case Function::HasLang:
      return boolean_term(args[0].is_literal() && args[0].literal().has_language());
    case Function::HasLangDir:
      return boolean_term(args[0].is_literal() && args[0].literal().direction.has_value());
    case Function::LangMatches:
      // Both the tag and the range must be plain strings; language_matches compares them.
      if (!is_plain_string(args[0]) || !is_plain_string(args[1])) return std::nullopt;
      return boolean_term(language_matches(args[0].literal().lexical, args[1].literal().lexical));
    case Function::Datatype:
      if (!args[0].is_literal()) return std::nullopt;
      return make_iri(std::string(args[0].literal().datatype_iri()));
    case Function::Iri:
      return iri_of(ex, args[0]);
    case Function::Bnode:
      if (!is_plain_string(args[0])) return std::nullopt;
      // The same text within the same row yields the same blank node through blank_for. BNODE()
      // without arguments never reaches here, since eval handles it.
      return ex.blank_for(row, args[0].literal().lexical);
    case Function::StrDt:
      if (!is_plain_string(args[0]) || !args[1].is_iri()) return std::nullopt;
      // The lexical form is paired with the datatype IRI as is; nothing here checks that it is
      // valid for that datatype.
      return make_typed_literal(args[0].literal().lexical, args[1].iri().text);
    // Language tags the engine makes are written in lower case.
    case Function::StrLang:
      if (!is_plain_string(args[0]) || !is_plain_string(args[1])) return std::nullopt;
      // The tag is validated in its given case and only then lowered.
      if (!is_well_formed_language_tag(args[1].literal().lexical)) return std::nullopt;
      return make_lang_literal(args[0].literal().lexical, ascii_lower(args[1].literal().lexical));
    case Function::StrLangDir: {
      if (!is_plain_string(args[0]) || !is_plain_string(args[1]) || !is_plain_string(args[2])) {
        return std::nullopt;
      }
      if (!is_well_formed_language_tag(args[1].literal().lexical)) return std::nullopt;
      std::optional<Direction> d = direction_of(args[2].literal().lexical);
      if (!d) return std::nullopt;
      // Both the tag and the direction must be valid, the direction being exactly "ltr" or "rtl".
      return make_dir_literal(args[0].literal().lexical, ascii_lower(args[1].literal().lexical),
                              *d);
    }
    case Function::Triple:
      // The subject must be an IRI or blank node and the predicate an IRI; any term is accepted as
      // object.
      if (!(args[0].is_iri() || args[0].is_blank()) || !args[1].is_iri()) return std::nullopt;
      return make_triple(args[0], args[1], args[2]);
    case Function::Subject:
    case Function::Predicate:
    case Function::Object: {
      if (!args[0].is_triple()) return std::nullopt;
      const TripleParts& parts = *args[0].triple().parts;
      return call.function == Function::Subject     ? parts.subject
             : call.function == Function::Predicate ? parts.predicate
                                                    : parts.object;
    }
    case Function::Rand: {
      // Uniform doubles in [0, 1) from a per-thread generator seeded once.
      static thread_local std::mt19937_64 rng{std::random_device{}()};
      return numeric_term(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    }
    case Function::Uuid:
      // UUID() gives the 36-character form as an IRI under urn:uuid:, while STRUUID() gives it as
      // a simple literal.
      return make_iri("urn:uuid:" + random_uuid());
    case Function::StrUuid:
      return make_simple_literal(random_uuid());
    case Function::Md5:
    case Function::Sha1:
    case Function::Sha256:
    case Function::Sha384:
    case Function::Sha512:
      return hash_function(call.function, args[0]);
    case Function::Custom:
      // A Custom call succeeds only when it is a cast (call.cast set) with exactly one argument;
      // any other extension function is none.
      if (!call.cast || args.size() != 1) return std::nullopt;  // no extension functions
      return cast(*call.cast, args[0]);
    case Function::Abs:
    case Function::Ceil:
    case Function::Floor:
    case Function::Round:
    case Function::Year:
    case Function::Month:
    case Function::Day:
    case Function::Hours:
    case Function::Minutes:
    case Function::Seconds:
    case Function::Timezone:
    case Function::Tz:
    case Function::Now:
      // Rounding, date and time parts and NOW all go to time_function, which picks the case by
      // function again.
      return time_function(ex, call.function, args);
    default:
      return string_function(ex, call, args);
  }
}

}  // namespace rdf::sparql
