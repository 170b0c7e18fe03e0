// The number of processors the worker pools size themselves by.
#pragma once

namespace LUtils {

// The processors this process may run on, read once when the library is
// loaded: those of its affinity mask (taskset, a container's CPU set), and no
// more than its control group's CPU quota allows (cpu.max, or cpu.cfs_quota_us
// of a version 1 hierarchy, on the group and every group above it, rounded
// up); at least 1.
int getNumProcessors();

// The same count taken afresh, for the calling thread's mask as it is now.
int countUsableProcessors();

} // namespace LUtils
