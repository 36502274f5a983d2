// Python str values made from and read into UTF-8 texts.
#include "src/python/text.h"

#include <new>

#include "src/error/error.h"

namespace shacl::python {

namespace {

// The fallback text that type_name_of and attribute_text give when the name or the attribute
// cannot be read as a str.
constexpr std::string_view UNKNOWN = "<unknown>";

}  // namespace

PyObject* new_str(std::string_view text) {
  PyObject* str = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (str != nullptr) return str;
  // The exception's class has to be read before PyErr_Clear drops it. Only a MemoryError becomes
  // std::bad_alloc, and no Python exception is left pending for the C++ caller.
  bool out_of_memory = PyErr_ExceptionMatches(PyExc_MemoryError);
  PyErr_Clear();
  if (out_of_memory) throw std::bad_alloc();
  internal_failure("a text for Python is not valid UTF-8");
}

void raise_with_text(PyObject* type, std::string_view message) {
  PyObject* text = new_str(message);
  // PyErr_SetObject takes its own reference to the value, so the new str is released right after.
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

bool read_str(PyObject* object, std::string& out) {
  if (object == nullptr || !PyUnicode_Check(object)) return false;
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) {
    PyErr_Clear();
    return false;
  }
  out.assign(data, static_cast<size_t>(size));
  return true;
}

std::string type_name_of(PyObject* object) {
  PyObject* name = PyType_GetName(Py_TYPE(object));
  std::string text;
  // PyType_GetName can fail; its exception is cleared, and read_str returns false for nullptr, so
  // the name falls back to "<unknown>".
  if (name == nullptr) PyErr_Clear();
  if (!read_str(name, text)) text = UNKNOWN;
  Py_XDECREF(name);
  return text;
}

std::string attribute_text(PyObject* object, const char* name) {
  PyObject* value = PyObject_GetAttrString(object, name);
  std::string text;
  if (value == nullptr) PyErr_Clear();
  if (!read_str(value, text)) text = UNKNOWN;
  Py_XDECREF(value);
  return text;
}

}  // namespace shacl::python
