// SharedMemory and NamedSemaphore: the named objects through which the
// engine processes of one machine share their sample store. Names are
// per user; objects are made with mode 0600 and checked before use.
#pragma once

#include <cstddef>
#include <string>

namespace LUtils {

// The object's name for this user: "/" + base (+ slot number) + suffix.
// The default suffix is "." and the user id.
std::string sharedObjectName(const std::string &base, int slot, const std::string &suffix);
std::string defaultSharedSuffix();

// A named memory mapping. Made and used by one thread of a process at a time.
class SharedMemory {
public:
  enum Mode {
    openExisting, // only what exists, of at least `size` bytes
    createFresh,  // drops what exists and makes it anew, exclusively
    createOrOpen, // makes it when missing; an existing one must be `size` bytes
  };

  SharedMemory() = default;
  ~SharedMemory() { close(); }
  SharedMemory(const SharedMemory &) = delete;
  SharedMemory &operator=(const SharedMemory &) = delete;

  // Maps `size` bytes read-write; false (nothing held) when the object is
  // missing, not this user's, open to others, or of the wrong size.
  bool open(const std::string &name, size_t size, Mode mode);
  void close();
  bool valid() const { return view != nullptr; }
  unsigned char *data() const { return static_cast<unsigned char *>(view); }
  size_t size() const { return bytes; }
  // The object's size as the system reports it (0 when not open).
  size_t realSize() const;
  static void unlink(const std::string &name);

private:
  int fd = -1;
  void *view = nullptr;
  size_t bytes = 0;
};

// A named semaphore, initial count 1. wait(kForever) waits without a limit.
class NamedSemaphore {
public:
  static constexpr unsigned kForever = 999666111u;

  NamedSemaphore() = default;
  ~NamedSemaphore() { close(); }
  NamedSemaphore(const NamedSemaphore &) = delete;
  NamedSemaphore &operator=(const NamedSemaphore &) = delete;

  // fresh: drops what exists and makes it anew, exclusively; otherwise only
  // opens what exists, when it is this user's and closed to others.
  bool open(const std::string &name, bool fresh);
  bool valid() const { return handle != nullptr; }
  // True when the semaphore was taken within `ms` milliseconds.
  bool wait(unsigned ms);
  void release();
  void close();
  static void unlink(const std::string &name);

private:
  void *handle = nullptr;
};

} // namespace LUtils
