// Whether the running test has the address sanitizer's runtime. Test code is
// compiled the same way in every tree, without instrumentation, so this is
// asked of the process, not of the compiler.
#pragma once

#include <dlfcn.h>

namespace LumoTest {

inline bool underAddressSanitizer() {
  static const bool present = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
  return present;
}

} // namespace LumoTest
