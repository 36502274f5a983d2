// The RDFS closure: passes over a sorted triple list until a pass derives nothing new.
#include "src/inference/rdfs_closure.h"

#include <algorithm>
#include <iterator>

#include "lib/util/str_cat.h"

namespace shacl {

namespace {

using Pairs = std::vector<std::pair<TermId, TermId>>;

// The second members of the pairs whose first member is `key`. The pairs of a sorted triple
// list are sorted themselves, so a binary search finds them.
std::span<const std::pair<TermId, TermId>> values_of(const Pairs& pairs, TermId key) {
  // Finds the first pair whose first member is not below `key`, then walks forward over equal
  // keys; a key that is absent yields an empty span.
  auto first = std::lower_bound(pairs.begin(), pairs.end(), key,
                                [](const auto& pair, TermId k) { return pair.first < k; });
  auto last = first;
  while (last != pairs.end() && last->first == key) ++last;
  return {first, last};
}

// (a, predicate, c) for every pair (a, b) and (b, c) with a != c.
void derive_transitive(const Pairs& pairs, TermId predicate, std::vector<Triple>& derived) {
  // Joins each pair with the pairs starting at its second member, one step per pass: from a→b,
  // b→c, c→d the first pass gives a→c and b→d, and the next gives a→d. A cycle a→b, b→a gives
  // nothing, since both joins return to their start.
  for (const auto& [a, b] : pairs) {
    for (const auto& [_, c] : values_of(pairs, b)) {
      if (a != c) derived.push_back({a, predicate, c});
    }
  }
}

// What one pass derives from `working`, in production order.
std::vector<Triple> derive_pass(const std::vector<Triple>& working, const Vocabulary& v) {
  const Pairs domains = pairs_of_predicate(working, v.rdfs_domain);
  const Pairs ranges = pairs_of_predicate(working, v.rdfs_range);
  const Pairs subproperties = pairs_of_predicate(working, v.rdfs_subPropertyOf);
  const Pairs subclasses = pairs_of_predicate(working, v.rdfs_subClassOf);
  std::vector<Triple> derived;
  // Without any schema triple the per-triple rules cannot fire, so the scan of `working` is
  // skipped.
  if (!domains.empty() || !ranges.empty() || !subproperties.empty() || !subclasses.empty()) {
    for (const Triple& t : working) {
      for (const auto& [_, c] : values_of(domains, t.predicate)) {
        derived.push_back({t.subject, v.rdf_type, c});  // rdfs2
      }
      for (const auto& [_, c] : values_of(ranges, t.predicate)) {
        derived.push_back({t.object, v.rdf_type, c});  // rdfs3
      }
      for (const auto& [_, q] : values_of(subproperties, t.predicate)) {
        derived.push_back({t.subject, q, t.object});  // rdfs7
      }
      // rdfs9 is keyed by the class in the object of an rdf:type triple, not by the predicate.
      if (t.predicate == v.rdf_type) {
        for (const auto& [_, d] : values_of(subclasses, t.object)) {
          derived.push_back({t.subject, v.rdf_type, d});  // rdfs9
        }
      }
    }
  }
  // Derived triples may repeat each other or `working`; the caller's sort and union remove both
  // kinds of repeat.
  derive_transitive(subproperties, v.rdfs_subPropertyOf, derived);  // rdfs5
  derive_transitive(subclasses, v.rdfs_subClassOf, derived);        // rdfs11
  return derived;
}

void sort_unique(std::vector<Triple>& triples) {
  // std::unique drops only adjacent repeats, so the sort must come first.
  std::sort(triples.begin(), triples.end());
  triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
}

}  // namespace

std::vector<std::pair<TermId, TermId>> pairs_of_predicate(std::span<const Triple> triples,
                                                          TermId predicate) {
  Pairs pairs;
  for (const Triple& t : triples) {
    if (t.predicate == predicate) pairs.emplace_back(t.subject, t.object);
  }
  return pairs;
}

std::expected<std::vector<Triple>, Error> rdfs_closure_triples(std::span<const Triple> triples,
                                                               const Vocabulary& vocabulary,
                                                               uint64_t max_triples) {
  // The input may be unsorted or hold repeats; the binary searches of values_of need this sorted
  // copy.
  std::vector<Triple> working(triples.begin(), triples.end());
  sort_unique(working);
  while (true) {
    // Taken before the merge, so an unchanged size after it means the pass derived nothing new.
    const size_t before = working.size();
    std::vector<Triple> derived = derive_pass(working, vocabulary);
    if (!derived.empty()) {
      sort_unique(derived);
      std::vector<Triple> merged;
      merged.reserve(working.size() + derived.size());
      // Both inputs are sorted and free of repeats, so the union keeps one copy of each triple and
      // stays sorted.
      std::set_union(working.begin(), working.end(), derived.begin(), derived.end(),
                     std::back_inserter(merged));
      working = std::move(merged);
    }
    // Checked after every pass, the first included, so an input already over the limit fails even
    // when nothing is derived.
    if (working.size() > max_triples) {
      return std::unexpected(Error::inference_limit(
          rdf::str_cat("RDFS closure exceeded ", max_triples,
                       " triples; the schema entails more than this will materialise")));
    }
    if (working.size() == before) return working;
  }
}

std::expected<Graph, Error> compute_rdfs_closure(std::span<const Triple> triples,
                                                 const Vocabulary& vocabulary) {
  // Uses the fixed limit RDFS_MAX_TRIPLES; an error passes through unchanged, and the sorted list
  // builds the graph.
  auto closed = rdfs_closure_triples(triples, vocabulary, RDFS_MAX_TRIPLES);
  if (!closed) return std::unexpected(std::move(closed.error()));
  return build_graph(std::move(*closed));
}

}  // namespace shacl
