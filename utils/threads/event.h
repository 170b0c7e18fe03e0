// Event: a signalled/not-signalled flag that threads wait on, with manual
// or automatic reset.
#pragma once

#include <memory>

namespace LUtils {

// A manual-reset event stays signalled until reset() and releases every
// waiter; an automatic-reset event releases one waiter and clears itself.
// Created not signalled. Any thread may set, reset or wait; close() must not
// race with a waiter. Not copyable.
class Event {
public:
  explicit Event(int manualReset);
  ~Event();
  Event(const Event &) = delete;
  Event &operator=(const Event &) = delete;

  void set();
  void reset();
  // Waits up to timeoutMs milliseconds (negative: without limit). True when
  // the event was signalled; false on time-out or when the event is closed.
  bool wait(int timeoutMs);
  // Frees the event; non-zero on success, 0 when it was already closed.
  int close();
  bool isOpen() const { return state_ != nullptr; }

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace LUtils
