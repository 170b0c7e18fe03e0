// UVW generators: LumoUVWGen (the plug-in base over UVWGenInterface, EXT_UVWGEN)
// and UVWGenBase with UVWTex, which wrap a subclass's raw mapping in two
// transforms and per-axis wrap, mirror, crop and coverage, cached per thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "lumo/lumo_plugin.h"
#include "plugins/sdk/params.h"
#include "plugins/textures/base/shade_cache.h"
#include "utils/math/math.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {
class LumoRenderer;
}

namespace LumoTextures {

using LUtils::LumoContext;
using LUtils::LumoPluginDesc;
using LUtils::LumoRenderer;
using LUtils::PluginBase;
using LUtils::PluginInterface;
using LUtils::Transform;
using LUtils::Vector;

using LUtils::asUVWGen;
using LUtils::UVWGenInterface;

// The plug-in base of every generator: EXT_UVWGEN gives the UVWGenInterface
// part, EXT_LUMO_PLUGIN the LumoPluginInterface part.
class LumoUVWGen : public LUtils::LumoPlugin, public UVWGenInterface {
public:
  explicit LumoUVWGen(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override;
};

class UVWGenBase;

struct UVWShadeCacheEntry {
  uint32_t stamp = 0;
  Transform tm;
  bool valid = false;
};

// Wrap of one axis; may clear valid, never sets it.
float wrapAxis(float x, float coverage, int crop, int wrap, bool &valid, int wrapMode);

// The uvw_coords output of a UVWGenBase; it also holds the mapping settings
// and the per-thread result cache.
class UVWTex : public LUtils::TextureVectorInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override;

  // The cached or freshly computed transform; without an owner (before
  // renderBegin) valid is false and the identity comes back.
  Transform computeUVWTransform(const LumoContext &rc, bool &valid);
  // Whether the chain leaves a raw transform as it is: both transforms the
  // unit transform, no wrap, no crop, whole coverage.
  bool plainChain() const;

  Transform uvwTransform;
  Transform texTransform;
  int wrapU, wrapV, wrapW;
  int cropU, cropV, cropW;
  Vector coverage;
  ShadeCache<UVWShadeCacheEntry> cache;
  UVWGenBase *owner = nullptr;
  int wrapMode;
};

// The common generator. A subclass gives getRawUVWTransform.
class UVWGenBase : public LumoUVWGen {
public:
  explicit UVWGenBase(LumoPluginDesc *desc) : LumoUVWGen(desc) {}
  // The transforms, wraps, crops and coverage, the "uvw_coords" output and
  // the wrap mode; every generator's table starts so.
  static void params(LumoSDK::Params<UVWGenBase> p);

  // Maps rc to the subclass's own space; the caller sets valid to true and
  // the subclass clears it when it cannot map the point.
  virtual Transform getRawUVWTransform(const LumoContext &rc, bool &valid) = 0;

  Vector getUVW(const LumoContext &rc, bool &valid) override;
  Vector getUVWFootprint(const LumoContext &rc, bool &valid) override;
  Transform getUVWTransform(const LumoContext &rc, bool &valid) override;

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;

  UVWTex uvwTex;
};

// The extent of the uvw box that the changes a and b span together with no
// change: per component max(0, a, b) - min(0, a, b).
Vector footprintExtent(const Vector &a, const Vector &b);

// uvw at the context's shading point for a result transform.
Vector applyUVWTransform(const Transform &t, const LumoContext &rc);

} // namespace LumoTextures
