// Driving the reference Loop subdivision library (test and benchmark only):
// a mesh's vertices after k uniform steps, taken to the limit, with normals.
#pragma once

#include <memory>
#include <vector>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include "tests/plugins/geometry/base/subdivision/subdivision_fixtures.h"

namespace subdivtest {

// Clear and AddWithWeight are the interface PrimvarRefiner's templates call to build each refined
// or limit value as a weighted sum. The struct has no constructor, so it can be filled from a
// brace list.
struct RefPoint {
  float p[3];
  void Clear(void * = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
  void AddWithWeight(const RefPoint &src, float w) {
    for (int i = 0; i < 3; i++) p[i] += w * src.p[i];
  }
  Vector vec() const { return Vector(p[0], p[1], p[2]); }
};

// The arrays run in parallel, one entry for each vertex of level k.
struct RefLimit {
  std::vector<Vector> pos, normal;
  std::vector<bool> boundary;
};

// The reference's vertices after k uniform Loop steps, taken to the limit,
// with borders as smooth boundary curves.
inline RefLimit referenceLimit(const MeshSource &src, int k) {
  using namespace OpenSubdiv;
  using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
  Sdc::Options opts;
  // With this option a corner vertex is not pinned either: it is smoothed along the border curve.
  opts.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
  Far::TopologyDescriptor desc;
  std::vector<int> perFace(src.faces.size() / 3, 3);
  desc.numVertices = int(src.verts.size());
  desc.numFaces = int(perFace.size());
  // The descriptor holds only pointers, so perFace and src must stay alive until Create has read
  // them.
  desc.numVertsPerFace = perFace.data();
  desc.vertIndicesPerFace = src.faces.data();
  std::unique_ptr<Far::TopologyRefiner> refiner(Factory::Create(desc, Factory::Options(Sdc::SCHEME_LOOP, opts)));
  Far::TopologyRefiner::UniformOptions uniform(k);
  // Limit and IsVertexBoundary below need the last level's full topology, which uniform refinement
  // otherwise leaves incomplete.
  uniform.fullTopologyInLastLevel = true;
  refiner->RefineUniform(uniform);

  // One buffer holds all levels end to end, with the base vertices first. Each step reads one
  // level and writes the next directly behind it; for k = 0 level stays at the base.
  std::vector<RefPoint> all(size_t(refiner->GetNumVerticesTotal()));
  for (size_t v = 0; v < src.verts.size(); v++) all[v] = {{src.verts[v].x, src.verts[v].y, src.verts[v].z}};
  Far::PrimvarRefiner primvar(*refiner);
  RefPoint *level = all.data();
  for (int l = 1; l <= k; l++) {
    RefPoint *next = level + refiner->GetLevel(l - 1).GetNumVertices();
    primvar.Interpolate(l, level, next);
    level = next;
  }
  const Far::TopologyLevel &last = refiner->GetLevel(k);
  size_t n = size_t(last.GetNumVertices());
  std::vector<RefPoint> pos(n), du(n), dv(n);
  primvar.Limit(level, pos, du, dv);
  RefLimit out;
  for (size_t v = 0; v < n; v++) {
    out.pos.push_back(pos[v].vec());
    // The limit tangents are neither unit nor orthogonal in general, so their cross product is
    // normalised.
    out.normal.push_back(normalize(crossf(du[v].vec(), dv[v].vec())));
    out.boundary.push_back(last.IsVertexBoundary(int(v)));
  }
  return out;
}

} // namespace subdivtest
