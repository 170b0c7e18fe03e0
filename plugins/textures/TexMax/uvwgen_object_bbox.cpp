// The object frame of the hit scaled into the box of its geometry; a flat
// axis maps to 0 with no derivative.
#include "plugins/textures/TexMax/uvwgen_object_bbox.h"

#include <cmath>

#include "lumo/shading/shade_data.h"
#include "plugins/textures/base/shading_point.h"

namespace LumoTextures {

// Maps the shading point into a box by subtracting the minimum corner and dividing by the size,
// axis by axis. The transform starts from the object frame, or from the world frame without an
// object mapping, and the box comes from the surface data of the hit, whose interface id is
// checked before the cast.
void hitObjectBox(const LumoContext &rc, float box[6]) {
  auto *data = static_cast<LUtils::PluginBase *>(rc.hitSurfaceData);
  LUtils::PluginInterface *i = data ? data->newInterface(LUtils::EXT_SURFACE_INFO) : nullptr;
  if (i && i->getInterfaceID() == LUtils::EXT_SURFACE_INFO) {
    static_cast<LumoSDK::SurfaceInfoInterface *>(i)->getSurfaceBBox(box, rc);
    return;
  }
  box[0] = box[1] = box[2] = 0.0f;
  box[3] = box[4] = box[5] = 1.0f;
}

Transform UVWGenObjectBBox::getRawUVWTransform(const LumoContext &rc, bool &valid) {
  valid = true;
  Transform T(1);
  T.offs = shadingPoint(rc);
  if (ObjectShadeInstance *obj = objectMapping(rc)) {
    const Vector axes[3] = {Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)};
    // Each T.m[c] is world axis c seen in object space, so component i of all three belongs to
    // object axis i and shares its scale below.
    for (int c = 0; c < 3; c++) obj->worldToObjectVector(T.m[c], rc, axes[c]);
    Vector p;
    T.offs = obj->worldToObjectPoint(p, rc, shadingPoint(rc));
  }
  float box[6];
  hitObjectBox(rc, box);
  for (int i = 0; i < 3; i++) {
    const float size = box[3 + i] - box[i];
    if (std::fabs(size) < 1e-12f) {
      T.offs[i] = 0.0f;
      for (int c = 0; c < 3; c++) T.m[c][i] = 0.0f;
    } else {
      // A box from 2 to 6 puts a point at 3 at 0.25.
      T.offs[i] = (T.offs[i] - box[i]) / size;
      for (int c = 0; c < 3; c++) T.m[c][i] /= size;
    }
  }
  return T;
}

} // namespace LumoTextures
