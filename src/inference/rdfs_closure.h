// The RDFS closure of a set of triples: six entailment rules applied until nothing new follows.
//
//   std::expected<Graph, Error> closed = compute_rdfs_closure(graph.spo, vocabulary);
//
// Rules applied: rdfs2 (domain), rdfs3 (range), rdfs5 (subPropertyOf is transitive), rdfs7
// (subproperty values), rdfs9 (types of subclasses), rdfs11 (subClassOf is transitive). The
// transitive rules never derive (a, a) from a cycle. Nothing is derived from the axiomatic
// triples (every term an rdfs:Resource, every predicate an rdf:Property), from datatypes or
// container membership. A range over a literal value gives a triple whose subject is that
// literal; it is kept. Every derived triple is made of ids already in the input or the
// vocabulary, so nothing is interned.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/term.h"
#include "src/store/vocabulary.h"

namespace shacl {

// The most distinct triples a closure may hold.
inline constexpr uint64_t RDFS_MAX_TRIPLES = 50'000'000;

// The closure as a graph; InferenceLimit "RDFS closure exceeded 50000000 triples; ..." when it
// holds more than RDFS_MAX_TRIPLES, even if the input alone does.
std::expected<Graph, Error> compute_rdfs_closure(std::span<const Triple> triples,
                                                 const Vocabulary& vocabulary);

// The closure's triples, sorted and without duplicates, under the given limit.
std::expected<std::vector<Triple>, Error> rdfs_closure_triples(std::span<const Triple> triples,
                                                               const Vocabulary& vocabulary,
                                                               uint64_t max_triples);

// The (subject, object) of every triple with `predicate`, in list order.
std::vector<std::pair<TermId, TermId>> pairs_of_predicate(std::span<const Triple> triples,
                                                          TermId predicate);

}  // namespace shacl
