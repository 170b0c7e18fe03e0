// Reader/writer lock built on a spinning critical section.
#include "frontend/genwnd_qt/read_write_spin_lock.h"

// Readers hold the section just long enough to change the count, while a writer keeps it until
// unlockWrite, once per nested lockWrite.
void ReadWriteSpinLock::lockRead() {
  section.enter();
  readers++;
  section.leave();
}

void ReadWriteSpinLock::unlockRead() {
  section.enter();
  readers--;
  section.leave();
}

void ReadWriteSpinLock::lockWrite() {
  section.enter();
  const std::thread::id self = std::this_thread::get_id();
  if (writer == self) {
    writeDepth++;
    return;
  }
  while (readers != 0 || writer != std::thread::id()) {
    // Readers need the section to leave, so it is released while waiting.
    section.leave();
    std::this_thread::yield();
    section.enter();
  }
  writeDepth++;
  writer = self;
}

void ReadWriteSpinLock::unlockWrite() {
  if (--writeDepth == 0) writer = std::thread::id();
  section.leave();
}
