// RenderFinishedListener: runs the Python finished-callback of an asynchronous
// render on the thread that loaded the library instead of the render thread.
#pragma once

#include <QObject>

// Exactly one exists: made when the library is loaded, so it belongs to the
// loading thread (the host's GUI thread). Renderers post RenderFinishedEvents
// to it from any thread (QCoreApplication::postEvent); it calls each event's
// callable with no arguments under the interpreter lock when that thread next
// delivers posted events. A Python exception from the callable is printed and
// cleared. Every other event is ignored and none is passed on.
class RenderFinishedListener final : public QObject {
public:
  RenderFinishedListener() = default;

  bool event(QEvent *e) override;

  static RenderFinishedListener &instance();
};
