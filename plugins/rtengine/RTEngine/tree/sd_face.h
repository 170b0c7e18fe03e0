// SDFace: a triangle of the engine's tree, as the ray server stores it: its
// emitter, the tag every hit on it reports, and its first vertex with the two
// others (edges from the first once the build has prepared it).
#pragma once

#include <cstdint>

#include "lumo/geometry/generic_primitive.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree_fwd.h"

namespace LUtils {
inline namespace RTEngineTree {

// What the ray server hands the tree for one triangle.
struct SDFaceRecord {
  GeometryGenerator *owner = nullptr;
  int32_t tag = 0;
  int32_t unset = 0;
  float vertices[9] = {};
};

// Filled on the build's thread, then only read (by every render thread at
// once). The owner fills hit records (GeometryGenerator::fillHit forwards to
// it); the normals are e1 x e2, not unit length.
struct SDFace : public GenericPrimitive {
  static constexpr int kPrimitiveType = 256;

  int32_t tag = 0;
  int32_t unset = 0;
  Vector p0{0.0f, 0.0f, 0.0f};
  // The second and third vertex while the face waits in the store; the edges
  // from p0 after the build has prepared it.
  Vector e1{0.0f, 0.0f, 0.0f};
  Vector e2{0.0f, 0.0f, 0.0f};

  int objectSize() override { return int(sizeof(SDFace)); }
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &) override { return out = crossf(e1, e2); }
  Vector &getGeomNormal(Vector &out, const RayHit &) override { return out = crossf(e1, e2); }
  int getPrimitiveType() override { return kPrimitiveType; }
};

} // namespace RTEngineTree
} // namespace LUtils
