// The validation methods of Shapes: argument conversion and name checks with the interpreter lock
// held, then the validation road, which releases it.
#include "src/python/validation_calls.h"

#include <array>

#include "src/python/arguments.h"
#include "src/python/base_iris.h"
#include "src/python/classes.h"
#include "src/python/convert.h"
#include "src/python/guard.h"
#include "src/python/unlocked_work.h"

namespace shacl::python {

// The text before "--" is the signature line that CPython reads from a docstring.
// SHACL_DEFAULT_DATA_BASE is pasted in by adjacent-literal concatenation, so it must expand to a
// string literal.
extern const char VALIDATE_TEXT_DOC[] =
    "validate_text($self, text, format=\"turtle\", base=\"" SHACL_DEFAULT_DATA_BASE
    "\", inference=\"none\", max_results=None, allow_warnings=False)\n"
    "--\n"
    "\n"
    "Validates a data graph held in memory, in any supported format.\n"
    "\n"
    "`inference` materialises entailed triples into the data graph before\n"
    "validating: \"none\" (the default) or \"rdfs\". It is off by default because\n"
    "it changes what the report says (a `sh:closed` shape starts seeing\n"
    "inferred predicates), so ask for it rather than assume it.";

extern const char VALIDATE_FILE_DOC[] =
    "validate_file($self, path, inference=\"none\", max_results=None, allow_warnings=False)\n"
    "--\n"
    "\n"
    "Validates a data graph read from a file.\n"
    "\n"
    "`inference` materialises entailed triples into the data graph first:\n"
    "\"none\" (the default) or \"rdfs\". See `Shapes.validate_text`.";

extern const char VALIDATE_TURTLE_DOC[] =
    "validate_turtle($self, text, base=\"" SHACL_DEFAULT_DATA_BASE
    "\", inference=\"none\", max_results=None, allow_warnings=False)\n"
    "--\n"
    "\n"
    "Validates a data graph held in memory as Turtle.";

// The caller passes the subspan that starts at the inference slot, so values[0], values[1] and
// values[2] are inference, max_results and allow_warnings. The && stops at the first failed
// conversion, and the remaining fields of out keep their defaults.
bool convert_validation_arguments(std::span<PyObject* const> values, ValidationArguments& out) {
  return convert_text_if_given(values[0], "inference", out.inference) &&
         convert_optional_index(values[1], "max_results", out.max_results) &&
         convert_bool_if_given(values[2], "allow_warnings", out.allow_warnings);
}

namespace {

// The order of entries fixes the slot of each argument in values. For validate_text, values[3] is
// inference, which is why the shared validation arguments are taken from subspan(3). Reordering an
// entry means changing those indexes too.
constexpr std::array<Parameter, 6> VALIDATE_TEXT_PARAMETERS = {{
    {"text", true},
    {"format", false},
    {"base", false},
    {"inference", false},
    {"max_results", false},
    {"allow_warnings", false},
}};
constexpr std::array<Parameter, 5> VALIDATE_TURTLE_PARAMETERS = {{
    {"text", true},
    {"base", false},
    {"inference", false},
    {"max_results", false},
    {"allow_warnings", false},
}};
constexpr std::array<Parameter, 4> VALIDATE_FILE_PARAMETERS = {{
    {"path", true},
    {"inference", false},
    {"max_results", false},
    {"allow_warnings", false},
}};

// A pending exception is passed through unchanged; otherwise the report is moved into a new report
// object.
Outcome wrap_report(std::expected<ReportValue, PendingException> report) {
  if (!report) return std::unexpected(std::move(report.error()));
  return new_report_object(std::move(*report));
}

Outcome validate_text_in(PyObject* self, const std::string& text, RdfFormat format,
                         const std::string& base, const ValidationArguments& arguments) {
  return wrap_report(
      validate_data_text(value_of<ShapesValue>(self), text, format, base, arguments));
}

Outcome shapes_validate_text(PyObject* self, PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, VALIDATE_TEXT_PARAMETERS.size()> values;
  if (!extract_arguments({"Shapes.validate_text", VALIDATE_TEXT_PARAMETERS}, args, kwargs,
                         values)) {
    // A failed extraction returns nullptr and builds no PendingException here. This differs from
    // the format check below, which makes a ValueError.
    return nullptr;
  }
  std::string text;
  // These defaults apply when format or base is absent, and they match the defaults that the
  // docstring shows.
  std::string format = "turtle";
  std::string base(DEFAULT_DATA_BASE);
  ValidationArguments arguments;
  if (!convert_text(values[0], "text", text) ||
      !convert_text_if_given(values[1], "format", format) ||
      !convert_text_if_given(values[2], "base", base) ||
      !convert_validation_arguments(std::span(values).subspan(3), arguments)) {
    return nullptr;
  }
  // The format name is checked while the lock is still held, before any data is read. An unknown
  // name becomes a ValueError.
  auto syntax = parse_input_format(format);
  if (!syntax) return std::unexpected(make_value_error(std::move(syntax.error())));
  return validate_text_in(self, text, *syntax, base, arguments);
}

Outcome shapes_validate_turtle(PyObject* self, PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, VALIDATE_TURTLE_PARAMETERS.size()> values;
  if (!extract_arguments({"Shapes.validate_turtle", VALIDATE_TURTLE_PARAMETERS}, args, kwargs,
                         values)) {
    return nullptr;
  }
  std::string text;
  std::string base(DEFAULT_DATA_BASE);
  ValidationArguments arguments;
  // validate_turtle has no format slot, so the shared validation arguments start at index 2
  // instead of 3.
  if (!convert_text(values[0], "text", text) || !convert_text_if_given(values[1], "base", base) ||
      !convert_validation_arguments(std::span(values).subspan(2), arguments)) {
    return nullptr;
  }
  return validate_text_in(self, text, RdfFormat::Turtle, base, arguments);
}

Outcome shapes_validate_file(PyObject* self, PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, VALIDATE_FILE_PARAMETERS.size()> values;
  if (!extract_arguments({"Shapes.validate_file", VALIDATE_FILE_PARAMETERS}, args, kwargs,
                         values)) {
    return nullptr;
  }
  std::string path;
  ValidationArguments arguments;
  // The path goes through convert_path rather than convert_text.
  if (!convert_path(values[0], "path", path) ||
      !convert_validation_arguments(std::span(values).subspan(1), arguments)) {
    return nullptr;
  }
  // validate_file skips validate_text_in because it has no format or base. The shapes still come
  // from the value held inline by self.
  return wrap_report(validate_data_file(value_of<ShapesValue>(self), path, arguments));
}

}  // namespace

PyObject* validate_text_entry(PyObject* self, PyObject* args, PyObject* kwargs) {
  // call_guard runs the body and turns its Outcome into the PyObject* that is returned to Python;
  // the other two entries work the same way.
  return call_guard([&] { return shapes_validate_text(self, args, kwargs); });
}
PyObject* validate_file_entry(PyObject* self, PyObject* args, PyObject* kwargs) {
  return call_guard([&] { return shapes_validate_file(self, args, kwargs); });
}
PyObject* validate_turtle_entry(PyObject* self, PyObject* args, PyObject* kwargs) {
  return call_guard([&] { return shapes_validate_turtle(self, args, kwargs); });
}

}  // namespace shacl::python
