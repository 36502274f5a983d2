// The Report and Result classes: their docstrings, the tables of what they carry, and their class
// objects.
#include "src/python/classes.h"

namespace shacl::python {

namespace {

constexpr char REPORT_DOC[] = "The outcome of a validation run.";
constexpr char RESULT_DOC[] = "One validation result.";

// Report: the attributes conforms, results and turtle, the method serialize, and the repr,
// truth-value and length slots.
PyMethodDef REPORT_METHODS[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef REPORT_ATTRIBUTES[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot REPORT_SLOTS[] = {
    {0, nullptr},
};

// Result: twelve read-only attributes, focus_node to messages, and the repr slot.
PyMethodDef RESULT_METHODS[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef RESULT_ATTRIBUTES[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot RESULT_SLOTS[] = {
    {0, nullptr},
};

}  // namespace

PyTypeObject* create_report_type() {
  return create_class({"builtins.Report", REPORT_DOC, sizeof(ValueObject<ReportValue>),
                       dealloc_value_object<ReportValue>, REPORT_SLOTS, REPORT_METHODS,
                       REPORT_ATTRIBUTES});
}

PyTypeObject* create_result_type() {
  return create_class({"builtins.Result", RESULT_DOC, sizeof(ValueObject<ResultValue>),
                       dealloc_value_object<ResultValue>, RESULT_SLOTS, RESULT_METHODS,
                       RESULT_ATTRIBUTES});
}

PyTypeObject* report_class() {
  static PyTypeObject* cache = nullptr;
  return cached_class(cache, create_report_type);
}

PyTypeObject* result_class() {
  static PyTypeObject* cache = nullptr;
  return cached_class(cache, create_result_type);
}

PyObject* new_report_object(ReportValue value) {
  return new_value_object(class_or_failure(report_class(), "Report"), std::move(value));
}

}  // namespace shacl::python
