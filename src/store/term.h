// Ids and records of the term store: TermId, StringId, Term, Triple, blank scopes.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "lib/term/rdf_term.h"

namespace shacl {

// Position of a term in one TermStore: dense, in insertion order, never reused.
using TermId = uint32_t;
// Position of an interned text (IRI text, blank-node label, lexical form, language tag).
using StringId = uint32_t;

// The empty entry of the store's lookup lists; never a valid TermId.
inline constexpr TermId NO_TERM = 0xFFFFFFFF;
// Marks an absent language tag in a literal record; never a valid StringId.
inline constexpr StringId NO_STRING = 0xFFFFFFFF;

using Direction = rdf::Direction;

// Blank-node scopes: equal labels interned under different scopes are different nodes.
inline constexpr uint32_t DATA_BLANK_SCOPE = 0;
inline constexpr uint32_t SHAPES_BLANK_SCOPE = 1;
inline constexpr uint32_t QUERY_BLANK_SCOPE = 8;
// Chunk k of a parallel load uses (k + 1) * CHUNK_BLANK_SCOPE_STRIDE + the load's scope.
inline constexpr uint32_t CHUNK_BLANK_SCOPE_STRIDE = 65536;

enum class TermKind : uint8_t { Iri = 0, BlankNode = 1, Literal = 2, Triple = 3 };

// One record per distinct term, 16 bytes. Which fields mean something depends on `kind`:
//   Iri        text()                  StringId of the IRI text
//   BlankNode  label()                 StringId of the stored label ("{scope}:b{n}")
//   Literal    lexical(), datatype, language (NO_STRING when absent), direction
//   Triple     triple_index()          position in the store's triple_terms
// Two records are one term exactly when all fields agree.
struct Term {
  TermKind kind = TermKind::Iri;
  std::optional<Direction> direction;  // Literal only
  uint32_t ref = 0;                    // the StringId or triple position named above
  TermId datatype = NO_TERM;           // Literal only: always set for a literal
  StringId language = NO_STRING;       // Literal only

  static Term iri(StringId text) { return {TermKind::Iri, std::nullopt, text}; }
  static Term blank(StringId label) { return {TermKind::BlankNode, std::nullopt, label}; }
  static Term literal(StringId lexical, TermId datatype, StringId language,
                      std::optional<Direction> direction) {
    return {TermKind::Literal, direction, lexical, datatype, language};
  }
  static Term triple(uint32_t index) { return {TermKind::Triple, std::nullopt, index}; }

  bool is_iri() const { return kind == TermKind::Iri; }
  bool is_blank() const { return kind == TermKind::BlankNode; }
  bool is_literal() const { return kind == TermKind::Literal; }
  bool is_triple() const { return kind == TermKind::Triple; }

  StringId text() const { return ref; }
  StringId label() const { return ref; }
  StringId lexical() const { return ref; }
  uint32_t triple_index() const { return ref; }
  bool has_language() const { return language != NO_STRING; }

  friend bool operator==(const Term&, const Term&) = default;
};
static_assert(sizeof(Term) == 16);

// Three TermIds: subject, predicate, object. Ordered as unsigned numbers in that order.
struct Triple {
  TermId subject = 0;
  TermId predicate = 0;
  TermId object = 0;

  friend bool operator==(const Triple&, const Triple&) = default;
  friend auto operator<=>(const Triple&, const Triple&) = default;
};

}  // namespace shacl
