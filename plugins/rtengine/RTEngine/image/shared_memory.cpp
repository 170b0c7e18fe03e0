// POSIX named mappings and semaphores for the sample store.
#include "plugins/rtengine/RTEngine/image/shared_memory.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace LUtils {

namespace {

constexpr mode_t kOwnerOnly = 0600;

// Ours and closed to everyone else.
bool ownedPrivately(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string defaultSharedSuffix() { return "." + std::to_string(unsigned(geteuid())); }

std::string sharedObjectName(const std::string &base, int slot, const std::string &suffix) {
  // A negative slot leaves the number out. Base LUMORTBUFFERFILE, slot 5 and suffix .1000 give
  // /LUMORTBUFFERFILE5.1000.
  return "/" + base + (slot >= 0 ? std::to_string(slot) : std::string()) + suffix;
}

bool SharedMemory::open(const std::string &name, size_t size, Mode mode) {
  close();
  if (size == 0) return false;
  // Unlinking removes only the name; processes that still map the old object keep it. O_EXCL below
  // then fails if another process makes the name again in between.
  if (mode == createFresh) shm_unlink(name.c_str());
  const int flags = mode == openExisting ? O_RDWR : mode == createFresh ? O_RDWR | O_CREAT | O_EXCL : O_RDWR | O_CREAT;
  fd = shm_open(name.c_str(), flags, kOwnerOnly);
  if (fd < 0) return false;
  struct stat st;
  // Ownership and mode are checked on the open descriptor, before anything is resized or mapped,
  // so the name cannot be swapped between check and use.
  bool ok = ownedPrivately(fd) && fstat(fd, &st) == 0;
  if (ok) {
    const size_t real = size_t(st.st_size);
    // Size 0 means newly made: ftruncate grows it and the system fills it with zeros, which the
    // store's index relies on to see valid == 0.
    if (real == 0 && mode != openExisting) ok = ftruncate(fd, off_t(size)) == 0;
    else if (mode == openExisting) ok = real >= size;
    else ok = real == size;
  }
  if (ok) {
    // Only size bytes are mapped even when an existing object is larger; realSize() reports the
    // full length.
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ok = p != MAP_FAILED;
    if (ok) {
      view = p;
      bytes = size;
    }
  }
  if (!ok) close();
  return ok;
}

size_t SharedMemory::realSize() const {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 ? size_t(st.st_size) : 0;
}

// Can be called repeatedly, and also cleans up a half-finished open(). The named object itself
// stays until unlink().
void SharedMemory::close() {
  if (view) munmap(view, bytes);
  if (fd >= 0) ::close(fd);
  view = nullptr;
  bytes = 0;
  fd = -1;
}

void SharedMemory::unlink(const std::string &name) { shm_unlink(name.c_str()); }

bool NamedSemaphore::open(const std::string &name, bool fresh) {
  close();
  if (fresh) sem_unlink(name.c_str());
  sem_t *s = fresh ? sem_open(name.c_str(), O_CREAT | O_EXCL, kOwnerOnly, 1u) : sem_open(name.c_str(), 0);
  if (s == SEM_FAILED) return false;
  // A semaphore someone else holds would stall every wait for ever: join
  // only one of this user's, closed to everyone else. Named semaphores live
  // beside the mappings as "sem." + name.
  struct stat st;
  // The leading slash is dropped: /LumoRTBufferLock.1000 is looked up as
  // /dev/shm/sem.LumoRTBufferLock.1000.
  const std::string file = "/dev/shm/sem." + name.substr(name.empty() || name[0] != '/' ? 0 : 1);
  if (!fresh && (stat(file.c_str(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0)) {
    sem_close(s);
    return false;
  }
  handle = s;
  return true;
}

bool NamedSemaphore::wait(unsigned ms) {
  if (!handle) return false;
  sem_t *s = static_cast<sem_t *>(handle);
  if (ms == kForever) {
    while (sem_wait(s) != 0)
      if (errno != EINTR) return false;
    return true;
  }
  // sem_timedwait takes an absolute real-time deadline. It is computed once, so retries after a
  // signal do not lengthen the wait.
  struct timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += time_t(ms / 1000);
  until.tv_nsec += long(ms % 1000) * 1000000L;
  // tv_nsec has to stay below one second or the wait fails. At 0.7 s past the second, 2500 ms
  // gives 1.2 s of nanoseconds, carried as one more second and 0.2 s.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (sem_timedwait(s, &until) != 0)
    if (errno != EINTR) return false;
  return true;
}

void NamedSemaphore::release() {
  if (handle) sem_post(static_cast<sem_t *>(handle));
}

// Closing does not post: a holder must call release() first, or the count stays taken for the
// other processes.
void NamedSemaphore::close() {
  if (handle) sem_close(static_cast<sem_t *>(handle));
  handle = nullptr;
}

void NamedSemaphore::unlink(const std::string &name) { sem_unlink(name.c_str()); }

} // namespace LUtils
