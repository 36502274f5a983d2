// The C++ values that the three Python classes hold inline. They stay empty records until the
// compiled shapes (store, shapes graph, shape set, vocabulary), the report value and its result
// records exist; each is then one alias away from the real type.
#pragma once

namespace shacl::python {

struct ShapesValue {};
struct ReportValue {};
struct ResultValue {};

}  // namespace shacl::python
