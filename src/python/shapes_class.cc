// The Shapes class: its docstring, the tables of what it carries, and its class object.
#include "src/python/classes.h"

namespace shacl::python {

namespace {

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

// Methods, in the order they enter the class: from_file, from_turtle, from_text (static), then
// validate_text, validate_file, validate_turtle.
PyMethodDef SHAPES_METHODS[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef SHAPES_ATTRIBUTES[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Type slots: the length (number of compiled shapes) and the repr.
const PyType_Slot SHAPES_SLOTS[] = {
    {0, nullptr},
};

}  // namespace

PyTypeObject* create_shapes_type() {
  return create_class({"builtins.Shapes", SHAPES_DOC, sizeof(ValueObject<ShapesValue>),
                       dealloc_value_object<ShapesValue>, SHAPES_SLOTS, SHAPES_METHODS,
                       SHAPES_ATTRIBUTES});
}

PyTypeObject* shapes_class() {
  static PyTypeObject* cache = nullptr;
  return cached_class(cache, create_shapes_type);
}

}  // namespace shacl::python
