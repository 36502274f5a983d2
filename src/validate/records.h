// Result records: a ValidationResult turned into the twelve texts of a Result while the run's
// store and the shapes graph are at hand, then kept as ids of those texts in the report's pool.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lib/term/text_graph.h"
#include "lib/util/hash_containers.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validate/report.h"
#include "src/validate/results.h"

namespace shacl {

// Steps of the walk from a result's source shape up to the nearest shape with an IRI.
inline constexpr int ROOT_SHAPE_MAX_HOPS = 16;

// Makes the records of one run; remembers the texts of paths, root shapes and IRIs it has
// made, since many results share them.
class RecordWriter {
 public:
  RecordWriter(const TermStore& store, const Graph& shapes_graph, const Vocabulary& vocab)
      : store_(store), shapes_graph_(shapes_graph), vocab_(vocab) {}

  Result record(const ValidationResult& result);

  // The text of a result path node: its SPARQL path text when the shapes graph describes it
  // as a path, else its N-Triples text.
  std::string path_text(TermId path_node);

  // The N-Triples text of the nearest shape with an IRI, following sh:property links upward
  // from `shape` in the shapes graph; none after ROOT_SHAPE_MAX_HOPS steps or at a shape no
  // sh:property link reaches.
  std::optional<std::string> root_shape(TermId shape);

 private:
  const std::string& cached(rdf::HashMap<TermId, std::string>& cache, TermId id,
                            std::string (*make)(const TermStore&, TermId));

  const TermStore& store_;
  const Graph& shapes_graph_;
  const Vocabulary& vocab_;
  rdf::HashMap<TermId, std::string> paths_;
  rdf::HashMap<TermId, std::optional<std::string>> roots_;
  rdf::HashMap<TermId, std::string> local_names_;
  rdf::HashMap<TermId, std::string> plain_texts_;
};

// The N-Triples text of a term of the store.
std::string term_ntriples(const TermStore& store, TermId id);

// From this many results on, records and the report graph are made on the worker pool.
inline constexpr size_t PARALLEL_MIN_RECORDS = 2048;

// The records of `results`, in their order, into `report` (records and message_texts), their
// texts kept in `texts`. With two threads or more and at least PARALLEL_MIN_RECORDS results the
// texts are made on the worker pool (at most `threads` at once, a bounded run of results at a
// time), each task with a writer of its own; a record depends on its result alone, so they are
// the records one writer makes.
void make_records(std::span<const ValidationResult> results, const TermStore& store,
                  const Graph& shapes_graph, const Vocabulary& vocab, uint32_t threads,
                  rdf::TextPool& texts, Report& report);

}  // namespace shacl
