// The boundary between CPython and the validator: the call guard every entry point runs its body
// in, exceptions still to be raised, and the release of the interpreter lock around work.
//
// An entry point is a thin function that CPython calls; it hands its body to `call_guard`:
//
//   PyObject* validate_entry(PyObject* module, PyObject* args, PyObject* kwargs) {
//     return call_guard([&] { return module_validate(args, kwargs); });
//   }
//
// A body returns an `Outcome`: a new reference, nullptr with a Python exception already set, or a
// `PendingException` for the guard to raise. Work that needs no Python object runs inside
// `without_lock`, where failures are plain values (`Error` → `error_to_exception`). Whatever C++
// exception escapes a body is caught by the guard: std::bad_alloc becomes MemoryError,
// std::system_error (a resource of the system not to be had, such as a thread) OSError with its
// text, or MemoryError when memory is wanting; `shacl::InternalFailure` and every other exception
// become the internal-failure exception, a class derived directly from BaseException. Nothing
// else crosses into CPython.
#pragma once

#ifndef Py_LIMITED_API
#error "the module is built against the limited C API: define Py_LIMITED_API"
#endif
#include <Python.h>

#include <cstdint>
#include <exception>
#include <expected>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "lib/util/threads.h"
#include "src/error/error.h"

namespace shacl::python {

// The Python exception types a pending exception can become.
enum class PendingType : uint8_t { ValueError, OsError, NotImplementedError };

// An exception still to be raised: its type and message, no Python object yet, so it can be made
// and dropped without the interpreter lock. Raised, the type is called with the message as its one
// argument.
struct PendingException {
  PendingType type;
  std::string message;
};

inline PendingException make_value_error(std::string message) {
  return {PendingType::ValueError, std::move(message)};
}
// A fixed text of the system.
inline PendingException make_value_error_static(std::string_view message) {
  return {PendingType::ValueError, std::string(message)};
}
inline PendingException make_os_error(std::string message) {
  return {PendingType::OsError, std::move(message)};
}
// For capabilities that are not built yet.
inline PendingException make_not_implemented_error(std::string message) {
  return {PendingType::NotImplementedError, std::move(message)};
}

// Io errors become OSError with the bare message; every other kind ValueError with the full text
// "{kind words}: {message}". Makes no Python object.
PendingException error_to_exception(const Error& error);

// Sets the pending exception on the thread. Needs the interpreter lock.
void raise_pending(const PendingException& pending);

// The class of the internal-failure exception (derived from BaseException), created on first use
// and kept for the life of the process; nullptr with a Python exception set if it cannot be made.
// The module offers it as `shacl.InternalFailure`.
PyObject* internal_failure_class();

// Makes `type` the internal-failure class from now on, in place of one made by this binary: an
// extension built beside the module on the same guard (a test module) raises the module's class
// this way. Keeps a reference to `type`.
void use_internal_failure_class(PyObject* type);

// Raises the internal-failure exception with `message`. Should that fail, the exception of the
// failure (MemoryError in practice) is left set instead, or SystemError if there is none.
void raise_internal_failure(std::string_view message) noexcept;

// What a body returns: a new reference, or nullptr with a Python exception set, or a pending
// exception.
using Outcome = std::expected<PyObject*, PendingException>;

// The count of guarded calls on this thread that hold the interpreter lock; zero while the lock is
// released by `release_lock`.
int lock_depth() noexcept;

// Marks the interpreter lock as held by one more guarded call for its lifetime. The length and
// truth-value slots, which cannot fail, use only this.
class LockMark {
 public:
  LockMark() noexcept;
  ~LockMark();
  LockMark(const LockMark&) = delete;
  LockMark& operator=(const LockMark&) = delete;
};

namespace detail {
// Converts the C++ exception being handled into the Python exception it becomes.
void raise_current_exception() noexcept;
}  // namespace detail

// Runs `body` (returning `Outcome`) as the body of an entry point that returns an object.
template <class Body>
PyObject* call_guard(Body&& body) noexcept {
  LockMark mark;
  try {
    Outcome outcome = std::forward<Body>(body)();
    if (outcome) return *outcome;
    raise_pending(outcome.error());
  } catch (...) {
    detail::raise_current_exception();
  }
  return nullptr;
}

// Runs `body` (returning 0, or -1 with a Python exception set) as the body of an entry point that
// returns a status.
template <class Body>
int call_guard_status(Body&& body) noexcept {
  LockMark mark;
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    detail::raise_current_exception();
  }
  return -1;
}

// The state saved while the interpreter lock is released.
struct ReleasedLock {
  PyThreadState* thread_state;
  int saved_depth;
};

// Saves and zeroes the thread's lock marker, then releases the interpreter lock. Between this and
// `retake_lock` no Python object may be touched.
ReleasedLock release_lock() noexcept;

// Reacquires the interpreter lock and restores the marker.
void retake_lock(const ReleasedLock& released) noexcept;

// Runs `work` with the interpreter lock released; the lock is retaken on every way out, an
// exception passing through included, before the exception reaches the call guard. The worker
// pool's threads are started first (once per process), so that a thread that cannot be created
// fails the call with OSError instead of ending the process from inside the pool; the lock is
// still held then, so that no other Python thread takes the memory between the trial threads
// and the pool's own.
template <class Work>
decltype(auto) without_lock(Work&& work) {
  rdf::start_worker_pool();
  struct Retake {
    ReleasedLock released;
    ~Retake() { retake_lock(released); }
  } retake{release_lock()};
  return std::forward<Work>(work)();
}

// An entry point taking (self, args, kwargs) as the PyCFunction that method tables hold.
inline PyCFunction keywords_entry(PyObject* (*entry)(PyObject*, PyObject*, PyObject*)) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry));
}

}  // namespace shacl::python
