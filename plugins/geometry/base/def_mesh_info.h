// DefMeshInfo: the mesh data holder that reads, checks and welds the mesh
// parameters of one time sample; MeshInfoTime adds the use count of a cache.
#pragma once

#include <atomic>
#include <memory>

#include "plugins/geometry/base/map_channel.h"
#include "plugins/geometry/base/mesh_edges.h"
#include "plugins/geometry/base/mesh_info.h"
#include "plugins/geometry/base/mesh_param_handles.h"
#include "utils/containers/ref_list.h"
#include "utils/memory/large_blocks.h"
#include "utils/threads/locks.h"

namespace LUtils {

// Arrays read from a parameter's native list are shared views that the
// parameter keeps alive; arrays read element by element are the holder's own.
// Vertex normals are built once per load on first use, published through an
// atomic pointer so that a reader that finds them needs no lock.
class DefMeshInfo : public MeshInfo {
public:
  DefMeshInfo(const MeshParamHandles &handles, double time);
  ~DefMeshInfo() override;
  DefMeshInfo(const DefMeshInfo &) = delete;
  DefMeshInfo &operator=(const DefMeshInfo &) = delete;

  void load(ProgressCallback *log) override;
  int getNumVertices() override { return numVerts; }
  int getNumFaces() override { return numFaces; }
  int getNumNormals() override { return numNormals; }
  Vector *getVertices() override { return verts; }
  Vector *getNormals() override { return normals; }
  int *getFaces() override { return faces; }
  int *getFaceNormals() override { return faceNormals; }
  void getBBox(StaticBox &box) override;
  int getNumMapChannels() override { return numChannels; }
  mesh::MapChannel *getMapChannel(int channel) override { return &channels[size_t(channel)]; }
  int getEdgeVisibility(int face) override;
  int getEdgeVisible(int face, int edge) override;
  void getMovingDisplacedBBox(MovingBox &box, const Vector &lower, const Vector &upper, int useVertexNormals, double t0,
                              double t1, const Transform &tm0, const Transform &tm1, const Matrix &nm0,
                              const Matrix &nm1, MeshInfo *end) override;
  void getDisplacedBBox(StaticBox &box, const Vector &lower, const Vector &upper, const Transform &tm, const Matrix &nm,
                        int useVertexNormals) override;
  Vector getFaceNormal(int face) override;
  Vector getCornerNormal(int face, int corner, int useVertexNormals) override;
  Vector getSmoothNormal(int face, const Vector &bary) override;
  Vector getSurfacePoint(int face, const Vector &bary) override;
  Transform getUVWTransform(Vector &uvw, const LumoContext &rc, int channelId, const Matrix &g) override;
  int getFaceMtlID(const LumoContext &rc) override;
  int getFaceTag(const LumoContext &) override { return 0; }
  Vector getRoundedNormal(int face, const Vector &bary, float radius, int withFaceNormal) override;
  void shadeMappedPoint(LumoContext &rc, int face, const Vector &bary, int fromCamera, int rayFlags, float time,
                        const Transform &tm, const Matrix &nm, MeshShader *shader, PluginBase *forward,
                        void *passThrough) override;
  int mapUVWToSurface(const Vector &uvw, int channelId, IntersectionData &hit, const Transform &tm, const Matrix &nm,
                      float maxDist) override;
  int getFaceValidity(int face) override;
  int getFaceMtlIDOf(int face) override;
  void setThreads(ThreadManager *manager, int threads) override {
    loadThreads = manager;
    loadThreadCount = threads;
  }

  double getTime() const { return time; }
  // The angle-weighted normal of every vertex, built on first use.
  const Vector *getVertexNormals();
  // The edge data of the faces with valid vertices, built on first use.
  const MeshEdgeData *getEdgeData();
  // The first channel with that id, or null.
  mesh::MapChannel *findChannel(int id);
  // The rounded normal and how many edges contributed to it.
  Vector roundedNormal(int face, const Vector &bary, float radius, int withFaceNormal, int *count);

private:
  void clear();
  void readVertexList(LumoPluginParameter *p, VectorRefList &list, int &count);
  // Reads an int list natively or element by element; returns its count.
  int readIntList(LumoPluginParameter *p, IntRefList &list);
  // Reads an index array in its three forms; returns the face count.
  int readFaceList(LumoPluginParameter *p, IntRefList &list);
  void recordValidity();
  // Whether a face of the n in list names an index outside [0, limit).
  bool anyFaceOutOfRange(const int *list, int n, int limit) const;
  // body(begin, end) over chunks of [0, count) on the load's workers.
  template <class F> void eachChunk(int count, F &&body) const;

  MeshParamHandles handles;
  double time;
  ThreadManager *loadThreads = nullptr;
  int loadThreadCount = 1;

  VectorRefList vertsList;
  int numVerts = 0;
  Vector *verts = nullptr;
  IntRefList facesList;
  int numFaces = 0;
  int *faces = nullptr;
  // The faces as read, kept for face-normal indices taken from them.
  IntRefList preWeldFaces;
  VectorRefList normalsList;
  int numNormals = 0;
  Vector *normals = nullptr;
  IntRefList faceNormalsList;
  int numFaceNormalFaces = 0;
  int *faceNormals = nullptr;
  std::unique_ptr<mesh::MapChannel[]> channels;
  int numChannels = 0;
  IntRefList edgeVisList;
  IntRefList mtlList;
  int *mtlIDs = nullptr;
  LargeArray<unsigned char> faceValid;

  // The normalized stored normal of face f at vertex v; zero without one.
  Vector storedNormal(int f, int v);

  std::atomic<Vector *> vertexNormals{nullptr};
  std::atomic<MeshEdgeData *> edgeData{nullptr};
  CriticalSection vertexNormalLock;
  CriticalSection edgeDataLock;
};

// A holder shared by the takers of one time sample.
class MeshInfoTime : public DefMeshInfo {
public:
  MeshInfoTime(const MeshParamHandles &h, double t) : DefMeshInfo(h, t) {}
  int useCount = 1;
};

} // namespace LUtils
