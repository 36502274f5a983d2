// The module functions validate and rdfs_closure: their definitions, which the module's execution
// step turns into function objects owned by the module.
#pragma once

#include <Python.h>

namespace shacl::python {

extern PyMethodDef VALIDATE_FUNCTION;
extern PyMethodDef RDFS_CLOSURE_FUNCTION;

}  // namespace shacl::python
