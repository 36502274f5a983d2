// Dataset: the one interface through which the SPARQL engine reads data. The
// caller supplies it; the engine evaluates over its ids.
//
//   class MyData : public rdf::sparql::Dataset { ... };
//   MyData data;
//   auto result = rdf::sparql::evaluate_query(query, data);
//
// Three operations: the quads matching a pattern (in any graph, the default
// graph or one named graph), a term's id and an id's term. Ids are the
// dataset's own: equal terms must get equal ids, and decode_term must give back
// the term that was encoded. The engine encodes the constants of a query, the
// initial bindings and the values it computes, and decodes only ids the dataset
// gave out. A named graph exists when a lookup in it yields a quad.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/term/rdf_term.h"

namespace rdf::sparql {

using TermId = uint32_t;

// No term: an unbound variable, the default graph of a quad.
inline constexpr TermId NO_TERM_ID = 0xFFFFFFFF;

struct GraphSelector {
  enum class Kind : uint8_t { Any, Default, Named };
  Kind kind = Kind::Default;
  TermId graph = NO_TERM_ID;  // Named only

  static GraphSelector any() { return {Kind::Any, NO_TERM_ID}; }
  static GraphSelector default_graph() { return {Kind::Default, NO_TERM_ID}; }
  static GraphSelector named(TermId g) { return {Kind::Named, g}; }
};

struct Quad {
  TermId subject = NO_TERM_ID;
  TermId predicate = NO_TERM_ID;
  TermId object = NO_TERM_ID;
  TermId graph = NO_TERM_ID;  // NO_TERM_ID for the default graph
  friend bool operator==(const Quad&, const Quad&) = default;
};

class Dataset {
 public:
  virtual ~Dataset() = default;

  // Appends to `out` the quads that match: absent positions match anything.
  // With GraphSelector::any(), default-graph quads come first.
  virtual void quads_for_pattern(std::optional<TermId> subject, std::optional<TermId> predicate,
                                 std::optional<TermId> object, GraphSelector graph,
                                 std::vector<Quad>& out) = 0;
  // The id of a term, made when the dataset lacks it.
  virtual TermId encode_term(RdfTerm term) = 0;
  // The term of an id the dataset gave out.
  virtual RdfTerm decode_term(TermId id) = 0;
};

}  // namespace rdf::sparql
