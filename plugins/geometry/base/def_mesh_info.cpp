// DefMeshInfo: reading, checking and welding the mesh parameters, and the
// geometric queries over the arrays read.
#include "plugins/geometry/base/def_mesh_info.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "lumo/frame_data.h"
#include "lumo/geometry/intersection_data.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "plugins/geometry/base/base_mesh_instance.h"
#include "plugins/geometry/base/mesh_shade_data.h"
#include "plugins/geometry/base/mesh_shader.h"
#include "plugins/geometry/base/mesh_weld.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/plugin_parameter.h"
#include "utils/threads/parallel_chunks.h"

namespace LUtils {

namespace {

// A component of a face given as a vector: truncated toward zero; NaN and
// values outside int become -1, which the range checks then report.
int faceIndexOf(float v) {
  // Written as a negated test so that NaN, which fails every comparison, also takes the -1 path;
  // casting NaN or an out-of-range float to int is undefined behaviour. Truncation means -0.5
  // passes as index 0, while -1.5 becomes -1.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return -1;
  return static_cast<int>(v);
}

bool inRange(int i, int n) { return i >= 0 && i < n; }

bool faceInRange(const int *f, int n) { return inRange(f[0], n) && inRange(f[1], n) && inRange(f[2], n); }

// The sideways widening of a displaced box: the largest x or y bound.
float sideMargin(const Vector &lower, const Vector &upper) {
  // Bounds are taken by magnitude, so lower (-0.2, 0.1, -1) and upper (0.3, 0, 2) give 0.3. The z
  // parts are left out because the box methods apply them along the normal.
  return std::fmax(std::fmax(std::fabs(lower.x), std::fabs(upper.x)),
                   std::fmax(std::fabs(lower.y), std::fabs(upper.y)));
}

Vector transformPoint(const Transform &tm, const Vector &p) { return tm.m * p + tm.offs; }

// Faces per chunk of the load's per-face steps: enough to outweigh handing a
// chunk out, few enough that a million faces keep eight threads busy.
constexpr size_t faceGrain = 1u << 14;

} // namespace

// Runs body over half-open index ranges [first, last), possibly on several threads at once, so a
// body may write only to elements of its own range. A negative count is treated as zero. The
// bodies here capture locals by reference, which relies on the call not returning before all
// chunks are done.
template <class F> void DefMeshInfo::eachChunk(int count, F &&body) const {
  parallelChunks(loadThreads, loadThreadCount, size_t(count > 0 ? count : 0), faceGrain, body);
}

bool DefMeshInfo::anyFaceOutOfRange(const int *list, int n, int limit) const {
  // Each chunk answers for its own faces; which chunk finds one first does
  // not matter, only whether any does.
  std::atomic<bool> found{false};
  // The early return ends just this chunk; others may still run and store the same value. Relaxed
  // order is enough because the flag guards no other data.
  eachChunk(n, [&](size_t first, size_t last) {
    for (size_t f = first; f < last; f++) {
      if (!faceInRange(list + 3 * f, limit)) {
        found.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  return found.load();
}

// Only keeps the parameter handles and the sample time; the arrays stay empty until load reads
// them.
DefMeshInfo::DefMeshInfo(const MeshParamHandles &h, double t) : handles(h), time(t) {}

DefMeshInfo::~DefMeshInfo() { clear(); }

// Returns the object to its unloaded state, and load calls it first so that it can run repeatedly.
// The raw pointers point into the lists, so they are nulled along with them. The lazily built
// normals and edges are deleted here too, since they describe the old faces; no other thread may
// be querying the mesh at this time.
void DefMeshInfo::clear() {
  vertsList.freeMem();
  numVerts = 0;
  verts = nullptr;
  facesList.freeMem();
  preWeldFaces.freeMem();
  numFaces = 0;
  faces = nullptr;
  normalsList.freeMem();
  numNormals = 0;
  normals = nullptr;
  faceNormalsList.freeMem();
  numFaceNormalFaces = 0;
  faceNormals = nullptr;
  channels.reset();
  numChannels = 0;
  edgeVisList.freeMem();
  mtlList.freeMem();
  mtlIDs = nullptr;
  faceValid.release();
  delete[] vertexNormals.exchange(nullptr);
  delete edgeData.exchange(nullptr);
}

// Prefers the parameter's whole list and falls back to reading element by element when that list
// is null or shorter than the reported count. A missing parameter or a count of zero or less
// leaves count at 0 and the list as it was. The list may be longer than count, so loops must be
// bounded by count.
void DefMeshInfo::readVertexList(LumoPluginParameter *p, VectorRefList &list, int &count) {
  count = 0;
  if (!p) return;
  int n = p->getCount(time);
  if (n <= 0) return;
  list = p->getVectorList(time);
  if (list.isNull() || list.size() < n) {
    list.freeMem();
    list.allocate(n);
    for (int i = 0; i < n; i++) list[i] = p->getVector(i, time);
  }
  count = n;
}

// Same whole-list-then-elements scheme as readVertexList, but p must not be null: the callers in
// load test the handle first. The result is the parameter's count, not the list's size.
int DefMeshInfo::readIntList(LumoPluginParameter *p, IntRefList &list) {
  int n = p->getCount(time);
  if (n <= 0) return 0;
  list = p->getIntList(time);
  if (list.isNull() || list.size() < n) {
    list.freeMem();
    list.allocate(n);
    for (int i = 0; i < n; i++) list[i] = p->getInt(i, time);
  }
  return n;
}

// Produces a flat list of three indices per face and returns the number of faces. It accepts a
// ready int list, single ints, or one vector per face. In the int forms a trailing incomplete
// triple is ignored: 13 ints give 4 faces.
int DefMeshInfo::readFaceList(LumoPluginParameter *p, IntRefList &list) {
  if (!p) return 0;
  int n = p->getCount(time);
  if (n <= 0) return 0;
  list = p->getIntList(time);
  if (list.isValid() && list.size() >= n) return n / 3;
  list.freeMem();
  // The type of element 0 decides for the whole list. In the vector form n counts faces, not
  // indices, so n itself is returned.
  if (p->getType(0, time) != paramtype_int) {
    // Tripling a larger n would overflow int, so such a list reads as no faces.
    if (n > INT32_MAX / 3) return 0;
    list.allocate(n * 3);
    for (int k = 0; k < n; k++) {
      Vector v = p->getVector(k, time);
      for (int j = 0; j < 3; j++) list[3 * k + j] = faceIndexOf(v[j]);
    }
    return n;
  }
  int count = n / 3;
  list.allocate(count * 3);
  for (int i = 0; i < count * 3; i++) list[i] = p->getInt(i, time);
  return count;
}

// The order matters: vertices come before faces and normals before face normals, because each
// index check needs the count it checks against, and the weld comes last. Bad data is reported but
// does not stop the load; recordValidity marks the affected faces and the queries then avoid them.
// With a null log the checks made only for warnings are skipped.
void DefMeshInfo::load(ProgressCallback *log) {
  const char *name = handles.name ? handles.name : "";
  clear();

  readVertexList(handles.vertices, vertsList, numVerts);
  verts = vertsList.data();

  numFaces = readFaceList(handles.faces, facesList);
  faces = facesList.data();
  if (log && anyFaceOutOfRange(faces, numFaces, numVerts))
    log->msgWarning("Face vertex index out of range for mesh \"%s\".\n", name);

  readVertexList(handles.normals, normalsList, numNormals);
  normals = normalsList.data();

  // A count mismatch is tolerated: faces past the end of this list simply do not get the normals
  // bit in recordValidity.
  if (handles.faceNormals) {
    numFaceNormalFaces = readFaceList(handles.faceNormals, faceNormalsList);
    faceNormals = faceNormalsList.data();
    if (log && anyFaceOutOfRange(faceNormals, numFaceNormalFaces, numNormals))
      log->msgWarning("There are out of range face normal vertices for mesh \"%s\"\n", name);
    if (numFaceNormalFaces != numFaces && log)
      log->msgWarning("Face normals count (%i) doesn't match face count (%i) for mesh \"%s\"\n", numFaceNormalFaces,
                      numFaces, name);
  }

  // Two forms are accepted. A count of -1 means one boolean for all channels; otherwise the
  // parameter lists the ids of the smooth channels. An empty list leaves the default, all smooth.
  int allSmooth = 1;
  std::vector<int> smoothIds;
  if (LumoPluginParameter *p = handles.smoothDerivs) {
    int n = p->getCount(time);
    if (n == -1) {
      allSmooth = p->getBool(0, time);
    } else {
      for (int i = 0; i < n; i++) smoothIds.push_back(p->getInt(i, time));
    }
  }

  if (LumoPluginParameter *p = handles.mapChannels) {
    int n = p->getCount(time);
    if (n > 0) {
      channels.reset(new mesh::MapChannel[size_t(n)]);
      numChannels = n;
    }
    for (int i = 0; i < numChannels; i++) {
      mesh::MapChannel &ch = channels[size_t(i)];
      // Reset comes before the type check so that an entry that is not a list still occupies its
      // slot in a defined, empty state.
      ch.reset();
      if (p->getType(i, time) != paramtype_list) continue;
      int h0 = p->openList(i);
      ch.id = p->getInt(0, time);
      // With ids given, a channel is smooth only if it is listed: for ids 1 and 3, channel 2 gets
      // 0.
      if (!smoothIds.empty()) {
        ch.smooth = 0;
        for (int id : smoothIds) ch.smooth |= id == ch.id;
      } else {
        ch.smooth = allSmooth;
      }
      // Inside the opened channel, element 0 is the id, element 1 the vertices and element 2 the
      // faces. The nested lists are closed before the channel itself, since reads through p refer
      // to whichever list is open.
      int h1 = p->openList(1);
      readVertexList(p, ch.vertsList, ch.numVerts);
      ch.verts = ch.vertsList.data();
      p->closeList(h1);
      int h2 = p->openList(2);
      ch.numFaces = readFaceList(p, ch.facesList);
      ch.faces = ch.facesList.data();
      if (ch.numFaces != numFaces && log)
        log->msgWarning("Texture face count (%i) doesn't match face count (%i) for mesh \"%s\"\n", ch.numFaces,
                        numFaces, name);
      if (log && anyFaceOutOfRange(ch.faces, ch.numFaces, ch.numVerts))
        log->msgWarning("Face texture vertex index out of range for mesh \"%s\".\n", name);
      p->closeList(h2);
      p->closeList(h0);
    }
  }

  if (LumoPluginParameter *p = handles.edgeVisibility) {
    readIntList(p, edgeVisList);
  }

  if (LumoPluginParameter *p = handles.faceMtlIDs) {
    int n = readIntList(p, mtlList);
    if (n > 0) {
      mtlIDs = mtlList.data();
      if (n != numFaces && log)
        log->msgWarning("Face mtlIDs count (%i) doesn't match face count (%i) for mesh \"%s\"\n", n, numFaces, name);
    }
  }

  // Normals without a face list of their own are indexed by the mesh faces. This must happen
  // before the weld: there is one normal per original vertex, and welded indices would give
  // corners at a merged position the same normal and lose hard edges. faceNormals keeps pointing
  // at the array from before the weld, so that array must stay held by a list.
  if (numNormals > 0 && !faceNormals) {
    faceNormalsList = facesList;
    numFaceNormalFaces = numFaces;
    faceNormals = faces;
  }

  // Validity is taken before the weld: welding only maps valid indices onto
  // valid indices.
  recordValidity();

  if (LumoPluginParameter *p = handles.weldThreshold) {
    float threshold = p->getFloat(0, time);
    // Maps each vertex index to the one that stands for it after the weld. The vertex array itself
    // is not compacted, so numVerts and the positions stay as read.
    std::vector<int> remap(size_t(numVerts > 0 ? numVerts : 0));
    if (computeWeldRemap(verts, numVerts, threshold, remap.data())) {
      // Keeps the face list as it was before the weld, since facesList is replaced below.
      preWeldFaces = facesList;
      IntRefList welded(numFaces * 3);
      int *out = welded.data();
      // Faces are rewritten into a new array, leaving the old one intact for faceNormals. If
      // vertex 7 maps to 2 and the others to themselves, face (7, 8, 9) becomes (2, 8, 9).
      // Out-of-range indices are copied unchanged, because remap has no entry for them and their
      // faces are already marked invalid.
      eachChunk(numFaces, [&](size_t first, size_t last) {
        for (size_t i = 3 * first; i < 3 * last; i++)
          out[i] = inRange(faces[i], numVerts) ? remap[size_t(faces[i])] : faces[i];
      });
      // Switched only after the loop, which still reads the old array through faces.
      facesList = welded;
      faces = facesList.data();
    }
  }
}

// Checks all indices once and stores the result as one byte per face, so that queries during
// rendering test a bit instead of six indices. Any change to the index arrays after this must keep
// valid faces valid.
void DefMeshInfo::recordValidity() {
  if (numFaces <= 0) return;
  faceValid.allocate(size_t(numFaces));
  unsigned char *valid = faceValid.data();
  eachChunk(numFaces, [&](size_t first, size_t last) {
    for (size_t f = first; f < last; f++) {
      unsigned char bits = 0;
      if (faceInRange(faces + 3 * f, numVerts)) bits |= meshface_vertices;
      // The count is tested before the indices are read. With 10 faces and 8 face normal triples,
      // faces 8 and 9 can have the vertices bit but not the normals bit.
      if (faceNormals && f < size_t(numFaceNormalFaces) && faceInRange(faceNormals + 3 * f, numNormals))
        bits |= meshface_normals;
      valid[f] = bits;
    }
  });
  for (int i = 0; i < numChannels; i++) {
    mesh::MapChannel &ch = channels[size_t(i)];
    if (ch.numFaces <= 0) continue;
    ch.faceValid.allocate(size_t(ch.numFaces));
    unsigned char *chValid = ch.faceValid.data();
    eachChunk(ch.numFaces, [&](size_t first, size_t last) {
      for (size_t f = first; f < last; f++) chValid[f] = faceInRange(ch.faces + 3 * f, ch.numVerts) ? 1 : 0;
    });
  }
}

// The gate before every read through faces or faceNormals in the queries below. It accepts any
// face number: one outside the mesh, or a mesh without validity data, gives 0, so no bit is set.
int DefMeshInfo::getFaceValidity(int face) {
  if (!faceValid || !inRange(face, numFaces)) return 0;
  return faceValid[size_t(face)];
}

int DefMeshInfo::getFaceMtlIDOf(int face) {
  // Checked against the list's own size, because a list that does not match the face count is kept
  // with just a warning. Faces it does not cover get 0.
  if (!mtlIDs || !inRange(face, mtlList.size())) return 0;
  return mtlIDs[face];
}

// Covers all vertices, including those no face uses, in object space. Without vertices the box
// stays empty.
void DefMeshInfo::getBBox(StaticBox &box) {
  box.makeEmpty();
  for (int i = 0; i < numVerts; i++) box.extend(verts[i]);
}

// Ten faces share one word, three bits to a face: face 23 starts at bit 9 of word 2. Faces without
// a stored word answer 7, all three edges visible.
int DefMeshInfo::getEdgeVisibility(int face) {
  int word = face / 10;
  if (edgeVisList.isNull() || !inRange(word, edgeVisList.size())) return 7;
  return edgeVisList[word] >> (3 * (face % 10));
}

// Uses the same packing as getEdgeVisibility. The result is zero or non-zero rather than 0 or 1:
// edge 1 gives 2 when visible.
int DefMeshInfo::getEdgeVisible(int face, int edge) {
  int word = face / 10;
  if (edgeVisList.isNull() || !inRange(word, edgeVisList.size())) return 1;
  return (edgeVisList[word] >> (3 * (face % 10))) & (1 << edge);
}

// The cross product of two edges, not normalized: its length is twice the triangle's area, and
// callers that need a unit vector divide by it. An invalid face gives zero.
Vector DefMeshInfo::getFaceNormal(int face) {
  if (!(getFaceValidity(face) & meshface_vertices)) return Vector(0.0f, 0.0f, 0.0f);
  const int *f = faces + 3 * face;
  const Vector &a = verts[f[0]];
  return crossf(verts[f[1]] - a, verts[f[2]] - a);
}

// A mesh with no normals at all falls back to the face normal, but a face whose normal indices are
// bad gives zero. The blend is not normalized.
Vector DefMeshInfo::getSmoothNormal(int face, const Vector &bary) {
  if (!faceNormals) return getFaceNormal(face);
  // One value returned from either branch, kept in registers (every hit of
  // a mesh with normals asks).
  Vector n(0.0f, 0.0f, 0.0f);
  if (getFaceValidity(face) & meshface_normals) {
    const int *f = faceNormals + 3 * face;
    n = normals[f[0]] * bary.x + normals[f[1]] * bary.y + normals[f[2]] * bary.z;
  }
  return n;
}

// Weights are applied to the corners in order, so they must sum to 1 for the point to lie in the
// face's plane. Object space; an invalid face gives the origin.
Vector DefMeshInfo::getSurfacePoint(int face, const Vector &bary) {
  if (!(getFaceValidity(face) & meshface_vertices)) return Vector(0.0f, 0.0f, 0.0f);
  const int *f = faces + 3 * face;
  return verts[f[0]] * bary.x + verts[f[1]] * bary.y + verts[f[2]] * bary.z;
}

// Either the shared, angle-weighted normal of the corner's vertex, which is the same for all faces
// around it, or the stored normal of this corner, which may differ between faces. The corner must
// be 0 to 2; it is not checked.
Vector DefMeshInfo::getCornerNormal(int face, int corner, int useVertexNormals) {
  if (useVertexNormals) {
    if (!(getFaceValidity(face) & meshface_vertices)) return Vector(0.0f, 0.0f, 0.0f);
    return getVertexNormals()[faces[3 * face + corner]];
  }
  if (!(getFaceValidity(face) & meshface_normals)) return Vector(0.0f, 0.0f, 0.0f);
  return normals[faceNormals[3 * face + corner]];
}

// Built on first use by whichever thread gets here first. The load without the lock serves later
// calls; the second load, under the lock, keeps a thread that waited from building the table
// again. The result stays owned by this object until clear.
const Vector *DefMeshInfo::getVertexNormals() {
  Vector *vn = vertexNormals.load(std::memory_order_acquire);
  if (vn) return vn;
  CriticalSectionLocker guard(&vertexNormalLock);
  vn = vertexNormals.load(std::memory_order_acquire);
  if (vn) return vn;
  vn = new Vector[size_t(numVerts > 0 ? numVerts : 1)];
  for (int i = 0; i < numVerts; i++) vn[i] = Vector(0.0f, 0.0f, 0.0f);
  for (int f = 0; f < numFaces; f++) {
    if (!(getFaceValidity(f) & meshface_vertices)) continue;
    Vector n = getFaceNormal(f);
    // Made unit length so that the corner angle alone weights the sum. A square side then counts
    // the same whether its corner belongs to one triangle (90 degrees) or is split between two (45
    // each).
    if (n.length() > 1e-12f) n = n / n.length();
    const int *idx = faces + 3 * f;
    for (int k = 0; k < 3; k++) {
      const Vector &p = verts[idx[k]];
      Vector e1 = verts[idx[(k + 1) % 3]] - p, e2 = verts[idx[(k + 2) % 3]] - p;
      if (e1.length() > 1e-12f) e1 = e1 / e1.length();
      if (e2.length() > 1e-12f) e2 = e2 / e2.length();
      float d = float(double(e1.x) * e2.x + double(e1.y) * e2.y + double(e1.z) * e2.z);
      // Rounding can push the cosine slightly outside -1 to 1, where acos gives NaN. Above 1 the
      // angle is effectively zero and adds nothing; below -1 it is clamped to a half turn.
      if (d > 1.0f) continue;
      vn[idx[k]] += n * std::acos(d < -1.0f ? -1.0f : d);
    }
  }
  // Vertices that no valid face uses, or whose normals cancel out, are not scaled and stay at or
  // near zero.
  for (int i = 0; i < numVerts; i++) {
    float l = vn[i].length();
    if (l > 1e-12f) vn[i] = vn[i] / l;
  }
  // Stored only once the table is complete; the release order pairs with the acquire loads above,
  // so a thread that sees the pointer also sees its contents.
  vertexNormals.store(vn, std::memory_order_release);
  return vn;
}

// Bounds the displaced surface by moving the transformed corners along their normals to both ends
// of the displacement range. Only corners of valid faces count, so stray vertices do not enlarge
// the box, unlike in getBBox.
void DefMeshInfo::getDisplacedBBox(StaticBox &box, const Vector &lower, const Vector &upper, const Transform &tm,
                                   const Matrix &nm, int useVertexNormals) {
  float margin = sideMargin(lower, upper);
  bool useMargin = margin != 0.0f;
  Vector m(margin, margin, margin);
  box.makeEmpty();
  auto add = [&](const Vector &p) {
    if (useMargin) {
      box.extend(p + m);
      box.extend(p - m);
    } else {
      box.extend(p);
    }
  };
  for (int f = 0; f < numFaces; f++) {
    if (!(getFaceValidity(f) & meshface_vertices)) continue;
    for (int c = 0; c < 3; c++) {
      Vector p = transformPoint(tm, verts[faces[3 * f + c]]);
      Vector n = nm * getCornerNormal(f, c, useVertexNormals);
      float l = n.length();
      // Dividing by l normalizes and scales in one step: with l = 4 and a z range of -1 to 2, the
      // corner moves by n times -0.25 and 0.5. A nearly zero normal gives no direction, so the
      // corner is added where it is.
      if (l > 1e-8f) {
        add(p + n * (lower.z / l));
        add(p + n * (upper.z / l));
      } else {
        add(p);
      }
    }
  }
}

// Bounds a linearly moving displaced surface: box0 holds positions extrapolated back to time 0 and
// box1 velocities, so box0 + t * box1 encloses the corners at any t in the interval.
void DefMeshInfo::getMovingDisplacedBBox(MovingBox &box, const Vector &lower, const Vector &upper, int useVertexNormals,
                                         double t0, double t1, const Transform &tm0, const Transform &tm1,
                                         const Matrix &nm0, const Matrix &nm1, MeshInfo *end) {
  // Corners can be paired only between meshes of equal counts. Otherwise this mesh serves as its
  // own end, and the motion comes from the two transforms alone.
  if (!end || end->getNumVertices() != numVerts || end->getNumFaces() != numFaces) end = this;
  float margin = sideMargin(lower, upper);
  bool useMargin = margin != 0.0f;
  box.t0 = float(t0);
  box.t1 = float(t1);
  box.box0.makeEmpty();
  box.box1.makeEmpty();
  float dt = float(t1 - t0);
  // An interval of equal times (inside a longer span) has no motion: the
  // start positions with zero velocity, never a division by zero.
  const bool still = !(dt > 0.0f);
  auto enter = [&](const Vector &s, const Vector &e) {
    // For x going from 2 at time 1 to 6 at time 3, the velocity is 2 and the stored start is 2 - 2
    // * 1 = 0, which gives 2 and 6 again at the two times.
    Vector v = still ? Vector(0.0f, 0.0f, 0.0f) : (e - s) / dt;
    box.box0.extend(s - v * float(t0));
    box.box1.extend(v);
  };
  auto pair = [&](const Vector &s, const Vector &e) {
    if (useMargin) {
      Vector m(margin, margin, margin);
      enter(s + m, e + m);
      enter(s - m, e - m);
    } else {
      enter(s, e);
    }
  };
  // The end mesh is read through its own face list: its weld may have chosen other vertex indices
  // for the same corners.
  Vector *endVerts = end->getVertices();
  int *endFaces = end->getFaces();
  for (int f = 0; f < numFaces; f++) {
    if (!(getFaceValidity(f) & meshface_vertices) || !(end->getFaceValidity(f) & meshface_vertices)) continue;
    for (int c = 0; c < 3; c++) {
      Vector p0 = transformPoint(tm0, verts[faces[3 * f + c]]);
      Vector p1 = transformPoint(tm1, endVerts[endFaces[3 * f + c]]);
      Vector n0 = nm0 * getCornerNormal(f, c, useVertexNormals);
      Vector n1 = nm1 * end->getCornerNormal(f, c, useVertexNormals);
      float l0 = n0.length(), l1 = n1.length();
      // Undisplaced positions are the defaults, so a corner with a usable normal at just one end
      // of the interval still gets a complete pair.
      Vector s0 = p0, s1 = p0, e0 = p1, e1 = p1;
      if (l0 > 1e-8f) {
        s0 = p0 + n0 * (lower.z / l0);
        s1 = p0 + n0 * (upper.z / l0);
      }
      if (l1 > 1e-8f) {
        e0 = p1 + n1 * (lower.z / l1);
        e1 = p1 + n1 * (upper.z / l1);
      }
      // Lower is paired with lower and upper with upper, so that each pair follows one
      // displacement height through the interval.
      pair(s0, e0);
      pair(s1, e1);
    }
  }
}

// The first channel with the id wins when ids repeat; null when there is none.
mesh::MapChannel *DefMeshInfo::findChannel(int id) {
  for (int i = 0; i < numChannels; i++)
    if (channels[size_t(i)].id == id) return &channels[size_t(i)];
  return nullptr;
}

// The channel delivers the uvw point in the offset of r and the derivatives in its matrix. A
// missing channel gives a zero point and the identity.
Transform DefMeshInfo::getUVWTransform(Vector &uvw, const LumoContext &rc, int channelId, const Matrix &g) {
  mesh::MapChannel *ch = findChannel(channelId);
  if (!ch) {
    uvw = Vector(0.0f, 0.0f, 0.0f);
    return Transform(1);
  }
  Transform r;
  const float *w = rc.hit.weights;
  ch->getUVWAndDerivs(rc.hit.faceIndex, Vector(w[0], w[1], w[2]), r, this);
  uvw = r.offs;
  // Chain rule: the channel's derivatives are with respect to object space, and g is the
  // world-to-object matrix, so the product takes world directions to uvw.
  r.m = r.m * g;
  return r;
}

int DefMeshInfo::getFaceMtlID(const LumoContext &rc) { return getFaceMtlIDOf(rc.hit.faceIndex); }

namespace {

// A record's base triangle: the first corner, then the two edges from it.
void setBaseTriangle(IntersectionData &hit, const Vector c[3]) {
  // The record's nine floats are corner 0 at 0 to 2, the edge to corner 1 at 3 to 5 and the edge
  // to corner 2 at 6 to 8.
  const Vector e1 = c[1] - c[0], e2 = c[2] - c[0];
  const Vector *parts[3] = {&c[0], &e1, &e2};
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++) hit.baseTriangle[3 * j + k] = (*parts[j])[k];
}

} // namespace

// Shades a chosen surface point without tracing a ray: it sets up a ray that would reach the
// point, fills in the hit record by hand and runs the shader, whose result is left in rc. Without
// a shader or a valid face it returns before touching rc.
void DefMeshInfo::shadeMappedPoint(LumoContext &rc, int face, const Vector &bary, int fromCamera, int rayFlags,
                                   float time, const Transform &tm, const Matrix &nm, MeshShader *shader,
                                   PluginBase *forward, void *passThrough) {
  if (!shader || face < 0 || face >= numFaces || !(getFaceValidity(face) & meshface_vertices)) return;
  Vector c[3];
  for (int j = 0; j < 3; j++) c[j] = transformPoint(tm, verts[faces[3 * face + j]]);
  const Vector p = c[0] * bary.x + c[1] * bary.y + c[2] * bary.z;
  const Vector n = nm * getSmoothNormal(face, bary);

  // By default the ray starts on the point itself and looks straight against the normal, so the
  // hit distance comes out as 0.
  Vector origin = p, dir = -n;
  if (fromCamera) {
    const LumoFrameData *fd = rc.renderer ? rc.renderer->getFrameData() : nullptr;
    origin = fd ? fd->camToWorld.offs : Vector(0.0f, 0.0f, 0.0f);
    const Vector d = p - origin;
    dir = d / d.length();
  }
  // The previous contents of rc are dropped here, which is why the camera position is looked up
  // through rc.renderer beforehand.
  rc.clear();
  rc.setRay(0, 0, origin, dir, rayFlags, double(time), 0.0, double(1e18f), nullptr, 1.0f);
  rc.skipTag = 0;

  // A local object: the pointer stored in the record is valid only until this method returns, so
  // nothing may keep it after shading.
  MeshShadeData mapped(&tm, this, forward);
  IntersectionData hit;
  hit.shadeInstance = passThrough;
  hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(&mapped);
  const Vector along = p - rc.rayOrigin;
  const Vector ray = rc.rawDirection;
  // Gives the distance in units of the ray direction, whatever its length: 6 units along a
  // direction of length 2 gives 12 / 4 = 3.
  hit.distance = double(dotf(along, ray)) / double(dotf(ray, ray));
  hit.point = p;
  hit.normal = n;
  hit.gnormal = nm * getFaceNormal(face);
  hit.faceIndex = face;
  hit.weights[0] = bary.x;
  hit.weights[1] = bary.y;
  hit.weights[2] = bary.z;
  setBaseTriangle(hit, c);
  rc.finishHit(1, &hit, 0);
  shader->shade(rc);
}

// The reverse of getUVWTransform: finds the channel face that holds uvw and fills the record with
// the point at the same weights on the mesh face of the same number. Points and normals are placed
// by tm and nm, and the normals are not normalized.
int DefMeshInfo::mapUVWToSurface(const Vector &uvw, int channelId, IntersectionData &hit, const Transform &tm,
                                 const Matrix &nm, float maxDist) {
  // Cleared before the first return, so a failed search leaves no stale hit behind.
  clearHitHead(hit);
  mesh::MapChannel *ch = findChannel(channelId);
  if (!ch) return 0;
  Vector w;
  int f = ch->findFace(uvw, w, maxDist);
  // A uv face beyond the mesh's faces, or over a face with bad vertex
  // indices, has no surface point.
  if (f < 0 || !(getFaceValidity(f) & meshface_vertices)) return 0;
  hit.distance = 0.0;
  hit.point = transformPoint(tm, getSurfacePoint(f, w));
  hit.normal = nm * getSmoothNormal(f, w);
  hit.gnormal = nm * getFaceNormal(f);
  hit.faceIndex = f;
  hit.weights[0] = w.x;
  hit.weights[1] = w.y;
  hit.weights[2] = w.z;
  Vector c[3];
  for (int j = 0; j < 3; j++) c[j] = transformPoint(tm, verts[faces[3 * f + j]]);
  setBaseTriangle(hit, c);
  return 1;
}

// The unit stored normal that face f has at vertex v, where v is an index after the weld. The
// corner is found through faces and its normal through faceNormals, as the two lists number
// different arrays. Zero when v is not a corner of f or the face has no valid normals.
Vector DefMeshInfo::storedNormal(int f, int v) {
  if (!(getFaceValidity(f) & meshface_normals)) return Vector(0.0f, 0.0f, 0.0f);
  for (int j = 0; j < 3; j++) {
    if (faces[3 * f + j] != v) continue;
    Vector n = normals[faceNormals[3 * f + j]];
    float l = n.length();
    return l > 1e-12f ? n / l : n;
  }
  return Vector(0.0f, 0.0f, 0.0f);
}

// Built on first use with the same double check as getVertexNormals, under a lock of its own. The
// builder gets the welded faces, so triangles that had separate vertices at one position can share
// an edge.
const MeshEdgeData *DefMeshInfo::getEdgeData() {
  MeshEdgeData *d = edgeData.load(std::memory_order_acquire);
  if (d) return d;
  CriticalSectionLocker guard(&edgeDataLock);
  d = edgeData.load(std::memory_order_acquire);
  if (d) return d;
  d = new MeshEdgeData;
  buildMeshEdges(
      *d, faces, numFaces, numVerts, [this](int f) { return (getFaceValidity(f) & meshface_vertices) != 0; },
      [this](int f, int v) { return storedNormal(f, v); });
  edgeData.store(d, std::memory_order_release);
  return d;
}

namespace {

// A vector too short to give a direction is returned unchanged, so no division by zero occurs.
Vector normalized(const Vector &v) {
  float l = v.length();
  return l > 1e-12f ? v / l : v;
}

// Computed in double to keep float rounding out of comparisons with 1.
double dotd(const Vector &a, const Vector &b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// The rounding of one hard edge at P: false when it does not reach P.
bool edgeContribution(const Vector &A, const Vector &B, const Vector &nA0, const Vector &nB0, const Vector &nA1,
                      const Vector &nB1, const Vector &VA, const Vector &VB, float r, const Vector &P, Vector &C,
                      float &w) {
  // A and B are the edge's ends, nA and nB the normals there on faces 0 and 1, VA and VB the
  // vertex normals. On success C is the edge's normal scaled by its strength and w the share left
  // for everything else. On failure C is not written.
  Vector D = B - A;
  float len2 = D.lengthSqr();
  if (std::sqrt(len2) < 1e-6f) return false;
  // X is the point nearest to P on the infinite line through the edge; the next test limits it to
  // the segment.
  Vector X = A + D * (dotf(P - A, D) / len2);
  // The range test uses the axis along which the edge is longest, so it never compares two nearly
  // equal coordinates. For ends at 0 and 2, a P at 1 gives 1 and passes, while 3 gives -3 and
  // fails; the small negative limit admits points just past an end.
  int a = 0;
  if (std::fabs(D.y) > std::fabs(D.x)) a = 1;
  if (std::fabs(D.z) > std::fabs(D.x) && std::fabs(D.z) > std::fabs(D.y)) a = 2;
  if ((P[a] - A[a]) * (B[a] - P[a]) < -0.001f) return false;
  float dist2 = (X - P).lengthSqr();
  if (dist2 > r * r) return false;
  // Falls from full effect on the edge to none at distance r: with r = 0.5 and a distance of 0.1,
  // w is 0.2 and C gets length 0.8.
  w = std::sqrt(dist2) / r;
  float s = 1.0f - w;
  float dA = (X - A).length(), dB = (X - B).length();
  // Tells for each face whether its normals at the two ends agree, as on a flat face; if not, the
  // normal is interpolated along the edge.
  bool agree0 = std::fabs(dotd(nA0, nB0) - 1.0) < 0.001, agree1 = std::fabs(dotd(nA1, nB1) - 1.0) < 0.001;
  // Each end is weighted by the distance to the other one, so near A, where dB is large, nA
  // dominates. The sums are normalized later.
  Vector blend0 = nA0 * dB + nB0 * dA, blend1 = nA1 * dB + nB1 * dA;
  Vector S0, S1;
  bool nearA = dA * dA < r * r, nearB = dB * dB < r * r;
  // Within r of both ends the edge is too short for a straight middle part, so the vertex normals
  // are blended from end to end.
  if (nearA && nearB) {
    S0 = agree0 ? VB * dA + VA * dB : blend0;
    S1 = agree1 ? VB * dA + VA * dB : blend1;
  } else if (nearA || nearB) {
    float d = nearA ? dA : dB;
    const Vector &V = nearA ? VA : VB;
    // Moves from the vertex normal at the corner to the face normal at distance r, so edges that
    // meet at a vertex join smoothly: with r = 1 and d = 0.25, the vertex normal weighs 0.75.
    float m = r - d;
    if (agree0 && agree1) {
      S0 = nA0 * d + V * m;
      S1 = V * m + nA1 * d;
    } else {
      S0 = blend0;
      S1 = blend1;
    }
  } else {
    S0 = agree0 ? nA0 : blend0;
    S1 = agree1 ? nA1 : blend1;
  }
  // Both sides are normalized first so that they count equally, giving the direction halfway
  // between the faces. Opposite normals cancel, and then C stays close to zero.
  Vector N = normalized(S0) + normalized(S1);
  float l = N.length();
  C = l > 1e-12f ? N * (s / l) : N;
  return true;
}

} // namespace

Vector DefMeshInfo::getRoundedNormal(int face, const Vector &bary, float radius, int withFaceNormal) {
  return roundedNormal(face, bary, radius, withFaceNormal, nullptr);
}

// Blends the smooth normal with the normals of hard edges within r of the point. The edges
// examined are those that meet the face's three corners. The result is unit length, or near zero
// where no direction exists; count, if given, receives the number of edges that contributed.
Vector DefMeshInfo::roundedNormal(int face, const Vector &bary, float r, int withFaceNormal, int *count) {
  if (count) *count = 0;
  Vector N = normalized(getSmoothNormal(face, bary));
  // Without stored normals there are no hard edges to round.
  if (!(getFaceValidity(face) & meshface_vertices) || !faceNormals || !(r > 0.0f)) return N;
  const MeshEdgeData *ed = getEdgeData();
  const Vector *vn = getVertexNormals();
  Vector P = getSurfacePoint(face, bary);
  // W is the weight still left for the face's own normal and S the sum of the edge parts so far.
  float W = 1.0f;
  Vector S(0.0f, 0.0f, 0.0f);
  int n = 0;
  // An edge of this face can be reached from both of its end corners; remembering it keeps it from
  // being counted twice.
  int ownSeen[3] = {-1, -1, -1};
  int numOwn = 0;
  for (int c = 0; c < 3; c++) {
    int v = faces[3 * face + c];
    for (int i = ed->vertexFirst[size_t(v)]; i < ed->vertexFirst[size_t(v) + 1]; i++) {
      int e = ed->vertexEdges[size_t(i)];
      if (ed->isSmooth(e)) continue;
      const MeshEdge &edge = ed->edges[size_t(e)];
      if (edge.face0 == face || edge.face1 == face) {
        bool seen = false;
        for (int k = 0; k < numOwn; k++) seen |= ownSeen[k] == e;
        if (seen) continue;
        if (numOwn < 3) ownSeen[numOwn++] = e;
      }
      // An edge closed by a degenerate face has no second face to read.
      if (edge.faceCount <= 1 || edge.face1 < 0) continue;
      Vector C;
      float w;
      if (!edgeContribution(verts[edge.start], verts[edge.end], storedNormal(edge.face0, edge.start),
                            storedNormal(edge.face0, edge.end), storedNormal(edge.face1, edge.start),
                            storedNormal(edge.face1, edge.end), vn[edge.start], vn[edge.end], r, P, C, w))
        continue;
      // For two edges this yields S = C1 * w2 + C2 * w1 and W = w1 * w2, the same in either order.
      // On an edge w is 0, so W drops to 0 and the face's own normal disappears; both faces then
      // meet with the same normal.
      S = S * w + C * W;
      W *= w;
      n++;
    }
  }
  if (count) *count = n;
  // With no edge in reach S is zero and W is 1, so both forms give N. Without the face normal, the
  // edges alone decide as soon as one contributes.
  Vector R = withFaceNormal ? S + N * W : (n ? S : N);
  return normalized(R);
}

} // namespace LUtils
