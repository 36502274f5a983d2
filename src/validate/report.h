// The outcome of a validation as values that outlive the run's store: the result records and
// the report graph, their texts kept once each in one pool, and conformance.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/term/text_graph.h"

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

struct Report {
  std::vector<ResultRecord> records;  // in result order
  std::vector<uint32_t> message_texts;
  // Its pool holds the records' texts as well.
  rdf::TextGraph report_graph;
  bool conforms = true;

  size_t result_count() const { return records.size(); }
  // The texts of record i.
  Result result(size_t i) const;
  // Every record's texts, in order.
  std::vector<Result> results() const;
};

}  // namespace shacl
