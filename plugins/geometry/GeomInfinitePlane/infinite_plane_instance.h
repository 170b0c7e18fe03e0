// InfinitePlaneInstance: one placement of an infinite plane, which registers
// its own world-space plane and answers every shading question of its hits.
#pragma once

#include <cstdint>

#include "lumo/geometry/geometry_generator.h"
#include "lumo/geometry/static_geom_source.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shade_instance.h"
#include "lumo/shading/shadeable.h"
#include "plugins/geometry/GeomInfinitePlane/plane_primitive.h"
#include "plugins/sdk/node_shadeable.h"

namespace LUtils {

// The plane as the plug-in's parameters give it, in object space.
struct ObjectPlane {
  Vector origin;
  Vector normal;
};

// Each instance owns the world-space plane it registers, so that several
// placements of one plug-in, or several compiles, never move a shared plane.
// The plane is not motion blurred: only the first transform of a frame counts.
// Compile runs on the compile thread; the hit fills and shading answers run
// on many render threads at once and only read. The placement values are
// borrowed; the object plane is the creating plug-in's, read at compile.
class InfinitePlaneInstance final : public LumoStaticGeometry,
                                    public LumoSDK::NodeShadeable,
                                    public GeometryGenerator,
                                    public LumoSDK::LumoShadeData,
                                    public LumoSDK::MappedSurface,
                                    public LumoSDK::LumoShadeInstance,
                                    public LumoSDK::DefaultLumoShadeData,
                                    public LumoSDK::DefaultLumoShadeInstance,
                                    public LumoSDK::ObjectShadeInstance,
                                    public LumoSDK::LightListInterface {
public:
  InfinitePlaneInstance(const ObjectPlane *objectPlane, MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                        VolumetricInterface *volume, Table<LightInterface *> *lights, const Transform &baseTransform,
                        int objectID);

  // The mapped-surface, BSDF, shade-data, object and default shade-instance
  // parts and the light list; null for anything else.
  PluginInterface *newInterface(uint64_t id) override;

  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  // Places the plane by tm and registers it with the renderer's ray server
  // (when there is one).
  void compileForTransform(LumoRenderer *renderer, const Transform &tm);
  int clearGeometry(LumoRenderer *) override { return 0; }
  void updateInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID, VolumetricInterface *volume,
                      Table<LightInterface *> *lights, int objectID) override;

  // GeometryGenerator: the hit records of the plane, for a ray or the
  // bundle's current ray alike.
  Vector &getGeomNormal(Vector &out, const RayHit &) override { return out = plane.normal; }
  Vector &getNormal(Vector &out, const RayHit &) override { return out = plane.normal; }
  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  // MappedSurface: the object-to-world transform, whatever the channel.
  Transform &getMapping(Transform &out, const LumoContext &rc, int channel) override;

  // DefaultLumoShadeData.
  int getRenderID(int) override { return renderID; }
  int queryMaterialInt(int arg) override { return materialInt(arg); }
  int isVisible(int) override { return 1; }
  int getObjectID(int) override { return objectID; }
  // The object id names the hit's object for the id and matte channels.
  int hasIDs(const LumoContext &) override { return 1; }

  // DefaultLumoShadeInstance: world space, as the hit record has it.
  Vector &getPoint(Vector &out, const LumoContext &rc, int) override { return out = rc.hitPoint; }
  Vector &getDirection(Vector &out, const LumoContext &rc, int) override { return out = rc.unitDirection; }
  Vector &getNormal(Vector &out, const LumoContext &, int) override { return out = plane.normal; }
  Vector &getGeomNormal(Vector &out, const LumoContext &, int) override { return out = plane.normal; }

  // ObjectShadeInstance.
  Vector &getObjectPoint(Vector &out, const LumoContext &rc) override { return out = worldToObject * rc.hitPoint; }
  Vector &worldToObjectVector(Vector &out, const LumoContext &, const Vector &v) override {
    return out = worldToObject.m * v;
  }
  Vector &worldToObjectPoint(Vector &out, const LumoContext &, const Vector &p) override {
    return out = worldToObject * p;
  }
  Vector &objectToWorldVector(Vector &out, const LumoContext &, const Vector &v) override {
    return out = objectToWorld.m * v;
  }
  Vector &objectToWorldPoint(Vector &out, const LumoContext &, const Vector &p) override {
    return out = objectToWorld * p;
  }
  Vector &getVelocity(Vector &out, const LumoContext &) override { return out = Vector(0.0f, 0.0f, 0.0f); }
  Vector &getWorldPoint(Vector &out, const LumoContext &rc) override { return out = rc.hitPoint; }

  Table<LightInterface *> *getLightList() override { return lights; }

  // The world-space plane registered by the last compile.
  const PlanePrimitive &worldPlane() const { return plane; }

private:
  int fill(GenericPrimitive *prim, int hitID, const Vector &origin, const Vector &dir, double dist,
           IntersectionData &hit);

  Transform objectToWorld{1};
  Transform worldToObject{1};
  VolumetricInterface *volume;
  Table<LightInterface *> *lights;
  Transform baseTransform;
  int renderID;
  int objectID;
  const ObjectPlane *objectPlane;
  PlanePrimitive plane;
};

} // namespace LUtils
