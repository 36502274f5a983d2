// The hardware threads this process may run on.
#pragma once

namespace rdf {

// The CPUs in the process's affinity mask (which taskset, cgroups' cpusets and
// container limits narrow), else the machine's hardware threads; 0 when the platform
// cannot tell.
unsigned available_threads();

}  // namespace rdf
