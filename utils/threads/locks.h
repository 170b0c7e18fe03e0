// Lock wrappers of the utility library: CriticalSection (a recursive mutex),
// SpinCriticalSection (spins, then yields, then blocks) and scope guards.
#pragma once

#include <mutex>

namespace LUtils {

// A recursive lock: the owning thread may enter it again and must leave it
// as often as it entered. Held for longer stretches (hand-out of worker
// threads, registries); not copyable.
class CriticalSection {
public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection &) = delete;
  CriticalSection &operator=(const CriticalSection &) = delete;

  void enter() { mutex_.lock(); }
  int leave() {
    mutex_.unlock();
    return 0;
  }
  // Non-zero when the lock was taken (or re-entered) without waiting.
  int tryEnter() { return mutex_.try_lock() ? 1 : 0; }

private:
  std::recursive_mutex mutex_;
};

// A recursive lock for sections of a few instructions (message queues,
// completion counters). enter() tries 1500 times without waiting, 1500 more
// times yielding the processor between tries, and only then blocks, so a
// short hold by another thread never costs a sleep.
class SpinCriticalSection {
public:
  SpinCriticalSection() = default;
  SpinCriticalSection(const SpinCriticalSection &) = delete;
  SpinCriticalSection &operator=(const SpinCriticalSection &) = delete;

  void enter();
  int leave() {
    mutex_.unlock();
    return 0;
  }
  int tryEnter() { return mutex_.try_lock() ? 1 : 0; }

private:
  std::recursive_mutex mutex_;
};

// Enters a CriticalSection for the lifetime of the guard.
class CriticalSectionLocker {
public:
  explicit CriticalSectionLocker(CriticalSection *section) : section_(section) { section_->enter(); }
  ~CriticalSectionLocker() { section_->leave(); }
  CriticalSectionLocker(const CriticalSectionLocker &) = delete;
  CriticalSectionLocker &operator=(const CriticalSectionLocker &) = delete;

private:
  CriticalSection *section_;
};

// Holds either kind of section (anything with enter and leave) for the
// lifetime of a scope.
template <class Section> class SectionGuard {
public:
  explicit SectionGuard(Section &section) : section_(section) { section_.enter(); }
  ~SectionGuard() { section_.leave(); }
  SectionGuard(const SectionGuard &) = delete;
  SectionGuard &operator=(const SectionGuard &) = delete;

private:
  Section &section_;
};

} // namespace LUtils
