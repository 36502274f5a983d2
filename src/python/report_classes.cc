// The Report and Result classes: docstrings, attribute getters, serialisation, the reprs, truth
// value and length, the tables of what they carry, and their class objects.
#include <array>
#include <string>

#include "lib/util/str_cat.h"
#include "src/write/serializer.h"
#include "src/load/syntax_names.h"
#include "src/python/arguments.h"
#include "src/python/classes.h"
#include "src/python/convert.h"
#include "src/python/guard.h"
#include "src/python/text.h"

namespace shacl::python {

namespace {

constexpr char REPORT_DOC[] = "The outcome of a validation run.";
constexpr char RESULT_DOC[] = "One validation result.";

// Python values made afresh from a record's fields on every read.
PyObject* to_python(const std::string& text) { return new_str(text); }

// An absent field becomes None rather than an empty str.
PyObject* to_python(const std::optional<std::string>& text) {
  if (!text) Py_RETURN_NONE;
  return new_str(*text);
}

// Items are filled in order, and PyList_SetItem takes over each str's reference. If making a str
// throws, dropping the list releases the strs placed so far along with the still-null slots, and
// the exception propagates.
PyObject* to_python(const std::vector<std::string>& texts) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(texts.size()));
  if (list == nullptr) throw std::bad_alloc();
  for (size_t i = 0; i < texts.size(); ++i) {
    PyObject* text = nullptr;
    try {
      text = new_str(texts[i]);
    } catch (...) {
      Py_DECREF(list);
      throw;
    }
    PyList_SetItem(list, static_cast<Py_ssize_t>(i), text);
  }
  return list;
}

// ---- Report ----

const ReportValue& report_of(PyObject* self) { return value_of<ReportValue>(self); }

// The report graph written in the syntax named `format`; ValueError for a name that is no
// output syntax, OSError for a writer's refusal. The text is copied once more into the str:
// the limited C API has no str to write into in place.
Outcome serialize_report_graph(const ReportValue& report, std::string_view format) {
  // The format name is checked before any writing. A name that parse_output_format rejects becomes
  // a ValueError, and a writer failure is translated by error_to_exception.
  auto syntax = parse_output_format(format);
  if (!syntax) return std::unexpected(make_value_error(std::move(syntax.error())));
  auto text = serialize_graph(report.report_graph(), *syntax);
  if (!text) return std::unexpected(error_to_exception(text.error()));
  return new_str(*text);
}

// The single entry is `format`, a parameter that may be omitted; values[0] below corresponds to
// it.
constexpr std::array<Parameter, 1> SERIALIZE_PARAMETERS = {{{"format", false}}};

constexpr char SERIALIZE_DOC[] =
    "serialize($self, format=\"turtle\")\n"
    "--\n"
    "\n"
    "The SHACL validation report as an RDF graph, serialised.\n"
    "\n"
    "This is the SHACL specification's own artefact (a `sh:ValidationReport`)\n"
    "and what to hand to another RDF tool; the attributes are a convenience\n"
    "for reading it from Python.\n"
    "\n"
    "Accepts `turtle`, `ntriples`, `rdfxml`, `jsonld` and `n3`, with the usual\n"
    "aliases.";

// Registered with METH_VARARGS | METH_KEYWORDS, so `args` is a tuple and `kwargs` may be null.
PyObject* serialize_entry(PyObject* self, PyObject* args, PyObject* kwargs) {
  return call_guard([&]() -> Outcome {
    std::array<PyObject*, SERIALIZE_PARAMETERS.size()> values;
    if (!extract_arguments({"Report.serialize", SERIALIZE_PARAMETERS}, args, kwargs, values)) {
      return nullptr;
    }
    // Preset so that an omitted format serialises as Turtle.
    std::string format = "turtle";
    if (!convert_text_if_given(values[0], "format", format)) return nullptr;
    return serialize_report_graph(report_of(self), format);
  });
}

// PyBool_FromLong maps the C++ bool to True or False.
PyObject* report_get_conforms(PyObject* self, void*) {
  return call_guard([&]() -> Outcome { return PyBool_FromLong(report_of(self).conforms); });
}

// A new list of new Result objects, each holding the texts of one record.
PyObject* report_get_results(PyObject* self, void*) {
  return call_guard([&]() -> Outcome {
    const ReportValue& report = report_of(self);
    // Looked up once, before the list is built, so every item shares one class object.
    PyTypeObject* type = class_or_failure(result_class(), "Result");
    // Each read builds a new list, so two reads of `results` give distinct lists of distinct
    // Result objects.
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(report.result_count()));
    if (list == nullptr) return nullptr;
    for (size_t i = 0; i < report.result_count(); ++i) {
      PyObject* result = nullptr;
      try {
        // PyList_SetItem below takes over the new object's reference.
        result = new_value_object(type, report.result(i));
      } catch (...) {
        // Releases the Results placed so far; the list's deallocation skips the slots that are
        // still null.
        Py_DECREF(list);
        throw;
      }
      if (result == nullptr) {
        Py_DECREF(list);
        return nullptr;
      }
      PyList_SetItem(list, static_cast<Py_ssize_t>(i), result);
    }
    return list;
  });
}

// Serialises afresh on every access; nothing is cached on the Report.
PyObject* report_get_turtle(PyObject* self, void*) {
  return call_guard([&] { return serialize_report_graph(report_of(self), "turtle"); });
}

// Example: a failing report with three records prints as <Report conforms=false results=3>.
PyObject* report_repr_slot(PyObject* self) {
  return call_guard([&]() -> Outcome {
    const ReportValue& report = report_of(self);
    return new_str(rdf::str_cat("<Report conforms=", report.conforms ? "true" : "false",
                                " results=", report.result_count(), ">"));
  });
}

// Uses only a LockMark, not call_guard, because this int-returning slot does not raise. With
// nb_bool set, truth comes from `conforms` and not from the length. A conforming report that still
// holds non-blocking results is therefore truthy even though len() is non-zero.
int report_bool_slot(PyObject* self) {
  LockMark mark;
  return report_of(self).conforms ? 1 : 0;
}

// len() is result_count(); since nb_bool is defined, it plays no part in truth testing.
Py_ssize_t report_len_slot(PyObject* self) {
  LockMark mark;
  return static_cast<Py_ssize_t>(report_of(self).result_count());
}

// `serialize` is the only method; the null row ends the table.
PyMethodDef REPORT_METHODS[] = {
    {"serialize", keywords_entry(serialize_entry), METH_VARARGS | METH_KEYWORDS, SERIALIZE_DOC},
    {nullptr, nullptr, 0, nullptr},
};

// No entry has a setter, so assigning to any attribute raises AttributeError. `results` carries no
// docstring.
PyGetSetDef REPORT_ATTRIBUTES[] = {
    {"conforms", report_get_conforms, nullptr,
     "True when nothing of blocking severity was reported.", nullptr},
    {"results", report_get_results, nullptr, nullptr, nullptr},
    {"turtle", report_get_turtle, nullptr,
     "The report as Turtle, equivalent to `serialize(\"turtle\")`.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot REPORT_SLOTS[] = {
    {Py_tp_repr, reinterpret_cast<void*>(report_repr_slot)},
    {Py_nb_bool, reinterpret_cast<void*>(report_bool_slot)},
    {Py_mp_length, reinterpret_cast<void*>(report_len_slot)},
    {0, nullptr},
};

// ---- Result ----

// The getter of one field of the record.
template <auto Field>
PyObject* result_get(PyObject* self, void*) {
  // Field is a pointer to a ResultValue member, and the to_python overload is chosen by that
  // member's type. A string gives a str, an optional string gives a str or None, and a string
  // vector gives a new list. A field of any other type fails to compile.
  return call_guard([&]() -> Outcome { return to_python(value_of<ResultValue>(self).*Field); });
}

PyObject* result_repr_slot(PyObject* self) {
  return call_guard([&]() -> Outcome {
    const ResultValue& result = value_of<ResultValue>(self);
    return new_str(rdf::str_cat("<Result ", result.component, " on ", result.focus_node,
                                " value=", result.value ? *result.value : "-", ">"));
  });
}

constexpr char VALUE_PLAIN_DOC[] =
    "The offending value with its RDF syntax removed: the lexical form of a\n"
    "literal, the IRI of a named node, the label of a blank node. `12x` where\n"
    "`value` is `\"12x\"^^<http://www.w3.org/2001/XMLSchema#integer>`, and\n"
    "`http://ex/a` where `value` is `<http://ex/a>`.\n"
    "\n"
    "Both are here because they answer different questions. `value` is the\n"
    "term and identifies it; `value_plain` is what the value says, what a\n"
    "report prints and what a de-duplication key wants. Recovering one from\n"
    "the other by string surgery works until a literal contains a quotation\n"
    "mark.";

constexpr char PATH_DOC[] =
    "The `sh:resultPath`, if the shape had one, in SPARQL property-path\n"
    "syntax: an IRI in angle brackets, such as `<http://ex/p>`, or a\n"
    "parenthesised path followed by `+` for a compound path, such as\n"
    "`(<http://ex/p>/<…>)+`.\n"
    "\n"
    "Rendered rather than reported as the `sh:path` node itself, because that\n"
    "node is a blank node for every path that is not a bare predicate, and a\n"
    "blank-node label says nothing to a caller holding its own copy of the\n"
    "shapes graph, nor to the same caller on the next run.";

constexpr char SOURCE_SHAPE_DOC[] =
    "The shape that raised it.\n"
    "\n"
    "For a constraint written inside `sh:property [ ... ]` this is the nested\n"
    "property shape, a blank node. Blank-node labels are local to whoever\n"
    "minted them, so it cannot be looked up in a separately parsed copy of\n"
    "the shapes graph; use `root_shape` for that.";

constexpr char ROOT_SHAPE_DOC[] =
    "The nearest enclosing shape that has an IRI, found by walking\n"
    "`sh:property` upwards from `source_shape`.\n"
    "\n"
    "This is the shape a caller can identify. A registry keyed by shape IRI\n"
    "(the usual way of attaching a check id, a category or remediation text\n"
    "to a finding) has nothing to match a blank node against, so without it\n"
    "every result from a nested property shape arrives unattributable. Equal\n"
    "to `source_shape` when the constraint sits directly on a named shape.";

// #name makes the Python attribute name the same text as the member name, so renaming a
// ResultValue field renames the attribute.
#define SHACL_RESULT_ATTRIBUTE(name, doc) \
  {#name, result_get<&ResultValue::name>, nullptr, doc, nullptr}

// Every entry is read-only, with a null setter; the null row ends the table.
PyGetSetDef RESULT_ATTRIBUTES[] = {
    SHACL_RESULT_ATTRIBUTE(focus_node, "The node the violation is about, in N-Triples syntax."),
    SHACL_RESULT_ATTRIBUTE(value,
                           "The offending value, if the constraint named one, in N-Triples "
                           "syntax."),
    SHACL_RESULT_ATTRIBUTE(value_plain, VALUE_PLAIN_DOC),
    SHACL_RESULT_ATTRIBUTE(path, PATH_DOC),
    SHACL_RESULT_ATTRIBUTE(source_shape, SOURCE_SHAPE_DOC),
    SHACL_RESULT_ATTRIBUTE(root_shape, ROOT_SHAPE_DOC),
    SHACL_RESULT_ATTRIBUTE(component,
                           "Local name of the constraint component, e.g. "
                           "`MinCountConstraintComponent`."),
    SHACL_RESULT_ATTRIBUTE(component_iri,
                           "The same as a full IRI, which is the only way to tell two custom\n"
                           "constraint components apart when their local names collide."),
    SHACL_RESULT_ATTRIBUTE(severity,
                           "Local name of the severity: `Violation`, `Warning` or `Info`."),
    SHACL_RESULT_ATTRIBUTE(severity_iri, "The severity as a full IRI."),
    SHACL_RESULT_ATTRIBUTE(message,
                           "The first `sh:message`, or `None`. Kept for convenience; `messages`\n"
                           "holds all of them, which matters when a shape carries one per "
                           "language."),
    SHACL_RESULT_ATTRIBUTE(messages,
                           "Every `sh:message` on the result, in the order the shape declared "
                           "them."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#undef SHACL_RESULT_ATTRIBUTE

// Holds only the terminator: Result has no methods, just getters and a repr.
PyMethodDef RESULT_METHODS[] = {
    {nullptr, nullptr, 0, nullptr},
};

// Only tp_repr is set, so Result keeps the default truth value and has no length.
const PyType_Slot RESULT_SLOTS[] = {
    {Py_tp_repr, reinterpret_cast<void*>(result_repr_slot)},
    {0, nullptr},
};

}  // namespace

PyTypeObject* create_report_type() {
  // The instance size and the deallocator are both instantiated for ReportValue and must change
  // together to match the object layout.
  return create_class({"builtins.Report", REPORT_DOC, sizeof(ValueObject<ReportValue>),
                       dealloc_value_object<ReportValue>, REPORT_SLOTS, REPORT_METHODS,
                       REPORT_ATTRIBUTES});
}

PyTypeObject* create_result_type() {
  // Same pairing as for Report, here on ResultValue.
  return create_class({"builtins.Result", RESULT_DOC, sizeof(ValueObject<ResultValue>),
                       dealloc_value_object<ResultValue>, RESULT_SLOTS, RESULT_METHODS,
                       RESULT_ATTRIBUTES});
}

PyTypeObject* report_class() {
  // Each class keeps its own cache pointer, starting null, which cached_class receives by
  // reference together with the factory.
  static PyTypeObject* cache = nullptr;
  return cached_class(cache, create_report_type);
}

PyTypeObject* result_class() {
  static PyTypeObject* cache = nullptr;
  return cached_class(cache, create_result_type);
}

// The value is moved into the new Report object.
PyObject* new_report_object(ReportValue value) {
  return new_value_object(class_or_failure(report_class(), "Report"), std::move(value));
}

}  // namespace shacl::python
