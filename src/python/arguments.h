// Argument extraction for callables whose parameters are all positional-or-keyword: positional
// arguments match the parameters in order, then keywords by name. Failures are TypeErrors in
// CPython's own wording, raised before any argument is converted.
#pragma once

#include <Python.h>

#include <span>
#include <string_view>

namespace shacl::python {

struct Parameter {
  const char* name;
  bool required;
};

// The parameters of one callable; `callable` is how errors name it: "validate" for a module
// function, "Shapes.validate_text" for a method.
struct Signature {
  std::string_view callable;
  std::span<const Parameter> parameters;
};

// Fills `values` (one slot per parameter) with borrowed references to the arguments, nullptr
// where a parameter is absent. Returns false with a TypeError set for too many positional
// arguments, a keyword that is not a str or names no parameter, two values for one parameter, or
// a required parameter left absent.
bool extract_arguments(const Signature& signature, PyObject* args, PyObject* kwargs,
                       std::span<PyObject*> values);

}  // namespace shacl::python
