// The module functions validate and rdfs_closure: docstrings, parameters, entry points and bodies.
#include "src/python/functions.h"

#include <array>
#include <optional>
#include <string>

#include "src/python/arguments.h"
#include "src/python/base_iris.h"
#include "src/python/classes.h"
#include "src/python/convert.h"
#include "src/python/guard.h"
#include "src/python/text.h"
#include "src/python/unlocked_work.h"
#include "src/python/validation_calls.h"

namespace shacl::python {

namespace {

// The first line, followed by "--" and a blank line, gives CPython the signature it exposes for
// introspection; the text after it is the docstring proper.
constexpr char VALIDATE_DOC[] =
    "validate(data_path, shapes_path=None, inference=\"none\", max_results=None, "
    "allow_warnings=False)\n"
    "--\n"
    "\n"
    "Validates `data_path` against `shapes_path` in one call.\n"
    "\n"
    "Equivalent to compiling the shapes and validating once. Use `Shapes`\n"
    "directly when the same shapes are reused, which is the case worth\n"
    "optimising for.";

// The macro is joined in at compile time, so the documented default is the same text as
// DEFAULT_DATA_BASE, which the body uses.
constexpr char RDFS_CLOSURE_DOC[] =
    "rdfs_closure(text, base=\"" SHACL_DEFAULT_DATA_BASE
    "\")\n"
    "--\n"
    "\n"
    "The RDFS closure of a Turtle document, as Turtle.\n"
    "\n"
    "For a caller that reads the same graph more than once (validating it here\n"
    "and querying it with SPARQL elsewhere) and needs both to see the same\n"
    "entailments. Close the graph once with this function, hand the result to\n"
    "everything that reads it, and validate with inference \"none\", because by\n"
    "then the entailed triples are real ones. Computing the closure separately\n"
    "is the thing to avoid: it gives two implementations to disagree instead\n"
    "of two graphs.\n"
    "\n"
    "The rules are the six that add triples a validator can act on. The\n"
    "axiomatic ones, which would type every term `rdfs:Resource`, are left\n"
    "out.";

// The order is the positional order and the order of the `values` slots. The slots from index 2 on
// are passed as one span to convert_validation_arguments, so data_path and shapes_path must stay
// first.
constexpr std::array<Parameter, 5> VALIDATE_PARAMETERS = {{
    {"data_path", true},
    {"shapes_path", false},
    {"inference", false},
    {"max_results", false},
    {"allow_warnings", false},
}};

constexpr std::array<Parameter, 2> RDFS_CLOSURE_PARAMETERS = {{
    {"text", true},
    {"base", false},
}};

// The refusal of a shapes graph without shapes in validate.
constexpr std::string_view EMPTY_SHAPES_MESSAGE =
    "the shapes graph declares no shapes, so this would report that the data conforms without "
    "having checked anything. Note the argument order is validate(data, shapes). To validate "
    "against an empty shapes graph deliberately, use Shapes.from_file and check len() yourself.";

Outcome module_validate(PyObject* args, PyObject* kwargs) {
  // No initialisation is needed here, because extract_arguments sets every slot, to nullptr where
  // the argument is absent.
  std::array<PyObject*, VALIDATE_PARAMETERS.size()> values;
  if (!extract_arguments({"validate", VALIDATE_PARAMETERS}, args, kwargs, values)) return nullptr;
  std::string data_path;
  std::optional<std::string> shapes_path;
  ValidationArguments arguments;
  if (!convert_path(values[0], "data_path", data_path)) return nullptr;
  // An explicit None is treated like an omitted shapes_path and leaves the optional empty.
  if (values[1] != nullptr && values[1] != Py_None) {
    if (!convert_path(values[1], "shapes_path", shapes_path.emplace())) return nullptr;
  }
  if (!convert_validation_arguments(std::span(values).subspan(2), arguments)) return nullptr;

  // Without shapes_path the data file is also compiled as the shapes graph: validate("d.ttl")
  // reads d.ttl for both.
  auto shapes = compile_shapes_file(shapes_path.value_or(data_path));
  if (!shapes) return std::unexpected(std::move(shapes.error()));
  // Refused before any data is read, since an empty shape set would report conformance having
  // checked nothing.
  if (shapes->shape_set.shapes.empty()) {
    return std::unexpected(make_value_error_static(EMPTY_SHAPES_MESSAGE));
  }
  // Failures from compiling or validating are handed back as pending exceptions, which the call
  // guard raises.
  auto report = validate_data_file(*shapes, data_path, arguments);
  if (!report) return std::unexpected(std::move(report.error()));
  return new_report_object(std::move(*report));
}

Outcome module_rdfs_closure(PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, RDFS_CLOSURE_PARAMETERS.size()> values;
  if (!extract_arguments({"rdfs_closure", RDFS_CLOSURE_PARAMETERS}, args, kwargs, values)) {
    return nullptr;
  }
  std::string text;
  // Starts as the default base. convert_text_if_given leaves it unchanged when base is omitted,
  // but an explicit None is refused with TypeError.
  std::string base(DEFAULT_DATA_BASE);
  if (!convert_text(values[0], "text", text) || !convert_text_if_given(values[1], "base", base)) {
    return nullptr;
  }
  auto closed = rdfs_closure_text(text, base);
  if (!closed) return std::unexpected(std::move(closed.error()));
  return new_str(*closed);
}

// The module argument is ignored; the guard turns C++ exceptions and pending exceptions into
// Python exceptions.
PyObject* validate_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return call_guard([&] { return module_validate(args, kwargs); });
}

PyObject* rdfs_closure_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return call_guard([&] { return module_rdfs_closure(args, kwargs); });
}

}  // namespace

// METH_VARARGS | METH_KEYWORDS makes CPython pass (self, args, kwargs); keywords_entry casts the
// entry point to the PyCFunction type the table holds.
PyMethodDef VALIDATE_FUNCTION = {"validate", keywords_entry(validate_entry),
                                 METH_VARARGS | METH_KEYWORDS, VALIDATE_DOC};

PyMethodDef RDFS_CLOSURE_FUNCTION = {"rdfs_closure", keywords_entry(rdfs_closure_entry),
                                     METH_VARARGS | METH_KEYWORDS, RDFS_CLOSURE_DOC};

}  // namespace shacl::python
