// Shared by the subdivision engine tests: a recording DrawCallback, base meshes
// built through the mesh data holder, a few closed and open meshes, and a draw
// of every patch of a mesh.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "plugins/geometry/base/def_mesh_info.h"
#include "plugins/geometry/base/subdivision/corner_rings.h"
#include "plugins/geometry/base/subdivision/quad_subdiv_mesh.h"
#include "plugins/geometry/base/subdivision/smoothed_base_mesh.h"
#include "plugins/geometry/base/subdivision/tri_subdiv_mesh.h"
#include "tests/plugins/geometry/base/mesh_param_fixtures.h"

namespace subdivtest {

using namespace LUtils;

struct RecordedTriangle {
  VertexPair pos[3], nrm[3];
  Vector coords[3];
  uint32_t index;
  int patch; // the patch drawn when it was recorded
};

// Keeps every leaf; answers `amount` to each displacement query.
class RecordingCallback : public DrawCallback {
public:
  std::vector<RecordedTriangle> tris;
  float amount = 0.0f;
  int queries = 0;
  int patch = 0;
  void drawTriangle(const VertexPair pos[3], const VertexPair nrm[3], const Vector coords[3],
                    uint32_t index) override {
    RecordedTriangle t;
    for (int i = 0; i < 3; i++) {
      t.pos[i] = pos[i];
      t.nrm[i] = nrm[i];
      t.coords[i] = coords[i];
    }
    t.index = index;
    t.patch = patch;
    tris.push_back(t);
  }
  void getDisplacement(int count, const VertexPair *, const VertexPair *, const Vector *, float *amounts) override {
    queries++;
    for (int i = 0; i < count; i++) amounts[i] += amount;
  }
};

struct MeshSource {
  std::vector<Vector> verts;
  std::vector<int> faces;
  std::vector<int> visible; // per face, bit k: edge k shown (7 when empty)
};

// Edge visibility as scene data packs it: ten faces of three bits per int.
inline std::vector<int> packEdgeVisibility(const std::vector<int> &perFace) {
  std::vector<int> words((perFace.size() + 9) / 10, 0);
  for (size_t f = 0; f < perFace.size(); f++) words[f / 10] |= (perFace[f] & 7) << (3 * (f % 10));
  return words;
}

// The mesh data holder over the source's parameters, loaded at time 0.
struct LoadedMesh {
  std::vector<std::unique_ptr<LumoPluginParameter>> params;
  std::unique_ptr<DefMeshInfo> info;
  explicit LoadedMesh(const MeshSource &src) {
    MeshParamHandles h;
    h.name = "subdivided";
    params.push_back(meshparams::vecs("vertices", src.verts));
    h.vertices = params.back().get();
    params.push_back(meshparams::ints("faces", src.faces));
    h.faces = params.back().get();
    if (!src.visible.empty()) {
      params.push_back(meshparams::ints("edge_visibility", packEdgeVisibility(src.visible)));
      h.edgeVisibility = params.back().get();
    }
    info = std::make_unique<DefMeshInfo>(h, 0.0);
    info->load(nullptr);
  }
};

inline SmoothedBaseMesh buildMesh(const MeshSource &src) {
  LoadedMesh loaded(src);
  SmoothedBaseMesh mesh;
  std::vector<Vector> end;
  buildSmoothedBaseMesh(mesh, end, loaded.info.get(), Transform(1), nullptr, Transform(1));
  return mesh;
}

inline MeshSource icosahedron() {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  MeshSource m;
  m.verts = {Vector(-1, t, 0), Vector(1, t, 0),  Vector(-1, -t, 0), Vector(1, -t, 0),
             Vector(0, -1, t), Vector(0, 1, t),  Vector(0, -1, -t), Vector(0, 1, -t),
             Vector(t, 0, -1), Vector(t, 0, 1),  Vector(-t, 0, -1), Vector(-t, 0, 1)};
  m.faces = {0, 11, 5, 0, 5,  1,  0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
             3, 9,  4, 3, 4,  2,  3, 2, 6, 3, 6,  8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1};
  return m;
}

// Six triangles round a centre in the z = 0 plane, open at its rim.
inline MeshSource hexDisc() {
  MeshSource m;
  m.verts.push_back(Vector(0.1f, -0.05f, 0.0f));
  for (int i = 0; i < 6; i++) {
    float a = float(i) * 1.04719755f;
    m.verts.push_back(Vector(std::cos(a) * (1.0f + 0.1f * float(i % 2)), std::sin(a), 0.0f));
  }
  for (int i = 0; i < 6; i++) m.faces.insert(m.faces.end(), {0, 1 + i, 1 + (i + 1) % 6});
  return m;
}

// A unit cube of six quads, each two triangles sharing a hidden diagonal
// (edge 2 of both); quadFaces picks which of the
// six sides hide theirs.
inline MeshSource cube(unsigned quadFaces = 0x3F) {
  MeshSource m;
  for (int i = 0; i < 8; i++) m.verts.push_back(Vector(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
  const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int s = 0; s < 6; s++) {
    const int *q = sides[s];
    m.faces.insert(m.faces.end(), {q[0], q[1], q[2], q[2], q[3], q[0]});
    bool quad = (quadFaces >> s) & 1;
    m.visible.push_back(quad ? 3 : 7);
    m.visible.push_back(quad ? 3 : 7);
  }
  return m;
}

// Level of the mesh edge between two vertices, the same from either side.
using EdgeLevelFn = std::function<int(int, int)>;

// Draws every patch of the mesh: a triangle patch per face with no hidden
// edge, a quad patch per hidden edge. Returns the number of patches.
inline int drawMesh(const SmoothedBaseMesh &mesh, const EdgeLevelFn &levelOf, RecordingCallback &cb,
                    const Vector *end = nullptr) {
  int patches = 0;
  for (int f = 0; f < mesh.numFaces; f++) {
    const SmoothedBaseFace &face = mesh.faces[size_t(f)];
    if (!face.valid) continue;
    bool hidden = false;
    for (int e : face.edge) hidden |= !mesh.edges[size_t(e)].visible;
    if (hidden) continue;
    CornerRing rings[3];
    int gaps[3];
    gatherCornerRings(mesh, f, rings, gaps);
    int levels[3];
    for (int k = 0; k < 3; k++) levels[k] = levelOf(face.vertex[k], face.vertex[(k + 1) % 3]);
    cb.patch = patches++;
    drawTriPatch(mesh, levels, &cb, rings, gaps, end, kAllSubTriangles);
  }
  for (int e = 0; e < mesh.numEdges; e++) {
    if (mesh.edges[size_t(e)].visible) continue;
    CornerRing rings[4];
    int gaps[4];
    if (!gatherQuadCornerRings(mesh, e, rings, gaps)) continue;
    int corner[4];
    for (int i = 0; i < 4; i++) corner[(i + 1) % 4] = rings[i].back().vertex;
    int levels[4];
    for (int k = 0; k < 4; k++) levels[k] = levelOf(corner[k], corner[(k + 1) % 4]);
    cb.patch = patches++;
    drawQuadPatch(mesh, levels, &cb, rings, gaps, end, kAllSubTriangles);
  }
  return patches;
}

inline float distance(const Vector &a, const Vector &b) { return (a - b).length(); }

inline float distanceToSegment(const Vector &p, const Vector &a, const Vector &b) {
  Vector ab = b - a;
  float t = std::clamp(dotf(p - a, ab) / dotf(ab, ab), 0.0f, 1.0f);
  return distance(p, a + ab * t);
}

} // namespace subdivtest
