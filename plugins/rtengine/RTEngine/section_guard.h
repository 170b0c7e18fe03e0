// SectionGuard: holds one of the utility library's critical sections
// (CriticalSection, SpinCriticalSection) for the lifetime of a scope.
#pragma once

namespace LUtils {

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
