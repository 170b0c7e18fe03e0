// UVW generators: UVWGenInterface (EXT_UVWGEN), LumoUVWGen (the plug-in base)
// and UVWGenBase with UVWTex, which wrap a subclass's raw mapping in two
// transforms and per-axis wrap, mirror, crop and coverage, cached per thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/include/lumo/lumo_plugin.h"
#include "core/include/lumo/parameter_list_desc.h"
#include "core/include/lumo/texture_vector_interface.h"
#include "plugins/textures/base/shade_cache.h"
#include "utils/math/math.h"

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

// Maps a shading context to uvw coordinates. A result transform T means
// uvw(P) = T.m·(P − P_hit) + T.offs near the current hit; the columns of T.m
// are the derivatives of uvw along world x, y and z. Called from every render
// thread at once between renderBegin and renderEnd.
class UVWGenInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return 0x77780002; }
  const char *getInterfaceName() override { return "EXT_UVWGEN"; }
  virtual Vector getUVW(const LumoContext &rc, bool &valid) = 0;
  // Extent of the uvw box spanned by one pixel's differentials.
  virtual Vector getUVWFootprint(const LumoContext &rc, bool &valid) = 0;
  virtual Transform getUVWTransform(const LumoContext &rc, bool &valid) = 0;
  // Mapping-channel generators forward this to the surface with their channel.
  virtual int mappedUVW(const LumoContext &, PluginBase *, int, Vector &) { return 0; }
};

// The generator part of an interface a uvwgen link answered for
// 0x77780002. Colour textures answer the same id, so the interface's name
// tells the two apart; anything but a generator gives null.
inline UVWGenInterface *asUVWGen(PluginInterface *i) {
  if (!i || i->getInterfaceID() != 0x77780002) return nullptr;
  const char *name = i->getInterfaceName();
  return name && std::strcmp(name, "EXT_UVWGEN") == 0 ? static_cast<UVWGenInterface *>(i) : nullptr;
}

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

  Transform uvwTransform{1};
  Transform texTransform{1};
  int wrap[3] = {0, 0, 0};
  int crop[3] = {0, 0, 0};
  Vector coverage{1.0f, 1.0f, 1.0f};
  ShadeCache<UVWShadeCacheEntry> cache;
  UVWGenBase *owner = nullptr;
  int wrapMode = 0;
};

// The common generator. A subclass gives getRawUVWTransform.
class UVWGenBase : public LumoUVWGen {
public:
  explicit UVWGenBase(LumoPluginDesc *desc);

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

// The parameters of every UVWGenBase type, registered first.
class UVWGenBaseParams : public LUtils::LumoParameterListDesc {
public:
  UVWGenBaseParams();
};

// uvw at the context's shading point for a result transform.
Vector applyUVWTransform(const Transform &t, const LumoContext &rc);

} // namespace LumoTextures
