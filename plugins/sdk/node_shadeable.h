// NodeShadeable: a render instance's shading by what its node gave it, the
// material or else the BSDF (a node given a BRDF has the BSDF alone).
#pragma once

#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "lumo/shading/shadeable.h"

namespace LumoSDK {

// Called from render threads; nothing here locks or allocates. The material
// and BSDF are the node's, borrowed for the instance's life. Without either
// there is no sampler and the shading is the empty result (black,
// transparency black, alpha white).
class NodeShadeable : public LUtils::BSDFShadeable {
public:
  NodeShadeable(LUtils::MaterialInterface *material, LUtils::BSDFInterface *bsdf) : material(material), bsdf(bsdf) {}

  void shade(LUtils::LumoContext &rc) override {
    if (material) material->shade(rc);
    else BSDFShadeable::shade(rc);
  }
  LUtils::BSDFSampler *newBSDF(LUtils::LumoContext &rc, int flags) override {
    return bsdf ? bsdf->newBSDF(rc, flags) : nullptr;
  }
  void deleteBSDF(LUtils::LumoContext &rc, LUtils::BSDFSampler *sampler) override {
    if (bsdf) bsdf->deleteBSDF(rc, sampler);
  }
  // The material's queryInt; 0 without a material.
  int materialInt(int arg) { return material ? material->queryInt(arg) : 0; }

  LUtils::MaterialInterface *material;
  LUtils::BSDFInterface *bsdf;
};

} // namespace LumoSDK
