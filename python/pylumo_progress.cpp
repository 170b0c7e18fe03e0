// PyLumo: the progress callbacks, with their operations overridable from
// Python subclasses.
#include <pybind11/stl.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/progress/console_progress.h"
#include "frontend/progress/pyqt_progress_callback.h"
#include "frontend/progress/simplified_progress_callback.h"
#include "python/pylumo.h"
#include "python/pylumo_override.h"

namespace pylumo {

using namespace LUtils;
using TmkLumoCore::BufferedUIProgressCallback;
using TmkLumoCore::ConsoleProgressCallback;
using TmkLumoCore::PyQtProgressCallback;
using TmkLumoCore::SimplifiedProgressCallback;

namespace {

// The reimplementations of a Python subclass, called on whatever thread
// reports; without one a line or a count goes nowhere.
class PySimplifiedProgress : public SimplifiedProgressCallback {
public:
  // A std::string must not be built from a null pointer, so a null line reaches Python as the
  // empty string.
  void WriteLine(const char *text) override { overrideCall(self(), "WriteLine", std::string(text ? text : "")); }

private:
  const SimplifiedProgressCallback *self() const { return this; }
};

// Derives from BufferedUIProgressCallback and not from PySimplifiedProgress, so it has to repeat
// the WriteLine override; without that, a WriteLine written in a Python subclass of the buffered
// callback would not be reached from here.
class PyBufferedProgress : public BufferedUIProgressCallback {
public:
  void WriteLine(const char *text) override { overrideCall(self(), "WriteLine", std::string(text ? text : "")); }
  void OnProgressTotalChanged(int total) override { overrideCall(self(), "OnProgressTotalChanged", total); }
  void OnProgressUpdate(int progress) override { overrideCall(self(), "OnProgressUpdate", progress); }

private:
  // As in PySimplifiedProgress, the override helpers get the object as the class that is bound to
  // Python, here the buffered one.
  const BufferedUIProgressCallback *self() const { return this; }
};

} // namespace

// The order of registration follows the inheritance: ProgressCallback, then the simplified
// callback, then the buffered and console ones, then the PyQt one. pybind11 throws when a class
// names a base it has not seen, so a class moved above its base breaks the import of the module.
void bindProgress(py::module_ &m, LUtilsClass &lutils) {
  // Python gets no constructor for the bare interface, and the nodelete holder keeps a wrapper of
  // it from destroying the object. The classes below use the default holder, which owns what
  // Python creates.
  py::class_<ProgressCallback, std::unique_ptr<ProgressCallback, py::nodelete>>(lutils, "ProgressCallback");
  // A copy is a new callback in its first state, as for every class here.
  py::class_<SimplifiedProgressCallback, ProgressCallback, PySimplifiedProgress> simplified(
      m, "SimplifiedProgressCallback");
  initAbstract<PySimplifiedProgress>(simplified);
  // The classes below inherit these methods in Python. The text setters take a std::string, so
  // None is refused with a TypeError and c_str() is not null; DumpMsg takes a NullableText
  // instead. DumpMsg also accepts further positional arguments and drops them: DumpMsg(0, 1, "at
  // %d", 5) passes on "at %d" with the 5 unused.
  simplified.def("CheckForAbort", &SimplifiedProgressCallback::CheckForAbort)
      .def("GetAbort", &SimplifiedProgressCallback::GetAbort)
      .def("SetAbort", &SimplifiedProgressCallback::SetAbort)
      .def("GetDone", &SimplifiedProgressCallback::GetDone)
      .def("SetDone", &SimplifiedProgressCallback::SetDone)
      .def("GetTotal", &SimplifiedProgressCallback::GetTotal)
      .def("SetTotal", &SimplifiedProgressCallback::SetTotal)
      .def("GetProgress", &SimplifiedProgressCallback::GetProgress)
      .def("SetProgress", &SimplifiedProgressCallback::SetProgress)
      .def("GetPause", &SimplifiedProgressCallback::GetPause)
      .def("SetPause", &SimplifiedProgressCallback::SetPause)
      .def("Init", &SimplifiedProgressCallback::Init)
      .def("Done", &SimplifiedProgressCallback::Done)
      .def("IncMsgIndent", &SimplifiedProgressCallback::IncMsgIndent)
      .def("DecMsgIndent", &SimplifiedProgressCallback::DecMsgIndent)
      .def("DoesMessageProcessing", &SimplifiedProgressCallback::DoesMessageProcessing)
      .def("ProcessMessages", &SimplifiedProgressCallback::ProcessMessages)
      .def("DisableDump", &SimplifiedProgressCallback::DisableDump)
      .def("EnableDump", &SimplifiedProgressCallback::EnableDump)
      .def("ClearException", &SimplifiedProgressCallback::ClearException)
      .def("SetException",
           [](SimplifiedProgressCallback &p, int code, const std::string &t) { p.SetException(code, t.c_str()); })
      .def("SetMainTitle", [](SimplifiedProgressCallback &p, const std::string &t) { p.SetMainTitle(t.c_str()); })
      .def("SetProgTitle", [](SimplifiedProgressCallback &p, const std::string &t) { p.SetProgTitle(t.c_str()); })
      // The text is the message itself, never a format.
      .def("DumpMsg", [](SimplifiedProgressCallback &p, int a, int level, const NullableText &text,
                         py::args) { p.dumpText(a, level, text.c_str()); })
      .def("WriteLine", [](SimplifiedProgressCallback &p, const std::string &t) { p.WriteLine(t.c_str()); });

  py::class_<BufferedUIProgressCallback, SimplifiedProgressCallback, PyBufferedProgress> buffered(
      m, "BufferedUIProgressCallback");
  initAbstract<PyBufferedProgress>(buffered);
  // WriteLine needs no binding of its own here: the inherited one makes a virtual call, which
  // lands in PyBufferedProgress::WriteLine for an object of that class.
  buffered.def("OnProgressTotalChanged", &BufferedUIProgressCallback::OnProgressTotalChanged)
      .def("OnProgressUpdate", &BufferedUIProgressCallback::OnProgressUpdate);

  // Standard error's stages and messages; terminal None asks the stream.
  py::class_<ConsoleProgressCallback, SimplifiedProgressCallback>(m, "ConsoleProgressCallback")
      .def(py::init([](bool progress, py::object terminal) {
             // Only the two fields set below come from Python; any other option keeps the default
             // that Options gives it.
             ConsoleProgressCallback::Options o;
             o.showProgress = progress;
             // isatty gives 1 for a terminal and 0 otherwise, so with terminal=None and standard
             // error redirected to a file this is false. An explicit True or False skips the test
             // and decides by itself, whatever the stream is.
             o.terminal = terminal.is_none() ? ::isatty(STDERR_FILENO) == 1 : terminal.cast<bool>();
             return std::make_unique<ConsoleProgressCallback>(o);
           }),
           py::arg("progress") = true, py::arg("terminal") = py::none())
      .def("beginStage", [](ConsoleProgressCallback &p, const std::string &t) { p.beginStage(t.c_str()); })
      .def("endStage", &ConsoleProgressCallback::endStage)
      .def("printLine", [](ConsoleProgressCallback &p, const std::string &t) { p.printLine(t.c_str()); })
      .def(
          "addScenePlace",
          [](ConsoleProgressCallback &p, const std::string &type, const std::string &instance,
             const std::string &file, int line, const std::map<std::string, int> &parameterLines,
             const std::vector<std::string> &names) {
            // The map and the vector are C++ copies that pybind11/stl.h makes from the Python dict
            // and list for this call, so a later change to those Python objects does not reach the
            // place.
            TmkLumoCore::ScenePlaces::Place place;
            place.type = type;
            place.instance = instance;
            place.file = file;
            place.line = line;
            place.parameterLines = parameterLines;
            // The names go in beside the place and not within it, since one instance may be named
            // in several ways and each of them has to lead to the same place.
            p.addScenePlace(place, names);
          },
          py::arg("type"), py::arg("instance"), py::arg("file"), py::arg("line"), py::arg("parameter_lines"),
          py::arg("names"),
          "Where a loaded plug-in instance stands in its scene file: its type, its instance id in the scene, the "
          "file, the line of its Plugin element, {parameter: line} of the parameters the scene sets, and the names "
          "render messages may give it (its plug-in name, its manager id). A message that names it without a "
          "file is printed at its place (a parameter's line where the message names one).")
      .def("errorCount", &ConsoleProgressCallback::errorCount)
      .def("warningCount", &ConsoleProgressCallback::warningCount)
      // (title, seconds since it began) of the stage under way; ("", 0.0)
      // between stages.
      .def("stage", [](ConsoleProgressCallback &p) {
        // One call fetches both values, so the title and the seconds come from the same answer.
        // Two calls could pair the title of one stage with the time of the next if the stage
        // changed in between.
        const std::pair<std::string, double> s = p.stage();
        return py::make_tuple(s.first, s.second);
      });

  // No trampoline class is given here, unlike for the simplified and buffered callbacks, so a
  // method reimplemented in a Python subclass is not reached when C++ makes the virtual call.
  // Python receives the reports through the functions handed to SetCallbackFunctions.
  py::class_<PyQtProgressCallback, BufferedUIProgressCallback>(m, "PyQtProgressCallback")
      .def(py::init<>())
      .def(initFresh<PyQtProgressCallback>())
      .def("SetCallbackFunctions",
           [](PyQtProgressCallback &p, py::object line, py::object total, py::object progress) {
             // Maps None to a null pointer, so each of the three functions can be left out
             // separately. The pointers are borrowed: ptr() adds no reference, and the arguments'
             // own references end when this call returns.
             auto ptr = [](py::object &o) { return o.is_none() ? nullptr : o.ptr(); };
             p.SetCallbackFunctions(ptr(line), ptr(total), ptr(progress));
           })
      .def("WriteLine", [](PyQtProgressCallback &p, const std::string &t) { p.WriteLine(t.c_str()); })
      .def("OnProgressTotalChanged", &PyQtProgressCallback::OnProgressTotalChanged)
      .def("OnProgressUpdate", &PyQtProgressCallback::OnProgressUpdate);
}

} // namespace pylumo
