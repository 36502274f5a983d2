// Converters from Python arguments to the values the bodies work with. Each takes the argument
// and the parameter's name; on failure it returns false with the conversion's own exception set
// (TypeError, OverflowError, UnicodeEncodeError, ...) and the note "while processing '{name}'"
// added to it. None is refused everywhere except by `convert_optional_index`.
//
//   std::string text;
//   if (!convert_text(values[0], "text", text)) return nullptr;
//   std::string format = "turtle";
//   if (values[1] != nullptr && !convert_text(values[1], "format", format)) return nullptr;
#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shacl::python {

// A str (or an instance of a subclass), read as UTF-8. Refuses other types with TypeError
// "'{type}' object is not an instance of 'str'" ("'None' is not an instance of 'str'"), and a str
// that does not encode (a lone surrogate) with the encoding error.
bool convert_text(PyObject* object, std::string_view parameter, std::string& out);

// A str, bytes or any object with a file-system path, as the bytes of the path (a str encoded
// with the file-system encoding).
bool convert_path(PyObject* object, std::string_view parameter, std::string& out);

// None (absent), or an int or any object with an integer index that fits 64 unsigned bits:
// OverflowError for a negative or too large value, TypeError for an object without an index.
bool convert_optional_index(PyObject* object, std::string_view parameter,
                            std::optional<uint64_t>& out);

// A bool, or a NumPy boolean (a type named bool_ or bool of the module numpy), read through its
// truth-value slot. Everything else is a TypeError.
bool convert_bool(PyObject* object, std::string_view parameter, bool& out);

// The same for parameters with a default: an absent argument (nullptr) leaves `out` as it is.
inline bool convert_text_if_given(PyObject* object, std::string_view parameter, std::string& out) {
  return object == nullptr || convert_text(object, parameter, out);
}
inline bool convert_bool_if_given(PyObject* object, std::string_view parameter, bool& out) {
  return object == nullptr || convert_bool(object, parameter, out);
}

// Adds "while processing '{parameter}'" to the exception that is set. A failure to add the note
// is dropped.
void add_processing_note(std::string_view parameter);

}  // namespace shacl::python
