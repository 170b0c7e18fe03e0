// UVWGenObjectBBox: the shading point's place inside its object's own
// bounding box, 0 to 1 along each object axis.
#pragma once

#include "plugins/textures/base/uvwgen_base.h"

namespace LumoTextures {

// Without an object mapping the world point is used, without a geometry box
// the unit box; the mapping is always valid.
class UVWGenObjectBBox : public UVWGenBase {
public:
  explicit UVWGenObjectBBox(LumoPluginDesc *desc) : UVWGenBase(desc) {}
  Transform getRawUVWTransform(const LumoContext &rc, bool &valid) override;
};

// The box of the hit's geometry, minimum then maximum corner; the unit box
// when the hit's shade data give none.
void hitObjectBox(const LumoContext &rc, float box[6]);

} // namespace LumoTextures
