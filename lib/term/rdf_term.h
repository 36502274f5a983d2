// RdfTerm: an RDF 1.2 term held by value (IRI, blank node, literal, triple term),
// the form in which terms pass to and from parsers, writers and the SPARQL engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "lib/term/vocab.h"

namespace rdf {

// Base direction of a directional language-tagged literal.
enum class Direction : uint8_t { Ltr, Rtl };

struct RdfTerm;

struct Iri {
  std::string text;
  friend bool operator==(const Iri&, const Iri&) = default;
};

// The label as written or generated, without "_:".
struct BlankNode {
  std::string label;
  friend bool operator==(const BlankNode&, const BlankNode&) = default;
};

// A literal in one of four forms:
//   simple:      datatype, language empty, no direction (datatype is xsd:string)
//   language:    language set, no direction (datatype is rdf:langString)
//   directional: language and direction set (datatype is rdf:dirLangString)
//   typed:       datatype set, language empty; never xsd:string (that is the simple form)
struct Literal {
  std::string lexical;
  std::string datatype;
  std::string language;
  std::optional<Direction> direction;

  bool has_language() const { return !language.empty(); }
  // The datatype IRI of any form.
  std::string_view datatype_iri() const;
  friend bool operator==(const Literal&, const Literal&) = default;
};

struct TripleParts;

// A triple term. Shared and immutable once built, so copying an RdfTerm that
// holds one is cheap; equality compares by value.
struct TripleTerm {
  std::shared_ptr<const TripleParts> parts;
  friend bool operator==(const TripleTerm& a, const TripleTerm& b);
};

struct RdfTerm {
  std::variant<Iri, BlankNode, Literal, TripleTerm> value;

  RdfTerm() : value(Iri{}) {}
  RdfTerm(Iri v) : value(std::move(v)) {}
  RdfTerm(BlankNode v) : value(std::move(v)) {}
  RdfTerm(Literal v) : value(std::move(v)) {}
  RdfTerm(TripleTerm v) : value(std::move(v)) {}

  bool is_iri() const { return std::holds_alternative<Iri>(value); }
  bool is_blank() const { return std::holds_alternative<BlankNode>(value); }
  bool is_literal() const { return std::holds_alternative<Literal>(value); }
  bool is_triple() const { return std::holds_alternative<TripleTerm>(value); }
  const Iri& iri() const { return std::get<Iri>(value); }
  const BlankNode& blank() const { return std::get<BlankNode>(value); }
  const Literal& literal() const { return std::get<Literal>(value); }
  const TripleTerm& triple() const { return std::get<TripleTerm>(value); }

  friend bool operator==(const RdfTerm&, const RdfTerm&) = default;
};

// Subject (IRI or blank node), predicate (IRI), object (any term).
struct TripleParts {
  RdfTerm subject;
  RdfTerm predicate;
  RdfTerm object;
  friend bool operator==(const TripleParts&, const TripleParts&) = default;
};

inline bool operator==(const TripleTerm& a, const TripleTerm& b) {
  return a.parts == b.parts || (a.parts && b.parts && *a.parts == *b.parts);
}

// Constructors for the common cases.
RdfTerm make_iri(std::string text);
RdfTerm make_blank(std::string label);
RdfTerm make_simple_literal(std::string lexical);
RdfTerm make_lang_literal(std::string lexical, std::string language);
RdfTerm make_dir_literal(std::string lexical, std::string language, Direction direction);
// A typed literal; xsd:string gives the simple form.
RdfTerm make_typed_literal(std::string lexical, std::string datatype);
RdfTerm make_triple(RdfTerm subject, RdfTerm predicate, RdfTerm object);

// A triple of terms by value.
struct RdfTriple {
  RdfTerm subject;
  RdfTerm predicate;
  RdfTerm object;
  friend bool operator==(const RdfTriple&, const RdfTriple&) = default;
};

}  // namespace rdf
