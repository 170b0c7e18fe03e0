// The render-finished listener in a process that embeds Python: events posted
// from other threads call their Python callable on the listener's thread.
#include <Python.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

#include "frontend/qt_loop/qt_message_loop.h"
#include "frontend/qt_loop/render_finished_event.h"
#include "frontend/qt_loop/render_finished_listener.h"

namespace {

class PythonAndQt : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "render_finished_test";
    static char *argv[] = {name, nullptr};
    Py_InitializeEx(0);
    app = new QCoreApplication(argc, argv);
  }
  void TearDown() override {
    // Undelivered events die with the application, and need the interpreter.
    delete app;
    Py_FinalizeEx();
  }

private:
  QCoreApplication *app = nullptr;
};

const auto *const theEnvironment = ::testing::AddGlobalTestEnvironment(new PythonAndQt);

// Python side: calls are recorded as (tag, thread id) in the list "calls".
PyObject *mainDict() { return PyModule_GetDict(PyImport_AddModule("__main__")); }

class RenderFinishedTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(PyRun_SimpleString("import sys, threading\n"
                                 "calls = []\n"
                                 "def make(tag):\n"
                                 "    def finished():\n"
                                 "        calls.append((tag, threading.get_ident()))\n"
                                 "    return finished\n"
                                 "def broken():\n"
                                 "    calls.append(('broken', threading.get_ident()))\n"
                                 "    raise RuntimeError('render callback failed')\n"
                                 "first = make('first')\n"
                                 "second = make('second')\n"),
              0);
  }
  PyObject *object(const char *name) { return PyDict_GetItemString(mainDict(), name); }
  std::string calls() {
    PyObject *text = PyRun_String("repr([tag for tag, ident in calls])", Py_eval_input, mainDict(), mainDict());
    std::string out = text ? PyUnicode_AsUTF8(text) : "<error>";
    Py_XDECREF(text);
    return out;
  }
  bool allOnMainThread() {
    PyObject *r = PyRun_String("all(ident == threading.main_thread().ident for tag, ident in calls)", Py_eval_input,
                               mainDict(), mainDict());
    bool ok = r == Py_True;
    Py_XDECREF(r);
    return ok;
  }
  // Posts an event for the callable from a thread of its own, taking the
  // event's reference here, as the renderer does under the interpreter lock.
  void postFromThread(PyObject *callable) {
    Py_INCREF(callable);
    std::thread([callable] {
      QCoreApplication::postEvent(&RenderFinishedListener::instance(), new RenderFinishedEvent(callable));
    }).join();
  }
};

TEST_F(RenderFinishedTest, PostedFinishRunsOnceOnTheMainThreadInOrder) {
  PyObject *first = object("first"), *second = object("second");
  const Py_ssize_t firstRefs = Py_REFCNT(first), secondRefs = Py_REFCNT(second);
  postFromThread(first);
  postFromThread(second);
  EXPECT_EQ(calls(), "[]"); // nothing before events are delivered
  QtMessageLoop::instance().Run();
  EXPECT_EQ(calls(), "['first', 'second']");
  EXPECT_TRUE(allOnMainThread());
  QtMessageLoop::instance().Run();
  EXPECT_EQ(calls(), "['first', 'second']");
  // Delivered events gave their references back.
  EXPECT_EQ(Py_REFCNT(first), firstRefs);
  EXPECT_EQ(Py_REFCNT(second), secondRefs);
}

TEST_F(RenderFinishedTest, OtherEventsAndEmptyEventsDoNothing) {
  QEvent user(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&RenderFinishedListener::instance(), &user));
  RenderFinishedEvent empty(nullptr);
  EXPECT_FALSE(QCoreApplication::sendEvent(&RenderFinishedListener::instance(), &empty));
  EXPECT_EQ(calls(), "[]");
  EXPECT_NE(RenderFinishedEvent::eventType(), QEvent::User);
}

TEST_F(RenderFinishedTest, UndeliveredEventDropsItsReference) {
  PyObject *first = object("first");
  PyObject *refcount = PyRun_String("sys.getrefcount(first)", Py_eval_input, mainDict(), mainDict());
  const long before = PyLong_AsLong(refcount);
  Py_DECREF(refcount);
  Py_INCREF(first);
  delete new RenderFinishedEvent(first);
  refcount = PyRun_String("sys.getrefcount(first)", Py_eval_input, mainDict(), mainDict());
  EXPECT_EQ(PyLong_AsLong(refcount), before);
  Py_DECREF(refcount);
  EXPECT_EQ(calls(), "[]");
}

TEST_F(RenderFinishedTest, CallableOutlivesItsNameUntilDelivery) {
  // The name is rebound before delivery: the event's own reference keeps the
  // callable alive.
  PyObject *callable = PyRun_String("make('replaced')", Py_eval_input, mainDict(), mainDict());
  postFromThread(callable);
  Py_DECREF(callable);
  QtMessageLoop::instance().Run();
  EXPECT_EQ(calls(), "['replaced']");
}

TEST_F(RenderFinishedTest, ExceptionFromTheCallableIsClearedAndLaterEventsRun) {
  postFromThread(object("broken"));
  postFromThread(object("first"));
  QtMessageLoop::instance().Run();
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  EXPECT_EQ(calls(), "['broken', 'first']");
}

} // namespace
