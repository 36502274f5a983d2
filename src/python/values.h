// The C++ values that the three Python classes hold inline.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/term/rdf_graph.h"
#include "src/model/graph.h"
#include "src/model/interner.h"
#include "src/model/vocabulary.h"
#include "src/shapes/shape_set.h"

namespace shacl::python {

// A compiled shapes graph: its own store, the shapes graph, the shape set compiled from it and
// the vocabulary's ids in the store. Never changed once built; validations clone the store.
struct ShapesValue {
  TermStore store;
  Graph graph;  // the shapes graph
  ShapeSet shape_set;
  Vocabulary vocabulary;
};

// One validation result as texts (absent texts are None in Python).
struct ResultValue {
  std::string focus_node;
  std::optional<std::string> value;
  std::optional<std::string> value_plain;
  std::optional<std::string> path;
  std::optional<std::string> source_shape;
  std::optional<std::string> root_shape;
  std::string component;
  std::string component_iri;
  std::string severity;
  std::string severity_iri;
  std::optional<std::string> message;
  std::vector<std::string> messages;
};

// The outcome of a validation: the result records in result order, the report graph and
// conformance. Holds no ids: it outlives the run's store.
struct ReportValue {
  std::vector<ResultValue> results;
  rdf::RdfGraph report_graph;
  bool conforms = true;
};

}  // namespace shacl::python
