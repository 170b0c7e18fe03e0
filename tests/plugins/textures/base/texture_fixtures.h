// Fixtures of the texture tests: a renderer with chosen sequence data, a
// shading context with chosen hit fields, a constant texture, a texture that
// shows its uvw point as its colour, a counting UVW generator, plain colour,
// float and vector inputs, and texture libraries loaded by the plug-in manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "lumo/sdk.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/shade_data.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/shading_point.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

namespace TexFixtures {

using namespace LUtils;
using namespace LumoTextures;
using LumoSDK::UserPluginDesc;

// A renderer with a sequence of `threads` render threads and an interface
// list of its own; no frame data (parameters are read at time 0).
class FixtureRenderer : public LumoRenderer {
public:
  explicit FixtureRenderer(int threads = 2) { sequence.threadCount = threads; }
  LumoSequenceData *getSequenceData() override { return &sequence; }
  LumoFrameData *getFrameData() override { return nullptr; }
  LumoSequenceData sequence;
};

// Starts a render of the given plug-ins and ends it on every way out, as the
// core does also on abort.
class RenderScope {
public:
  RenderScope(LumoRenderer *r, std::vector<LumoPluginInterface *> list) : renderer(r), plugins(std::move(list)) {
    for (LumoPluginInterface *p : plugins) p->renderBegin(renderer);
    for (LumoPluginInterface *p : plugins) p->frameBegin(renderer);
  }
  ~RenderScope() {
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) (*it)->renderEnd(renderer);
  }
  RenderScope(const RenderScope &) = delete;
  RenderScope &operator=(const RenderScope &) = delete;

private:
  LumoRenderer *renderer;
  std::vector<LumoPluginInterface *> plugins;
};

class FixtureThreadData : public LumoThreadData {
public:
  LumoContext *getContext() override { return nullptr; }
  int trace(LumoContext &) override { return 0; }
};

// A core context whose hit fields the test chooses (hitPoint is the shading
// point, hit.point the hit point, hitDiff the differentials); a surface hit
// at the origin by default.
class FixtureContext : public LumoContext {
public:
  explicit FixtureContext(int thread = 0) {
    td.threadIndex = thread;
    threadData = &td;
    // Stamp 1, drawn from its thread.
    td.lastStamp = shadeStamp = 1;
    hitType = 1;
  }
  int isFilteringRequired() override { return filtering; }
  void setShadeInstance(PluginBase *instance) { hit.shadeInstance = instance; }

  FixtureThreadData td;
  int filtering = 0;
};

// Fills a core context the way a plug-in shading a point of its own does: a
// ray from origin along direction hits, at t times the direction, a face
// turned against it, whose record names the shade instance. The ray
// differentials (four vectors, or null) stay the caller's.
inline int finishCoreHit(LumoContext &rc, const Vector &origin, const Vector &direction, double t,
                         PluginBase *instance = nullptr, const Vector *differentials = nullptr) {
  rc.clear();
  rc.setRay(0, 0, origin, direction, 0, 0.0, 0.0, 1e18, differentials, 1.0f);
  rc.skipTag = 0;
  IntersectionData record;
  record.distance = t;
  record.point = origin + direction * float(t);
  record.normal = record.gnormal = -normalize(direction);
  record.shadeInstance = instance;
  return rc.finishHit(1, &record, 0);
}

// A CommonTexture with a fixed raw colour that counts its evaluations.
class ConstantTexture : public CommonTexture {
public:
  explicit ConstantTexture(LumoPluginDesc *desc, int options = 0) : CommonTexture(desc, options) {}
  AColor raw{0.2f, 0.4f, 0.6f, 1.0f};
  AColor rawMin{0.0f, 0.0f, 0.0f, 0.0f};
  AColor rawMax{1.0f, 1.0f, 1.0f, 1.0f};
  Vector gradient{0.0f, 0.0f, 0.0f};
  bool hasUVW = true;
  int evaluations = 0;

protected:
  AColor evalColor(const LumoContext &, bool &uvwValid) override {
    evaluations++;
    if (!hasUVW) uvwValid = false;
    return raw;
  }
  void evalColorBounds(AColor &min, AColor &max) override {
    min = rawMin;
    max = rawMax;
  }
  Vector evalBumpGradient(const LumoContext &, bool &uvwValid) override {
    if (!hasUVW) uvwValid = false;
    return gradient;
  }
};

// The noise-holding variant.
class NoiseTexture : public ConstantTexture {
public:
  explicit NoiseTexture(LumoPluginDesc *desc) : ConstantTexture(desc, optionNoise) {}
};

// A mapped texture whose colour is its uvw point, alpha 1; its uvw gradient
// is the chosen vector.
template <int Options> class UVWProbeTexture : public MappedTexture {
public:
  explicit UVWProbeTexture(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<UVWProbeTexture> p) { MappedTexture::params(p, Options); }
  Vector uvwGradient{0.0f, 0.0f, 0.0f};
  int filteredCalls = 0;
  using MappedTexture::gradientByDifferences;

protected:
  AColor evalColorUVW(const LumoContext &, const Vector &uvw) override { return AColor(uvw.x, uvw.y, uvw.z, 1.0f); }
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    filteredCalls++;
    return evalColorUVW(rc, uvw);
  }
  void colorBoundsUVW(AColor &min, AColor &max) override {
    min = AColor(0.0f, 0.0f, 0.0f, 1.0f);
    max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
  Vector gradientUVW(const LumoContext &, const Vector &, const Vector &) override { return uvwGradient; }
};

// A UVWGenBase whose raw mapping is a chosen transform; counts raw mappings.
class CountingUVWGen : public UVWGenBase {
public:
  explicit CountingUVWGen(LumoPluginDesc *desc) : UVWGenBase(desc) {}
  Transform getRawUVWTransform(const LumoContext &, bool &valid) override {
    rawCalls++;
    if (!mappable) valid = false;
    return raw;
  }
  Transform raw{Matrix(1), Vector(0.0f, 0.0f, 0.0f)};
  bool mappable = true;
  int rawCalls = 0;
};

// A generator that answers a chosen uvw point and footprint everywhere;
// no uvw basis.
class PointUVWGen : public LumoUVWGen {
public:
  explicit PointUVWGen(LumoPluginDesc *desc) : LumoUVWGen(desc) {}
  static void params(LumoSDK::Params<PointUVWGen>) {}
  Vector getUVW(const LumoContext &, bool &valid) override {
    if (!mappable) valid = false;
    return uvw;
  }
  Vector getUVWFootprint(const LumoContext &, bool &) override { return footprint; }
  Transform getUVWTransform(const LumoContext &, bool &valid) override {
    valid = false;
    return Transform(Matrix(1), Vector(0.0f, 0.0f, 0.0f));
  }
  Vector uvw{0.0f, 0.0f, 0.0f};
  Vector footprint{0.0f, 0.0f, 0.0f};
  bool mappable = true;
};

// Parameter tables of the fixture types, one of each per test binary (their
// descriptors do not join any library list).
using CountingUVWGenParams = LumoSDK::TableOf<CountingUVWGen>;
using ProbeParams = LumoSDK::TableOf<UVWProbeTexture<optionWrap>>;

template <class T> std::unique_ptr<T> make(LumoPluginDesc &desc) {
  return std::unique_ptr<T>(static_cast<T *>(desc.newPlugin(nullptr)));
}

// Shade data that answers EXT_SURFACE_INFO with a fixed surface id, or
// nothing at all.
class SurfaceIdShadeData : public PluginBase, public LumoSDK::SurfaceInfoInterface {
public:
  explicit SurfaceIdShadeData(bool info, int id) : answers(info), mtlID(id) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_SURFACE_INFO && answers) return static_cast<LumoSDK::SurfaceInfoInterface *>(this);
    return PluginBase::newInterface(id);
  }
  int getSurfaceMtlID(const LumoContext &) override { return mtlID; }
  int getSurfaceTag(const LumoContext &) override { return 0; }
  bool answers;
  int mtlID;
};

// A shade instance whose object space is world space moved by (10, 0, 0).
class ShiftedInstance : public PluginBase {
public:
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_OBJECT_SHADE_INSTANCE_ID ? &mapping : PluginBase::newInterface(id);
  }
  struct Mapping : ObjectShadeInstance {
    const Vector shift{10.0f, 0.0f, 0.0f};
    Vector &getObjectPoint(Vector &out, const LumoContext &rc) override {
      return worldToObjectPoint(out, rc, rc.hitPoint);
    }
    Vector &worldToObjectVector(Vector &out, const LumoContext &, const Vector &v) override { return out = v; }
    Vector &worldToObjectPoint(Vector &out, const LumoContext &, const Vector &p) override { return out = p + shift; }
    Vector &objectToWorldVector(Vector &out, const LumoContext &, const Vector &v) override { return out = v; }
    Vector &objectToWorldPoint(Vector &out, const LumoContext &, const Vector &p) override { return out = p - shift; }
    Vector &getVelocity(Vector &out, const LumoContext &) override { return out = Vector(0.0f, 0.0f, 0.0f); }
    Vector &getWorldPoint(Vector &out, const LumoContext &rc) override { return out = rc.hitPoint; }
  } mapping;
};

// A colour input of chosen colour, bounds and gradient that counts what it
// is asked (a plain object, not a plug-in of a library).
class InputTexture : public PluginBase, public TextureInterface {
public:
  explicit InputTexture(const AColor &c = AColor(1.0f, 1.0f, 1.0f, 1.0f)) : color(c), lo(c), hi(c) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE ? static_cast<TextureInterface *>(this) : PluginBase::newInterface(id);
  }
  AColor getTexColor(const LumoContext &) override {
    colorCalls++;
    return color;
  }
  void getTexColorBounds(AColor &min, AColor &max) override {
    boundsCalls++;
    min = lo;
    max = hi;
  }
  Vector getTexColorBumpGradient(const LumoContext &) override {
    gradientCalls++;
    return gradient;
  }
  AColor color, lo, hi;
  Vector gradient{0.0f, 0.0f, 0.0f};
  int colorCalls = 0, boundsCalls = 0, gradientCalls = 0;
};

// The float counterpart.
class InputFloatTexture : public PluginBase, public TextureFloatInterface {
public:
  explicit InputFloatTexture(float v = 0.0f) : value(v), lo(v), hi(v) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE_FLOAT ? static_cast<TextureFloatInterface *>(this) : PluginBase::newInterface(id);
  }
  float getTexFloat(const LumoContext &) override {
    calls++;
    return value;
  }
  void getTexFloatBounds(float &min, float &max) override {
    min = lo;
    max = hi;
  }
  Vector getTexFloatBumpGradient(const LumoContext &) override { return gradient; }
  float value, lo, hi;
  Vector gradient{0.0f, 0.0f, 0.0f};
  int calls = 0;
};

// The vector counterpart.
class InputVectorTexture : public PluginBase, public TextureVectorInterface {
public:
  explicit InputVectorTexture(const Vector &v = Vector(0.0f, 0.0f, 0.0f)) : value(v), lo(v), hi(v) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE_VECTOR ? static_cast<TextureVectorInterface *>(this) : PluginBase::newInterface(id);
  }
  Vector getTexVector(const LumoContext &) override { return value; }
  void getTexVectorBounds(Vector &min, Vector &max) override {
    min = lo;
    max = hi;
  }
  Vector getTexVectorBumpGradient(const LumoContext &) override { return gradient; }
  Vector value, lo, hi;
  Vector gradient{0.0f, 0.0f, 0.0f};
};

// Texture libraries as the plug-in manager loads them, and instances of
// their types; the instances, the parameters set on them and the libraries
// go, in that order, with the fixture.
class LoadedTextures {
public:
  LoadedTextures() : manager(newDefaultPluginManager()) {}
  ~LoadedTextures() {
    for (auto it = instances.rbegin(); it != instances.rend(); ++it) it->first->deletePlugin(it->second);
    held.clear();
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LoadedTextures(const LoadedTextures &) = delete;
  LoadedTextures &operator=(const LoadedTextures &) = delete;

  PluginLibDesc *load(const std::string &path) { return manager->loadLibrary(path.c_str(), &host, nullptr); }
  // A new instance of a loaded type, as its EXT_LUMO_PLUGIN part; null when
  // there is no such type.
  LumoPluginInterface *create(const char *type) {
    PluginDesc *desc = manager->findPluginDescByName(type);
    Plugin *plugin = desc ? desc->newPlugin(&host) : nullptr;
    if (!plugin) return nullptr;
    instances.emplace_back(desc, plugin);
    return static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN));
  }
  static TextureInterface *texture(LumoPluginInterface *hooks) {
    return static_cast<TextureInterface *>(hooks->getPlugin()->newInterface(EXT_TEXTURE));
  }
  // Sets p (kept until the fixture goes); the instance's answer.
  int set(LumoPluginInterface *hooks, LumoPluginParameter *p) {
    held.emplace_back(p);
    return hooks->setParameter(p);
  }
  PluginManager *plugins() { return manager; }

private:
  LumoPluginHost host;
  PluginManager *manager;
  std::vector<std::pair<PluginDesc *, Plugin *>> instances;
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
};

} // namespace TexFixtures
