// Result records: a ValidationResult turned into the ids of the twelve texts of a Result in the
// report's pool while the run's store and the shapes graph are at hand. Each text is made once
// per term (or path node, root shape) and then found by the term's id.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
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

// From this many results on, the report graph is made on the worker pool.
inline constexpr size_t PARALLEL_MIN_RECORDS = 2048;

// The N-Triples text of a term of the store.
std::string term_ntriples(const TermStore& store, TermId id);

// The ids of terms' N-Triples texts in a report's pool, each made once; triple terms are kept
// as terms as well, for the report graph.
class NTriplesTexts {
 public:
  NTriplesTexts(const TermStore& store, Report& report) : store_(store), report_(report) {}
  uint32_t operator()(TermId id);
  uint32_t operator()(const std::optional<TermId>& id) { return id ? (*this)(*id) : NO_TEXT; }
  rdf::TextPool& texts() { return report_.texts; }

 private:
  const TermStore& store_;
  Report& report_;
  rdf::HashMap<TermId, uint32_t> ids_;
};

// Makes the records of one run.
class RecordWriter {
 public:
  RecordWriter(const TermStore& store, const Graph& shapes_graph, const Vocabulary& vocab,
               NTriplesTexts& ntriples)
      : store_(store), shapes_graph_(shapes_graph), vocab_(vocab), ntriples_(ntriples) {}

  // The record of `result`, its messages appended to `message_texts`.
  ResultRecord record(const ValidationResult& result, std::vector<uint32_t>& message_texts);

  // The text of a result path node: its SPARQL path text when the shapes graph describes it
  // as a path, else its N-Triples text.
  std::string path_text(TermId path_node);

  // The N-Triples text of the nearest shape with an IRI, following sh:property links upward
  // from `shape` in the shapes graph; none after ROOT_SHAPE_MAX_HOPS steps or at a shape no
  // sh:property link reaches.
  std::optional<std::string> root_shape(TermId shape);

 private:
  // Two text ids of a term, made once.
  using TextPair = std::pair<uint32_t, uint32_t>;
  // The id of `text` in the pool; NO_TEXT for none.
  uint32_t keep(const std::optional<std::string>& text);
  // The id of the text term_text gives (IRI, stored label, lexical form); NO_TEXT for none.
  uint32_t bare_text(TermId id);
  // The N-Triples and bare texts of a value; the N-Triples text and the root shape of a source
  // shape; the local name and the plain text of a component or severity.
  TextPair value_texts(TermId id);
  TextPair shape_texts(TermId id);
  TextPair named_texts(TermId id);

  const TermStore& store_;
  const Graph& shapes_graph_;
  const Vocabulary& vocab_;
  NTriplesTexts& ntriples_;
  TermId last_focus_ = NO_TERM;  // results come focus node by focus node
  uint32_t last_focus_text_ = NO_TEXT;
  rdf::HashMap<TermId, uint32_t> paths_;
  rdf::HashMap<TermId, TextPair> values_;
  rdf::HashMap<TermId, TextPair> shapes_;
  rdf::HashMap<TermId, TextPair> named_;
  rdf::HashMap<TermId, uint32_t> messages_;
};

// The records of `results`, in their order, into `report` (records and message_texts), their
// texts kept in the report's pool.
void make_records(OrderedResults results, const TermStore& store,
                  const Graph& shapes_graph, const Vocabulary& vocab, NTriplesTexts& ntriples,
                  Report& report);

}  // namespace shacl
