// PyQtProgressCallback: a buffered progress callback that hands lines,
// totals and progress to three Python callables.
#pragma once

#include "frontend/progress/simplified_progress_callback.h"
#include "frontend/python/gil_guard.h"

namespace TmkLumoCore {

// Each call takes the interpreter lock for the calling thread, so the
// callables run on the thread that reported. A callable that raises is
// skipped: its exception is printed and cleared. Destroy with the
// interpreter running.
class PyQtProgressCallback : public BufferedUIProgressCallback {
public:
  PyQtProgressCallback() = default;
  ~PyQtProgressCallback() override;
  // Keeps new references to the three (null: not set); needs the lock.
  void SetCallbackFunctions(PyObject *line, PyObject *total, PyObject *progress);
  // The text as DumpMsg made it: no indent, no formatting.
  void WriteLine(const char *text) override;
  void OnProgressTotalChanged(int total) override;
  void OnProgressUpdate(int progress) override;

private:
  void call(PyObject *callable, PyObject *args);

  PyObjectRef lineCallable;
  PyObjectRef totalCallable;
  PyObjectRef progressCallable;
};

} // namespace TmkLumoCore
