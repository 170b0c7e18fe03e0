// PyLumo: the one-line form of messages about a scene and the closest known
// name, for loaders written in Python.
#include "lumo/scene_message.h"
#include "python/pylumo.h"

#include <vector>

namespace pylumo {

using namespace LUtils;

namespace {

// None and "" both leave a part out.
const char *partOf(const py::object &o, std::string &keep) {
  // None yields a null pointer and leaves keep untouched, while \"\" yields a pointer to an empty
  // text.
  if (o.is_none()) return nullptr;
  keep = o.cast<std::string>();
  // The pointer leads into keep, so the caller must leave that string alive and unchanged for as
  // long as the pointer is used.
  return keep.c_str();
}

std::string message(const std::string &text, py::object file, int line, py::object pluginType, py::object instance,
                    py::object parameter, py::object suggestion) {
  // One string for each part, since sharing one would overwrite an earlier part's text. They live
  // until sceneMessage has returned.
  std::string f, t, i, p, s;
  MessagePlace where;
  where.file = partOf(file, f);
  where.line = line;
  where.pluginType = partOf(pluginType, t);
  // An id may come as a number.
  where.instance = partOf(instance.is_none() ? instance : py::str(instance), i);
  where.parameter = partOf(parameter, p);
  return sceneMessage(where, text.c_str(), partOf(suggestion, s));
}

// Any iterable of names.
py::object closest(const std::string &given, py::iterable candidates) {
  std::vector<std::string> names;
  for (py::handle n : candidates) names.push_back(n.cast<std::string>());
  // Filled only after names is complete: a growing vector moves its strings, which could leave
  // earlier pointers dangling.
  std::vector<const char *> pointers;
  pointers.reserve(names.size());
  for (const std::string &n : names) pointers.push_back(n.c_str());
  const int i = closestName(given.c_str(), pointers.data(), int(pointers.size()));
  // The index counts in the order of names, so 1 for [\"GeomBox\", \"GeomSphere\"] gives
  // \"GeomSphere\", in the candidate's own spelling. A negative index means that no name was close
  // enough.
  return i < 0 ? py::none() : py::object(py::str(names[size_t(i)]));
}

} // namespace

void bindMessages(py::module_ &, LUtilsClass &lutils) {
  lutils.def_static("sceneMessage", &message, py::arg("text"), py::arg("file") = py::none(), py::arg("line") = 0,
                    py::arg("pluginType") = py::none(), py::arg("instance") = py::none(),
                    py::arg("parameter") = py::none(), py::arg("suggestion") = py::none(),
                    "The one-line message about a scene: \"FILE:LINE: TYPE (instance ID), parameter NAME: TEXT; did "
                    "you mean SUGGESTION?\", the parts given as None (or line 0) left out.");
  lutils.def_static("closestName", &closest, py::arg("given"), py::arg("names"),
                    "The name of names closest to given (case ignored, at most one edit in three), or None.");
}

} // namespace pylumo
