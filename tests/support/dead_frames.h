// What a finished call leaves of itself in its thread, for the leak check at
// a test program's exit: forgetDeadFrames(), which clears it in the code that
// ends a process or goes on without returning from main (a probe server's
// forked command, a command run in the server; tests/support/probe_server.h),
// and leakLeavingCopies(), the leak that the tests of it make hard to see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// In every program of the sanitizer tree (utils/system/sanitizer_start.c,
// which also calls it when main returns); absent elsewhere, where no leak
// check runs.
extern "C" void lumo_forget_dead_frames(void) __attribute__((weak));

namespace LumoTest {

// Clears the stack below the caller's frame and the registers a call may
// change, where the leak check at exit would take a leaked block's stale
// address for a reference (see lumo_forget_dead_frames).
inline void forgetDeadFrames() {
  if (lumo_forget_dead_frames) lumo_forget_dead_frames();
}

// Copies of the address leakLeavingCopies leaves in its dead frame: 8 KB,
// more than the exit path's frames cover below a command's caller.
constexpr std::size_t kLeftCopies = 1024;

// Allocates and fills `size` bytes and returns with no reference to them but
// the stale ones a conservative scan may meet: its own dead frame full of
// the address and the address in every scratch register (on x86-64). A test
// program whose leak check still reports the block after this call clears
// what it must (forgetDeadFrames).
__attribute__((noinline, no_sanitize_address)) inline void leakLeavingCopies(std::size_t size) {
  void *const block = std::malloc(size);
  std::memset(block, 1, size);
  volatile std::uintptr_t copies[kLeftCopies];
  for (volatile std::uintptr_t &copy : copies) copy = reinterpret_cast<std::uintptr_t>(block);
#if defined(__x86_64__)
  asm volatile("mov %0, %%rcx\n\tmov %0, %%rdx\n\tmov %0, %%rsi\n\tmov %0, %%rdi\n\tmov %0, %%r8\n\t"
               "mov %0, %%r9\n\tmov %0, %%r10\n\tmov %0, %%r11\n\tmovq %0, %%xmm0\n\tmovq %0, %%xmm1\n\t"
               "movq %0, %%xmm2\n\tmovq %0, %%xmm3\n\tmovq %0, %%xmm4\n\tmovq %0, %%xmm5\n\tmovq %0, %%xmm6\n\t"
               "movq %0, %%xmm7" ::"a"(block)
               : "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5",
                 "xmm6", "xmm7");
#endif
}

} // namespace LumoTest
