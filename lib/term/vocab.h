// The RDF, RDFS, XSD and OWL namespaces and the terms of them that the code names, as
// compile-time string views; each namespace is spelled once and its terms are built from it.
//
//   if (predicate == rdf::RDF_TYPE) ...
//   std::string_view local = datatype.substr(rdf::XSD_NS.size());
//   rdf::vocab_iri<rdf::XSD_NS, "gYear">  // "http://www.w3.org/2001/XMLSchema#gYear"
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rdf {

// Each namespace ends in '#', so a term's IRI is the namespace followed directly by its local
// name, and XSD_NS.size() is where a local name begins.
inline constexpr std::string_view RDF_NS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view RDFS_NS = "http://www.w3.org/2000/01/rdf-schema#";
inline constexpr std::string_view XSD_NS = "http://www.w3.org/2001/XMLSchema#";
inline constexpr std::string_view OWL_NS = "http://www.w3.org/2002/07/owl#";

namespace vocab_internal {

// A local name given as a string literal, without its terminating NUL.
template <size_t N>
struct LocalName {
  // N counts the literal's terminating NUL, so "type", a const char[5], keeps 4 chars.
  char chars[N - 1];
  // Because the constructor is implicit and consteval, a string literal can stand as the
  // class-type template argument and is converted at compile time.
  consteval LocalName(const char (&text)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) chars[i] = text[i];
  }
};

// The namespace followed by the local name, in static storage.
template <const std::string_view& Ns, LocalName Local>
inline constexpr auto JOINED = [] {
  // There is one array per namespace and local name, sized to hold both with no terminator; as an
  // inline variable template it lives in static storage, so the string_view in vocab_iri never
  // dangles.
  std::array<char, Ns.size() + sizeof(Local.chars)> out{};
  size_t n = 0;
  // Namespace bytes come first, then the local name's, filling the array exactly.
  for (char c : Ns) out[n++] = c;
  for (char c : Local.chars) out[n++] = c;
  return out;
}();

}  // namespace vocab_internal

// The IRI of a local name in a namespace.
template <const std::string_view& Ns, vocab_internal::LocalName Local>
inline constexpr std::string_view vocab_iri{vocab_internal::JOINED<Ns, Local>.data(),
                                            vocab_internal::JOINED<Ns, Local>.size()};

// rdf:
inline constexpr std::string_view RDF_TYPE = vocab_iri<RDF_NS, "type">;
// rdf:first, rdf:rest and rdf:nil are the vocabulary of RDF collections.
inline constexpr std::string_view RDF_FIRST = vocab_iri<RDF_NS, "first">;
inline constexpr std::string_view RDF_REST = vocab_iri<RDF_NS, "rest">;
inline constexpr std::string_view RDF_NIL = vocab_iri<RDF_NS, "nil">;
// rdf:reifies links a reifier to a triple term in RDF 1.2.
inline constexpr std::string_view RDF_REIFIES = vocab_iri<RDF_NS, "reifies">;
// rdf:Statement with rdf:subject, rdf:predicate and rdf:object make up the classic reification
// vocabulary.
inline constexpr std::string_view RDF_STATEMENT = vocab_iri<RDF_NS, "Statement">;
inline constexpr std::string_view RDF_SUBJECT = vocab_iri<RDF_NS, "subject">;
inline constexpr std::string_view RDF_PREDICATE = vocab_iri<RDF_NS, "predicate">;
inline constexpr std::string_view RDF_OBJECT = vocab_iri<RDF_NS, "object">;
// Literal::datatype_iri returns this for a language-tagged literal without a direction.
inline constexpr std::string_view RDF_LANG_STRING = vocab_iri<RDF_NS, "langString">;
// Literal::datatype_iri returns this one when a direction is set.
inline constexpr std::string_view RDF_DIR_LANG_STRING = vocab_iri<RDF_NS, "dirLangString">;
// rdf:JSON and rdf:XMLLiteral are the datatypes RDF defines for JSON and XML content.
inline constexpr std::string_view RDF_JSON = vocab_iri<RDF_NS, "JSON">;
inline constexpr std::string_view RDF_XML_LITERAL = vocab_iri<RDF_NS, "XMLLiteral">;

// xsd: the datatypes of lib/xsd.
inline constexpr std::string_view XSD_STRING = vocab_iri<XSD_NS, "string">;
// Each of these views compares with == by content, as in the predicate check above, so a datatype
// string can be tested against them directly.
inline constexpr std::string_view XSD_ANY_URI = vocab_iri<XSD_NS, "anyURI">;
inline constexpr std::string_view XSD_BOOLEAN = vocab_iri<XSD_NS, "boolean">;
inline constexpr std::string_view XSD_DECIMAL = vocab_iri<XSD_NS, "decimal">;
// The integer types below, long down to unsignedByte, are all derived, directly or not, from
// xsd:integer.
inline constexpr std::string_view XSD_INTEGER = vocab_iri<XSD_NS, "integer">;
inline constexpr std::string_view XSD_FLOAT = vocab_iri<XSD_NS, "float">;
inline constexpr std::string_view XSD_DOUBLE = vocab_iri<XSD_NS, "double">;
inline constexpr std::string_view XSD_DATE_TIME = vocab_iri<XSD_NS, "dateTime">;
inline constexpr std::string_view XSD_DATE = vocab_iri<XSD_NS, "date">;
inline constexpr std::string_view XSD_TIME = vocab_iri<XSD_NS, "time">;
inline constexpr std::string_view XSD_DURATION = vocab_iri<XSD_NS, "duration">;
// dayTimeDuration and yearMonthDuration are the two restrictions of xsd:duration.
inline constexpr std::string_view XSD_DAY_TIME_DURATION = vocab_iri<XSD_NS, "dayTimeDuration">;
inline constexpr std::string_view XSD_YEAR_MONTH_DURATION = vocab_iri<XSD_NS, "yearMonthDuration">;
inline constexpr std::string_view XSD_LONG = vocab_iri<XSD_NS, "long">;
inline constexpr std::string_view XSD_INT = vocab_iri<XSD_NS, "int">;
inline constexpr std::string_view XSD_SHORT = vocab_iri<XSD_NS, "short">;
inline constexpr std::string_view XSD_BYTE = vocab_iri<XSD_NS, "byte">;
inline constexpr std::string_view XSD_NON_NEGATIVE_INTEGER =
    vocab_iri<XSD_NS, "nonNegativeInteger">;
inline constexpr std::string_view XSD_POSITIVE_INTEGER = vocab_iri<XSD_NS, "positiveInteger">;
inline constexpr std::string_view XSD_NON_POSITIVE_INTEGER =
    vocab_iri<XSD_NS, "nonPositiveInteger">;
inline constexpr std::string_view XSD_NEGATIVE_INTEGER = vocab_iri<XSD_NS, "negativeInteger">;
inline constexpr std::string_view XSD_UNSIGNED_LONG = vocab_iri<XSD_NS, "unsignedLong">;
inline constexpr std::string_view XSD_UNSIGNED_INT = vocab_iri<XSD_NS, "unsignedInt">;
inline constexpr std::string_view XSD_UNSIGNED_SHORT = vocab_iri<XSD_NS, "unsignedShort">;
inline constexpr std::string_view XSD_UNSIGNED_BYTE = vocab_iri<XSD_NS, "unsignedByte">;

// owl:
inline constexpr std::string_view OWL_SAME_AS = vocab_iri<OWL_NS, "sameAs">;

}  // namespace rdf
