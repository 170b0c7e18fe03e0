// RenderFinishedEvent: the Qt event a finished render posts to the
// render-finished listener, carrying the Python callable to call.
#pragma once

#include <QEvent>

struct _object;
typedef _object PyObject;

// Owns one reference to the callable, taken by whoever creates the event (the
// renderer, under the interpreter lock). The destructor drops it under the
// interpreter lock while the interpreter runs, so a callable replaced, or a
// renderer destroyed, before delivery stays valid; Qt deletes the event after
// delivery, or undelivered with its queue.
class RenderFinishedEvent final : public QEvent {
public:
  explicit RenderFinishedEvent(PyObject *callable);
  ~RenderFinishedEvent() override;
  RenderFinishedEvent(const RenderFinishedEvent &) = delete;
  RenderFinishedEvent &operator=(const RenderFinishedEvent &) = delete;

  PyObject *callable() const { return callable_; }

  // The event type, registered with Qt once when the library is loaded.
  static QEvent::Type eventType();

private:
  PyObject *callable_;
};
