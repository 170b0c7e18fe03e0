// The interfaces a renderer's sequence data offers to plug-ins by id: output
// channels, output options, units, per-thread environment overrides and
// object exclusion, and scene access; and those by which a material, its
// BRDFs and its scene node tell each other and the front end what they need
// besides shading (displacement, a volume, an environment override, object
// exclusion). Header-only: every library that uses them carries them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_environment.h"
#include "utils/containers/table.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoScene;
class RegionChannelCallback;

// The frame-buffer channels that render-channel settings and plug-ins ask
// for: one callback each (not owned), appended at sequence set-up; a
// callback's index in the table is its channel index. The frame buffer keeps
// one region channel per callback whose alias is not already taken.
class SequenceDataOutputChannels : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_SDATA_OUTPUT_CHANNELS; }
  const char *getInterfaceName() override { return "EXT_SDATA_OUTPUT_CHANNELS"; }
  Table<RegionChannelCallback *> channels{100};
};

// Bits of SequenceDataOutputOptions::outputFlags.
enum OutputFlag : int32_t {
  // The alpha is not saved in a file of its own.
  outputFlag_noSeparateAlpha = 2,
  // The frame number goes into the output file's name.
  outputFlag_frameNumber = 4,
};

// Image size and frame range, as the output settings fill them; the tiled
// file switch and the frame-buffer mode it renders with.
class SequenceDataOutputOptions : public PluginInterface {
public:
  SequenceDataOutputOptions() { frames[0] = 0; }
  ~SequenceDataOutputOptions() override {
    delete[] frames;
    delete[] fileName;
    delete[] filePath;
  }
  SequenceDataOutputOptions(const SequenceDataOutputOptions &) = delete;
  SequenceDataOutputOptions &operator=(const SequenceDataOutputOptions &) = delete;
  uint64_t getInterfaceID() override { return EXT_SDATA_OUTPUT_OPTIONS; }
  const char *getInterfaceName() override { return "EXT_SDATA_OUTPUT_OPTIONS"; }

  int32_t width = 640;
  int32_t height = 480;
  float pixelAspect = 1.0f;
  int32_t firstFrame = 0;
  float framesPerSecond = 30.0f;
  int32_t frameCount = 1;
  int32_t *frames = new int32_t[1];
  int32_t reserved1 = 0;
  int32_t outputFlags = 0; // OutputFlag bits
  int32_t tiledFile = 0;
  int32_t tiledFrameBufferMode = -1;
  char *fileName = nullptr;
  char *filePath = nullptr;
};

// Scene units.
class SequenceDataUnitsInfo : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_SDATA_UNITSINFO; }
  const char *getInterfaceName() override { return "EXT_SDATA_UNITSINFO"; }
  double metersScale = 1.0;
  // The single-precision 0.001 widened, as stored settings hold it.
  double photometricScale = double(0.001f);
  Vector upDirection{0.0f, 0.0f, 1.0f};
};

// A material's replacement for the environment the rays that start on it
// see: four slots of its own (computeEnvironment as the sequence's) and one
// switch per slot, in the order GI, background, reflection, refraction.
// Offered by the material as a sub-object; render threads only read it.
class EnvironmentOverrideInterface : public TmkLumoCore::KelSequenceDataEnvironment {
public:
  uint64_t getInterfaceID() override { return EXT_ENVIRONMENT_OVERRIDE; }
  const char *getInterfaceName() override { return "EXT_ENVIRONMENT_OVERRIDE"; }
  // The switch of the slot the ray sees (the slot rule of computeEnvironment);
  // when it is on, out becomes the slot's environment. out is untouched when
  // the answer is 0.
  virtual int getOverrideEnvironment(const LumoContext &rc, Color &out) {
    int flag = overrideBackground;
    switch (slotForRayFlags(rc.rayFlags)) {
    case GI: flag = overrideGI; break;
    case Reflection: flag = overrideReflection; break;
    case Refraction: flag = overrideRefraction; break;
    default: break;
    }
    if (flag) out = computeEnvironment(rc);
    return flag;
  }

  int32_t overrideGI = 0;
  int32_t overrideBackground = 0;
  int32_t overrideReflection = 0;
  int32_t overrideRefraction = 0;
};

// One stack of overrides per render thread; a thread touches only its own
// (chosen by the context's render-thread index), so nothing is locked. The
// begin and end operations run on the sequence thread.
class EnvironmentOverridableInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_ENVIRONMENT_OVERRIDABLE; }
  const char *getInterfaceName() override { return "EXT_ENVIRONMENT_OVERRIDABLE"; }
  virtual void renderBegin(LumoRenderer *renderer) {
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    stacks.resize(sd && sd->threadCount > 0 ? size_t(sd->threadCount) : 0);
  }
  virtual void renderEnd(LumoRenderer *) { stacks.clear(); }
  virtual void frameBegin(LumoRenderer *) {}
  virtual void frameEnd(LumoRenderer *) {
    for (auto &s : stacks) s.clear();
  }
  virtual void push(const LumoContext &rc, EnvironmentOverrideInterface *o) {
    if (auto *s = stackOf(rc)) s->push_back(o);
  }
  virtual void pop(const LumoContext &rc) {
    if (auto *s = stackOf(rc))
      if (!s->empty()) s->pop_back();
  }
  virtual EnvironmentOverrideInterface *top(const LumoContext &rc) {
    auto *s = stackOf(rc);
    return s && !s->empty() ? s->back() : nullptr;
  }

protected:
  std::deque<EnvironmentOverrideInterface *> *stackOf(const LumoContext &rc) {
    const int i = rc.getRenderThreadIndex();
    return i >= 0 && size_t(i) < stacks.size() ? &stacks[size_t(i)] : nullptr;
  }
  std::vector<std::deque<EnvironmentOverrideInterface *>> stacks;
};

// A material's choice of objects the rays that start on it skip. Object ids
// are the render ids of the objects hit (LumoContext::hitObjectId). Called by
// the front end from every render thread.
class ObjectExclusionInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_OBJECT_EXCLUSION; }
  const char *getInterfaceName() override { return "EXT_OBJECT_EXCLUSION"; }
  // Whether the ray of rc ignores the object it hit.
  virtual bool isExcluded(const LumoContext &rc, int objectID) = 0;
  // Makes the hit invisible: colour and alpha black, transparency and alpha
  // transparency white.
  virtual void shadeExcluded(LumoContext &rc, int objectID) = 0;
  // Whether the ray of rc is a miss without being traced.
  virtual bool skipTrace(const LumoContext &rc) = 0;
};

// What a material hands a scene node that displaces its geometry.
struct DisplacementSettings {
  TextureInterface *colorTex = nullptr;
  TextureFloatInterface *floatTex = nullptr;
  float amount = 1.0f;
  float shift = 0.0f;
  float waterLevel = 0.0f;
  float edgeLength = 0.0f;
  int32_t useGlobals = 0;
  int32_t viewDependent = 0;
  int32_t keepContinuity = 0;
  int32_t maxSubdivs = 0;
};

// A material's displacement, asked for by its scene node at renderBegin.
class KelDisplacementProviderInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_KEL_DISPLACEMENT_PROVIDER; }
  const char *getInterfaceName() override { return "EXT_KEL_DISPLACEMENT_PROVIDER"; }
  virtual bool isDisplacementOn() = 0;
  // Copies the settings into out; asked only when isDisplacementOn.
  virtual void getDisplacementSettings(DisplacementSettings *out) = 0;
};

// The volume behind a surface, asked for at renderBegin on the thread that
// drives the render. getVolumePlugin answers a plug-in that offers
// EXT_VOLUMETRIC, or null; the plug-in manager owns it, the asker never
// deletes it.
class KelVolumeProviderInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_KEL_VOLUME_PROVIDER; }
  const char *getInterfaceName() override { return "EXT_KEL_VOLUME_PROVIDER"; }
  virtual bool hasVolume() = 0;
  virtual PluginBase *getVolumePlugin() = 0;
};

struct ExclusionCacheEntry {
  uint32_t stamp = 0;
  ObjectExclusionInterface *exclusion = nullptr;
};

// Per render thread, the exclusion stored at each ray level with the shade
// stamp of the shading step that stored it: valid for that step only. Until
// a frame stores one, every lookup misses at once: each ray of a render asks.
class ObjectExclusionHostInterface : public PluginInterface {
public:
  ObjectExclusionHostInterface() = default;
  ~ObjectExclusionHostInterface() override { freeTables(); }
  ObjectExclusionHostInterface(const ObjectExclusionHostInterface &) = delete;
  ObjectExclusionHostInterface &operator=(const ObjectExclusionHostInterface &) = delete;
  uint64_t getInterfaceID() override { return EXT_OBJECT_EXCLUSION_HOST; }
  const char *getInterfaceName() override { return "EXT_OBJECT_EXCLUSION_HOST"; }

  virtual void renderBegin(LumoRenderer *renderer) {
    freeTables();
    allocate(renderer);
    stored.store(false, std::memory_order_relaxed);
  }
  virtual void renderEnd(LumoRenderer *) { freeTables(); }
  virtual void frameBegin(LumoRenderer *renderer) {
    if (!tables) allocate(renderer);
    for (int t = 0; t < tableCount; ++t)
      for (int i = 0; i < tables[t].count(); ++i) tables[t][i].stamp = 0;
    stored.store(false, std::memory_order_relaxed);
  }
  virtual void frameEnd(LumoRenderer *) {}

  void store(const LumoContext &rc, ObjectExclusionInterface *exclusion) {
    Table<ExclusionCacheEntry> *t = tableOf(rc);
    if (!t || (rc.rayFlags & LumoContext::flagNoExclusion)) return;
    const int i = rc.rayLevel;
    if (i < 0) return;
    if (t->count() <= i) {
      const int old = t->count();
      t->setCount(i + 2);
      for (int k = old; k < t->count(); ++k) (*t)[k] = ExclusionCacheEntry();
    }
    (*t)[i].stamp = rc.shadeStamp;
    (*t)[i].exclusion = exclusion;
    // A thread looks up only what it stored itself, after it stored it: the
    // flag needs no ordering with the entries.
    if (!stored.load(std::memory_order_relaxed)) stored.store(true, std::memory_order_relaxed);
  }
  ObjectExclusionInterface *lookup(const LumoContext &rc) {
    if (!stored.load(std::memory_order_relaxed)) return nullptr;
    Table<ExclusionCacheEntry> *t = tableOf(rc);
    if (!t || (rc.rayFlags & LumoContext::flagNoExclusion)) return nullptr;
    const int i = rc.rayLevel;
    if (i < 0 || t->count() <= i || (*t)[i].stamp != rc.shadeStamp) return nullptr;
    return (*t)[i].exclusion;
  }
  bool allocated() const { return tables != nullptr; }

protected:
  void allocate(LumoRenderer *renderer) {
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    tableCount = sd && sd->threadCount > 0 ? sd->threadCount : 0;
    tables = new Table<ExclusionCacheEntry>[size_t(tableCount)];
  }
  void freeTables() {
    delete[] tables;
    tables = nullptr;
    tableCount = 0;
  }
  Table<ExclusionCacheEntry> *tableOf(const LumoContext &rc) {
    const int i = rc.getRenderThreadIndex();
    return tables && i >= 0 && i < tableCount ? &tables[i] : nullptr;
  }
  Table<ExclusionCacheEntry> *tables = nullptr;
  int tableCount = 0;
  // Whether an exclusion was stored since the frame (or render) began.
  std::atomic<bool> stored{false};
};

// The renderer's scene, for plug-ins; reports no name.
class LumoRendererSceneAccess : public PluginInterface {
public:
  explicit LumoRendererSceneAccess(LumoScene *scene = nullptr) : scene_(scene) {}
  uint64_t getInterfaceID() override { return EXT_LUMORENDERER_SCENEACCESS; }
  const char *getInterfaceName() override { return nullptr; }
  virtual LumoScene *getScene() { return scene_; }

protected:
  LumoScene *scene_;
};

} // namespace LUtils
