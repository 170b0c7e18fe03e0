// Allocation failure in each form this system's allocators report it: the
// C++ runtime throws std::bad_alloc (std::length_error for a size no
// container can hold), the plug-ins' allocator throws its report as a C
// string ("Memory allocation failure; ...").
#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace LUtils {

// Runs f(). False when an allocation inside it failed, with the allocator's
// report (or a short text) in *why; the exceptions of other failures pass.
// For a reader whose input may ask for more memory than there is: the
// failure ends that read, never the process.
template <class F> bool withinMemory(F &&f, std::string *why = nullptr) {
  try {
    f();
    return true;
  } catch (const std::bad_alloc &) {
    if (why) *why = "not enough memory";
  } catch (const std::length_error &) {
    if (why) *why = "a size larger than memory";
  } catch (const char *report) {
    if (why) *why = report ? report : "not enough memory";
  }
  return false;
}

} // namespace LUtils
