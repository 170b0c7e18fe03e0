// The number of processors the worker pools size themselves by.
#pragma once

namespace LUtils {

// Online processors of the machine, read once when the library is loaded;
// at least 1.
int getNumProcessors();

} // namespace LUtils
