// The outcome of a validation as values that outlive the run's store: the result records, what
// the report graph is written from, their texts kept once each in one pool, and conformance.
// The report graph itself is made when it is first asked for.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/term/text_graph.h"
#include "lib/util/hash_containers.h"

namespace shacl {

// One result as texts; absent texts are None in Python.
struct Result {
  std::string focus_node;                  // N-Triples
  std::optional<std::string> value;        // N-Triples
  std::optional<std::string> value_plain;  // IRI text, stored blank label or lexical form
  std::optional<std::string> path;         // SPARQL property path, else N-Triples
  std::optional<std::string> source_shape;
  std::optional<std::string> root_shape;  // nearest IRI shape up the sh:property links
  std::string component;                  // local name
  std::string component_iri;
  std::string severity;  // local name
  std::string severity_iri;
  std::optional<std::string> message;  // the first of `messages`
  std::vector<std::string> messages;

  friend bool operator==(const Result&, const Result&) = default;
};

// A Result as the ids of its texts in the report's pool; NO_TEXT for an absent text. Its
// messages are message_texts[first_message] onwards; `message` is the first of them.
inline constexpr uint32_t NO_TEXT = UINT32_MAX;
struct ResultRecord {
  uint32_t focus_node = NO_TEXT;
  uint32_t value = NO_TEXT;
  uint32_t value_plain = NO_TEXT;
  uint32_t path = NO_TEXT;
  uint32_t source_shape = NO_TEXT;
  uint32_t root_shape = NO_TEXT;
  uint32_t component = NO_TEXT;
  uint32_t component_iri = NO_TEXT;
  uint32_t severity = NO_TEXT;
  uint32_t severity_iri = NO_TEXT;
  uint32_t first_message = 0;
  uint32_t message_count = 0;
};

// A result node of the report graph (a result or one of its details) as the ids of its terms'
// N-Triples texts in the report's pool; NO_TEXT for an absent term.
struct ResultNode {
  uint32_t focus_node = NO_TEXT;
  uint32_t value = NO_TEXT;
  uint32_t severity = NO_TEXT;
  uint32_t component = NO_TEXT;
  uint32_t source_shape = NO_TEXT;
  uint32_t source_constraint = NO_TEXT;
  uint32_t path = NO_TEXT;     // index of its ResultPath
  uint32_t first_message = 0;  // its messages run from here to the next node's first_message
  uint32_t nodes = 1;          // itself and its details, depth first
};

// A term of a ResultPath's triples: a text id, or PATH_NODE | k for the path's k-th blank node.
inline constexpr uint32_t PATH_NODE = 0x80000000u;

// The triples of a result path, the same for every result of one source shape and path node:
// its blank nodes are numbered from 0 and written _:r{n}_p{k} for result node n.
struct ResultPath {
  uint32_t root = NO_TEXT;  // the object of sh:resultPath
  uint32_t first_triple = 0;
  uint32_t triple_count = 0;
  uint32_t node_count = 0;
};

// The texts of the report vocabulary's terms in the report's pool.
struct ReportTerms {
  uint32_t rdf_type, sh_ValidationReport, sh_conforms, conforms_literal, sh_conformanceDisallows,
      sh_Violation, sh_result, sh_ValidationResult, sh_focusNode, sh_resultSeverity,
      sh_sourceConstraintComponent, sh_value, sh_sourceShape, sh_sourceConstraint, sh_resultPath,
      sh_resultMessage, sh_detail;
};

// What the report graph is written from: the report node _:r0, then result nodes _:r1 onwards
// (each result, then its details, depth first).
struct ReportGraphPlan {
  std::vector<ResultNode> nodes;  // node n at n - 1
  std::vector<uint32_t> messages;
  std::vector<ResultPath> paths;
  std::vector<rdf::TextTriple> path_triples;
  ReportTerms terms{};
  bool allow_warnings = false;
  rdf::HashMap<uint32_t, rdf::RdfTerm> triple_terms;  // triple terms by the id of their text
  uint32_t threads = 1;                               // the most the graph is made on
};

class Report {
 public:
  Report();
  Report(Report&&) noexcept;
  Report& operator=(Report&&) noexcept;
  ~Report();

  std::vector<ResultRecord> records;  // in result order
  std::vector<uint32_t> message_texts;
  rdf::TextPool texts;  // the records' and the plan's texts
  ReportGraphPlan graph_plan;
  bool conforms = true;

  size_t result_count() const { return records.size(); }
  // The texts of record i.
  Result result(size_t i) const;
  // Every record's texts, in order.
  std::vector<Result> results() const;

  // The report graph, made from the plan on the first call (by one caller while others wait).
  const rdf::TextGraph& report_graph() const;
  // Whether report_graph() has been made.
  bool has_report_graph() const;

 private:
  struct Made {
    std::mutex mutex;
    rdf::TextGraph graph;
    std::atomic<bool> done{false};
  };
  std::unique_ptr<Made> made_;
};

}  // namespace shacl
