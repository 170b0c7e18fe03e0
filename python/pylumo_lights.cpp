// PyLumo: the global light managers, whose operations a Python subclass may
// reimplement for the render threads, and the core's objects the renderer
// lends to them (shading context, BRDF sampler, renderer).
#include <cstdint>

#include "lumo/default_light_manager.h"
#include "lumo/shading/brdf_sampler.h"
#include "python/pylumo.h"
#include "python/pylumo_override.h"
#include "utils/messages/progress_callback.h"

namespace pylumo {

using namespace LUtils;

namespace {

using Context = Borrowed<LumoContext>;
using Sampler = Borrowed<BRDFSampler>;
using Renderer = Borrowed<LumoRenderer>;

// Python's LumoGlobalLightManager: a Plugin standing for a native manager.
class LightManagerObject : public Plugin {
public:
  virtual LumoGlobalLightManager *manager() = 0;
};

// Python's DefaultGlobalLightManager: one made from Python, or a renderer's
// own (a handle).
class DefaultManagerObject : public LightManagerObject {
public:
  virtual DefaultGlobalLightManager *defaultManager() = 0;
  LumoGlobalLightManager *manager() override { return defaultManager(); }
};

// A manager made from Python: each hook and evaluation reaches the
// reimplementation of a Python subclass of Registered, else the native body.
// The render threads call the evaluations at once, each under the
// interpreter lock.
template <class Registered, class Native> class Overridable : public Registered, public Native {
public:
  LumoGlobalLightManager *manager() override { return this; }

  void renderBegin(LumoRenderer *r) override {
    if (!hook("renderBegin", r)) Native::renderBegin(r);
  }
  void renderEnd(LumoRenderer *r) override {
    if (!hook("renderEnd", r)) Native::renderEnd(r);
  }
  void frameBegin(LumoRenderer *r) override {
    if (!hook("frameBegin", r)) Native::frameBegin(r);
  }
  void frameEnd(LumoRenderer *r) override {
    if (!hook("frameEnd", r)) Native::frameEnd(r);
  }
  void imageBegin(LumoRenderer *r) override {
    if (!hook("imageBegin", r)) Native::imageBegin(r);
  }
  void imageEnd(LumoRenderer *r) override {
    if (!hook("imageEnd", r)) Native::imageEnd(r);
  }
  Color evalLight(LumoContext &rc, BRDFSampler &brdf) override {
    Color c(0.0f);
    return overrideResult(&c, self(), "evalLight", lend(rc), lend(brdf)) ? c : Native::evalLight(rc, brdf);
  }
  Color evalDiffuse(LumoContext &rc) override {
    Color c(0.0f);
    return overrideResult(&c, self(), "evalDiffuse", lend(rc)) ? c : Native::evalDiffuse(rc);
  }
  int isGatheringPoint(LumoContext &rc) override {
    int g = 0;
    return overrideResult(&g, self(), "isGatheringPoint", lend(rc)) ? g : Native::isGatheringPoint(rc);
  }
  Color getRayContribution(LumoContext &rc) override {
    Color c(0.0f);
    return overrideResult(&c, self(), "getRayContribution", lend(rc)) ? c : Native::getRayContribution(rc);
  }

private:
  const Registered *self() const { return this; }
  bool hook(const char *name, LumoRenderer *r) { return overrideCall(self(), name, lend(r)); }
};

using PyLightManager = Overridable<LightManagerObject, LumoGlobalLightManager>;

class PyDefaultManager : public Overridable<DefaultManagerObject, DefaultGlobalLightManager> {
public:
  DefaultGlobalLightManager *defaultManager() override { return this; }
};

// A renderer's own manager, not owned; its handle keeps the renderer alive.
class DefaultManagerRef : public DefaultManagerObject {
public:
  explicit DefaultManagerRef(DefaultGlobalLightManager *m) : target(m) {}
  DefaultGlobalLightManager *defaultManager() override { return target; }

private:
  DefaultGlobalLightManager *target;
};

// The BRDF evalIndirect is given: only its diffuse colour counts.
class DiffuseColorBRDF final : public BRDFSampler {
public:
  explicit DiffuseColorBRDF(const Color &c) : colour(c) {}
  Color getDiffuseColor(Color &lightMult) override { return colour * lightMult; }
  Color getLightMult(Color &lightMult) override { return lightMult; }
  Color eval(const LumoContext &, const Vector &, Color &, Color &, float, int) override { return Color(0.0f); }

private:
  Color colour;
};

Color evalDiffuse(LightManagerObject &m, const Context &rc) { return m.manager()->evalDiffuse(rc.get()); }
Color rayContribution(LightManagerObject &m, const Context &rc) { return m.manager()->getRayContribution(rc.get()); }
int isGatheringPoint(LightManagerObject &m, const Context &rc) { return m.manager()->isGatheringPoint(rc.get()); }
Color evalLight(LightManagerObject &m, const Context &rc, const Sampler &brdf) {
  return m.manager()->evalLight(rc.get(), brdf.get());
}
LumoRenderer *rendererOf(py::handle r) { return r.is_none() ? nullptr : &r.cast<const Renderer &>().get(); }
template <void (LumoGlobalLightManager::*Hook)(LumoRenderer *)> void callHook(LightManagerObject &m, py::object r) {
  (m.manager()->*Hook)(rendererOf(r));
}

Color evalIndirect(DefaultManagerObject &m, const Context &rc, const Color &diffuse) {
  DiffuseColorBRDF brdf(diffuse);
  return m.defaultManager()->evalIndirect(rc.get(), brdf);
}
// Writes the two colours given.
void evalMatte(DefaultManagerObject &m, const Context &rc, Color &g1, Color &g2) {
  m.defaultManager()->evalMatte(rc.get(), g1, g2);
}

// The maps by kind: 0 irradiance map, 1 global photon map, 2 caustics
// photon map, 3 light cache. Information is (present, its 32-bit word).
template <int Kind> py::tuple mapInfo(DefaultManagerObject &m) {
  uint32_t info = 0;
  const int present = m.defaultManager()->getMapInfo(Kind, &info);
  return py::make_tuple(present, info);
}
template <int Kind> int saveMap(DefaultManagerObject &m, const std::string &path) {
  py::gil_scoped_release release;
  return m.defaultManager()->saveMap(Kind, path.c_str());
}
// The frame number and progress callback of the call are not needed: the
// core writes the map it holds.
int saveIrradianceMap(DefaultManagerObject &m, int, const std::string &path, py::object) { return saveMap<0>(m, path); }
int resetIrradianceMap(DefaultManagerObject &m) {
  m.defaultManager()->resetMap(0);
  return 1;
}
void resetPhotonMaps(DefaultManagerObject &m) {
  m.defaultManager()->resetMap(1);
  m.defaultManager()->resetMap(2);
}
void resetLightCache(DefaultManagerObject &m) { m.defaultManager()->resetMap(3); }

} // namespace

LumoGlobalLightManager *lightManagerOf(py::handle o) { return o.cast<LightManagerObject &>().manager(); }

py::object wrapDefaultManager(LumoGlobalLightManager *m) {
  // The renderer's manager is the core's, so of the core's default class.
  if (!m) return py::none();
  return py::cast(
      std::unique_ptr<DefaultManagerObject>(new DefaultManagerRef(static_cast<DefaultGlobalLightManager *>(m))));
}

void bindLights(py::module_ &, LUtilsClass &lutils) {
  py::class_<Context>(lutils, "LumoContext");
  py::class_<Sampler>(lutils, "BRDFSampler");
  py::class_<Renderer>(lutils, "LumoRenderer");

  py::class_<LightManagerObject, PyLightManager, Plugin> base(lutils, "LumoGlobalLightManager");
  initAbstract<PyLightManager>(base);
  base.def("evalLight", &evalLight).def("isGatheringPoint", &isGatheringPoint);
  defineAll<Color (*)(LightManagerObject &, const Context &)>(
      base, {{"evalDiffuse", &evalDiffuse}, {"getRayContribution", &rayContribution}});
  defineAll<void (*)(LightManagerObject &, py::object)>(
      base, {{"renderBegin", &callHook<&LumoGlobalLightManager::renderBegin>},
             {"renderEnd", &callHook<&LumoGlobalLightManager::renderEnd>},
             {"frameBegin", &callHook<&LumoGlobalLightManager::frameBegin>},
             {"frameEnd", &callHook<&LumoGlobalLightManager::frameEnd>},
             {"imageBegin", &callHook<&LumoGlobalLightManager::imageBegin>},
             {"imageEnd", &callHook<&LumoGlobalLightManager::imageEnd>}});

  py::class_<DefaultManagerObject, PyDefaultManager, LightManagerObject> def(lutils, "DefaultGlobalLightManager");
  def.def(py::init_alias<>())
      .def(py::init([](const DefaultManagerObject &) { return new PyDefaultManager; }))
      .def("evalIndirect", &evalIndirect)
      .def("evalMatte", &evalMatte)
      .def("saveIrradianceMap", &saveIrradianceMap, py::arg("frame"), py::arg("path"), py::arg("progress") = py::none())
      .def("resetIrradianceMap", &resetIrradianceMap);
  defineAll<py::tuple (*)(DefaultManagerObject &)>(def, {{"getIrradianceMapInfo", &mapInfo<0>},
                                                         {"getGlobalPhotonMapInfo", &mapInfo<1>},
                                                         {"getCausticsPhotonMapInfo", &mapInfo<2>},
                                                         {"getLightCacheInfo", &mapInfo<3>}});
  defineAll<int (*)(DefaultManagerObject &, const std::string &)>(
      def,
      {{"saveGlobalPhotonMap", &saveMap<1>}, {"saveCausticsPhotonMap", &saveMap<2>}, {"saveLightCache", &saveMap<3>}});
  defineAll<void (*)(DefaultManagerObject &)>(
      def, {{"resetPhotonMaps", &resetPhotonMaps}, {"resetLightCache", &resetLightCache}});
}

} // namespace pylumo
