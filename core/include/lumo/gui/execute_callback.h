// ExecuteCallback: a piece of window work handed to GUIHandler::Execute so
// that it runs on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>

class GUIHandler;

// Each operation that must run on the GUI thread is a small class derived from
// this one holding its arguments and results. The caller owns the object and
// may free it only after Execute has returned. done is 0 while a cross-thread
// call is pending; the GUI thread stores 1 (release) after Run has returned,
// so every result Run wrote is visible to a caller that reads done (acquire).
class ExecuteCallback {
public:
  // Called exactly once, on the GUI thread, with the handler that runs it.
  virtual void Run(GUIHandler *handler) = 0;

  std::atomic<int32_t> done{0};

protected:
  ~ExecuteCallback() = default;
};
