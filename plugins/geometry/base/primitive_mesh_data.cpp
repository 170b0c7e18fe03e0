// PrimitiveMeshData: the plane and sphere builders, their normals and the
// conversion into mesh parameters, in the float and double steps that make
// the results reproducible.
#include "plugins/geometry/base/primitive_mesh_data.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "utils/params/list_params.h"
#include "utils/params/map_channel_param.h"
#include "utils/threads/parallel_chunks.h"

namespace LUtils {

namespace {

// Items per chunk of the parallel steps: enough to outweigh handing a chunk
// out, few enough that a million faces keep eight threads busy.
constexpr size_t itemGrain = 1u << 14;
// Faces per chunk of the vertex-normal sums: larger, since the vertices that
// two chunks share are summed on one thread, and the vertices of a block all
// on the chunk's thread or all after the chunks.
constexpr size_t faceChunk = 1u << 16;
constexpr size_t vertexBlock = 256;

} // namespace

template <class F> void PrimitiveMeshData::eachChunk(size_t count, size_t grain, F &&body) const {
  parallelChunks(threadManager, threadCount, count, grain, body);
}

void PrimitiveMeshData::clear() {
  faces.release();
  vertices.release();
  vertexNormals.release();
  faceNormals.release();
  crossLengths.release();
  numFaces = numVertices = 0;
}

bool PrimitiveMeshData::allocate(long long vertexCount, long long faceCount) {
  // The parameters hold three face indices per face in int-counted lists.
  if (vertexCount > INT_MAX || faceCount * 3 > INT_MAX) return false;
  vertices.allocate(size_t(vertexCount));
  vertexNormals.allocate(size_t(vertexCount));
  faces.allocate(size_t(faceCount));
  faceNormals.allocate(size_t(faceCount));
  crossLengths.allocate(size_t(faceCount));
  numVertices = int(vertexCount);
  numFaces = int(faceCount);
  return true;
}

bool PrimitiveMeshData::buildPlane(float length, float width, int subdivsX, int subdivsY) {
  clear();
  if (subdivsX < 1 || subdivsY < 1) return false;
  const long long sx = subdivsX, sy = subdivsY;
  if (!allocate((sy + 1) * (sx + 1), 2 * sx * sy)) return false;
  for (int r = 0; r <= subdivsY; r++)
    for (int c = 0; c <= subdivsX; c++) {
      const float x = (-length) * 0.5f + (float(c) * length) / float(subdivsX);
      const float y = width * 0.5f - (float(r) * width) / float(subdivsY);
      vertices[size_t(r) * size_t(subdivsX + 1) + size_t(c)] = Vector(x, y, 0.0f);
    }
  for (int r = 0; r < subdivsY; r++)
    for (int c = 0; c < subdivsX; c++) {
      const int m = r * subdivsX + c;
      const int l = r * (subdivsX + 1) + c;
      const int below = l + subdivsX + 1;
      Face &f0 = faces[size_t(2 * m)];
      Face &f1 = faces[size_t(2 * m + 1)];
      // The diagonals alternate in a checkerboard.
      if ((r + c) % 2 == 0) {
        f0 = {{l, below, l + 1}};
        f1 = {{l + 1, below, below + 1}};
      } else {
        f0 = {{l, below, below + 1}};
        f1 = {{l, below + 1, l + 1}};
      }
    }
  computeNormals();
  return true;
}

bool PrimitiveMeshData::buildSphere(float radius, int subdivs) {
  clear();
  if (subdivs < 1) return false;
  const long long a = subdivs;
  if (!allocate((a + 1) * (a + 1), 2 * a * a)) return false;
  const float pi = 3.1415927f;
  // Every row of latitude takes the same longitudes.
  std::vector<float> cosLon(size_t(subdivs) + 1), sinLon(size_t(subdivs) + 1);
  for (int j = 0; j <= subdivs; j++) {
    const float lon = (float(j) / float(subdivs)) * pi * 2.0f;
    cosLon[size_t(j)] = float(std::cos(double(lon)));
    sinLon[size_t(j)] = float(std::sin(double(lon)));
  }
  const size_t rowGrain = std::max<size_t>(1, itemGrain / (size_t(subdivs) + 1));
  eachChunk(size_t(subdivs) + 1, rowGrain, [&](size_t first, size_t last) {
    for (int i = int(first); i < int(last); i++) {
      const float lat = (float(i + i) / float(subdivs) + (-1.0f)) * pi * 0.5f;
      const float cl = float(std::cos(double(lat))), sl = float(std::sin(double(lat)));
      for (int j = 0; j <= subdivs; j++)
        vertices[size_t(i) * size_t(subdivs + 1) + size_t(j)] =
            Vector(cl * cosLon[size_t(j)] * radius, cl * sinLon[size_t(j)] * radius, sl * radius);
    }
  });
  eachChunk(size_t(subdivs), rowGrain, [&](size_t first, size_t last) {
    for (int i = int(first); i < int(last); i++)
      for (int k = 0; k < subdivs; k++) {
        const int f = subdivs * i + k;
        const int s = (subdivs + 1) * i + k;
        faces[size_t(2 * f)] = {{s, s + subdivs + 2, s + subdivs + 1}};
        faces[size_t(2 * f + 1)] = {{s, s + 1, s + subdivs + 2}};
      }
  });
  removeDegenerateFaces(1e-12f);
  // The faces kept carry their normals and cross lengths along.
  sumVertexNormals();
  return true;
}

void PrimitiveMeshData::computeCrossLengths() { crossLengthsFinding(0.0f, nullptr); }

void PrimitiveMeshData::crossLengthsFinding(float threshold, std::vector<std::vector<int>> *below) {
  eachChunk(size_t(numFaces), itemGrain, [&](size_t first, size_t last) {
    std::vector<int> *found = below ? &(*below)[first / itemGrain] : nullptr;
    for (size_t k = first; k < last; k++) {
      const Face &f = faces[k];
      const Vector a = vertices[size_t(f.v[0])], b = vertices[size_t(f.v[1])], c = vertices[size_t(f.v[2])];
      const Vector e1 = b - a, e2 = c - a;
      const Vector n(float(double(e1.y) * e2.z - double(e1.z) * e2.y), float(double(e1.z) * e2.x - double(e1.x) * e2.z),
                     float(double(e1.x) * e2.y - double(e1.y) * e2.x));
      const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      crossLengths[k] = l;
      faceNormals[k] = l > 0.0f ? n / l : Vector(0.0f, 0.0f, 0.0f);
      if (found && threshold > l) found->push_back(int(k));
    }
  });
}

void PrimitiveMeshData::removeDegenerateFaces(float threshold) {
  // The degenerate faces, found by chunks in parallel as the cross lengths
  // are computed: a face moves only from the end into the place of a
  // degenerate one found before it, so the faces between the places taken
  // are never read.
  std::vector<std::vector<int>> found((size_t(numFaces) + itemGrain - 1) / itemGrain);
  crossLengthsFinding(threshold, &found);
  auto degenerate = [&](int k) { return threshold > crossLengths[size_t(k)]; };
  for (const std::vector<int> &places : found)
    for (int k : places) {
      // A face moved here is degenerate too when it was so at the end.
      while (k < numFaces && degenerate(k)) {
        const int last = numFaces - 1;
        faces[size_t(k)] = faces[size_t(last)];
        faceNormals[size_t(k)] = faceNormals[size_t(last)];
        crossLengths[size_t(k)] = crossLengths[size_t(last)];
        numFaces--;
      }
    }
}

void PrimitiveMeshData::computeNormals() {
  computeCrossLengths();
  sumVertexNormals();
}

void PrimitiveMeshData::sumVertexNormals() {
  // Each vertex's faces are added in face order, from zero, whatever the
  // threads. The vertices go in blocks: a block whose vertices only one
  // chunk of faces touches is summed and made unit by that chunk's thread;
  // the vertices of blocks that several chunks touch are summed after them,
  // chunk after chunk, from what each chunk put aside in its order. The
  // plane's and sphere's faces run along their rows of vertices, so only the
  // blocks where two chunks meet are shared.
  const size_t verts = size_t(numVertices), faceCount = size_t(numFaces);
  const size_t chunks = (faceCount + faceChunk - 1) / faceChunk, blocks = (verts + vertexBlock - 1) / vertexBlock;
  auto serial = [&] {
    // To the same bits, without the bookkeeping.
    for (size_t v = 0; v < verts; v++) vertexNormals[v] = Vector(0.0f, 0.0f, 0.0f);
    for (size_t k = 0; k < faceCount; k++) {
      const Vector n = faceNormals[k] * crossLengths[k];
      for (int j = 0; j < 3; j++) vertexNormals[size_t(faces[k].v[j])] += n;
    }
    normalizeVertexNormals();
  };
  if (!threadManager || threadCount < 2 || chunks < 2) {
    serial();
    return;
  }
  // The blocks each chunk touches; the vertices are zeroed on the way.
  // (Through plain pointers: a store of a byte may change anything, as far
  // as the compiler knows, and the arrays' addresses would be read anew.)
  std::vector<std::vector<unsigned char>> touched(chunks, std::vector<unsigned char>(blocks, 0));
  const Face *fs = faces.data();
  Vector *normals = vertexNormals.data();
  eachChunk(faceCount, faceChunk, [&, fs, normals](size_t first, size_t last) {
    const size_t c = first / faceChunk;
    unsigned char *const mine = touched[c].data();
    for (size_t k = first; k < last; k++) {
      const Face f = fs[k];
      mine[size_t(f.v[0]) / vertexBlock] = 1;
      mine[size_t(f.v[1]) / vertexBlock] = 1;
      mine[size_t(f.v[2]) / vertexBlock] = 1;
    }
    for (size_t v = verts * c / chunks, e = verts * (c + 1) / chunks; v < e; v++) normals[v] = Vector(0.0f, 0.0f, 0.0f);
  });
  constexpr int none = -1, several = -2;
  std::vector<int> owner(blocks, none);
  size_t shared = 0;
  for (size_t c = 0; c < chunks; c++)
    for (size_t b = 0; b < blocks; b++) {
      if (!touched[c][b]) continue;
      if (owner[b] == none) {
        owner[b] = int(c);
      } else if (owner[b] != several) {
        owner[b] = several;
        shared++;
      }
    }
  if (2 * shared > blocks) {
    // Faces in no order along the vertices: one thread does better.
    serial();
    return;
  }
  struct Part {
    size_t vertex;
    Vector n;
  };
  std::vector<std::vector<Part>> aside(chunks);
  auto unit = [this](size_t block) {
    makeUnit(block * vertexBlock, std::min(size_t(numVertices), (block + 1) * vertexBlock));
  };
  const Vector *faceNs = faceNormals.data();
  const float *lengths = crossLengths.data();
  const int *owners = owner.data();
  eachChunk(faceCount, faceChunk, [&, fs, normals, faceNs, lengths, owners](size_t first, size_t last) {
    const int c = int(first / faceChunk);
    std::vector<Part> &out = aside[size_t(c)];
    for (size_t k = first; k < last; k++) {
      const Vector n = faceNs[k] * lengths[k];
      const Face f = fs[k];
      for (int j = 0; j < 3; j++) {
        const size_t v = size_t(f.v[j]);
        if (owners[v / vertexBlock] == c) normals[v] += n;
        else out.push_back({v, n});
      }
    }
    for (size_t b = 0; b < blocks; b++)
      if (owners[b] == c) unit(b);
  });
  for (const std::vector<Part> &parts : aside)
    for (const Part &p : parts) vertexNormals[p.vertex] += p.n;
  for (size_t b = 0; b < blocks; b++)
    if (owner[b] == several) unit(b);
}

void PrimitiveMeshData::normalizeVertexNormals() {
  eachChunk(size_t(numVertices), itemGrain, [this](size_t first, size_t last) { makeUnit(first, last); });
}

void PrimitiveMeshData::makeUnit(size_t first, size_t last) {
  for (size_t v = first; v < last; v++) {
    Vector &n = vertexNormals[v];
    const float l = n.length();
    n = l > 0.0f ? n / l : Vector(0.0f, 0.0f, 0.0f);
  }
}

void PrimitiveMeshData::fillMeshParams(DefVectorListParam &verts, DefIntListParam &faceList,
                                       DefVectorListParam &normals) const {
  verts.setCount(numVertices);
  normals.setCount(numVertices);
  faceList.setCount(3 * numFaces);
  Vector *vs = numVertices > 0 ? verts.item(0) : nullptr, *ns = numVertices > 0 ? normals.item(0) : nullptr;
  int *fs = numFaces > 0 ? faceList.item(0) : nullptr;
  eachChunk(size_t(numVertices), itemGrain, [&](size_t first, size_t last) {
    for (size_t v = first; v < last; v++) {
      vs[v] = vertices[v];
      ns[v] = vertexNormals[v];
    }
  });
  eachChunk(size_t(numFaces), itemGrain, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; k++)
      for (int j = 0; j < 3; j++) fs[3 * k + size_t(j)] = faces[k].v[j];
  });
}

void makePlaneUVW(DefVectorListParam &vertices, MapChannel &channel) {
  const int n = vertices.getCount(0.0);
  VectorList list = vertices.getVectorList(0.0);
  const Vector *v = list.data();
  const float big = 3.4028235e38f;
  float minX = big, maxX = -big, minY = big, maxY = -big;
  for (int i = 0; i < n; i++) {
    minX = std::fmin(minX, v[i].x);
    maxX = std::fmax(maxX, v[i].x);
    minY = std::fmin(minY, v[i].y);
    maxY = std::fmax(maxY, v[i].y);
  }
  const float dx = maxX - minX, dy = maxY - minY;
  channel.verts.setCount(n < 0 ? 0 : n, true);
  for (int i = 0; i < n; i++)
    channel.verts[i] = Vector(dx > 0.0f ? (v[i].x - minX) / dx : 0.0f, dy > 0.0f ? (v[i].y - minY) / dy : 0.0f, 0.0f);
}

float roundedAsin(float x) {
  const double d = std::asin(double(x));
  const float f = float(d);
  // The midpoint between f and its neighbour on d's side (one step of the
  // bits away from zero or towards it): both arcsines are within a few steps
  // of 2^-63 and 2^-52 of the true value, so past 2^-40 of it (relatively)
  // they round to the same float. Past zero the bits give NaN, and f stands.
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  bits += std::fabs(d) > std::fabs(double(f)) ? 1u : ~0u;
  float g;
  std::memcpy(&g, &bits, sizeof g);
  const double mid = 0.5 * (double(f) + double(g));
  if (std::fabs(d - mid) > std::fabs(d) * 0x1p-40 || !std::isfinite(g)) return f;
  return float(std::asin(static_cast<long double>(x)));
}

void makeSphereUVW(DefVectorListParam &normals, MapChannel &channel, ThreadManager *manager, int threads) {
  const int n = normals.getCount(0.0);
  VectorList list = normals.getVectorList(0.0);
  const Vector *v = list.data();
  const float k = 0.31830987f;
  // A unit normal's components may round a step past 1, where asin has no value.
  auto angle = [](float x) { return roundedAsin(std::fmax(-1.0f, std::fmin(1.0f, x))); };
  channel.verts.setCount(n < 0 ? 0 : n, true);
  Vector *out = channel.verts.data();
  parallelChunks(manager, threads, size_t(n < 0 ? 0 : n), itemGrain, [&](size_t first, size_t last) {
    for (size_t i = first; i < last; i++) out[i] = Vector(angle(v[i].x) * k + 0.5f, angle(v[i].z) * k + 0.5f, 0.0f);
  });
}

} // namespace LUtils
