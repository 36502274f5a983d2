// The extension module "shacl": its definition, its one execution step, and __version__.
#include <Python.h>

#include "lib/util/str_cat.h"
#include "src/python/classes.h"
#include "src/python/functions.h"
#include "src/python/guard.h"
#include "src/python/text.h"

#ifndef SHACL_VERSION
#error "SHACL_VERSION must be defined by the build"
#endif

namespace shacl::python {

namespace {

// Handed to MODULE_DEFINITION as the module's __doc__.
constexpr char MODULE_DOC[] =
    "A declaration that this module does not need the global interpreter lock\n"
    "marks it as safe for free-threaded CPython. Without it, importing the\n"
    "module into a free-threaded build (`python3.14t`) makes the interpreter\n"
    "switch the lock back on. The declaration is sound because `Shapes` is\n"
    "immutable and each validation works on its own cloned store. It has no\n"
    "effect on the usual builds, which have the lock.";

// Appends `name` to the module's __all__ (created empty when missing), then sets the attribute.
int add_to_module(PyObject* module, PyObject* name, PyObject* value) {
  // This yields a new reference when __all__ exists. An AttributeError means there is no __all__
  // yet, and any other lookup error is passed on as -1.
  PyObject* all = PyObject_GetAttrString(module, "__all__");
  if (all == nullptr) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    // The fresh list is stored on the module and this function keeps its own reference, so both
    // paths reach the type check holding exactly one reference to release at the end.
    all = PyList_New(0);
    if (all == nullptr) return -1;
    if (PyObject_SetAttrString(module, "__all__", all) < 0) {
      Py_DECREF(all);
      return -1;
    }
  }
  // An __all__ that other code set to a tuple or any other non-list is refused with TypeError
  // rather than appended to.
  if (!PyList_Check(all)) {
    raise_with_text(PyExc_TypeError,
                    rdf::str_cat("'", type_name_of(all), "' object is not an instance of 'list'"));
    Py_DECREF(all);
    return -1;
  }
  // There is no duplicate check: adding the same name twice lists it twice in __all__.
  int status = PyList_Append(all, name);
  Py_DECREF(all);
  if (status < 0) return -1;
  // Neither PyList_Append nor PyObject_SetAttr steals `name` or `value`, so callers still own
  // their references and must release them.
  return PyObject_SetAttr(module, name, value);
}

// Wraps a C-string name for add_to_module and drops the temporary str whatever the outcome.
int add_named(PyObject* module, const char* name, PyObject* value) {
  PyObject* name_str = PyUnicode_FromString(name);
  if (name_str == nullptr) return -1;
  int status = add_to_module(module, name_str, value);
  Py_DECREF(name_str);
  return status;
}

// A null type from the factory ends the exec step with -1. Otherwise the type is listed and set
// under `name`, which need not match the type's own name.
int add_class(PyObject* module, const char* name, PyTypeObject* (*class_object)()) {
  PyTypeObject* type = class_object();
  if (type == nullptr) return -1;
  return add_named(module, name, reinterpret_cast<PyObject*>(type));
}

// A builtin function owned by the module (its __module__ is the module's name), added under the
// function's own __name__.
int add_function(PyObject* module, PyMethodDef* definition) {
  // This new reference to the module's __name__ becomes the function's __module__. It is released
  // right after creation, because the function holds its own reference.
  PyObject* module_name = PyModule_GetNameObject(module);
  if (module_name == nullptr) return -1;
  // The module is passed as the function's self.
  PyObject* function = PyCFunction_NewEx(definition, module, module_name);
  Py_DECREF(module_name);
  if (function == nullptr) return -1;
  // The attribute name comes from the function's __name__, so renaming the definition's ml_name
  // renames the module attribute too.
  PyObject* name = PyObject_GetAttrString(function, "__name__");
  int status = name == nullptr ? -1 : add_to_module(module, name, function);
  // XDECREF because the __name__ lookup may have failed and left `name` null.
  Py_XDECREF(name);
  Py_DECREF(function);
  return status;
}

int add_module_version(PyObject* module) {
  // SHACL_VERSION is a string macro supplied by the build; the #error above stops compilation
  // without it.
  PyObject* version = PyUnicode_FromString(SHACL_VERSION);
  if (version == nullptr) return -1;
  int status = add_named(module, "__version__", version);
  Py_DECREF(version);
  return status;
}

// The import machinery runs this once the module object exists. The call order fixes the order of
// __all__: Shapes, Report, Result, the two functions, then __version__. The first failure returns
// -1 at once, leaving the attributes added so far, and the import fails.
int module_exec(PyObject* module) {
  return call_guard_status([&] {
    if (module == nullptr) return -1;
    if (!PyModule_Check(module)) {
      raise_with_text(PyExc_TypeError, rdf::str_cat("'", type_name_of(module),
                                                    "' object is not an instance of 'module'"));
      return -1;
    }
    if (add_class(module, "Shapes", shapes_class) < 0) return -1;
    if (add_class(module, "Report", report_class) < 0) return -1;
    if (add_class(module, "Result", result_class) < 0) return -1;
    if (add_function(module, &VALIDATE_FUNCTION) < 0) return -1;
    if (add_function(module, &RDFS_CLOSURE_FUNCTION) < 0) return -1;
    if (add_module_version(module) < 0) return -1;
    // An attribute outside __all__: a name to catch, not one to import with the others.
    PyObject* internal_failure = internal_failure_class();
    if (internal_failure == nullptr) return -1;
    // PyModule_AddObjectRef adds its own reference and does not touch __all__.
    return PyModule_AddObjectRef(module, "InternalFailure", internal_failure);
  });
}

// Multi-phase initialisation with a single exec slot; the zero entry ends the array.
PyModuleDef_Slot MODULE_SLOTS[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

// m_size 0 means no per-module state, and the methods table is null because functions are added in
// module_exec.
PyModuleDef MODULE_DEFINITION = {
    PyModuleDef_HEAD_INIT, "shacl", MODULE_DOC, 0, nullptr, MODULE_SLOTS, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace shacl::python

// PyModuleDef_Init returns the definition itself; the import system then creates the module and
// runs module_exec.
PyMODINIT_FUNC PyInit_shacl(void) { return PyModuleDef_Init(&shacl::python::MODULE_DEFINITION); }
