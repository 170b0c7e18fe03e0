// BaseMeshShadeData<k> and BaseMeshShadeInstance<k>: what a hit on a triangle
// mesh answers the shading, static (k = 0, sample 0) or moving (k = 1, two
// samples blended at the ray's time): mapping frames, face information,
// rounded-edge normals, object points and normals, velocity, reference points.
#pragma once

#include <cstdint>

#include "plugins/geometry/base/base_mesh_instance.h"
#include "plugins/sdk/base_shade_data.h"
#include "plugins/sdk/base_shade_instance.h"
#include "plugins/sdk/chamfered_edges.h"
#include "plugins/sdk/referenced_surface.h"

namespace LUtils {

// The mesh data of a hit at the context's ray time: the sample's (static: 0;
// moving: the ray time's segment, as the transforms blend), the next sample's
// (its own data where the next one differs in counts) and the fraction
// between them, all measured on the real sample times.
struct MeshSampleAt {
  int index;
  float f;
  MeshInfo *mesh;
  MeshInfo *next;
};

template <int k> inline MeshSampleAt meshSampleAt(const BaseMeshInstance *inst, const LumoContext &rc) {
  if (k == 0 || inst->numSamples < 2) return {0, 0.0f, inst->sampleMesh(0), inst->sampleMesh(0)};
  const LumoSDK::SampleTime st = inst->sampleTime(rc.rayTime);
  return {st.segment, st.fraction, inst->sampleMesh(st.segment), inst->nextSampleMesh(st.segment)};
}

// Whether the context's face lies within mesh; every face answer checks it so
// that a stray context reads nothing outside the mesh data.
inline bool hasFace(MeshInfo *mesh, const LumoContext &rc) {
  return mesh && rc.hit.faceIndex >= 0 && rc.hit.faceIndex < mesh->getNumFaces();
}

inline Vector weightsOf(const LumoContext &rc) {
  return Vector(rc.hit.weights[0], rc.hit.weights[1], rc.hit.weights[2]);
}

// n / |n|; a zero vector stays zero.
inline Vector unitOrZero(const Vector &n) {
  const float l = n.length();
  return l > 0.0f ? n / l : n;
}

// The velocity of the hit's point of the undisplaced mesh, in world units per
// unit of sample time; zero for the static form and for samples at equal times.
template <int k> inline Vector meshHitVelocity(const BaseMeshInstance *in, const LumoContext &rc) {
  if (k == 0 || in->numSamples < 2) return Vector(0.0f, 0.0f, 0.0f);
  const MeshSampleAt s = meshSampleAt<k>(in, rc);
  const double dt = in->times[s.index + 1] - in->times[s.index];
  if (!(dt > 0.0) || !hasFace(s.mesh, rc) || !hasFace(s.next, rc)) return Vector(0.0f, 0.0f, 0.0f);
  const Vector w = weightsOf(rc);
  const Vector p0 = in->tm[s.index] * s.mesh->getSurfacePoint(rc.hit.faceIndex, w);
  const Vector p1 = in->tm[s.index + 1] * s.next->getSurfacePoint(rc.hit.faceIndex, w);
  return (p1 - p0) / float(dt);
}

// Owned by the triangle generator of its sample or interval; read from many
// render threads at once between compile and clear, without locks.
template <int k>
class BaseMeshShadeData : public LumoSDK::BaseShadeData,
                          public LumoSDK::MappedSurface,
                          public LumoSDK::SurfaceInfoInterface,
                          public ChamferedEdgesInterface {
public:
  BaseMeshShadeData(int sampleIndex, BaseMeshInstance *instance)
      : LumoSDK::BaseShadeData(instance), sampleIndex(sampleIndex), meshInstance(instance) {}

  PluginInterface *newInterface(uint64_t id) override {
    // The render id's interface, which the core asks for at every hit, first.
    if (id == EXT_DEFAULT_LUMO_SHADE_DATA) return LumoSDK::BaseShadeData::newInterface(id);
    if (id == EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
    if (id == EXT_SURFACE_INFO) return static_cast<LumoSDK::SurfaceInfoInterface *>(this);
    if (id == EXT_CHAMFERED_EDGES) return static_cast<ChamferedEdgesInterface *>(this);
    return LumoSDK::BaseShadeData::newInterface(id);
  }

  // The world-to-uvw derivatives and uvw point of the channel: identity and
  // zero without it.
  Transform &getMapping(Transform &out, const LumoContext &rc, int channel) override {
    const BaseMeshInstance *in = meshInstance;
    if (k == 0 || in->numSamples < 2) {
      out = mappingOf(in->firstSampleMesh(0), rc, channel, in->itm[0].m);
      return out;
    }
    const MeshSampleAt s = meshSampleAt<k>(in, rc);
    const Transform a = mappingOf(s.mesh, rc, channel, in->itm[s.index].m);
    const Transform b = mappingOf(s.next, rc, channel, in->itm[s.index + 1].m);
    out = a * (1.0f - s.f) + b * s.f;
    return out;
  }

  int getSurfaceMtlID(const LumoContext &rc) override {
    MeshInfo *m = meshSampleAt<k>(meshInstance, rc).mesh;
    return hasFace(m, rc) ? m->getFaceMtlID(rc) : 0;
  }
  int getSurfaceTag(const LumoContext &rc) override {
    MeshInfo *m = meshSampleAt<k>(meshInstance, rc).mesh;
    return hasFace(m, rc) ? m->getFaceTag(rc) : 0;
  }
  int getSurfaceEdgeVisibility(const LumoContext &rc) override {
    MeshInfo *m = meshSampleAt<k>(meshInstance, rc).mesh;
    return hasFace(m, rc) ? m->getEdgeVisibility(rc.hit.faceIndex) : 7;
  }
  // The object-space box of sample 0's vertices, minimum then maximum.
  float *getSurfaceBBox(float *out, const LumoContext &) override {
    StaticBox box;
    box.min = Vector(1e20f, 1e20f, 1e20f);
    box.max = Vector(-1e20f, -1e20f, -1e20f);
    if (MeshInfo *m = meshInstance->sampleMesh(0)) m->getBBox(box);
    for (int i = 0; i < 3; i++) {
      out[i] = box.min[i];
      out[3 + i] = box.max[i];
    }
    return out;
  }

  Vector &getChamferedNormal(Vector &out, const LumoContext &rc, float radius) override {
    const BaseMeshInstance *in = meshInstance;
    const MeshSampleAt s = meshSampleAt<k>(in, rc);
    if (!hasFace(s.mesh, rc)) return out = Vector(0.0f, 0.0f, 0.0f);
    const Vector w = weightsOf(rc);
    Vector n = in->nm[s.index] * s.mesh->getRoundedNormal(rc.hit.faceIndex, w, radius, 1);
    if (k != 0 && in->numSamples > 1) {
      const Vector n1 = in->nm[s.index + 1] * s.next->getRoundedNormal(rc.hit.faceIndex, w, radius, 1);
      n = n * (1.0f - s.f) + n1 * s.f;
    }
    const float l = n.length();
    if (l > 1e-12f) n = n / l;
    return out = rc.backSide ? -n : n;
  }

  int sampleIndex;
  BaseMeshInstance *meshInstance;

private:
  static Transform mappingOf(MeshInfo *mesh, const LumoContext &rc, int channel, const Matrix &inverse) {
    if (!hasFace(mesh, rc)) return Transform(Matrix(1), Vector(0.0f, 0.0f, 0.0f));
    Vector uvw(0.0f, 0.0f, 0.0f);
    const Transform r = mesh->getUVWTransform(uvw, rc, channel, inverse);
    return Transform(r.m, uvw);
  }
};

// Owned like the shade data. The transforms and the world point are the
// base's; the object point, the velocity and the normals come from the mesh.
template <int k> class BaseMeshShadeInstance : public LumoSDK::BaseShadeInstance<k>, public ReferencedSurface {
public:
  BaseMeshShadeInstance(int sampleIndex, BaseMeshInstance *instance)
      : LumoSDK::BaseShadeInstance<k>(sampleIndex, instance), meshInstance(instance) {}

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_DEFAULT_LUMO_SHADE_INSTANCE) return static_cast<LumoSDK::DefaultLumoShadeInstance *>(this);
    if (id == EXT_OBJECT_SHADE_INSTANCE) return static_cast<LumoSDK::ObjectShadeInstance *>(this);
    if (id == EXT_REFERENCED_SURFACE)
      return meshInstance->referenceMesh ? static_cast<ReferencedSurface *>(this) : nullptr;
    return LumoSDK::LumoShadeInstance::newInterface(id);
  }

  // The hit point on the sample's mesh, object space.
  Vector &getObjectPoint(Vector &out, const LumoContext &rc) override {
    const MeshSampleAt s = meshSampleAt<k>(meshInstance, rc);
    if (!hasFace(s.mesh, rc)) return out = Vector(0.0f, 0.0f, 0.0f);
    return out = s.mesh->getSurfacePoint(rc.hit.faceIndex, weightsOf(rc));
  }

  // World units per unit of sample time; zero for the static form and for
  // samples at equal times.
  Vector &getVelocity(Vector &out, const LumoContext &rc) override {
    return out = meshHitVelocity<k>(meshInstance, rc);
  }

  // Space 1: the world of sample 0; space 0: the base transform's. Unit
  // length (zero stays zero), negated on the back side.
  Vector &getNormal(Vector &out, const LumoContext &rc, int space) override {
    const MeshSampleAt s = meshSampleAt<k>(meshInstance, rc);
    if (!hasFace(s.mesh, rc)) return out = Vector(0.0f, 0.0f, 0.0f);
    return out = placeNormal(rc, s.mesh->getSmoothNormal(rc.hit.faceIndex, weightsOf(rc)), space);
  }
  Vector &getGeomNormal(Vector &out, const LumoContext &rc, int space) override {
    const MeshSampleAt s = meshSampleAt<k>(meshInstance, rc);
    if (!hasFace(s.mesh, rc)) return out = Vector(0.0f, 0.0f, 0.0f);
    return out = placeNormal(rc, s.mesh->getFaceNormal(rc.hit.faceIndex), space);
  }

  // The context's world point without reference mesh data.
  Vector &getReferencePoint(Vector &out, const LumoContext &rc) override {
    MeshInfo *ref = meshInstance->referenceMesh;
    if (!hasFace(ref, rc)) return out = rc.hitPoint;
    return out = meshInstance->referenceTransform * ref->getSurfacePoint(rc.hit.faceIndex, weightsOf(rc));
  }

  BaseMeshInstance *meshInstance;

private:
  Vector placeNormal(const LumoContext &rc, const Vector &n, int space) const {
    const Matrix &m = space != 0 ? meshInstance->nm[0] : meshInstance->refNM;
    const Vector u = unitOrZero(m * n);
    return rc.backSide ? -u : u;
  }
};

} // namespace LUtils
