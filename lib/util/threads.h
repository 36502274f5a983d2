// The hardware threads this process may run on, getting a thread ready to throw, and starting
// the worker pool.
#pragma once

namespace rdf {

// The CPUs in the process's affinity mask (which taskset, cgroups' cpusets and
// container limits narrow), else the machine's hardware threads; 0 when the platform
// cannot tell.
unsigned available_threads();

// Makes the C++ runtime set up the calling thread's exception state now, and this library's
// thread-local variables. Each is made on first use (the exception state on the thread's first
// throw), in memory of its own when the library is loaded at run time; when that first use is
// a std::bad_alloc, the memory is usually not there either, and the C library ends the process
// ("cannot allocate memory for thread-local data"). Called where work starts on a thread, it
// costs a read and a write after the first call.
void prepare_to_throw();

// Starts the threads of the process-wide worker pool (oneTBB's) once per process, before any
// work is handed to it; a call after one that succeeded only reads a flag. The pool otherwise
// starts its threads when work first arrives, some of them from its own threads, where a thread
// that cannot be created ends the process. Here every thread is first created and ended on the
// calling thread, all at once, with the pool's stack size: when one cannot be created (an
// address-space limit, a limit on threads), std::system_error is thrown with the error, and
// nothing has been started. Otherwise the pool's threads start at once, on the stacks those left
// behind, and an arena kept for the life of the process keeps them; the call returns once every
// one of them has taken a task and got ready to throw. A thread that has not come within ten
// seconds (busy in another arena) fails the call with std::system_error (EAGAIN), and the next
// call meets them again.
void start_worker_pool();

}  // namespace rdf
