/* Linked into every program of the sanitizer tree (cmake/LumoOptions.cmake):
 * maps the address sanitizer runtime's writable segments in one call at start,
 * before the leak check at exit reads them page by page, and when main
 * returns clears what it left on the stack and in the registers, which the
 * leak check would take for references. */
#define _GNU_SOURCE
#include <link.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

/* Null in a program without the runtime (the tree's static, unsanitised test
 * runner gets this file too); the hook then does nothing. */
extern void __asan_init(void) __attribute__((weak));

static int ContainsRuntime(const struct dl_phdr_info *module) {
  const uintptr_t runtime = (uintptr_t)&__asan_init;
  for (int i = 0; i < module->dlpi_phnum; i++) {
    const ElfW(Phdr) *segment = &module->dlpi_phdr[i];
    const uintptr_t begin = module->dlpi_addr + segment->p_vaddr;
    if (segment->p_type == PT_LOAD && runtime >= begin && runtime - begin < segment->p_memsz) return 1;
  }
  return 0;
}

/* The leak check reads every writable segment of every module as roots, the
 * runtime's own among them: over 5 MB, nearly all of it zeros that nothing
 * has touched (the stack depot's hash table, the internal allocator's space).
 * Each page read there for the first time is a page fault of its own, a
 * thousand and more at every exit, dear on a virtual machine; asking the
 * kernel to map them all at once (the zero page, no memory used) costs one
 * call. A short test program takes half its page faults (1,200 instead of
 * 2,400) and about a tenth less CPU time. Nothing is written, and the leak
 * check reads the same bytes. */
static int MapWritableSegments(struct dl_phdr_info *module, size_t size, void *unused) {
  (void)size;
  (void)unused;
  if (!ContainsRuntime(module)) return 0;
  const uintptr_t page = 4096;
  for (int i = 0; i < module->dlpi_phnum; i++) {
    const ElfW(Phdr) *segment = &module->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_W)) continue;
    const uintptr_t begin = (module->dlpi_addr + segment->p_vaddr) & ~(page - 1);
    const uintptr_t end = (module->dlpi_addr + segment->p_vaddr + segment->p_memsz + page - 1) & ~(page - 1);
    /* Fails harmlessly on a kernel older than 5.14: the pages then fault in
     * as before. */
    madvise((void *)begin, end - begin, MADV_POPULATE_READ);
  }
  return 1;
}

__attribute__((constructor)) static void MapSanitizerRuntime(void) {
  if (&__asan_init) dl_iterate_phdr(MapWritableSegments, NULL);
}

/* The leak check at exit takes every word of the thread's stack above the
 * stack pointer, and every register, for a possible reference: it cannot tell
 * an address from a number. A leaked block's address outlives the last call
 * that used it, in the call's dead frames and in the scratch registers (the
 * running pointer that memset leaves in one), and the exit path stores those
 * registers on the stack before the check runs: the dynamic linker's lazy
 * binding saves every argument register to an area it aligns to 64 bytes,
 * which the check's own frames later cover without writing every word. Where
 * that area falls depends on the random offset of the process's stack, so a
 * leak went unseen in about half the processes, and in every child forked
 * from such a process. With the frames and the registers cleared, what the
 * check finds reachable is what the program still holds.
 *
 * Bytes of stack cleared below the caller's frame: the exit path down to the
 * leak check's suspended frames takes under 3 KB of it. Pages of it that the
 * program had not touched cost a page fault each, two or three at a short
 * program's exit, against the 2,100 of its start and end. */
enum { kDeadFrameBytes = 16 * 1024 };

/* Zeroes the kDeadFrameBytes below the caller's frame and, last, the
 * registers a call may change (on x86-64; elsewhere only the stack). The
 * caller's own frame and the registers a callee preserves are the caller's:
 * nothing of a call it made stays there once the call has returned. Called
 * when main returns, and by code that ends a process or goes on without
 * returning from main (tests/support/dead_frames.h). */
__attribute__((noinline)) void lumo_forget_dead_frames(void) {
#if defined(__x86_64__)
  const int avx = __builtin_cpu_supports("avx"), avx512 = __builtin_cpu_supports("avx512f");
#endif
  volatile uint64_t below[kDeadFrameBytes / sizeof(uint64_t)];
  for (size_t i = 0; i < sizeof below / sizeof below[0]; i++) below[i] = 0;
#if defined(__x86_64__)
  /* The upper registers of the 512-bit set are known to the assembler, not
   * to a compiler targeting the base instruction set, so they go unnamed
   * among the clobbers: nothing of this function lives in them. */
  if (avx512)
    __asm__ volatile("vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                     "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                     "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                     "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                     "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                     "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                     "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                     "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
                         : "memory");
  /* vzeroall clears the 256-bit registers whole (and the 512-bit ones they
   * are part of, where there are); without it the 128-bit ones are all. */
  if (avx)
    __asm__ volatile("vzeroall" ::
                         : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                           "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
  else
    __asm__ volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
                     "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
                     "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                     "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15" ::
                         : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                           "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
  __asm__ volatile("xor %%eax, %%eax\n\txor %%ecx, %%ecx\n\txor %%edx, %%edx\n\txor %%esi, %%esi\n\t"
                   "xor %%edi, %%edi\n\txor %%r8d, %%r8d\n\txor %%r9d, %%r9d\n\txor %%r10d, %%r10d\n\t"
                   "xor %%r11d, %%r11d" ::
                       : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11");
#endif
}

/* Every program of the tree is linked with --wrap=main: the C library's
 * start calls this, which runs the program's main. */
int __real_main(int argc, char **argv, char **envp);

int __wrap_main(int argc, char **argv, char **envp) {
  const int status = __real_main(argc, argv, envp);
  lumo_forget_dead_frames();
  return status;
}
