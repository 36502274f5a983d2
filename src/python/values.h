// The C++ values that the three Python classes hold inline: the compiled shapes, the report of a
// validation and one result record, as the validator defines them.
#pragma once

#include "src/validate/report.h"
#include "src/validator.h"

namespace shacl::python {

// The compiled shapes (validator.h); never changed once built.
using ShapesValue = Shapes;
// The result records in result order, the plan of the report graph (the graph made on first
// use) and conformance; holds no ids of the run's store.
using ReportValue = Report;
// One result as twelve texts.
using ResultValue = Result;

}  // namespace shacl::python
