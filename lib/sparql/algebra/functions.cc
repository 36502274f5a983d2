// Names of operators, built-in functions and aggregates as the printer writes them.
#include "lib/sparql/algebra/algebra.h"

namespace rdf::sparql {

// Maps each Function to the head symbol the printer writes straight after "(" in a call, so Less
// with arguments ?a and ?b prints as "(< ?a ?b)". Add and UnaryPlus both give "+", and Subtract
// and UnaryMinus both give "-", so in the printed form only the number of arguments tells them
// apart.
const char* function_name(Function f) {
  switch (f) {
    case Function::Or: return "||";
    case Function::And: return "&&";
    case Function::Not: return "!";
    case Function::Equal: return "=";
    case Function::NotEqual: return "!=";
    case Function::Less: return "<";
    case Function::Greater: return ">";
    case Function::LessEqual: return "<=";
    case Function::GreaterEqual: return ">=";
    case Function::Add: return "+";
    case Function::Subtract: return "-";
    case Function::Multiply: return "*";
    case Function::Divide: return "/";
    case Function::UnaryPlus: return "+";
    case Function::UnaryMinus: return "-";
    // Membership tests print as words rather than symbols, so NOT IN becomes a single token
    // "notin".
    case Function::In: return "in";
    case Function::NotIn: return "notin";
    case Function::Str: return "str";
    case Function::Lang: return "lang";
    case Function::LangMatches: return "langMatches";
    case Function::LangDir: return "langdir";
    case Function::Datatype: return "datatype";
    case Function::Iri: return "iri";
    case Function::Bnode: return "bnode";
    case Function::Rand: return "rand";
    case Function::Abs: return "abs";
    case Function::Ceil: return "ceil";
    case Function::Floor: return "floor";
    case Function::Round: return "round";
    case Function::Concat: return "concat";
    case Function::Substr: return "substr";
    case Function::Strlen: return "strlen";
    case Function::Replace: return "replace";
    case Function::Ucase: return "ucase";
    case Function::Lcase: return "lcase";
    case Function::EncodeForUri: return "encode_for_uri";
    case Function::Contains: return "contains";
    case Function::StrStarts: return "strstarts";
    case Function::StrEnds: return "strends";
    case Function::StrBefore: return "strbefore";
    case Function::StrAfter: return "strafter";
    case Function::Year: return "year";
    case Function::Month: return "month";
    case Function::Day: return "day";
    case Function::Hours: return "hours";
    case Function::Minutes: return "minutes";
    case Function::Seconds: return "seconds";
    case Function::Timezone: return "timezone";
    case Function::Tz: return "tz";
    case Function::Now: return "now";
    case Function::Uuid: return "uuid";
    case Function::StrUuid: return "struuid";
    case Function::Md5: return "md5";
    case Function::Sha1: return "sha1";
    case Function::Sha256: return "sha256";
    case Function::Sha384: return "sha384";
    case Function::Sha512: return "sha512";
    case Function::Coalesce: return "coalesce";
    case Function::If: return "if";
    case Function::StrLang: return "strlang";
    case Function::StrLangDir: return "strlangdir";
    case Function::StrDt: return "strdt";
    case Function::SameTerm: return "sameTerm";
    case Function::IsIri: return "isIRI";
    case Function::IsBlank: return "isBlank";
    case Function::IsLiteral: return "isLiteral";
    case Function::IsNumeric: return "isNumeric";
    case Function::HasLang: return "hasLang";
    case Function::HasLangDir: return "hasLangDir";
    case Function::Regex: return "regex";
    case Function::IsTriple: return "isTriple";
    case Function::Triple: return "triple";
    case Function::Subject: return "subject";
    case Function::Predicate: return "predicate";
    case Function::Object: return "object";
    // The printer does not use this name for custom calls: its Call branch checks for Custom first
    // and writes the function IRI in its place.
    case Function::Custom: return "call";
  }
  // Reached when f holds a value that no case matches, so callers get a non-null string and can
  // append it without checking.
  return "?";
}

// Gives the head word of an aggregate; the printer's aggregate() writes it directly after "(" and
// before any distinct marker or arguments.
const char* aggregate_name(AggregateKind k) {
  switch (k) {
    case AggregateKind::Count: return "count";
    case AggregateKind::Sum: return "sum";
    case AggregateKind::Min: return "min";
    case AggregateKind::Max: return "max";
    case AggregateKind::Avg: return "avg";
    case AggregateKind::Sample: return "sample";
    case AggregateKind::GroupConcat: return "group_concat";
  }
  // Same fallback as function_name: a value that no case matches yields "?" rather than a null
  // pointer.
  return "?";
}

}  // namespace rdf::sparql
