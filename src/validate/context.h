// The state shared by the shape validations of one run: the read-only RunConfig, the
// per-thread ValidationContext (recursion guard, nesting depth, reusable buffers), the result
// cap test and the run's store as components see it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "absl/container/inlined_vector.h"
#include "lib/util/hash_containers.h"
#include "src/nodeexpr/query_cache.h"
#include "src/nodeexpr/tree.h"
#include "src/nodeexpr/vocabulary.h"
#include "src/shapes/shape_set.h"
#include "src/sparql/query_session.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/hash.h"
#include "src/store/id_table.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validate/message_template.h"
#include "src/validate/result_cap.h"
#include "src/validate/results.h"
#include "src/valueset/class_membership.h"
#include "src/valueset/value_set.h"

namespace rdf::regex {
struct Regex;
}

namespace shacl {

// The most validate_shape calls that may be active on one context at once.
inline constexpr uint64_t MAX_SHAPE_DEPTH = 48;

// A number no configuration built before has had.
uint64_t new_config_serial();

// Settings under which shapes are validated; read-only while in use and shared by every shape
// validation of a run, nested ones and those of worker threads included.
struct RunConfig {
  std::optional<ResultCap> cap;  // none: every result is kept
  const Graph& data_graph;
  const ShapeSet& shape_set;
  const Graph& shapes_graph;
  const Vocabulary& vocabulary;
  NodeExprVocabulary node_expr_vocabulary;
  // False only when no shape can reach itself through shape references, so that no nested
  // validation can meet a (shape, node) pair in progress: the guard's bookkeeping is skipped,
  // and whether a node conforms to a shape depends on nothing else, so verdicts are reused.
  bool guard_needed = true;
  // Tells configurations apart for the verdicts a context keeps; fresh for each one built.
  uint64_t serial = new_config_serial();
  // The shape set's node expressions compiled; without it each evaluation compiles its own.
  const ExprTree* expressions = nullptr;
};

// Whether the config's cap is reached (ResultCap::reached), for a list that only grows: each
// test scans only the results added since the last one. Never reached without a cap.
struct CapCounter {
  size_t scanned = 0;
  uint64_t counted = 0;
  bool reached(const RunConfig& config, const ResultList& results);
};

// The run's store as components see it: always readable; writable on the calling thread. The
// workers of a parallel run read the run's store and never write it (no component they run
// interns), so they get the read-only form.
class RunStore {
 public:
  explicit RunStore(TermStore& store) : read_(&store), write_(&store) {}
  static RunStore read_only(const TermStore& store) { return RunStore(&store); }

  const TermStore& get() const { return *read_; }
  bool can_write() const { return write_ != nullptr; }
  TermStore& writable() const {
    if (write_ == nullptr) internal_failure("a worker of a parallel validation tried to intern");
    return *write_;
  }

 private:
  explicit RunStore(const TermStore* store) : read_(store), write_(nullptr) {}
  const TermStore* read_;
  TermStore* write_;
};

// The stand-in id of pending message i, counted down from below NO_TERM.
inline TermId pending_message_id(size_t i) { return NO_TERM - 1 - static_cast<TermId>(i); }

// A message filled on a worker, and where: the index of the constraint under way in each frame
// of the stack, outermost first.
struct PendingMessage {
  MessageLiteral literal;
  absl::InlinedVector<uint32_t, 4> constraint_path;
};

// One entry of the explicit frame stack of a validate_shape call.
struct ShapeFrame {
  ValueSet value_set;
  uint64_t next_constraint = 0;
  uint64_t guard_mark = 0;
  ShapeId shape = 0;
};

struct ShapeNodePair {
  ShapeId shape = 0;
  TermId node = 0;
};

// A hash of a (shape, node) pair packed into 64 bits, under the context's own seed.
struct GuardHash {
  uint64_t seed = 0;
  size_t operator()(uint64_t key) const { return hash_words(seed, key, 0); }
};

inline uint64_t guard_key(ShapeId shape, TermId node) { return (uint64_t{shape} << 32) | node; }

// Whether a node conforms to a shape, and how many nested calls finding out took.
struct Verdict {
  bool conforms = false;
  uint32_t levels = 0;
};

// The mutable state of shape validation on one thread; never shared between threads.
struct ValidationContext {
  std::vector<ShapeNodePair> in_progress;
  rdf::HashSet<uint64_t, GuardHash> in_progress_set{0, GuardHash{new_hash_seed()}};
  uint64_t depth = 0;
  uint64_t peak_depth = 0;  // the deepest `depth` reached so far

  // Conformance verdicts of single nodes, kept while no recursion guard is needed; they
  // belong to the configuration with serial `verdicts_serial`.
  rdf::HashMap<uint64_t, Verdict, GuardHash> verdicts{0, GuardHash{new_hash_seed()}};
  uint64_t verdicts_serial = 0;

  // Buffers reused by the nested calls, which come and go in stack order: frames and the
  // private result lists of conformance tests. Entries below the `_used` marks are in use.
  std::vector<std::unique_ptr<ShapeFrame>> frames;
  size_t frames_used = 0;
  std::vector<std::unique_ptr<ResultList>> lists;
  size_t lists_used = 0;
  // Worker threads match with their own copies of the shared regular expressions, whose match
  // caches would otherwise be contended by every worker at once.
  bool copy_regexes = false;
  rdf::HashMap<const rdf::regex::Regex*, std::shared_ptr<const rdf::regex::Regex>> regex_copies;

  // The SPARQL sessions of this thread, made on first use for the configuration with serial
  // `sparql_serial` and the store `sparql_store`: sh:sparql constraints see the shapes graph,
  // validators of custom components do not.
  std::unique_ptr<QuerySession> sparql_with_shapes;
  std::unique_ptr<QuerySession> sparql_without_shapes;
  uint64_t sparql_serial = 0;
  const TermStore* sparql_store = nullptr;
  // The queries of node expressions, prepared on first use for the configuration with serial
  // `node_expr_serial` (node expressions run on the calling thread only).
  std::unique_ptr<NodeExprQueries> node_expr_queries;
  uint64_t node_expr_serial = 0;
  // Messages filled on a thread that may not intern (a worker of a parallel run): results name
  // them by pending_message_id(i) until the calling thread interns them, in the order the
  // sequential road would have made them.
  std::vector<PendingMessage> pending_messages;

  // Scratch of the components that call nothing nested while they use it.
  PathScratch path_scratch;
  std::vector<TermId> batch_scratch;
  InstanceTest instance_test;
  std::vector<TermId> worklist;
  std::vector<TermId> others;
};

// A result list borrowed from the context for the length of one scope, handed back empty.
class PooledResults {
 public:
  explicit PooledResults(ValidationContext& context);
  ~PooledResults();
  PooledResults(const PooledResults&) = delete;
  PooledResults& operator=(const PooledResults&) = delete;

  ResultList& list() { return *list_; }

 private:
  ValidationContext& context_;
  ResultList* list_;
};

// Drops from the guard the pairs from position `mark` on and truncates the list to it.
void release_guard(ValidationContext& context, uint64_t mark);

}  // namespace shacl
