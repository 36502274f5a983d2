// BatchInterner: the steps of interning a window of batches on the pool, in order.
#include "src/load/parallel/parallel_intern.h"

#include <atomic>

#include "src/error/error.h"
#include "src/load/parallel/parallel_intern_work.h"

namespace shacl {

// Every step that could refuse the window (a serial batch, a label clash) runs before `grow_store`
// and the writes. Returning false therefore leaves the store and list untouched.
bool BatchInterner::Work::run(std::span<const BatchToIntern> batches) {
  batches_ = batches;
  seed_ = string_seed(store_);
  implied_ = ImpliedDatatypes(store_);
  new_texts_ = new_terms_ = new_keys_ = new_literals_ = new_triples_ = 0;
  work_.resize(batches.size());
  for (const BatchToIntern& b : batches_) {
    // Recorded hashes are valid only under this store's string seed. A non-empty batch hashed with
    // another seed would miss every lookup.
    if (!b.batch->terms.empty() && b.batch->seed != seed_) {
      internal_failure("statements hashed for another store");
    }
  }
  each_batch([&](size_t b) {
    look_up(b);
    group_by_shard(work_[b]);
  });
  // A single batch needing the one-by-one road (a triple term not made by a parser) sends the
  // whole window there.
  for (const BatchWork& w : work_) {
    if (w.serial) return false;
  }
  find_first_places();
  count_firsts();
  // A new blank node's stored label can only be met as a text when a text of its shape was.
  bool label_shaped = false;
  for (const BatchWork& w : work_) label_shaped |= w.label_shaped;
  // Clash checks are skipped unless this window or an earlier one met a text shaped like a stored
  // blank label.
  const bool check_labels = label_shaped || store_.label_shaped_texts;
  std::atomic<bool> clash{false};
  each_batch([&](size_t b) {
    number_firsts(b);
    if (check_labels && label_clashes(b)) clash.store(true, std::memory_order_relaxed);
  });
  if (clash.load()) return false;
  place_texts();
  grow_store();
  each_batch([&](size_t b) {
    copy_from_firsts(b);
    write_entries(b);
    write_triples(b);
  });
  finish_tables();
  // Set only after a successful window, so later windows keep checking for clashes.
  if (label_shaped) store_.label_shaped_texts = true;
  return true;
}

BatchInterner::BatchInterner(TermStore& store, std::vector<Triple>& triples)
    : work_(std::make_unique<Work>(store, triples)) {}
BatchInterner::~BatchInterner() = default;

bool BatchInterner::intern(std::span<const BatchToIntern> batches) {
  if (batches.empty()) return true;
  return work_->run(batches);
}

void BatchInterner::intern(std::span<const BatchToIntern> batches, TermMerger& merger) {
  // On refusal, each batch is merged in window order with its own shift and scopes, giving the
  // same ids the parallel road would.
  if (intern(batches)) return;
  for (const BatchToIntern& b : batches) {
    merger.set_blank_shift(b.blank_shift);
    merger.merge(*b.batch, b.generated_scope, b.label_scope);
  }
}

bool intern_in_parallel(TermStore& store, std::vector<Triple>& triples,
                        std::span<const BatchToIntern> batches) {
  return BatchInterner(store, triples).intern(batches);
}

void intern_batches(TermStore& store, std::vector<Triple>& triples,
                    std::span<const BatchToIntern> batches, TermMerger& merger) {
  BatchInterner(store, triples).intern(batches, merger);
}

}  // namespace shacl
