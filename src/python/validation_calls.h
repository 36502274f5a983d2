// The validation methods of Shapes (validate_text, validate_file, validate_turtle): their entry
// points and docstrings for the class's method table, and the conversion of the arguments that
// every validation call shares with the module function validate.
#pragma once

#include <Python.h>

#include <span>

#include "src/python/unlocked_work.h"

namespace shacl::python {

PyObject* validate_text_entry(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* validate_file_entry(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* validate_turtle_entry(PyObject* self, PyObject* args, PyObject* kwargs);

extern const char VALIDATE_TEXT_DOC[];
extern const char VALIDATE_FILE_DOC[];
extern const char VALIDATE_TURTLE_DOC[];

// Converts the last three arguments of a validation call (nullptr where absent), in order.
bool convert_validation_arguments(std::span<PyObject* const> values, ValidationArguments& out);

}  // namespace shacl::python
