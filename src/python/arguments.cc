// Matching positional and keyword arguments to positional-or-keyword parameters.
#include "src/python/arguments.h"

#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/python/text.h"
#include "src/error/error.h"

namespace shacl::python {

namespace {

void raise_type_error(const std::string& message) { raise_with_text(PyExc_TypeError, message); }

// Adds "s" unless the count is exactly 1: plural(0, "argument") gives "0 arguments", plural(1,
// "argument") gives "1 argument".
std::string plural(size_t count, std::string_view word) {
  return rdf::str_cat(count, " ", word, count == 1 ? "" : "s");
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'", as CPython lists missing arguments.
std::string quoted_list(const std::vector<const char*>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // With exactly two names the separator is " and ". With three or more, each separator is ", "
    // except the one before the last name, which is ", and ".
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    rdf::str_append(out, "'", names[i], "'");
  }
  return out;
}

// Always returns false, so the caller can return its result directly. When some parameters are
// optional the message gives a range: with 1 required of 5, "from 1 to 5 positional arguments".
bool too_many_positional(const Signature& signature, size_t given) {
  size_t max = signature.parameters.size();
  size_t min = 0;
  for (const Parameter& p : signature.parameters) min += p.required ? 1 : 0;
  std::string takes = min == max ? plural(max, "positional argument")
                                 : rdf::str_cat("from ", min, " to ", max, " positional arguments");
  raise_type_error(rdf::str_cat(signature.callable, "() takes ", takes, " but ", given,
                                given == 1 ? " was" : " were", " given"));
  return false;
}

}  // namespace

bool extract_arguments(const Signature& signature, PyObject* args, PyObject* kwargs,
                       std::span<PyObject*> values) {
  const std::span<const Parameter> parameters = signature.parameters;
  if (values.size() != parameters.size())
    internal_failure("argument slots do not match parameters");
  // Every slot starts as nullptr because nullptr is what marks a parameter as absent in the
  // duplicate and missing checks below.
  for (PyObject*& value : values) value = nullptr;

  Py_ssize_t positional = args == nullptr ? 0 : PyTuple_Size(args);
  // PyTuple_Size returns -1 with an exception already set when `args` is not a tuple.
  if (positional < 0) return false;
  if (static_cast<size_t>(positional) > parameters.size()) {
    return too_many_positional(signature, static_cast<size_t>(positional));
  }
  // PyTuple_GetItem gives borrowed references, so the slots stay valid only while `args` is alive.
  for (Py_ssize_t i = 0; i < positional; ++i) values[i] = PyTuple_GetItem(args, i);

  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      if (!PyUnicode_Check(key)) {
        raise_type_error(rdf::str_cat(signature.callable, "() keywords must be strings"));
        return false;
      }
      size_t index = 0;
      // A linear search by name; ending with index equal to the parameter count means no parameter
      // matched.
      while (index < parameters.size() &&
             PyUnicode_CompareWithASCIIString(key, parameters[index].name) != 0) {
        ++index;
      }
      if (index == parameters.size()) {
        // %U inserts the key's own str object. The callable is copied into a std::string because a
        // string_view need not end in a NUL.
        PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'",
                     std::string(signature.callable).c_str(), key);
        return false;
      }
      // A slot that is already filled, by a positional argument or an earlier keyword, makes this
      // keyword a second value.
      if (values[index] != nullptr) {
        raise_type_error(rdf::str_cat(signature.callable, "() got multiple values for argument '",
                                      parameters[index].name, "'"));
        return false;
      }
      values[index] = value;
    }
  }

  std::vector<const char*> missing;
  // This check runs only after the keywords, so a required parameter given by keyword counts as
  // present.
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].required && values[i] == nullptr) missing.push_back(parameters[i].name);
  }
  if (!missing.empty()) {
    raise_type_error(rdf::str_cat(signature.callable, "() missing ",
                                  plural(missing.size(), "required positional argument"), ": ",
                                  quoted_list(missing)));
    return false;
  }
  return true;
}

}  // namespace shacl::python
