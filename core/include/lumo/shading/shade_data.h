// The interfaces of a geometry's shade data: its ids and material queries, its
// light list, the mapping frame of a texture channel and face information.
// Their getPlugin answers null, so release on them does nothing.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {
class LightInterface;
template <class T> class Table;
} // namespace LUtils

namespace LumoSDK {

using LUtils::LumoContext;

// The shade data's own interface list, apart from the shadeable's.
class LumoShadeData : public LUtils::PluginBase {};

// Id 0xFFFF0002, no name. The ids and material query of a hit, asked from
// render threads. Each operation takes one argument that only
// queryMaterialInt reads (it goes to the material). Operations keep this order.
class DefaultLumoShadeData : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_DEFAULT_LUMO_SHADE_DATA; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  virtual int getRenderID(int) = 0;
  virtual int queryMaterialInt(int) = 0;
  virtual int isVisible(int) { return 1; }
  virtual int getObjectID(int) { return 0; }
  virtual int getSecondaryID(int arg) { return getRenderID(arg); }
  // Non-zero when getObjectID and getMaterialID name the hit's object and
  // material (matte and id channels compare them). getMaterialID answers the
  // material id of the surface at rc's hit point (a mesh's face id); 0 where
  // the surface has none.
  virtual int hasIDs(const LumoContext &) { return 0; }
  virtual int getMaterialID(const LumoContext &) { return 0; }
};

// Id 0xFFFF0003, no name: what a material tells the shading about its
// surface (LumoContext::surfaceProperties answers it). matte is non-zero for
// a matte surface, one that camera rays see as a hole with its shadows.
class DefaultLumoSurfaceProperties : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_DEFAULT_LUMO_SURFACE_PROPERTIES; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  int matte = 0;
};

// EXT_LIGHT_LIST: the lights that shine on the geometry (not owned; null for
// all lights of the scene).
class LightListInterface : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_LIGHT_LIST; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_LIGHT_LIST"; }
  virtual LUtils::Table<LUtils::LightInterface *> *getLightList() = 0;
};

// EXT_MAPPED_SURFACE: the mapping frame of a texture channel at the hit,
// written into out and returned (the world-to-uvw matrix and the uvw point).
class MappedSurface : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_MAPPED_SURFACE; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_MAPPED_SURFACE"; }
  virtual LUtils::Transform &getMapping(LUtils::Transform &out, const LumoContext &rc, int channel) = 0;
};

// EXT_SURFACE_INFO: what a mesh knows of the hit face. Operations keep this order.
class SurfaceInfoInterface : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_SURFACE_INFO; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_SURFACE_INFO"; }
  virtual int getSurfaceMtlID(const LumoContext &rc) = 0;
  virtual int getSurfaceTag(const LumoContext &rc) = 0;
  // All three edges visible.
  virtual int getSurfaceEdgeVisibility(const LumoContext &) { return 7; }
  // The face's box as minimum then maximum corner; the unit box here.
  virtual float *getSurfaceBBox(float *out, const LumoContext &) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = out[4] = out[5] = 1.0f;
    return out;
  }
};

} // namespace LumoSDK
