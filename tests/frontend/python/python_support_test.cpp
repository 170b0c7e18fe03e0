// The Python utilities inside an embedded interpreter: nested lock guards on
// foreign threads, str conversions, and the progress callback that calls
// Python from the reporting thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

#include "frontend/progress/pyqt_progress_callback.h"
#include "frontend/python/gil_guard.h"

using namespace TmkLumoCore;

namespace {

// One interpreter for the suite; the main thread gives the lock up between
// tests, as a host's GUI thread does while it waits. The other suites of this
// program use no Python, and every case runs as a process of its own, so
// only these cases pay for the interpreter's start-up.
class PythonSupport : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Py_InitializeEx(0);
    saved = PyEval_SaveThread();
  }
  static void TearDownTestSuite() {
    PyEval_RestoreThread(saved);
    Py_FinalizeEx();
  }
  static PyThreadState *saved;
};

PyThreadState *PythonSupport::saved = nullptr;

PyObject *Eval(const char *expr) {
  PyObject *globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  return PyRun_String(expr, Py_eval_input, globals, globals);
}

void Exec(const char *code) {
  PyObject *main = PyImport_AddModule("__main__");
  PyObject *globals = PyModule_GetDict(main);
  PyObjectRef r(PyRun_String(code, Py_file_input, globals, globals));
  ASSERT_TRUE(r.get()) << code;
}

} // namespace

TEST_F(PythonSupport, GuardsNestOnAThreadPythonHasNeverSeen) {
  bool held[3] = {false, false, false};
  std::thread t([&] {
    {
      GILGuard outer;
      held[0] = PyGILState_Check();
      {
        GILGuard inner;
        held[1] = PyGILState_Check();
      }
      held[2] = PyGILState_Check();
    }
  });
  t.join();
  EXPECT_TRUE(held[0] && held[1] && held[2]);
}

TEST_F(PythonSupport, StrConversions) {
  GILGuard lock;
  const struct {
    const char *expr;
    bool ok;
    std::wstring want;
  } cases[] = {
      {"'Node1'", true, L"Node1"}, {"'ab\\x00cd'", true, L"ab"}, {"'\\u00e9\\U0001f600'", true, L"\u00e9\U0001f600"},
      {"''", true, L""},           {"12", false, L"unchanged"},  {"b'Node1'", false, L"unchanged"},
  };
  for (const auto &c : cases) {
    PyObjectRef obj(Eval(c.expr));
    ASSERT_TRUE(obj.get()) << c.expr;
    std::wstring out = L"unchanged";
    EXPECT_EQ(pyObjectToWString(obj.get(), out), c.ok) << c.expr;
    EXPECT_EQ(out, c.want) << c.expr;
    if (!c.ok) {
      EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError)) << c.expr;
      PyErr_Clear();
    }
  }
  PyObjectRef back(wstringToPyUnicode(std::wstring(L"x\0y", 3)));
  ASSERT_TRUE(back.get());
  EXPECT_STREQ(PyUnicode_AsUTF8(back.get()), "x");
}

TEST_F(PythonSupport, ProgressCallablesRunOnTheReportingThreadWithTheLock) {
  PyQtProgressCallback cb;
  {
    GILGuard lock;
    Exec("import threading\n"
         "calls = []\n"
         "def line(t): calls.append(('line', t, threading.get_ident()))\n"
         "def total(n): calls.append(('total', n, threading.get_ident()))\n"
         "def progress(n): calls.append(('progress', n, threading.get_ident()))\n"
         "def broken(n): raise RuntimeError('ignored')\n");
    PyObjectRef line(Eval("line")), total(Eval("total")), progress(Eval("progress"));
    cb.SetCallbackFunctions(line.get(), total.get(), progress.get());
  }
  unsigned long worker = 0;
  std::thread t([&] {
    worker = static_cast<unsigned long>(pthread_self());
    cb.IncMsgIndent();
    cb.msgInfo("  %d%% done\n", 50);
    cb.SetTotal(20);
    cb.SetProgress(1);
  });
  t.join();
  GILGuard lock;
  const std::string check = "calls == [('line', '  50% done\\n', " + std::to_string(worker) + "), ('total', 20, " +
                            std::to_string(worker) + "), ('progress', 1, " + std::to_string(worker) + ")]";
  PyObjectRef same(Eval(check.c_str()));
  ASSERT_TRUE(same.get());
  EXPECT_EQ(same.get(), Py_True) << PyUnicode_AsUTF8(PyObjectRef(PyObject_Repr(Eval("calls"))).get());

  // Only the line callable set: totals and progress are ignored; a callable
  // that raises is skipped.
  Exec("calls.clear()");
  PyObjectRef line(Eval("line")), broken(Eval("broken"));
  cb.SetCallbackFunctions(line.get(), nullptr, broken.get());
  cb.SetTotal(3);
  cb.SetProgress(3);
  EXPECT_FALSE(PyErr_Occurred());
  PyObjectRef none(Eval("calls == []"));
  EXPECT_EQ(none.get(), Py_True);
}
