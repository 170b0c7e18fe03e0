// PyLumo: the advanced plug-in manager with its renderer plug-ins, and the
// renderers.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/renderer/sequence_data.h"
#include "lumo/image_file.h"
#include "python/pylumo.h"
#include "python/pylumo_override.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace pylumo {

using namespace LUtils;
using TmkLumoCore::AdvancedPluginRenderer;
using TmkLumoCore::BasicLumoRenderer;
using TmkLumoCore::PluginLifetime;

namespace {

// Registers the plug-in manager and two renderer classes with Python, whose constructors make the
// subclasses defined here instead of the native types. Plug-ins reach Python through wrapPlugin as
// handles tied to their manager's PluginLifetime, and that lifetime is invalidated before the
// plug-ins are deleted. A renderer made from Python also enters theRenderers, from which
// stopAllRenders takes the renders to stop at exit. During a render, renderSequence fetches the
// light manager a Python subclass chose and setupSequenceData puts it into the sequence data.
// Calls that wait for render threads give the interpreter lock back first, because those threads
// may need it.
class PyAdvancedPluginManager : public AdvancedPluginManager, public PluginLifetime {
public:
  ~PyAdvancedPluginManager() override {
    // The handles must be dead before clear deletes the plug-ins, or Python could still reach one
    // through a handle that looks valid. Both base parts still exist here, since a derived
    // destructor's body runs before the base destructors.
    invalidate();
    clear();
  }
};

class PyAdvancedPluginRenderer : public AdvancedPluginRenderer, public PluginLifetime {
public:
  // Runs ahead of the base destructors, so the handles Python still holds are already invalid when
  // the native renderer is torn down.
  ~PyAdvancedPluginRenderer() override { invalidate(); }
};

// A renderer made from Python. A Python subclass that reimplements
// get_global_light_manager chooses the light manager of each render: the
// worker asks it as the sequence starts, installs the manager it gives and
// holds it until the sequence has ended.
class PyBasicLumoRenderer;

// The renderers Python made, so that the interpreter's exit can stop their
// renders before it finalizes: a render thread that asks for the
// interpreter lock after that would be ended in the middle of C++ frames.
std::mutex theRenderersLock;
// Holds plain pointers and owns nothing: the constructor of PyBasicLumoRenderer adds its object
// and the destructor removes it. Read or change it only with theRenderersLock held.
std::set<PyBasicLumoRenderer *> theRenderers;

// The field installed carries the choice from renderSequence to setupSequenceData. It is set
// before the native sequence runs and null again after it, so a choice never carries over to the
// next render.
class PyBasicLumoRenderer : public BasicLumoRenderer {
public:
  PyBasicLumoRenderer() {
    std::lock_guard<std::mutex> guard(theRenderersLock);
    theRenderers.insert(this);
  }
  ~PyBasicLumoRenderer() override {
    // Removal waits for a copy that stopAllRenders may be taking, and a copy taken later no longer
    // contains this object.
    std::lock_guard<std::mutex> guard(theRenderersLock);
    theRenderers.erase(this);
  }
  int renderSequence() override {
    // Declared outside the block below so that its reference outlives the whole native sequence,
    // while installed is only a plain pointer into what it refers to. It starts out null, which
    // needs no interpreter lock.
    py::object chosen;
    {
      // Held only for asking and converting. Keeping the lock through the native render would
      // block the render threads that need it.
      py::gil_scoped_acquire gil;
      // The cast gives overrideResult the registered class as static type, which its lookup of the
      // Python method relies on. The returned bool can be ignored: chosen stays null without a
      // reimplementation and is emptied when the method raised, its error having been printed.
      overrideResult(&chosen, static_cast<const BasicLumoRenderer *>(this), "get_global_light_manager");
      try {
        // Null and None both leave installed null, so the render keeps the light manager that the
        // native setup stored.
        if (chosen && !chosen.is_none()) installed = lightManagerOf(chosen);
      } catch (const std::exception &e) {
        // An answer that is no light manager is reported and does not end the render, which goes
        // on as if nothing had been chosen.
        printOverrideError("get_global_light_manager", e.what());
      }
    }
    const int r = BasicLumoRenderer::renderSequence();
    // Cleared before chosen lets go of its object, so the pointer is never left behind on a
    // manager that may be gone.
    installed = nullptr;
    py::gil_scoped_acquire gil;
    // Has to be emptied by hand while the lock is held. Locals are destroyed in reverse order, so
    // at the end of the function gil would go first and chosen would drop its reference without
    // the lock.
    chosen = py::object();
    return r;
  }
  void setupSequenceData(TmkLumoCore::SequenceData *sdata) override {
    // The native setup goes first, so that a chosen manager replaces the one it stored and is not
    // overwritten by it.
    BasicLumoRenderer::setupSequenceData(sdata);
    if (installed) sdata->globalLightManager = installed;
  }

private:
  // Only the worker reads and writes it.
  LumoGlobalLightManager *installed = nullptr;
};

// How often wait_render looks for a signal (Ctrl-C) meanwhile.
constexpr int kSignalCheckMs = 100;

// The names of the plug-in types the manager's libraries provide, sorted.
py::list pluginTypeNames(AdvancedPluginManager &self) {
  struct Names : EnumPluginDescCallback {
    int call(PluginDesc *desc) override {
      // Descriptions that are null or have no name are skipped. The name is copied into the set,
      // so nothing depends on the description after the enumeration.
      if (desc && desc->getName()) names.insert(desc->getName());
      return 1;
    }
    // The set does both the sorting and the merging of a name met twice. The order is by byte, so
    // capitals come before small letters: \"Zeta\" precedes \"alpha\".
    std::set<std::string> names;
  } names;
  self.getPluginManager()->enumPluginDescs(&names);
  py::list out;
  for (const std::string &n : names.names) out.append(py::str(n));
  return out;
}

// Copies the values into a new dict, so a dict Python keeps is a snapshot that later renders do
// not change.
py::dict lastRender(BasicLumoRenderer &self) {
  const BasicLumoRenderer::RenderStats &r = self.last_render();
  py::dict d;
  d["width"] = r.width;
  d["height"] = r.height;
  d["threads"] = r.threads;
  d["rays"] = r.rays;
  d["image_seconds"] = r.imageSeconds;
  d["seconds"] = r.seconds;
  d["rendered"] = r.rendered;
  d["file"] = r.file;
  d["written"] = r.written;
  d["channel_failures"] = r.channelFailures;
  return d;
}

} // namespace

// Registered with atexit by the module, so it runs while the interpreter still works. The pointers
// are copied under the lock and the renders stopped after it is released, which keeps the mutex
// free during the stop_render calls.
void stopAllRenders() {
  std::vector<PyBasicLumoRenderer *> running;
  {
    std::lock_guard<std::mutex> guard(theRenderersLock);
    running.assign(theRenderers.begin(), theRenderers.end());
  }
  // Python objects die on this thread only, so none of these goes meanwhile.
  for (PyBasicLumoRenderer *r : running) r->stop_render();
}

// The manager type and PluginLifetime are reached from each other only through the object's real
// class, hence the dynamic cast. An object whose class lacks the lifetime part raises RuntimeError
// in Python.
PluginLifetime &lifetimeOf(AdvancedPluginManager &m) {
  auto *life = dynamic_cast<PluginLifetime *>(&m);
  if (!life) throw std::runtime_error("a manager without plug-in lifetime");
  return *life;
}

// Python owns the PluginRef, not the plug-in, which stays with its manager. Each call makes a new
// handle, so finding one plug-in twice gives two distinct Python objects. A null plug-in becomes
// None before the lifetime is looked up.
py::object wrapPlugin(LumoPlugin *p, AdvancedPluginManager &m) {
  if (!p) return py::none();
  return py::cast(std::make_unique<PluginRef>(p, lifetimeOf(m).current()));
}

// The render channels' methods of BasicLumoRenderer (pylumo_channels.cpp).
void bindRendererChannels(py::class_<BasicLumoRenderer, AdvancedPluginRenderer> &renderer);

// The classes are registered from base to derived, because pybind11 must know a base before a
// class that names it. The factories return a pointer to the registered type although the object
// is one of the subclasses above.
void bindManagers(py::module_ &m, LUtilsClass &) {
  // A copy is a new manager of its own: plug-ins belong to one manager.
  py::class_<AdvancedPluginManager>(m, "AdvancedPluginManager")
      .def(py::init([]() { return std::unique_ptr<AdvancedPluginManager>(new PyAdvancedPluginManager); }))
      .def(initFresh<AdvancedPluginManager, PyAdvancedPluginManager>())
      .def(
          "clear",
          [](AdvancedPluginManager &self) {
            // Comes before the deletion, as in the destructor. A manager without a lifetime raises
            // here, with its plug-ins still untouched.
            lifetimeOf(self).invalidate();
            self.clear();
          },
          "Deletes every plug-in of the manager; their handles raise RuntimeError from then on.")
      .def(
          "load_library",
          [](AdvancedPluginManager &self, const std::string &mask) { return self.load_library(mask.c_str()); },
          py::arg("mask"),
          "Loads every plug-in library matching mask (a folder and a file pattern, \"build/plugins/lumo_*.so\"); "
          "True when one loaded.")
      .def(
          "new_plugin",
          [](AdvancedPluginManager &self, const std::string &type, const std::wstring &name) {
            return wrapPlugin(self.new_plugin(type.c_str(), name), self);
          },
          py::arg("type"), py::arg("name"),
          "A new plug-in of the type name (\"GeomSphere\") named name, a LUtils.LumoPlugin; None when no loaded "
          "library has the type. A name already taken (in any case) leaves the new plug-in unfindable by it.")
      .def(
          "find_plugin",
          [](AdvancedPluginManager &self, const std::wstring &name) {
            return wrapPlugin(self.find_plugin(name), self);
          },
          py::arg("name"), "The plug-in named name (names ignore case), or None.")
      .def(
          "generate_unique_url", [](AdvancedPluginManager &self) { return self.generate_unique_url(); },
          "A plug-in name no plug-in of the manager has.")
      .def("plugin_type_names", &pluginTypeNames, "The type names of every loaded plug-in library, sorted.")
      .def(
          "export_plugman_as_xml",
          [](AdvancedPluginManager &self, const std::string &path) {
            // The path is already a C++ string, so the writing touches no Python object and other
            // Python threads can run meanwhile. The two other file-writing methods, enum_libraries
            // and export_to_lmscene, do the same.
            py::gil_scoped_release release;
            return self.export_plugman_as_xml(path.c_str());
          },
          py::arg("path"), "Writes the manager's plug-ins and their parameters as a scene file; False when it cannot.")
      .def(
          "enum_libraries",
          [](AdvancedPluginManager &self, const std::string &path) {
            py::gil_scoped_release release;
            return self.enum_libraries(path.c_str());
          },
          py::arg("path"),
          "Writes the listing of every loaded library and its plug-in types to the file path; False when it cannot.");

  py::class_<AdvancedPluginRenderer, AdvancedPluginManager>(m, "AdvancedPluginRenderer", py::multiple_inheritance())
      .def(py::init([]() { return std::unique_ptr<AdvancedPluginRenderer>(new PyAdvancedPluginRenderer); }))
      .def(
          "export_to_lmscene",
          [](AdvancedPluginRenderer &self, const std::string &path) {
            py::gil_scoped_release release;
            return self.exportScene(path.c_str());
          },
          py::arg("path"),
          "Writes every plug-in to the file path in the core's scene format; True when it was written.");

  py::class_<BasicLumoRenderer, AdvancedPluginRenderer> renderer(m, "BasicLumoRenderer", py::multiple_inheritance());
  // Adds the channel methods to this same class object, which is why it is kept in a variable
  // instead of one chained expression.
  bindRendererChannels(renderer);
  renderer.def(py::init([]() { return std::unique_ptr<BasicLumoRenderer>(new PyBasicLumoRenderer); }))
      .def(
          "render", [](BasicLumoRenderer &self) { self.render(); },
          "Starts rendering the plug-ins on a worker thread and returns at once; nothing while a render runs.")
      .def(
          "wait_render",
          [](BasicLumoRenderer &self) {
            // Waits in slices of kSignalCheckMs, since a single long native wait would leave
            // Ctrl-C unanswered until the render ended. A signal is noticed after at most about
            // 100 ms, once the lock is back. Python runs signal handlers on its main thread only,
            // so a wait on another thread is not interrupted this way.
            for (;;) {
              bool ended;
              {
                // Render threads and the finished callable take the lock.
                py::gil_scoped_release release;
                ended = self.wait_render_for(kSignalCheckMs);
              }
              if (ended) return;
              // Ctrl-C stops the render and raises KeyboardInterrupt.
              if (PyErr_CheckSignals() != 0) {
                self.stop_render();
                // The signal handler has already set the Python exception, and error_already_set
                // picks up that one. A handler that raises something other than KeyboardInterrupt
                // therefore has its own exception passed on.
                throw py::error_already_set();
              }
            }
          },
          "Waits until the render ends; Ctrl-C stops it and raises KeyboardInterrupt.")
      .def("set_render_threads", &BasicLumoRenderer::set_render_threads, py::arg("count"),
           "The number of render threads of the next renders (0: the processors this process may run on).")
      // Why an image could not be saved under the name (its format, its
      // folder), or None when it could.
      .def_static("output_file_problem",
                  [](const std::string &path) -> py::object {
                    std::string error;
                    // Checked with default write options; error is filled in for the failing case
                    // and becomes the answer.
                    if (canWriteImageFile(path, ImageWriteOptions(), error)) return py::none();
                    return py::str(error);
                  })
      .def("last_render", &lastRender)
      .def(
          "report_message",
          [](BasicLumoRenderer &self, int level, const std::string &text) { self.report(level, text.c_str()); },
          py::arg("level"), py::arg("text"),
          "Reports text at the message level (9998 error, 19998 warning, 20000 information) as the renders do.")
      .def(
          "cancel_render",
          [](BasicLumoRenderer &self) {
            // Render threads may need the interpreter lock to finish.
            py::gil_scoped_release release;
            self.cancel_render();
          },
          "Stops the running render and waits for its end.")
      .def("is_render_finished", &BasicLumoRenderer::is_render_finished, "True when no render runs.")
      .def(
          "set_progress_callback",
          [](BasicLumoRenderer &self, py::object callback) {
            // The keep_alive below ties the callback's life to the renderer, which gets only a
            // pointer to it. A callback that is replaced later still lives until the renderer
            // goes.
            self.set_progress_callback(orNull<TmkLumoCore::SimplifiedProgressCallback>(callback));
          },
          py::keep_alive<1, 2>(), py::arg("callback"),
          "The SimplifiedProgressCallback the renders report to (None: the default, which prints).")
      .def(
          "set_render_finished_callback",
          [](BasicLumoRenderer &self, py::object callable) { self.set_render_finished_callback(callable.ptr()); },
          py::arg("callable"),
          "A function called without arguments on the Qt thread when a render ends (from the event loop); a "
          "non-callable is ignored.")
      .def(
          "setup_vfb",
          [](BasicLumoRenderer &self, py::object parent) {
            self.setup_vfb(parent.is_none() ? nullptr : reinterpret_cast<void *>(parent.cast<uintptr_t>()));
          },
          py::arg("parent"),
          "Makes the frame buffer and its window, a child of the window id parent (0 or None: a window of its "
          "own; offscreen without a display).")
      .def("destroy_vfb", &BasicLumoRenderer::destroy_vfb, "Deletes the frame buffer and its window.")
      .def("show_vfb", &BasicLumoRenderer::show_vfb, py::arg("show").noconvert(),
           "Shows (True) or hides the frame buffer's window.")
      .def(
          "redirect_to_hdc", [](BasicLumoRenderer &self, uintptr_t id) { self.redirect_to_hdc(id); }, py::arg("window"),
          "Paints the render's regions into the widget of that window id as they arrive.")
      .def("stop_redirect", &BasicLumoRenderer::stop_redirect, "Stops painting into the widget of redirect_to_hdc.")
      .def("use_lowThreadPriority", &BasicLumoRenderer::use_lowThreadPriority, py::arg("low").noconvert(),
           "Renders on threads of low priority (True) or normal priority.")
      // The manager is the renderer's; its handle keeps the renderer alive.
      .def(
          "get_global_light_manager",
          [](BasicLumoRenderer &self) { return wrapDefaultManager(self.get_global_light_manager()); },
          py::keep_alive<0, 1>(), "The light manager the renders use (a Python subclass may answer another).")
      .def(
          "setup_dr_client",
          [](BasicLumoRenderer &self, py::object hosts) {
            // Only None selects the configured hosts. An empty list goes on to setup_dr_client_on
            // with no hosts.
            if (hosts.is_none()) {
              py::gil_scoped_release release;
              self.setup_dr_client();
              return;
            }
            std::vector<std::string> list;
            // The names are converted to C++ strings while the lock is held, because the
            // connecting below runs without it.
            for (py::handle host : hosts.cast<py::iterable>()) list.push_back(host.cast<std::string>());
            std::string error;
            {
              py::gil_scoped_release release;
              error = self.setup_dr_client_on(list);
            }
            // An empty text means success. The exception is thrown outside the inner block, when
            // the interpreter lock has been taken back.
            if (!error.empty()) throw std::runtime_error("distributed render: " + error);
          },
          py::arg("hosts") = py::none(),
          "The client side of distributed rendering: with hosts (\"host[:port]\" each) a client on those "
          "slaves, raising RuntimeError when none can be reached; without, on the hosts of distributed.conf.")
      // None is the null path: none stored.
      .def(
          "set_current_xml_path",
          [](BasicLumoRenderer &self, const NullableText &path) { self.set_current_xml_path(path.text); },
          py::arg("path"),
          "The scene file the plug-ins came from (None: none): its folder is where the files they name are looked "
          "for, and a distributed render sends it.")
      .def("current_xml_path", &BasicLumoRenderer::current_xml_path, "The path given to set_current_xml_path.");
}

} // namespace pylumo
