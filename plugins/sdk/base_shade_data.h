// BaseShadeData: the shade data of a render instance, answering the hit's
// shading, BSDF, ids and light list from the instance's placement values.
#pragma once

#include <cstdint>

#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"
#include "plugins/sdk/base_instance.h"

namespace LumoSDK {

using LUtils::BSDFShadeable;
using LUtils::LumoContext;
using LUtils::Shadeable;

// The render instance owns its shade data and outlives every render thread's
// use of it; nothing here locks or allocates. Missing material, BSDF or light
// list give the core's BSDF shading, a null sampler, 0 and null. Each
// interface part keeps its own id, name and getPlugin.
class BaseShadeData : public BSDFShadeable,
                      public LumoShadeData,
                      public DefaultLumoShadeData,
                      public LightListInterface {
public:
  explicit BaseShadeData(BaseInstance *instance) : instance(instance) {}

  void shade(LumoContext &rc) override {
    if (instance->material) instance->material->shade(rc);
    else BSDFShadeable::shade(rc);
  }
  LUtils::BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    return instance->bsdf ? instance->bsdf->newBSDF(rc, flags) : nullptr;
  }
  void deleteBSDF(LumoContext &rc, LUtils::BSDFSampler *bsdf) override {
    if (instance->bsdf) instance->bsdf->deleteBSDF(rc, bsdf);
  }

  int getRenderID(int) override { return instance->renderID; }
  int queryMaterialInt(int arg) override { return instance->material ? instance->material->queryInt(arg) : 0; }
  int isVisible(int) override { return instance->visible; }
  int getObjectID(int) override { return instance->objectID; }
  int hasIDs(const LumoContext &) override { return 1; }
  // The material id of the face hit, from the geometry's surface
  // information (a mesh's face_mtlIDs), whether a material or a BSDF shades
  // it; 0 for a surface without that information.
  int getMaterialID(const LumoContext &rc) override {
    auto *info = static_cast<SurfaceInfoInterface *>(newInterface(LUtils::EXT_SURFACE_INFO));
    return info ? info->getSurfaceMtlID(rc) : 0;
  }

  LUtils::Table<LUtils::LightInterface *> *getLightList() override { return instance->lights; }

  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_BSDF) return static_cast<LUtils::BSDFInterface *>(this);
    if (id == LUtils::EXT_DEFAULT_LUMO_SHADE_DATA) return static_cast<DefaultLumoShadeData *>(this);
    if (id == LUtils::EXT_LIGHT_LIST) return static_cast<LightListInterface *>(this);
    return LumoShadeData::newInterface(id);
  }

  BaseInstance *instance;
};

} // namespace LumoSDK
