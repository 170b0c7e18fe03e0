// ReadWriteSpinLock: the reader/writer lock of the message-loop registry;
// many readers, or one writer that may nest.
#pragma once

#include <cstdint>
#include <thread>

#include "utils/threads/locks.h"

// A writer holds the inner lock for the whole write (readers must take it to
// count themselves); readers exclude a writer by their count. Waiting spins
// and yields. A thread that holds the read side must not ask for the write
// side: it would wait for itself.
class ReadWriteSpinLock {
public:
  ReadWriteSpinLock() = default;
  ReadWriteSpinLock(const ReadWriteSpinLock &) = delete;
  ReadWriteSpinLock &operator=(const ReadWriteSpinLock &) = delete;

  void lockRead();
  void unlockRead();
  void lockWrite();
  void unlockWrite();

private:
  LUtils::SpinCriticalSection section;
  int32_t readers = 0;
  int32_t writeDepth = 0;
  std::thread::id writer; // no thread while nobody writes
};
