/* Linked into every program of the sanitizer tree (cmake/LumoOptions.cmake):
 * maps the address sanitizer runtime's writable segments in one call at start,
 * before the leak check at exit reads them page by page. */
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
