// The render-finished event: holds a reference to its callable until Qt
// deletes it.
#include "frontend/qt_loop/render_finished_event.h"

#include <Python.h>

namespace {
const QEvent::Type theRenderFinishedType = QEvent::Type(QEvent::registerEventType());
}

RenderFinishedEvent::RenderFinishedEvent(PyObject *callable) : QEvent(theRenderFinishedType), callable_(callable) {}

RenderFinishedEvent::~RenderFinishedEvent() {
  // After finalisation the object is gone with the interpreter; touching it
  // then would be worse than the lost reference.
  if (!callable_ || !Py_IsInitialized()) return;
  PyGILState_STATE state = PyGILState_Ensure();
  Py_DECREF(callable_);
  PyGILState_Release(state);
}

QEvent::Type RenderFinishedEvent::eventType() { return theRenderFinishedType; }
