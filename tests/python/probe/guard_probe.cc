// _guard_probe: a test-only extension module whose functions drive the call guard, pending
// exceptions, the text helpers and the interpreter-lock helpers, so that pytest can check them.
#include <Python.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include "src/python/classes.h"
#include "src/python/guard.h"
#include "src/python/text.h"
#include "src/error/error.h"

namespace {

using shacl::python::call_guard;
using shacl::python::Outcome;

std::atomic<bool> flag{false};
std::atomic<bool> waiting{false};

const char* text_argument(PyObject* args) {
  const char* text = nullptr;
  return PyArg_ParseTuple(args, "s", &text) ? text : nullptr;
}

PyObject* raise_bad_alloc(PyObject*, PyObject*) {
  return call_guard([]() -> Outcome { throw std::bad_alloc(); });
}

PyObject* raise_internal_failure(PyObject*, PyObject* args) {
  return call_guard([&]() -> Outcome {
    const char* text = text_argument(args);
    if (text == nullptr) return nullptr;
    shacl::internal_failure(text);
  });
}

PyObject* raise_std_exception(PyObject*, PyObject* args) {
  return call_guard([&]() -> Outcome {
    const char* text = text_argument(args);
    if (text == nullptr) return nullptr;
    throw std::runtime_error(text);
  });
}

PyObject* raise_unknown(PyObject*, PyObject*) {
  return call_guard([]() -> Outcome { throw 42; });
}

// raise_error(kind code, message): the Error of that kind, as the boundary raises it.
PyObject* raise_error(PyObject*, PyObject* args) {
  return call_guard([&]() -> Outcome {
    int kind = 0;
    const char* text = nullptr;
    if (!PyArg_ParseTuple(args, "is", &kind, &text)) return nullptr;
    shacl::Error error{static_cast<shacl::ErrorKind>(kind), text};
    return std::unexpected(shacl::python::error_to_exception(error));
  });
}

PyObject* raise_not_implemented(PyObject*, PyObject* args) {
  return call_guard([&]() -> Outcome {
    const char* text = text_argument(args);
    if (text == nullptr) return nullptr;
    return std::unexpected(shacl::python::make_not_implemented_error(text));
  });
}

// A str made of bytes that are not UTF-8.
PyObject* bad_text(PyObject*, PyObject*) {
  return call_guard([]() -> Outcome { return shacl::python::new_str("caf\xe9"); });
}

PyObject* lock_depth(PyObject*, PyObject*) {
  return call_guard([]() -> Outcome { return PyLong_FromLong(shacl::python::lock_depth()); });
}

// wait_without_lock(timeout): releases the lock and waits for set_flag() from another thread.
// Returns (whether the flag came, the lock marker seen while released).
PyObject* wait_without_lock(PyObject*, PyObject* args) {
  return call_guard([&]() -> Outcome {
    double timeout = 0;
    if (!PyArg_ParseTuple(args, "d", &timeout)) return nullptr;
    flag = false;
    auto [seen, depth] = shacl::python::without_lock([&] {
      waiting = true;
      auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
      while (!flag && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      waiting = false;
      return std::pair<bool, int>(flag.load(), shacl::python::lock_depth());
    });
    return Py_BuildValue("(Oi)", seen ? Py_True : Py_False, depth);
  });
}

PyObject* is_waiting(PyObject*, PyObject*) {
  return call_guard([]() -> Outcome { return PyBool_FromLong(waiting.load()); });
}

PyObject* set_flag(PyObject*, PyObject*) {
  return call_guard([]() -> Outcome {
    flag = true;
    Py_RETURN_NONE;
  });
}

// An internal failure thrown while the lock is released.
PyObject* fail_without_lock(PyObject*, PyObject*) {
  return call_guard([]() -> Outcome {
    shacl::python::without_lock([] { shacl::internal_failure("failed without the lock"); });
    Py_RETURN_NONE;
  });
}

// new_instance(cls): an instance of one of shacl's classes holding a default value, made the way
// the module's own code makes them (the classes refuse to be called).
PyObject* new_instance(PyObject*, PyObject* cls) {
  return call_guard([&]() -> Outcome {
    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    std::string name = shacl::python::attribute_text(cls, "__qualname__");
    if (name == "Shapes")
      return shacl::python::new_value_object(type, shacl::python::ShapesValue{});
    if (name == "Report")
      return shacl::python::new_value_object(type, shacl::python::ReportValue{});
    if (name == "Result")
      return shacl::python::new_value_object(type, shacl::python::ResultValue{});
    PyErr_SetString(PyExc_TypeError, "not a class of shacl");
    return nullptr;
  });
}

PyMethodDef PROBE_FUNCTIONS[] = {
    {"new_instance", new_instance, METH_O, nullptr},
    {"raise_bad_alloc", raise_bad_alloc, METH_NOARGS, nullptr},
    {"raise_internal_failure", raise_internal_failure, METH_VARARGS, nullptr},
    {"raise_std_exception", raise_std_exception, METH_VARARGS, nullptr},
    {"raise_unknown", raise_unknown, METH_NOARGS, nullptr},
    {"raise_error", raise_error, METH_VARARGS, nullptr},
    {"raise_not_implemented", raise_not_implemented, METH_VARARGS, nullptr},
    {"bad_text", bad_text, METH_NOARGS, nullptr},
    {"lock_depth", lock_depth, METH_NOARGS, nullptr},
    {"wait_without_lock", wait_without_lock, METH_VARARGS, nullptr},
    {"is_waiting", is_waiting, METH_NOARGS, nullptr},
    {"set_flag", set_flag, METH_NOARGS, nullptr},
    {"fail_without_lock", fail_without_lock, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef PROBE_DEFINITION = {
    PyModuleDef_HEAD_INIT,
    "_guard_probe",
    nullptr,
    0,
    PROBE_FUNCTIONS,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

// The probe raises the module's own internal-failure class, so that tests can catch it as
// shacl.InternalFailure.
PyMODINIT_FUNC PyInit__guard_probe(void) {
  PyObject* shacl = PyImport_ImportModule("shacl");
  if (shacl == nullptr) return nullptr;
  PyObject* failure = PyObject_GetAttrString(shacl, "InternalFailure");
  Py_DECREF(shacl);
  if (failure == nullptr) return nullptr;
  shacl::python::use_internal_failure_class(failure);
  Py_DECREF(failure);
  return PyModule_Create(&PROBE_DEFINITION);
}
