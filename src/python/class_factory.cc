// Creation of the class objects from their tables, and the instance-creation refusal.
#include <vector>

#include "lib/util/str_cat.h"
#include "src/python/classes.h"
#include "src/python/guard.h"
#include "src/python/text.h"
#include "src/error/error.h"

namespace shacl::python {

PyTypeObject* create_class(const ClassSpec& spec) {
  std::vector<PyType_Slot> slots = {
      {Py_tp_doc, const_cast<char*>(spec.doc)},
      {Py_tp_dealloc, reinterpret_cast<void*>(spec.dealloc)},
      {Py_tp_new, reinterpret_cast<void*>(refuse_instance)},
      {Py_tp_methods, spec.methods},
      {Py_tp_getset, spec.getset},
  };
  for (const PyType_Slot* slot = spec.slots; slot->slot != 0; ++slot) slots.push_back(*slot);
  slots.push_back({0, nullptr});
  // Immutable, so that no Python code can swap in a __new__ that makes an instance without its
  // value.
  PyType_Spec type_spec = {spec.type_name, spec.basicsize, 0,
                           Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, slots.data()};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&type_spec));
}

PyTypeObject* class_or_failure(PyTypeObject* type, const char* name) {
  if (type != nullptr) return type;
  PyErr_Clear();
  internal_failure(rdf::str_cat("the class ", name, " cannot be created"));
}

PyObject* refuse_instance(PyTypeObject* type, PyObject*, PyObject*) {
  return call_guard([&]() -> Outcome {
    PyObject* self = reinterpret_cast<PyObject*>(type);
    raise_with_text(PyExc_TypeError,
                    rdf::str_cat("cannot create '", attribute_text(self, "__module__"), ".",
                                 attribute_text(self, "__qualname__"), "' instances"));
    return nullptr;
  });
}

}  // namespace shacl::python
