// The hardware threads this process may run on, and getting a thread ready to throw.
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

}  // namespace rdf
