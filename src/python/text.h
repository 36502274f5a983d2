// Python str values made from and read into UTF-8 texts, with the interpreter lock held.
#pragma once

#include <Python.h>

#include <string>
#include <string_view>

namespace shacl::python {

// A new str of `text`. Where the code cannot go on without it: running out of memory throws
// std::bad_alloc, any other failure (a text that is not UTF-8) is an internal failure.
PyObject* new_str(std::string_view text);

// Sets an exception of class `type` whose one argument is `message`.
void raise_with_text(PyObject* type, std::string_view message);

// Reads the UTF-8 content of `object` into `out` if it is a str that encodes; otherwise returns
// false with no Python exception left set.
bool read_str(PyObject* object, std::string& out);

// The name of the object's type ("int", "NoneType"), or "<unknown>".
std::string type_name_of(PyObject* object);

// The text of the str attribute `name` of `object`, or "<unknown>" when it cannot be read.
std::string attribute_text(PyObject* object, const char* name);

}  // namespace shacl::python
