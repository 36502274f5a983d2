// Argument converters and the note that names the parameter of a failed conversion.
#include "src/python/convert.h"

#include "lib/util/str_cat.h"
#include "src/python/text.h"

namespace shacl::python {

namespace {

// TypeError "'{type}' object is not an instance of '{expected}'", or "'None' is not an instance
// of '{expected}'" for None.
void raise_wrong_type(PyObject* object, std::string_view expected) {
  std::string message = object == Py_None
                            ? rdf::str_cat("'None' is not an instance of '", expected, "'")
                            : rdf::str_cat("'", type_name_of(object),
                                           "' object is not an instance of '", expected, "'");
  raise_with_text(PyExc_TypeError, message);
}

// Adds the note, then returns false, so a converter can end with `return failed(parameter)` once
// its exception is set.
bool failed(std::string_view parameter) {
  add_processing_note(parameter);
  return false;
}

// Matches on type name and module, so NumPy never has to be imported here; both names "bool_" and
// "bool" are accepted.
bool is_numpy_bool(PyObject* object) {
  std::string name = type_name_of(object);
  if (name != "bool_" && name != "bool") return false;
  return attribute_text(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__module__") == "numpy";
}

}  // namespace

void add_processing_note(std::string_view parameter) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Normalising turns the fetched type and value into an exception instance, which `add_note`
  // needs. Restoring afterwards puts the same exception back, now with its note.
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value != nullptr) {
    std::string note = rdf::str_cat("while processing '", parameter, "'");
    PyObject* added = PyObject_CallMethod(value, "add_note", "s", note.c_str());
    // A failure inside add_note is cleared so that it does not replace the exception being
    // annotated.
    if (added == nullptr) PyErr_Clear();
    Py_XDECREF(added);
    // The fetched traceback is attached to the instance so that it stays with the exception once
    // it is restored.
    if (traceback != nullptr) PyException_SetTraceback(value, traceback);
  }
  PyErr_Restore(type, value, traceback);
}

bool convert_text(PyObject* object, std::string_view parameter, std::string& out) {
  if (!PyUnicode_Check(object)) {
    raise_wrong_type(object, "str");
    return failed(parameter);
  }
  Py_ssize_t size = 0;
  // Fails with UnicodeEncodeError on a lone surrogate. The size is taken explicitly so that
  // embedded NUL characters are kept.
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) return failed(parameter);
  out.assign(data, static_cast<size_t>(size));
  return true;
}

bool convert_path(PyObject* object, std::string_view parameter, std::string& out) {
  PyObject* bytes = nullptr;
  // On success `bytes` is a new reference; it is released after the copy whether or not the read
  // succeeds.
  if (PyUnicode_FSConverter(object, &bytes) == 0) return failed(parameter);
  char* data = nullptr;
  Py_ssize_t size = 0;
  int status = PyBytes_AsStringAndSize(bytes, &data, &size);
  if (status == 0) out.assign(data, static_cast<size_t>(size));
  Py_DECREF(bytes);
  // Returns true on success; otherwise it adds the note and returns false.
  return status == 0 || failed(parameter);
}

bool convert_optional_index(PyObject* object, std::string_view parameter,
                            std::optional<uint64_t>& out) {
  // An omitted argument (nullptr) and an explicit None both give an empty optional.
  if (object == nullptr || object == Py_None) {
    out.reset();
    return true;
  }
  PyObject* index = PyNumber_Index(object);
  if (index == nullptr) return failed(parameter);
  unsigned long long value = PyLong_AsUnsignedLongLong(index);
  Py_DECREF(index);
  // -1 is also the valid value 18446744073709551615, so PyErr_Occurred is what tells a real
  // failure, such as a negative int, apart from that value.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return failed(parameter);
  out = value;
  return true;
}

bool convert_bool(PyObject* object, std::string_view parameter, bool& out) {
  if (PyBool_Check(object)) {
    out = object == Py_True;
    return true;
  }
  if (!is_numpy_bool(object)) {
    raise_wrong_type(object, "bool");
    return failed(parameter);
  }
  // The value is read through the type's own truth-value slot; a type without that slot is refused
  // with TypeError.
  auto truth = reinterpret_cast<inquiry>(PyType_GetSlot(Py_TYPE(object), Py_nb_bool));
  if (truth == nullptr) {
    raise_with_text(PyExc_TypeError, rdf::str_cat("object of type '", type_name_of(object),
                                                  "' does not define a '__bool__' conversion"));
    return failed(parameter);
  }
  int value = truth(object);
  // The slot returns -1 with an exception set, and otherwise 0 or 1.
  if (value < 0) return failed(parameter);
  out = value != 0;
  return true;
}

}  // namespace shacl::python
