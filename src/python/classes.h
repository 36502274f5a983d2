// The Python classes Shapes, Report and Result: instance layout, creation of the class objects
// from their tables, and the per-process caches that hold them.
//
// Each class is an immutable heap type named "builtins.{Name}": no subclassing, no instance
// dictionary, no weak references, no attribute of the class can be set or deleted. An instance is
// the object header followed by its C++ value, stored inline and never changed; the class refuses
// to be called, so instances come only from `new_value_object`. What a class carries is listed in
// its file's tables (methods, attributes, type slots): adding a method or an attribute is one entry
// there.
#pragma once

#include <Python.h>

#include <memory>
#include <new>
#include <utility>

#include "src/python/values.h"

namespace shacl::python {

template <class Value>
struct ValueObject {
  PyObject_HEAD alignas(Value) unsigned char storage[sizeof(Value)];
};

template <class Value>
Value& value_of(PyObject* self) {
  return *std::launder(
      reinterpret_cast<Value*>(reinterpret_cast<ValueObject<Value>*>(self)->storage));
}

// The deallocation slot: drops the value, then frees the object with the class's free function.
template <class Value>
void dealloc_value_object(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&value_of<Value>(self));
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DECREF(type);
}

// A new instance of `type` holding `value`; nullptr with the allocation's exception set, the value
// dropped, if allocation fails.
template <class Value>
PyObject* new_value_object(PyTypeObject* type, Value value) {
  PyObject* self = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc))(type, 0);
  if (self == nullptr) return nullptr;
  new (reinterpret_cast<ValueObject<Value>*>(self)->storage) Value(std::move(value));
  return self;
}

// What a class is made from. The three tables end with an entry whose first field is zero/null.
struct ClassSpec {
  const char* type_name;  // "builtins.Shapes"
  const char* doc;
  int basicsize;
  destructor dealloc;
  const PyType_Slot* slots;  // repr, length, truth value
  PyMethodDef* methods;
  PyGetSetDef* getset;
};

// A new class object from `spec`, with the instance-creation refusal as its new slot; nullptr
// with a Python exception set on failure.
PyTypeObject* create_class(const ClassSpec& spec);

// The refusal: TypeError "cannot create '{module}.{qualname}' instances".
PyObject* refuse_instance(PyTypeObject* type, PyObject* args, PyObject* kwargs);

// Returns the class in `cache`, creating it with `create` the first time.
inline PyTypeObject* cached_class(PyTypeObject*& cache, PyTypeObject* (*create)()) {
  if (cache == nullptr) cache = create();
  return cache;
}

PyTypeObject* create_shapes_type();
PyTypeObject* create_report_type();
PyTypeObject* create_result_type();

// `type` when it is not null; otherwise an internal failure naming the class (the exception set by
// the failed creation is dropped).
PyTypeObject* class_or_failure(PyTypeObject* type, const char* name);

// The class objects, created on first need and kept for the life of the process (borrowed
// references); nullptr with a Python exception set if creation fails.
PyTypeObject* shapes_class();
PyTypeObject* report_class();
PyTypeObject* result_class();

// New instances holding `value`; nullptr with the allocation's exception set if allocation fails.
PyObject* new_shapes_object(ShapesValue value);
PyObject* new_report_object(ReportValue value);

}  // namespace shacl::python
