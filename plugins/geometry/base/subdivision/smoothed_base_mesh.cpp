// The smoothed base mesh: normals, the edge table with its face adjacency and
// the pairing of triangles into quads across hidden edges.
#include "plugins/geometry/base/subdivision/smoothed_base_mesh.h"

#include <algorithm>
#include <cmath>

#include "plugins/geometry/base/mesh_info.h"

namespace LUtils {

namespace {

template <class T> void freeArray(std::vector<T> &v) { std::vector<T>().swap(v); }

template <class T> uint64_t arrayBytes(const std::vector<T> &v) { return uint64_t(v.capacity()) * sizeof(T); }

// A face with two or more hidden edges can be in no quad: all its edges
// become patch borders.
void showAllEdges(SmoothedBaseMesh &m, const SmoothedBaseFace &f) {
  for (int e : f.edge) m.edges[size_t(e)].visible = 1;
}

} // namespace

void SmoothedBaseMesh::computeNormals() {
  faceNormals.resize(size_t(numFaces));
  faceAreas.resize(size_t(numFaces));
  vertexNormals.assign(size_t(numVertices), Vector(0.0f, 0.0f, 0.0f));
  for (int f = 0; f < numFaces; f++) {
    const SmoothedBaseFace &face = faces[size_t(f)];
    if (!face.valid) {
      faceNormals[size_t(f)] = Vector(0.0f, 0.0f, 0.0f);
      faceAreas[size_t(f)] = 0.0f;
      continue;
    }
    const Vector &p0 = positions[size_t(face.vertex[0])];
    Vector e1 = positions[size_t(face.vertex[1])] - p0;
    Vector e2 = positions[size_t(face.vertex[2])] - p0;
    Vector c(float(double(e1.y) * e2.z - double(e1.z) * e2.y), float(double(e1.z) * e2.x - double(e1.x) * e2.z),
             float(double(e1.x) * e2.y - double(e1.y) * e2.x));
    float area = std::sqrt(dotf(c, c));
    faceAreas[size_t(f)] = area;
    faceNormals[size_t(f)] = c / area;
    // 0/0 of a degenerate face would poison every vertex normal beside it.
    if (!(area > 0.0f)) continue;
    for (int v : face.vertex) vertexNormals[size_t(v)] += faceNormals[size_t(f)] * area;
  }
  for (Vector &n : vertexNormals) n /= n.length();
}

void SmoothedBaseMesh::buildEdges(bool allocate) {
  numEdges = 0;
  size_t capacity = size_t(numFaces) * 3;
  if (allocate) {
    freeArray(edges);
    edges.resize(capacity);
  } else if (edges.size() < capacity) {
    edges.resize(capacity);
  }
  computeNormals();

  // Per vertex, a chain of the edges whose smaller vertex it is.
  std::vector<int> head(size_t(numVertices), -1);
  std::vector<int> other(capacity), next(capacity), edgeOf(capacity);
  int numLinks = 0;
  for (int f = 0; f < numFaces; f++) {
    SmoothedBaseFace &face = faces[size_t(f)];
    if (!face.valid) continue;
    for (int k = 0; k < 3; k++) {
      int a = face.vertex[k], b = face.vertex[(k + 1) % 3];
      int lo = std::min(a, b), hi = std::max(a, b);
      int link = head[size_t(lo)];
      while (link >= 0 && other[size_t(link)] != hi) link = next[size_t(link)];
      if (link >= 0) {
        int e = edgeOf[size_t(link)];
        SmoothedBaseEdge &edge = edges[size_t(e)];
        face.edge[k] = e;
        edge.faceCount++;
        if (!edge.visible) edge.visible = face.edgeSign[k] > 0.0f;
        if (edge.faceCount == 2) {
          edge.face[1] = f;
          edge.side[1] = k;
        }
        continue;
      }
      int e = numEdges++;
      face.edge[k] = e;
      SmoothedBaseEdge &edge = edges[size_t(e)];
      edge.vertex[0] = a;
      edge.vertex[1] = b;
      edge.faceCount = 1;
      edge.face[0] = f;
      edge.side[0] = k;
      edge.face[1] = -1;
      edge.side[1] = -1;
      edge.visible = face.edgeSign[k] > 0.0f;
      other[size_t(numLinks)] = hi;
      edgeOf[size_t(numLinks)] = e;
      next[size_t(numLinks)] = head[size_t(lo)];
      head[size_t(lo)] = numLinks++;
    }
  }
}

void SmoothedBaseMesh::release() {
  freeArray(faces);
  freeArray(positions);
  freeArray(vertexNormals);
  freeArray(faceNormals);
  freeArray(faceAreas);
  freeArray(edges);
}

uint64_t SmoothedBaseMesh::memorySize() const {
  return arrayBytes(positions) + arrayBytes(vertexNormals) + arrayBytes(faceNormals) + arrayBytes(faceAreas) +
         arrayBytes(edges);
}

bool buildSmoothedBaseMesh(SmoothedBaseMesh &mesh, std::vector<Vector> &endPositions, MeshInfo *start,
                           const Transform &startTm, MeshInfo *end, const Transform &endTm) {
  mesh.release();
  mesh.numVertices = mesh.numFaces = mesh.numEdges = 0;
  freeArray(endPositions);
  const Vector *verts = start ? start->getVertices() : nullptr;
  const int *faceVerts = start ? start->getFaces() : nullptr;
  int nv = verts ? std::max(start->getNumVertices(), 0) : 0;
  int nf = faceVerts ? std::max(start->getNumFaces(), 0) : 0;
  if (!start) return false;

  mesh.numVertices = nv;
  mesh.positions.resize(size_t(nv));
  for (int v = 0; v < nv; v++) mesh.positions[size_t(v)] = startTm * verts[v];

  if (end) {
    // Vertices the end sample lacks stay where they start rather than being
    // read past the end sample's array.
    const Vector *endVerts = end->getVertices();
    int ne = endVerts ? std::min(std::max(end->getNumVertices(), 0), nv) : 0;
    endPositions = mesh.positions;
    for (int v = 0; v < ne; v++) endPositions[size_t(v)] = endTm * endVerts[v];
  }

  mesh.numFaces = nf;
  mesh.faces.resize(size_t(nf));
  for (int f = 0; f < nf; f++) {
    SmoothedBaseFace &face = mesh.faces[size_t(f)];
    const int *fv = faceVerts + 3 * f;
    bool inRange = true;
    for (int k = 0; k < 3; k++) inRange = inRange && fv[k] >= 0 && fv[k] < nv;
    face.valid = inRange && (start->getFaceValidity(f) & meshface_vertices);
    for (int k = 0; k < 3; k++) {
      face.vertex[k] = face.valid ? fv[k] : -1;
      face.edge[k] = -1;
      face.edgeSign[k] = start->getEdgeVisible(f, k) ? 1.0f : -1.0f;
    }
  }
  mesh.buildEdges(true);

  // Only two faces of an edge are recorded, so a hidden edge of three or more
  // would leave the others in no patch at all.
  for (int e = 0; e < mesh.numEdges; e++) {
    if (mesh.edges[size_t(e)].faceCount > 2) mesh.edges[size_t(e)].visible = 1;
  }
  // In face order, so later faces see what earlier ones changed.
  for (const SmoothedBaseFace &face : mesh.faces) {
    if (!face.valid) continue;
    int hidden = 0;
    for (int e : face.edge) hidden += !mesh.edges[size_t(e)].visible;
    if (hidden >= 2) showAllEdges(mesh, face);
  }
  for (int e = 0; e < mesh.numEdges; e++) {
    if (mesh.edges[size_t(e)].faceCount < 2) mesh.edges[size_t(e)].visible = 1;
  }
  return true;
}

} // namespace LUtils
