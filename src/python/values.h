// The C++ values that the three Python classes hold inline. Report and Result stay empty records
// until the validation run's report value and result records exist.
#pragma once

#include "src/model/graph.h"
#include "src/model/interner.h"
#include "src/model/vocabulary.h"
#include "src/shapes/shape_set.h"

namespace shacl::python {

// A compiled shapes graph: its own store, the shapes graph, the shape set compiled from it and
// the vocabulary's ids in the store. Never changed once built; validations clone the store.
struct ShapesValue {
  TermStore store;
  Graph shapes_graph;
  ShapeSet shape_set;
  Vocabulary vocabulary;
};

struct ReportValue {};
struct ResultValue {};

}  // namespace shacl::python
