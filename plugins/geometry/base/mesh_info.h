// MeshInfo: the mesh data of one time sample as geometry plug-ins read it, and
// MeshInfoInterface (EXT_MESH_INFO), through which a mesh source hands it out.
#pragma once

#include <cstdint>

#include "lumo/geometry/boxes.h"
#include "lumo/interface_ids.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoContext;
class ProgressCallback;
class PluginBase;
class ThreadManager;
struct IntersectionData;
namespace mesh {
class MapChannel; // distinct from the parameter lists' LUtils::MapChannel
}
class MeshShader;

// Validity bits of one face, recorded by load (see getFaceValidity).
enum MeshFaceValidity {
  meshface_vertices = 1, // its three vertex indices name vertices
  meshface_normals = 2,  // its three face-normal indices name normals
};

// Mesh data of one time sample. load runs on the compile thread; every query
// may then come from any render thread until the next load. Queries do not
// check face or channel numbers: callers pass 0 <= face < getNumFaces().
// Faces recorded invalid at load answer zero vectors and never make the
// holder read outside its arrays. The virtual operations keep this order:
// separately built code calls them by position.
class MeshInfo {
public:
  virtual ~MeshInfo() = default;
  // Reads and checks the parameters at the holder's time; warnings go to log
  // (nothing is printed without one).
  virtual void load(ProgressCallback *log) = 0;
  virtual int getNumVertices() = 0;
  virtual int getNumFaces() = 0;
  virtual int getNumNormals() = 0;
  virtual Vector *getVertices() = 0;
  virtual Vector *getNormals() = 0;
  // Three vertex indices per face.
  virtual int *getFaces() = 0;
  // Three normal indices per face, or null.
  virtual int *getFaceNormals() = 0;
  // Object-space box of all vertices; inverted (min 1e20, max -1e20) when empty.
  virtual void getBBox(StaticBox &box) = 0;
  virtual int getNumMapChannels() = 0;
  virtual mesh::MapChannel *getMapChannel(int channel) = 0;
  // Edge flags of face f in the low three bits (bits above are not cleared).
  virtual int getEdgeVisibility(int face) = 0;
  virtual int getEdgeVisible(int face, int edge) = 0;
  virtual void getMovingDisplacedBBox(MovingBox &box, const Vector &lower, const Vector &upper, int useVertexNormals,
                                      double t0, double t1, const Transform &tm0, const Transform &tm1,
                                      const Matrix &nm0, const Matrix &nm1, MeshInfo *end) = 0;
  virtual void getDisplacedBBox(StaticBox &box, const Vector &lower, const Vector &upper, const Transform &tm,
                                const Matrix &nm, int useVertexNormals) = 0;
  // (B - A) x (C - A), not normalized.
  virtual Vector getFaceNormal(int face) = 0;
  virtual Vector getCornerNormal(int face, int corner, int useVertexNormals) = 0;
  virtual Vector getSmoothNormal(int face, const Vector &bary) = 0;
  virtual Vector getSurfacePoint(int face, const Vector &bary) = 0;
  virtual Transform getUVWTransform(Vector &uvw, const LumoContext &rc, int channelId, const Matrix &g) = 0;
  virtual int getFaceMtlID(const LumoContext &rc) = 0;
  virtual int getFaceTag(const LumoContext &rc) = 0;
  virtual Vector getRoundedNormal(int face, const Vector &bary, float radius, int withFaceNormal) = 0;
  // Sets rc to the point of face at weights bary, placed by tm and nm, as hit
  // by a ray from the frame's camera (fromCamera) or along the point's
  // negated normal, with a hit record whose LumoShadeData part maps the
  // point's uvw (other requests go to forward) and whose shade instance is
  // passThrough; then runs shader at it. Nothing runs for an invalid face.
  virtual void shadeMappedPoint(LumoContext &rc, int face, const Vector &bary, int fromCamera, int rayFlags, float time,
                                const Transform &tm, const Matrix &nm, MeshShader *shader, PluginBase *forward,
                                void *passThrough) = 0;
  virtual int mapUVWToSurface(const Vector &uvw, int channelId, IntersectionData &hit, const Transform &tm,
                              const Matrix &nm, float maxDist) = 0;
  // meshface_* bits of face f as recorded at load; 0 beyond the face count.
  // Instances register nothing for faces without meshface_vertices.
  virtual int getFaceValidity(int face) = 0;
  // The material id of face f: 0 without face_mtlIDs or beyond the list.
  virtual int getFaceMtlIDOf(int face) = 0;
  // The workers the next loads may spread their per-face checks over (null or
  // below 2 threads: the compile thread alone); what load records stays the
  // same on any count. Holders that ignore it load on the calling thread.
  virtual void setThreads(ThreadManager *manager, int threads) {
    (void)manager;
    (void)threads;
  }
};

// Answered by mesh sources. getMeshInfo and releaseMeshInfo run on the
// compile thread only (no lock); every result is given back exactly once.
class MeshInfoInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_MESH_INFO; }
  const char *getInterfaceName() override { return "EXT_MESH_INFO"; }
  virtual MeshInfo *getMeshInfo(double time) = 0;
  virtual void releaseMeshInfo(MeshInfo *info) = 0;
};

} // namespace LUtils
