// Interning many batches of recorded statements (term_batch.h) at once on the worker pool,
// with exactly the ids that merging them one after the other with a TermMerger gives.
//
//   std::vector<BatchToIntern> window = {{&batch0, scope, scope}, {&batch1, scope, scope}};
//   intern_batches(store, triples, window, merger);
//
// How: every term of every batch is looked up in the store as it stands, on the pool (nobody
// writes the store meanwhile). What the store lacks (texts, IRIs, literals, blank-node keys,
// triple terms) is deduplicated across the batches in shards by hash, each shard keeping the
// first place where each missing entry appears. New ids are handed out in the order of those first
// places, as the one-by-one road hands them out: each batch counts its firsts, a prefix sum
// over the batches gives each batch its first ids, and each batch numbers its own firsts in
// its order. Last, the new entries are written into the store and its tables, and the
// triples into the list, again on the pool. The calling thread does work per batch only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "src/load/term_batch.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

// One batch and the scopes of its blank nodes: labels the parser generated ("-N", read as
// "-(N + blank_shift)") take `generated_scope`, labels written in the document `label_scope`.
struct BatchToIntern {
  const TermBatch* batch = nullptr;
  uint32_t generated_scope = 0;
  uint32_t label_scope = 0;
  uint64_t blank_shift = 0;
};

// Interns windows of batches into one store and list, keeping its working memory from one
// window to the next.
class BatchInterner {
 public:
  BatchInterner(TermStore& store, std::vector<Triple>& triples);
  ~BatchInterner();

  // Interns the batches in order and appends their triples. False, with store and list
  // as they were, when the batches hold what only the one-by-one road interns: a new blank
  // node whose stored label ("{scope}:b{n}") is a text met elsewhere.
  bool intern(std::span<const BatchToIntern> batches);
  // The same, or else the batches one by one with `merger` (of the same store and list).
  void intern(std::span<const BatchToIntern> batches, TermMerger& merger);

 private:
  class Work;
  std::unique_ptr<Work> work_;
};

// Typical Turtle spends 30 to 40 bytes on a triple and holds a new term every few: the
// triples and terms reserved for a Turtle text of `bytes` bytes.
inline size_t turtle_triples_for(size_t bytes) { return bytes / 24; }
inline size_t turtle_terms_for(size_t bytes) { return bytes / 64; }

// BatchInterner::intern with a fresh interner.
bool intern_in_parallel(TermStore& store, std::vector<Triple>& triples,
                        std::span<const BatchToIntern> batches);

void intern_batches(TermStore& store, std::vector<Triple>& triples,
                    std::span<const BatchToIntern> batches, TermMerger& merger);

}  // namespace shacl
