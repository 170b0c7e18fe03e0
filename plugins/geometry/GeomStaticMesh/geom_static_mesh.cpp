// GeomStaticMesh: parameter table, interface answers and the per-time cache
// of mesh data holders.
#include "plugins/geometry/GeomStaticMesh/geom_static_mesh.h"

#include <cmath>

#include "plugins/geometry/GeomStaticMesh/mesh_instance.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

GeomStaticMeshParams::GeomStaticMeshParams() {
  addParam("vertices", paramtype_vector, 0);
  addParam("faces", paramtype_int, 0);
  addParam("normals", paramtype_vector, 0);
  addParam("faceNormals", paramtype_int, 0);
  addParam("map_channels", paramtype_list, 0,
           "A list of mapping channels; each channel itself is a list of 3 elements - the channel index, the "
           "channel vertices and the channel faces.");
  addParam("edge_visibility", paramtype_int, 0,
           "A list of edge visibility flags, each integer in the list has edge visibility information for 10 "
           "consecutive faces");
  addParam("face_mtlIDs", paramtype_int, 0, "Material IDs for each face");
  addParam("smooth_derivs", paramtype_list, 0,
           "A list of mapping channels with smooth derivs; this can also be a single boolean value to specify "
           "whether all channels are smooth.");
  addParam("weld_threshold", paramtype_float, -1,
           "If this parameter is present, the vertices of the mesh which are within the given threshold of one "
           "another will be welded");
  addParamPlugin("reference_mesh", EXT_STATIC_GEOM_SOURCE, -1,
                 "The reference mesh which is used to calculate the uvw coordinates when a 3d placement is used.");
  addParamTransform("reference_transform", Transform(1), -1, "The transform of the reference mesh.");
  addParamBool("primary_visibility", 1, -1, "If off shading an intersection with this mesh will not generate a gbuffer.");
}

GeomStaticMesh::GeomStaticMesh(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {
  if (paramList) paramList->setParamCache("primary_visibility", &primaryVisibility);
}

PluginInterface *GeomStaticMesh::newInterface(uint64_t id) {
  if (id == EXT_PRIMARY_VISIBILITY) return static_cast<PrimaryVisibilityInterface *>(this);
  if (id == EXT_MESH_INFO) return static_cast<MeshInfoInterface *>(this);
  if (id == EXT_STATIC_GEOM_SOURCE) return static_cast<StaticGeomSourceInterface *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return Plugin::newInterface(id);
}

LumoStaticGeometry *GeomStaticMesh::newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                                VolumetricInterface *volume, Table<LightInterface *> *lights,
                                                const Transform *baseTransform, int objectID) {
  return new MeshInstance(static_cast<LumoSDK::LumoStaticGeomSource *>(this), material, bsdf, renderID, volume,
                          lights, baseTransform ? *baseTransform : Transform(1), objectID);
}

MeshInfo *GeomStaticMesh::getMeshInfo(double time) {
  const double tolerance = double(1e-6f);
  int freeSlot = -1;
  for (int i = 0; i < meshInfoCache.count(); i++) {
    MeshInfoTime *m = meshInfoCache[i];
    if (!m) {
      if (freeSlot < 0) freeSlot = i;
      continue;
    }
    if (std::fabs(m->getTime() - time) < tolerance) {
      m->useCount++;
      return m;
    }
  }
  MeshParamHandles h;
  if (paramList) {
    h.vertices = paramList->getParam("vertices");
    h.faces = paramList->getParam("faces");
    h.normals = paramList->getParam("normals");
    h.faceNormals = paramList->getParam("faceNormals");
    h.mapChannels = paramList->getParam("map_channels");
    h.edgeVisibility = paramList->getParam("edge_visibility");
    h.faceMtlIDs = paramList->getParam("face_mtlIDs");
    h.smoothDerivs = paramList->getParam("smooth_derivs");
    h.weldThreshold = paramList->getParam("weld_threshold");
    h.referenceMesh = paramList->getParam("reference_mesh");
    h.referenceTransform = paramList->getParam("reference_transform");
  }
  h.name = instanceName;
  MeshInfoTime *m = new MeshInfoTime(h, time);
  if (freeSlot >= 0) {
    meshInfoCache[freeSlot] = m;
  } else {
    try {
      meshInfoCache.append(m);
    } catch (...) {
      delete m;
      throw;
    }
  }
  return m;
}

void GeomStaticMesh::releaseMeshInfo(MeshInfo *info) {
  if (!info) return;
  for (int i = 0; i < meshInfoCache.count(); i++) {
    if (meshInfoCache[i] == info) {
      if (--meshInfoCache[i]->useCount <= 0) {
        delete meshInfoCache[i];
        meshInfoCache[i] = nullptr;
      }
      return;
    }
  }
  delete info;
}

namespace {
struct GeomStaticMeshDesc : LumoSDK::TypeDesc<GeomStaticMesh, GeomStaticMeshParams> {
  GeomStaticMeshDesc() : TypeDesc("GeomStaticMesh", 0x77742AB4u, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomStaticMesh", "Static mesh plugin for Lumo", GeomStaticMeshDesc);
} // namespace

} // namespace LUtils
