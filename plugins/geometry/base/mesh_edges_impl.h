// The edge list build of MeshEdgeData.
#pragma once

#include <cmath>

namespace LUtils {

// Pairs up the faces that share an edge, then lists the edges at each vertex and marks the smooth
// ones. Edges are found through chains hung on their lower vertex, with the higher vertex as the
// key. Vertex indices are used unchecked, so faceOk must refuse a face with an index outside 0 to
// numVerts - 1.
template <class FaceOk, class NormalOf>
void buildMeshEdges(MeshEdgeData &out, const int *faces, int numFaces, int numVerts, FaceOk faceOk, NormalOf normalOf) {
  struct Node {
    int key, edge, next;
  };
  std::vector<int> head(size_t(numVerts), -1), marker(size_t(numVerts), -1);
  std::vector<Node> nodes;
  std::vector<MeshEdge> &edges = out.edges;
  edges.clear();
  out.faceEdges.assign(size_t(numFaces) * 3, -1);
  // Counting down means that face0 of a pair is never numbered below face1.
  for (int f = numFaces - 1; f >= 0; f--) {
    if (!faceOk(f)) continue;
    const int *v = faces + 3 * f;
    for (int k = 0; k < 3; k++) {
      int c = v[k], d = v[(k + 1) % 3], o = v[(k + 2) % 3];
      int lo = c < d ? c : d, hi = c < d ? d : c;
      if (c == d) marker[size_t(o)] = c;
      int found = -1;
      for (int n = head[size_t(lo)]; n >= 0; n = nodes[size_t(n)].next) {
        const Node &node = nodes[size_t(n)];
        // An edge record takes two faces at most: with faces 0, 1 and 2 on one edge, 2 and 1 share
        // a record and 0 starts another.
        if (node.key == hi && edges[size_t(node.edge)].faceCount < 2) {
          found = node.edge;
          break;
        }
      }
      if (found >= 0) {
        MeshEdge &e = edges[size_t(found)];
        e.face1 = f;
        e.edge1 = k;
        e.opposite1 = o;
        e.faceCount = 2;
      } else {
        found = int(edges.size());
        edges.push_back({c, d, f, -1, k, -1, o, -1, 1});
        nodes.push_back({hi, found, head[size_t(lo)]});
        head[size_t(lo)] = int(nodes.size()) - 1;
      }
      out.faceEdges[size_t(f) * 3 + size_t(k)] = found;
    }
  }
  for (int v = numVerts - 1; v >= 0; v--) {
    int m = marker[size_t(v)];
    if (m == -1) continue;
    for (int n = head[size_t(v)]; n >= 0; n = nodes[size_t(n)].next) {
      MeshEdge &e = edges[size_t(nodes[size_t(n)].edge)];
      if (nodes[size_t(n)].key == v && e.faceCount < 2) {
        e.face1 = -1;
        e.edge1 = -1;
        e.opposite1 = m;
        e.faceCount++;
        break;
      }
    }
  }

  out.vertexFirst.assign(size_t(numVerts) + 1, 0);
  for (const MeshEdge &e : edges) {
    // Counts go one slot up so that the running sum turns them into starts: counts 2, 1, 3 become
    // 0, 2, 3, 6.
    out.vertexFirst[size_t(e.start) + 1]++;
    out.vertexFirst[size_t(e.end) + 1]++;
  }
  for (int v = 0; v < numVerts; v++) out.vertexFirst[size_t(v) + 1] += out.vertexFirst[size_t(v)];
  out.vertexEdges.assign(edges.size() * 2, 0);
  std::vector<int> fill(out.vertexFirst.begin(), out.vertexFirst.end() - 1);
  for (int i = 0; i < int(edges.size()); i++) {
    out.vertexEdges[size_t(fill[size_t(edges[size_t(i)].start)]++)] = i;
    out.vertexEdges[size_t(fill[size_t(edges[size_t(i)].end)]++)] = i;
  }

  out.smoothBits.assign(size_t(numFaces) * 3 / 8 + 1, 0);
  for (int i = 0; i < int(edges.size()); i++) {
    const MeshEdge &e = edges[size_t(i)];
    // The marker pass can raise faceCount to 2 with face1 at -1, so both are tested before
    // normalOf is asked.
    if (e.faceCount < 2 || e.face1 < 0) continue;
    Vector a = normalOf(e.face0, e.start), b = normalOf(e.face1, e.start);
    double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    // The tolerance admits unit normals about 0.8 degrees apart, compared at the start vertex
    // only. A missing normal is zero, which gives a dot product of 0 and leaves the bit clear.
    if (std::fabs(dot - 1.0) < 1e-4) out.smoothBits[size_t(i) / 8] |= (unsigned char)(1u << (i % 8));
  }
}

} // namespace LUtils
