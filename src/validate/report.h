// The outcome of a validation as values that outlive the run's store: Result records of texts,
// the report graph of terms by value, and conformance.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/term/rdf_graph.h"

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

struct Report {
  std::vector<Result> results;  // in result order
  rdf::RdfGraph report_graph;
  bool conforms = true;
};

}  // namespace shacl
