// The Shapes class: its docstring, the static methods that compile a shapes graph, the length and
// the repr, the tables of what it carries, and its class object.
#include <array>
#include <string>

#include "lib/util/str_cat.h"
#include "src/python/arguments.h"
#include "src/python/base_iris.h"
#include "src/python/classes.h"
#include "src/python/convert.h"
#include "src/python/guard.h"
#include "src/python/unlocked_work.h"
#include "src/python/text.h"
#include "src/python/validation_calls.h"

namespace shacl::python {

namespace {

// Becomes the class __doc__ through create_shapes_type.
constexpr char SHAPES_DOC[] =
    "A compiled shapes graph, ready to validate against.\n"
    "\n"
    "Every field is immutable after construction, so one instance can be shared\n"
    "across threads without a lock. Validation needs a term store that can grow,\n"
    "because the data graph brings terms to intern, so each run clones this\n"
    "instance's store and grows its own copy.\n"
    "\n"
    "The clone is cheap: a store holding only a shapes graph has a few hundred\n"
    "terms. Cloning is also what keeps the ids held by the compiled shapes valid,\n"
    "since ids are only comparable within one store. It also bounds memory:\n"
    "sharing one store across runs meant that every data graph ever validated\n"
    "stayed interned in it.";

// The signature line followed by the "--" line forms CPython's text-signature header, which
// inspect reports as the signature.
constexpr char FROM_FILE_DOC[] =
    "from_file(path)\n"
    "--\n"
    "\n"
    "Compiles a shapes graph from a file. The syntax is taken from the\n"
    "extension: `.ttl`, `.nt`, `.nq`, `.trig`, `.rdf`.";

// Adjacent literals splice the SHACL_DEFAULT_SHAPES_BASE macro into the signature line, so the
// default shown follows the macro.
constexpr char FROM_TURTLE_DOC[] =
    "from_turtle(text, base=\"" SHACL_DEFAULT_SHAPES_BASE
    "\")\n"
    "--\n"
    "\n"
    "Compiles a shapes graph from Turtle held in memory.\n"
    "\n"
    "`base` resolves relative IRIs, including the `<>` that a self-describing\n"
    "document uses to refer to itself.";

constexpr char FROM_TEXT_DOC[] =
    "from_text(text, format=\"turtle\", base=\"" SHACL_DEFAULT_SHAPES_BASE
    "\")\n"
    "--\n"
    "\n"
    "Compiles a shapes graph from text in any supported format.\n"
    "\n"
    "The general form of `from_turtle`, for callers holding a document that is\n"
    "not Turtle: a graph object of another Python RDF library, for example,\n"
    "serialised to whatever syntax is cheapest rather than forced through\n"
    "Turtle first.";

// Each entry pairs a name with a flag that is true only for the parameter with no default.
// Positions here are the indexes into `values` used below.
constexpr std::array<Parameter, 1> FROM_FILE_PARAMETERS = {{{"path", true}}};
constexpr std::array<Parameter, 3> FROM_TEXT_PARAMETERS = {
    {{"text", true}, {"format", false}, {"base", false}}};
constexpr std::array<Parameter, 2> FROM_TURTLE_PARAMETERS = {{{"text", true}, {"base", false}}};

// Passes an error through unchanged; on success the compiled value is moved into a new Shapes
// object.
Outcome wrap_shapes(std::expected<ShapesValue, PendingException> compiled) {
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  return new_shapes_object(std::move(*compiled));
}

Outcome shapes_from_file(PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, FROM_FILE_PARAMETERS.size()> values;
  if (!extract_arguments({"Shapes.from_file", FROM_FILE_PARAMETERS}, args, kwargs, values)) {
    return nullptr;
  }
  std::string path;
  // The path gets its own conversion, convert_path, rather than convert_text.
  if (!convert_path(values[0], "path", path)) return nullptr;
  return wrap_shapes(compile_shapes_file(path));
}

Outcome shapes_from_text(PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, FROM_TEXT_PARAMETERS.size()> values;
  if (!extract_arguments({"Shapes.from_text", FROM_TEXT_PARAMETERS}, args, kwargs, values)) {
    return nullptr;
  }
  std::string text;
  std::string format = "turtle";
  // Defaults are preset, so an omitted format or base keeps "turtle" or DEFAULT_SHAPES_BASE.
  std::string base(DEFAULT_SHAPES_BASE);
  // `||` stops at the first failed conversion, and its exception is reported by returning nullptr.
  if (!convert_text(values[0], "text", text) ||
      !convert_text_if_given(values[1], "format", format) ||
      !convert_text_if_given(values[2], "base", base)) {
    return nullptr;
  }
  // The format name is parsed only after all three arguments convert. An unknown name gives a
  // ValueError before any compiling starts.
  auto syntax = parse_input_format(format);
  if (!syntax) return std::unexpected(make_value_error(std::move(syntax.error())));
  return wrap_shapes(compile_shapes_text(text, *syntax, base));
}

Outcome shapes_from_turtle(PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, FROM_TURTLE_PARAMETERS.size()> values;
  if (!extract_arguments({"Shapes.from_turtle", FROM_TURTLE_PARAMETERS}, args, kwargs, values)) {
    return nullptr;
  }
  std::string text;
  std::string base(DEFAULT_SHAPES_BASE);
  if (!convert_text(values[0], "text", text) || !convert_text_if_given(values[1], "base", base)) {
    return nullptr;
  }
  // Fixed to Turtle, so no format name is parsed.
  return wrap_shapes(compile_shapes_text(text, RdfFormat::Turtle, base));
}

// Static methods receive a null self, which is ignored.
PyObject* from_file_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return call_guard([&] { return shapes_from_file(args, kwargs); });
}
PyObject* from_text_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return call_guard([&] { return shapes_from_text(args, kwargs); });
}
PyObject* from_turtle_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return call_guard([&] { return shapes_from_turtle(args, kwargs); });
}

// The number of compiled shapes.
size_t shape_count(PyObject* self) { return value_of<ShapesValue>(self).shape_set.shapes.size(); }

// Only a LockMark, because this int-returning slot does not raise.
Py_ssize_t shapes_len_slot(PyObject* self) {
  LockMark mark;
  return static_cast<Py_ssize_t>(shape_count(self));
}

// Example: a shapes graph that compiles to four shapes prints as <Shapes 4 compiled>.
PyObject* shapes_repr_slot(PyObject* self) {
  return call_guard([&]() -> Outcome {
    return new_str(rdf::str_cat("<Shapes ", shape_count(self), " compiled>"));
  });
}

// Every method here takes keywords; the first three also get METH_STATIC.
constexpr int KEYWORDS = METH_VARARGS | METH_KEYWORDS;

// In the order they enter the class.
PyMethodDef SHAPES_METHODS[] = {
    {"from_file", keywords_entry(from_file_entry), KEYWORDS | METH_STATIC, FROM_FILE_DOC},
    {"from_turtle", keywords_entry(from_turtle_entry), KEYWORDS | METH_STATIC, FROM_TURTLE_DOC},
    {"from_text", keywords_entry(from_text_entry), KEYWORDS | METH_STATIC, FROM_TEXT_DOC},
    {"validate_text", keywords_entry(validate_text_entry), KEYWORDS, VALIDATE_TEXT_DOC},
    {"validate_file", keywords_entry(validate_file_entry), KEYWORDS, VALIDATE_FILE_DOC},
    {"validate_turtle", keywords_entry(validate_turtle_entry), KEYWORDS, VALIDATE_TURTLE_DOC},
    {nullptr, nullptr, 0, nullptr},
};

// Holds only the terminator: Shapes exposes no attributes.
PyGetSetDef SHAPES_ATTRIBUTES[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// len() counts compiled shapes; with no nb_bool slot, an instance with zero shapes is falsy.
const PyType_Slot SHAPES_SLOTS[] = {
    {Py_mp_length, reinterpret_cast<void*>(shapes_len_slot)},
    {Py_tp_repr, reinterpret_cast<void*>(shapes_repr_slot)},
    {0, nullptr},
};

}  // namespace

PyTypeObject* create_shapes_type() {
  // The instance size and the deallocator are both instantiated for ShapesValue and must change
  // together.
  return create_class({"builtins.Shapes", SHAPES_DOC, sizeof(ValueObject<ShapesValue>),
                       dealloc_value_object<ShapesValue>, SHAPES_SLOTS, SHAPES_METHODS,
                       SHAPES_ATTRIBUTES});
}

PyTypeObject* shapes_class() {
  // A cache pointer of its own, starting null, handed to cached_class by reference.
  static PyTypeObject* cache = nullptr;
  return cached_class(cache, create_shapes_type);
}

PyObject* new_shapes_object(ShapesValue value) {
  // The value is moved into the new Shapes object.
  return new_value_object(class_or_failure(shapes_class(), "Shapes"), std::move(value));
}

}  // namespace shacl::python
