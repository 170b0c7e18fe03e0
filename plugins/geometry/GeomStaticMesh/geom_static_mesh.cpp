// GeomStaticMesh: parameter table, interface answers and the per-time cache
// of mesh data holders.
#include "plugins/geometry/GeomStaticMesh/geom_static_mesh.h"

#include <cmath>

#include "plugins/geometry/GeomStaticMesh/mesh_instance.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

// Declares the parameters of an explicit triangle mesh, answers interface queries, makes its
// render instances and shares loaded mesh data among users of the same time. getMeshInfo searches
// the cache by time and loads on a miss, and releaseMeshInfo drops one use and deletes the data
// with the last. Each getMeshInfo therefore needs one matching release.
void GeomStaticMesh::params(LumoSDK::Params<GeomStaticMesh> p) {
  using M = GeomStaticMesh;
  using LumoSDK::listOf;
  p.add("vertices", &M::vertices, listOf(paramtype_vector));
  p.add("faces", &M::faces, listOf(paramtype_int));
  p.add("normals", &M::normals, listOf(paramtype_vector));
  p.add("faceNormals", &M::faceNormals, listOf(paramtype_int));
  p.add("map_channels", &M::mapChannels, listOf(paramtype_list),
        "A list of mapping channels; each channel itself is a list of 3 elements - the channel index, the channel "
        "vertices and the channel faces.");
  p.add("edge_visibility", &M::edgeVisibility, listOf(paramtype_int),
        "A list of edge visibility flags, each integer in the list has edge visibility information for 10 "
        "consecutive faces");
  p.add("face_mtlIDs", &M::faceMtlIDs, listOf(paramtype_int), "Material IDs for each face");
  p.add("smooth_derivs", &M::smoothDerivs, listOf(paramtype_list),
        "A list of mapping channels with smooth derivs; this can also be a single boolean value to specify whether "
        "all channels are smooth.");
  p.add("weld_threshold", &M::weldThreshold, LumoSDK::valueOf(paramtype_float),
        "If this parameter is present, the vertices of the mesh which are within the given threshold of one another "
        "will be welded");
  p.add("reference_mesh", &M::referenceMesh, LumoSDK::plugin(EXT_STATIC_GEOM_SOURCE),
        "The reference mesh which is used to calculate the uvw coordinates when a 3d placement is used.");
  p.add("reference_transform", &M::referenceTransform, Transform(1), "The transform of the reference mesh.");
  p.add("primary_visibility", &M::primaryVisibility, true,
        "If off shading an intersection with this mesh will not generate a gbuffer.");
}

// Each cast selects the base subobject for the id asked for; with several bases their addresses
// can differ, so returning a plain this pointer would not do. Other ids go to the base class.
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
  // A null base transform means identity.
  return new MeshInstance(static_cast<LumoSDK::LumoStaticGeomSource *>(this), material, bsdf, renderID, volume, lights,
                          baseTransform ? *baseTransform : Transform(1), objectID);
}

MeshInfo *GeomStaticMesh::getMeshInfo(double time) {
  // Times match when they differ by less than 1e-6: a request for 1.0000005 gets data loaded for
  // 1.0, while 1.00001 loads its own.
  const double tolerance = double(1e-6f);
  int freeSlot = -1;
  for (int i = 0; i < meshInfoCache.count(); i++) {
    MeshInfoTime *m = meshInfoCache[i];
    if (!m) {
      // Only the first empty slot is remembered, and the search goes on because a match may still
      // follow it.
      if (freeSlot < 0) freeSlot = i;
      continue;
    }
    if (std::fabs(m->getTime() - time) < tolerance) {
      m->useCount++;
      return m;
    }
  }
  MeshParamHandles h;
  h.vertices = vertices.get();
  h.faces = faces.get();
  h.normals = normals.get();
  h.faceNormals = faceNormals.get();
  h.mapChannels = mapChannels.get();
  h.edgeVisibility = edgeVisibility.get();
  h.faceMtlIDs = faceMtlIDs.get();
  h.smoothDerivs = smoothDerivs.get();
  h.weldThreshold = weldThreshold.get();
  h.referenceMesh = referenceMesh.get();
  h.referenceTransform = referenceTransform.param.get();
  // Load warnings name the mesh as the scene does.
  h.name = getName() ? getName() : "";
  MeshInfoTime *m = new MeshInfoTime(h, time);
  // Refilling an emptied slot keeps the cache from growing as times come and go.
  if (freeSlot >= 0) {
    meshInfoCache[freeSlot] = m;
  } else {
    try {
      meshInfoCache.append(m);
    } catch (...) {
      // Until the append succeeds nothing else holds the new data, so it is deleted here before
      // the exception continues.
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
        // The slot is emptied, not removed, so the other entries keep their positions and
        // getMeshInfo can refill it.
        meshInfoCache[i] = nullptr;
      }
      return;
    }
  }
  // Data found in no slot has no use count to drop, so a single release deletes it.
  delete info;
}

namespace {
struct GeomStaticMeshDesc : LumoSDK::TypeDesc<GeomStaticMesh> {
  GeomStaticMeshDesc() : TypeDesc("GeomStaticMesh", 0x77742AB4u, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomStaticMesh", "Static mesh plugin for Lumo", GeomStaticMeshDesc);
} // namespace

} // namespace LUtils
