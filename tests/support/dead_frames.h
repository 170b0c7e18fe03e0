// What a finished call leaves of itself in its thread, and how a test program
// clears it before the leak check at its exit: forgetDeadFrames(), called
// once the code under test has returned (tests/support/probe_server.h,
// tests/support/gtest_run.cpp), and leakLeavingCopies(), the leak its tests
// make hard to see on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace LumoTest {

// The leak check at exit takes every word of the thread's stack above the
// stack pointer, and every register, for a possible reference: it cannot tell
// an address from a number. A leaked block's address outlives the last call
// that used it, in the call's dead frames and in the scratch registers (the
// running pointer that memset leaves in one), and the exit path stores those
// registers on the stack before the check runs: the dynamic linker's lazy
// binding saves every argument register to an area it aligns to 64 bytes,
// which the check's own frames later cover without writing every word. Where
// that area falls depends on the random offset of the process's stack, so a
// leak went unseen in about half the processes, and in every child forked
// from such a process. Cleared, the frames and the registers hold nothing of
// the code that ran, and what the check finds reachable is what the program
// still holds.

// Bytes of stack cleared below the caller's frame: the exit path down to the
// leak check's suspended frames uses under 3 KB of it; the rest is margin,
// over pages the code under test has mostly touched already.
constexpr std::size_t kDeadFrameBytes = 32 * 1024;

// Zeroes the kDeadFrameBytes below the caller's frame and, last, the
// registers a call may change (on x86-64; elsewhere only the stack). The
// caller's own frame and the registers a callee preserves are the caller's:
// nothing of a call it made stays there once the call has returned.
__attribute__((noinline, no_sanitize_address)) inline void forgetDeadFrames() {
#if defined(__x86_64__)
  const bool avx = __builtin_cpu_supports("avx"), avx512 = __builtin_cpu_supports("avx512f");
#endif
  volatile std::uint64_t below[kDeadFrameBytes / sizeof(std::uint64_t)];
  for (volatile std::uint64_t &word : below) word = 0;
#if defined(__x86_64__)
  // The upper registers of the 512-bit set are known to the assembler, not
  // to a compiler targeting the base instruction set, so they go unnamed
  // among the clobbers: nothing of this function lives in them.
  if (avx512)
    asm volatile("vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                 "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                 "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                 "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                 "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                 "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                 "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                 "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
                     : "memory");
  // vzeroall clears the 256-bit registers whole (and, where there are, the
  // 512-bit ones they are part of); without it the 128-bit ones are all.
  if (avx)
    asm volatile("vzeroall" ::
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                       "xmm12", "xmm13", "xmm14", "xmm15");
  else
    asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
                 "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
                 "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                 "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15" ::
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                       "xmm12", "xmm13", "xmm14", "xmm15");
  asm volatile("xor %%eax, %%eax\n\txor %%ecx, %%ecx\n\txor %%edx, %%edx\n\txor %%esi, %%esi\n\txor %%edi, %%edi\n\t"
               "xor %%r8d, %%r8d\n\txor %%r9d, %%r9d\n\txor %%r10d, %%r10d\n\txor %%r11d, %%r11d" ::
                   : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11");
#endif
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
