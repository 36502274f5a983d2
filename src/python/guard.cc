// The call guard's exception handling, pending exceptions and the interpreter-lock helpers.
#include "src/python/guard.h"

#include <system_error>

#include "lib/util/threads.h"

namespace shacl::python {

namespace {

thread_local int lock_depth_on_thread = 0;

PyObject* exception_class(PendingType type) {
  switch (type) {
    case PendingType::ValueError:
      return PyExc_ValueError;
    case PendingType::OsError:
      return PyExc_OSError;
    case PendingType::NotImplementedError:
      return PyExc_NotImplementedError;
  }
  return PyExc_SystemError;
}

constexpr const char INTERNAL_FAILURE_DOC[] =
    "A broken internal invariant of the validator: a bug, not a fault of the input.\n\n"
    "Derived from BaseException, so that `except Exception` does not swallow it.";

// The internal-failure class, once made or given.
PyObject* internal_failure_type = nullptr;

}  // namespace

PendingException error_to_exception(const Error& error) {
  if (error.kind == ErrorKind::Io) return make_os_error(error.message);
  return make_value_error(error_display(error));
}

void raise_pending(const PendingException& pending) {
  // A message may quote a path the caller gave as bytes that are not UTF-8 (a file name on a
  // POSIX system); such bytes show as U+FFFD, as they do in a file's base IRI, rather than failing
  // the call.
  PyObject* message = PyUnicode_DecodeUTF8(
      pending.message.data(), static_cast<Py_ssize_t>(pending.message.size()), "replace");
  if (message == nullptr) return;
  // A str value makes the exception as if the type were called with it as the one argument.
  PyErr_SetObject(exception_class(pending.type), message);
  Py_DECREF(message);
}

PyObject* internal_failure_class() {
  if (internal_failure_type == nullptr) {
    internal_failure_type = PyErr_NewExceptionWithDoc("shacl.InternalFailure", INTERNAL_FAILURE_DOC,
                                                      PyExc_BaseException, nullptr);
  }
  return internal_failure_type;
}

void use_internal_failure_class(PyObject* type) {
  Py_INCREF(type);
  PyObject* old = internal_failure_type;
  internal_failure_type = type;
  Py_XDECREF(old);
}

void raise_internal_failure(std::string_view message) noexcept {
  PyObject* type = internal_failure_class();
  if (type == nullptr) return;
  PyObject* text =
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text == nullptr) return;
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

int lock_depth() noexcept { return lock_depth_on_thread; }

LockMark::LockMark() noexcept {
  ++lock_depth_on_thread;
  rdf::prepare_to_throw();
}
LockMark::~LockMark() { --lock_depth_on_thread; }

namespace detail {

void raise_current_exception() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::system_error& e) {
    // A resource of the system not to be had, such as a thread that could not be created.
    if (e.code() == std::errc::not_enough_memory) {
      PyErr_SetString(PyExc_MemoryError, e.what());
    } else {
      raise_pending(make_os_error(e.what()));
    }
  } catch (const InternalFailure& failure) {
    raise_internal_failure(failure.message);
  } catch (const std::exception& e) {
    raise_internal_failure(e.what());
  } catch (...) {
    raise_internal_failure("an unknown C++ exception reached the Python boundary");
  }
  if (!PyErr_Occurred()) {
    PyErr_SetString(PyExc_SystemError, "an internal failure could not be raised");
  }
}

}  // namespace detail

ReleasedLock release_lock() noexcept {
  int saved = lock_depth_on_thread;
  lock_depth_on_thread = 0;
  return {PyEval_SaveThread(), saved};
}

void retake_lock(const ReleasedLock& released) noexcept {
  PyEval_RestoreThread(released.thread_state);
  lock_depth_on_thread = released.saved_depth;
}

}  // namespace shacl::python
