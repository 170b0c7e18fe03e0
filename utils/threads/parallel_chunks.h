// parallelChunks: a loop over [0, count) cut into fixed chunks that the
// workers of a thread manager take in turn, for plug-ins whose set-up work
// (making a mesh, copying its lists) would otherwise wait on one thread.
#pragma once

#include <cstddef>
#include <functional>

namespace LUtils {

class ThreadManager;

// Calls body(begin, end) once for each chunk [k * grain, min(count, (k + 1) *
// grain)) and returns when all are done. The chunks depend on count and grain
// alone, never on the threads, so a body that writes only its own chunk's
// items gives the same result on any number of threads. Runs on the calling
// thread when manager is null, threads is below 2 or there is one chunk. The
// first exception a body throws is rethrown once every chunk has finished or
// been skipped.
void parallelChunks(ThreadManager *manager, int threads, size_t count, size_t grain,
                    const std::function<void(size_t, size_t)> &body);

} // namespace LUtils
