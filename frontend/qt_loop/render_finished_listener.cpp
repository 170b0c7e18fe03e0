// The render-finished listener: calls a finished render's Python callable on
// the listener's own thread.
#include "frontend/qt_loop/render_finished_listener.h"

#include <Python.h>

#include "frontend/qt_loop/render_finished_event.h"

namespace {
RenderFinishedListener theListener;
}

bool RenderFinishedListener::event(QEvent *e) {
  if (!e || e->type() != RenderFinishedEvent::eventType()) return false;
  PyObject *callable = static_cast<RenderFinishedEvent *>(e)->callable();
  if (!callable) return false;
  PyGILState_STATE state = PyGILState_Ensure();
  PyObject *result = PyObject_CallObject(callable, nullptr);
  if (result) {
    Py_DECREF(result);
  } else {
    // Nobody is told about the outcome; leave a trace and a clean interpreter.
    PyErr_Print();
  }
  PyGILState_Release(state);
  return false;
}

RenderFinishedListener &RenderFinishedListener::instance() { return theListener; }
