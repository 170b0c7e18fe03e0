// Expansion, collapse, intersection and normals of the mesh voxel primitives.
#include "plugins/geometry/base/meshvoxel/mesh_primitives.h"

#include <new>

#include "plugins/geometry/base/meshvoxel/mesh_primitive_math.h"

namespace LUtils {

namespace {

// One inverted axis is enough to make the box empty; a flat box, with minimum equal to maximum, is
// not.
bool meshBoxEmpty(const MeshBox &b) {
  for (int k = 0; k < 3; k++)
    if (b.pmin[k] > b.pmax[k]) return true;
  return false;
}

// Bits 0, 1 and 2 of k choose the maximum in x, y and z, so k = 5 is maximum x, minimum y, maximum
// z, and 0 to 7 visit every corner.
Vector meshCorner(const MeshBox &b, int k) {
  return Vector(k & 1 ? b.pmax[0] : b.pmin[0], k & 2 ? b.pmax[1] : b.pmin[1], k & 4 ? b.pmax[2] : b.pmin[2]);
}

// The low two bits of dim are the axis. Splitting y from 0 to 8 at 5 (dim 1) gives 0 to 5 and 5 to
// 8; axis value 3 leaves both sides as full copies.
void splitStatic(const StaticBox &box, int dim, float value, StaticBox &left, StaticBox &right) {
  const int axis = dim & 3;
  left = right = box;
  if (axis > 2) return;
  left.max[axis] = value;
  right.min[axis] = value;
}

// Bit 2 of dim chooses between the two boxes: box0 for positions at time 0, box1 for velocities.
// So dim 5 splits the y velocity and dim 1 the y position.
void splitMoving(const MovingBox &box, int dim, float value, MovingBox &left, MovingBox &right) {
  const int axis = dim & 3;
  left = right = box;
  if (axis > 2) return;
  StaticBox &l = (dim >> 2) & 1 ? left.box1 : left.box0;
  StaticBox &r = (dim >> 2) & 1 ? right.box1 : right.box0;
  l.max[axis] = value;
  r.min[axis] = value;
}

// Positions and velocities are widened separately, so for times from 0 on the result encloses both
// inputs, though often not tightly.
void widenMoving(MovingBox &into, const MovingBox &b) {
  if (b.t0 < into.t0) into.t0 = b.t0;
  if (b.t1 > into.t1) into.t1 = b.t1;
  into.box0.extend(b.box0);
  into.box1.extend(b.box1);
}

// The tree's hit written back into the caller's ray.
void takeTreeHit(RayHit &ray, const RayHit &local, GenericPrimitive *prim, int id) {
  // Only the hit fields are copied. The local ray's origin, direction, end and time were changed
  // for the voxel, and the caller's own must survive for the next primitive.
  ray.hitDist = local.hitDist;
  ray.w0 = local.w0;
  ray.w1 = local.w1;
  ray.w2 = local.w2;
  ray.faceIndex = local.faceIndex;
  ray.faceTag = local.faceTag;
  ray.hitPrim = prim;
  ray.hitID = id;
}

// The search ends at the nearer of the ray's end and its hit so far.
void limitSearch(RayHit &local) {
  // With the ray's end at 10 and a hit already at 7, the tree is searched only up to 7. Only the
  // local copy is shortened.
  if (local.hitDist < local.maxDist) local.maxDist = local.hitDist;
}

// Loads a voxel and builds its tree; false (nothing held) when the tree
// cannot be built, which must not reach the core as an exception.
bool loadVoxel(MeshInterface *mesh, int index, ThreadManager *tm, int moving, float t0, float t1, MeshVoxel *&voxel,
               uint64_t &bytes) {
  uint64_t loaded = 0;
  // The voxel is held from here on, and a later releaseVoxel must match this call. On success
  // bytes is the size loaded plus what buildTree returns.
  voxel = mesh ? mesh->getVoxel(index, &loaded) : nullptr;
  if (!voxel) return false;
  try {
    bytes = loaded + voxel->buildTree(tm, moving, t0, t1);
    return true;
  } catch (...) {
    uint64_t released = 0;
    // The matching release for the getVoxel above. The null pointer then tells expand and collapse
    // that the primitive is still collapsed.
    mesh->releaseVoxel(voxel, &released);
    voxel = nullptr;
    bytes = 0;
    return false;
  }
}

// The pointer is passed by reference and cleared, so a second call releases nothing and returns 0.
uint64_t releaseVoxel(MeshInterface *mesh, MeshVoxel *&voxel) {
  uint64_t bytes = 0;
  if (voxel && mesh) mesh->releaseVoxel(voxel, &bytes);
  voxel = nullptr;
  return bytes;
}

// The bundle's current ray is unpacked into a single ray, so both paths share one fillHit.
template <class Prim> int fillBundleAsRay(Prim &prim, const RayBundle &rays, IntersectionData &hit) {
  RayHit ray;
  rays.load(rays.current, ray);
  return prim.fillHit(ray, hit);
}

} // namespace

// --- static -----------------------------------------------------------------

int StaticMeshTreePrimitive::intersect(RayHit &ray) {
  // The voxel is null while the primitive is collapsed, and the ray then misses.
  const MeshVoxel *v = voxelPrim ? voxelPrim->voxel : nullptr;
  if (!v) return 0;
  RayHit local = ray;
  local.origin = worldToObject * ray.origin;
  // The direction is not normalised again, so a distance means the same along both rays and can be
  // copied back unchanged. With a placement of scale 2, direction (1, 0, 0) becomes (0.5, 0, 0),
  // and object distance 3 is reached at 6 on either ray.
  local.direction = worldToObject.m * ray.direction;
  limitSearch(local);
  if (!v->intersectTree(local, id)) return 0;
  takeTreeHit(ray, local, this, id);
  return 1;
}

void StaticMeshTreePrimitive::getBBox(StaticBox &box) { voxelPrim->getBBox(box); }

void StaticMeshTreePrimitive::splitBBox(int dim, float value, StaticBox &left, StaticBox &right) {
  voxelPrim->splitBBox(dim, value, left, right);
}

void StaticMeshVoxelPrimitive::splitBBox(int dim, float value, StaticBox &left, StaticBox &right) {
  splitStatic(worldBox, dim, value, left, right);
}

// Loads the voxel, builds its tree and adds the tree primitive as a child of this one. Returns the
// bytes gained, or 0 when already expanded or when loading fails, in which case the raycaster is
// not touched.
unsigned StaticMeshVoxelPrimitive::expand(DynamicRaycaster *raycaster, int threadIndex) {
  uint64_t bytes = 0;
  if (voxel || !loadVoxel(iface->mesh, voxelIndex, iface->threadManager, 0, 0.0f, 1.0f, voxel, bytes)) return 0;
  // The index is taken once and kept through collapse, so expanding again does not use up a new
  // one.
  if (treeId == -1) treeId = raycaster->takeIndex();
  // The tree primitive is filled in before the raycaster receives it, because intersect reads the
  // voxel primitive and the inverse placement.
  tree.voxelPrim = this;
  tree.iface = iface;
  tree.worldToObject = meshInverse(iface->tm);
  raycaster->addPrimitive(threadIndex, &tree, this, treeId);
  return unsigned(bytes);
}

unsigned StaticMeshVoxelPrimitive::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  if (!voxel) return 0;
  // The tree primitive leaves the raycaster before the voxel is released, since its intersect
  // reads that voxel.
  raycaster->removePrimitive(threadIndex, &tree);
  return unsigned(releaseVoxel(iface->mesh, voxel));
}

// The matrix nm holds cofactors, so the result has the right direction but not unit length.
Vector StaticMeshVoxelPrimitive::geomNormalOf(const MeshVoxel &v, int face) const {
  return iface->nm * meshFaceNormal(v, face);
}

Vector StaticMeshVoxelPrimitive::smoothNormalOf(const MeshVoxel &v, int face, const float w[3]) const {
  return iface->nm * meshSmoothNormal(v, face, w);
}

// A collapsed primitive has no faces to ask and answers the zero vector.
Vector &StaticMeshVoxelPrimitive::getGeomNormal(Vector &out, const RayHit &ray) {
  return out = voxel ? geomNormalOf(*voxel, ray.faceIndex) : Vector(0.0f, 0.0f, 0.0f);
}

Vector &StaticMeshVoxelPrimitive::getNormal(Vector &out, const RayHit &ray) {
  const float w[3] = {ray.w0, ray.w1, ray.w2};
  return out = voxel ? smoothNormalOf(*voxel, ray.faceIndex, w) : Vector(0.0f, 0.0f, 0.0f);
}

int StaticMeshVoxelPrimitive::fillHit(const RayHit &ray, IntersectionData &hit) {
  return iface->generator ? iface->generator->fillStaticHit(ray, *this, hit) : 0;
}

int StaticMeshVoxelPrimitive::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  return fillBundleAsRay(*this, rays, hit);
}

StaticMeshInterfacePrimitive::~StaticMeshInterfacePrimitive() { releaseAll(); }

// Gives loaded voxels back to the mesh and frees the children without telling a raycaster;
// collapse is the way to take them out of one.
void StaticMeshInterfacePrimitive::releaseAll() {
  if (voxels)
    for (int i = 0; i < numInUse; i++) releaseVoxel(mesh, voxels[i].voxel);
  delete[] voxels;
  voxels = nullptr;
  numInUse = 0;
}

void StaticMeshInterfacePrimitive::init(MeshInterface *m, const Transform &objectToWorld, ThreadManager *threads,
                                        MeshPrimitiveOwner *gen) {
  // This comes before mesh changes, because loaded voxels must go back to the mesh they came from.
  releaseAll();
  mesh = m;
  tm = objectToWorld;
  generator = gen;
  threadManager = threads;
  numVoxels = mesh ? mesh->getNumVoxels() : 0;
  if (numVoxels < 0) numVoxels = 0;
  // The old index range was sized for the previous voxel count, so the next expand takes a new
  // one.
  firstId = -1;
  nm = meshCofactors(tm.m);
  // Cofactors carry the sign of the determinant, so a mirroring placement would turn the normals
  // inward. Mirroring x gives the diagonal 1, -1, -1; the factor -1 makes it -1, 1, 1, which
  // mirrors the normal as it should.
  if (meshDeterminant(tm.m) < 0.0) nm = nm * -1.0f;
  // Only renderable voxels count, the same test expand uses, so the box covers just the children
  // that can appear.
  worldBox.makeEmpty();
  for (int i = 0; i < numVoxels; i++)
    if (mesh->getVoxelFlags(i) & MESH_VOXEL_RENDERABLE) worldBox.extend(voxelBox(i));
}

StaticBox StaticMeshInterfacePrimitive::voxelBox(int i) const {
  StaticBox b;
  b.makeEmpty();
  const MeshBox mb = mesh->getVoxelBBox(i);
  // An empty box has its corners at 1e20 and -1e20, and extending by them would give an enormous
  // box instead of an empty one.
  if (meshBoxEmpty(mb)) return b;
  // All eight corners are transformed, because under a rotation any of them may become an extreme
  // of the world box.
  for (int k = 0; k < 8; k++) b.extend(tm * meshCorner(mb, k));
  return b;
}

void StaticMeshInterfacePrimitive::splitBBox(int dim, float value, StaticBox &left, StaticBox &right) {
  splitStatic(worldBox, dim, value, left, right);
}

// Creates one child for each renderable voxel; their geometry stays unloaded until each child is
// expanded itself. Does nothing when already expanded, without voxels, or when the array cannot be
// allocated.
unsigned StaticMeshInterfacePrimitive::expand(DynamicRaycaster *raycaster, int threadIndex) {
  if (voxels || numVoxels == 0) return 0;
  voxels = new (std::nothrow) StaticMeshVoxelPrimitive[size_t(numVoxels)];
  if (!voxels) return 0;
  arrayBytes = uint64_t(numVoxels) * sizeof(StaticMeshVoxelPrimitive);
  numInUse = 0;
  // The range has a slot for every voxel, renderable or not, so a voxel keeps its index over
  // repeated expansions. If voxel 1 of three is not renderable and the range starts at 40, voxels
  // 0 and 2 get 40 and 42.
  if (firstId == -1) firstId = raycaster->takeIndices(numVoxels);
  for (int i = 0; i < numVoxels; i++) {
    if (!(mesh->getVoxelFlags(i) & MESH_VOXEL_RENDERABLE)) continue;
    // The array is filled without gaps, so numInUse bounds every later loop and an array position
    // is not a voxel index; voxelIndex keeps that.
    StaticMeshVoxelPrimitive &v = voxels[numInUse++];
    v.iface = this;
    v.voxelIndex = i;
    v.worldBox = voxelBox(i);
    raycaster->addPrimitive(threadIndex, &v, this, firstId + i);
  }
  return unsigned(arrayBytes);
}

unsigned StaticMeshInterfacePrimitive::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  if (!voxels) return 0;
  for (int i = 0; i < numInUse; i++) {
    // A child still expanded would keep its voxel loaded for ever.
    voxels[i].collapse(raycaster, threadIndex);
    raycaster->removePrimitive(threadIndex, &voxels[i]);
  }
  // The raycaster held pointers into this array, so it is deleted only after every child has been
  // removed.
  delete[] voxels;
  voxels = nullptr;
  numInUse = 0;
  return unsigned(arrayBytes);
}

int StaticMeshInterfacePrimitive::fillHit(const RayHit &ray, IntersectionData &hit) {
  return generator ? generator->fillHit(ray, hit) : 0;
}

// --- moving -----------------------------------------------------------------

int MovingMeshTreePrimitive::intersect(RayHit &ray) {
  const MeshVoxel *v = voxelPrim ? voxelPrim->voxel : nullptr;
  if (!v) return 0;
  const int j = voxelPrim->interval;
  // Each child serves one time interval, and a ray outside it misses here. With samples at 0, 0.5
  // and 1, time 0.75 has fraction 1.5 in the first interval and 0.5 in the second; time 0.5 is
  // accepted by both.
  const float a = voxelPrim->fractionAt(ray.time);
  if (a < 0.0f || a > 1.0f) return 0;
  const Transform &i0 = iface->itm[j], &i1 = iface->itm[j + 1];
  RayHit local = ray;
  // The ray is taken into object space at both ends of the interval and the two results are
  // blended, which avoids inverting a matrix for each ray. The direction again keeps its scale, so
  // distances carry over.
  local.origin = (i0 * ray.origin) * (1.0f - a) + (i1 * ray.origin) * a;
  local.direction = (i0.m * ray.direction) * (1.0f - a) + (i1.m * ray.direction) * a;
  limitSearch(local);
  // The voxel's own time runs at the velocity multiplier. A negative one counts back from the end
  // of the frame: multiplier -1 at time 0.25 gives -0.25, moved to 0.75.
  float t = iface->multiplier * ray.time;
  if (t < 0.0f) t += 1.0f;
  local.time = t;
  if (!v->intersectTree(local, id)) return 0;
  takeTreeHit(ray, local, this, id);
  return 1;
}

void MovingMeshTreePrimitive::getBBox(MovingBox &box) { voxelPrim->getBBox(box); }

void MovingMeshTreePrimitive::splitBBox(int dim, float value, MovingBox &left, MovingBox &right) {
  voxelPrim->splitBBox(dim, value, left, right);
}

void MovingMeshVoxelPrimitive::splitBBox(int dim, float value, MovingBox &left, MovingBox &right) {
  splitMoving(movingBox, dim, value, left, right);
}

// The fraction is not clamped, and intersect relies on that to reject foreign times. The divisor
// is not zero because init spaces at least two samples evenly from 0 to 1.
float MovingMeshVoxelPrimitive::fractionAt(double time) const {
  const float t0 = iface->times[interval], t1 = iface->times[interval + 1];
  return float((time - t0) / (t1 - t0));
}

unsigned MovingMeshVoxelPrimitive::expand(DynamicRaycaster *raycaster, int threadIndex) {
  uint64_t bytes = 0;
  // Children of the same voxel in different intervals each load it with a getVoxel of their own,
  // balanced by their own release in collapse. The tree is built as a moving one for this
  // interval.
  if (voxel || !loadVoxel(iface->mesh, voxelIndex, iface->threadManager, 1, iface->times[interval],
                          iface->times[interval + 1], voxel, bytes))
    return 0;
  if (treeId == -1) treeId = raycaster->takeIndex();
  tree.voxelPrim = this;
  tree.iface = iface;
  raycaster->addPrimitive(threadIndex, &tree, this, treeId);
  return unsigned(bytes);
}

unsigned MovingMeshVoxelPrimitive::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  if (!voxel) return 0;
  // As in the static case, the tree primitive must be out of the raycaster before its voxel goes.
  raycaster->removePrimitive(threadIndex, &tree);
  return unsigned(releaseVoxel(iface->mesh, voxel));
}

// The object space normal is the same at every time; only the placement moves it. It is taken
// through the normal matrices at both ends of the interval and blended by the fraction.
Vector MovingMeshVoxelPrimitive::geomNormalOf(const MeshVoxel &v, int face, double time) const {
  const Vector n = meshFaceNormal(v, face);
  const float a = fractionAt(time);
  return (iface->nm[interval] * n) * (1.0f - a) + (iface->nm[interval + 1] * n) * a;
}

Vector MovingMeshVoxelPrimitive::smoothNormalOf(const MeshVoxel &v, int face, const float w[3], double time) const {
  const Vector n = meshSmoothNormal(v, face, w);
  const float a = fractionAt(time);
  return (iface->nm[interval] * n) * (1.0f - a) + (iface->nm[interval + 1] * n) * a;
}

Vector &MovingMeshVoxelPrimitive::getGeomNormal(Vector &out, const RayHit &ray) {
  return out = voxel ? geomNormalOf(*voxel, ray.faceIndex, ray.time) : Vector(0.0f, 0.0f, 0.0f);
}

Vector &MovingMeshVoxelPrimitive::getNormal(Vector &out, const RayHit &ray) {
  const float w[3] = {ray.w0, ray.w1, ray.w2};
  return out = voxel ? smoothNormalOf(*voxel, ray.faceIndex, w, ray.time) : Vector(0.0f, 0.0f, 0.0f);
}

int MovingMeshVoxelPrimitive::fillHit(const RayHit &ray, IntersectionData &hit) {
  return iface->generator ? iface->generator->fillMovingHit(ray, *this, hit) : 0;
}

int MovingMeshVoxelPrimitive::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  return fillBundleAsRay(*this, rays, hit);
}

MovingMeshInterfacePrimitive::~MovingMeshInterfacePrimitive() {
  releaseAll();
  freeSamples();
}

void MovingMeshInterfacePrimitive::releaseAll() {
  if (voxels)
    for (int i = 0; i < numInUse; i++) releaseVoxel(mesh, voxels[i].voxel);
  delete[] voxels;
  voxels = nullptr;
  numInUse = 0;
}

// The pointers are cleared so that a repeated call is harmless, and zero samples make expand see
// no interval and return 0.
void MovingMeshInterfacePrimitive::freeSamples() {
  delete[] tm;
  delete[] itm;
  delete[] nm;
  delete[] times;
  tm = itm = nullptr;
  nm = nullptr;
  times = nullptr;
  numSamples = 0;
}

void MovingMeshInterfacePrimitive::init(MeshInterface *m, int count, const Transform *objectToWorld,
                                        ThreadManager *threads, MeshPrimitiveOwner *gen, float velocityMultiplier) {
  // Children go back to the old mesh and the old samples are freed before either is replaced, so
  // init may be called again on the same object.
  releaseAll();
  freeSamples();
  mesh = m;
  generator = gen;
  threadManager = threads;
  multiplier = velocityMultiplier;
  numVoxels = mesh ? mesh->getNumVoxels() : 0;
  if (numVoxels < 0) numVoxels = 0;
  firstId = -1;
  // A single placement is doubled into two equal samples, so there is always at least one
  // interval. The count must be 1 or more, as element 0 is read.
  numSamples = count < 2 ? 2 : count;
  tm = new Transform[size_t(numSamples)];
  itm = new Transform[size_t(numSamples)];
  nm = new Matrix[size_t(numSamples)];
  times = new float[size_t(numSamples)];
  // Sample 0 decides the side of every sample's normals.
  const bool mirrored = meshDeterminant(objectToWorld[0].m) < 0.0;
  for (int i = 0; i < numSamples; i++) {
    // Samples past the given ones repeat the last placement.
    tm[i] = objectToWorld[i < count ? i : count - 1];
    itm[i] = meshInverse(tm[i]);
    nm[i] = meshCofactors(tm[i].m);
    if (mirrored) nm[i] = nm[i] * -1.0f;
    // The times are spread evenly: three samples lie at 0, 0.5 and 1.
    times[i] = float(i) / float(numSamples - 1);
  }
  movingBox.makeEmpty();
  for (int i = 0; i < numVoxels; i++) {
    if (!(mesh->getVoxelFlags(i) & MESH_VOXEL_RENDERABLE)) continue;
    for (int j = 0; j + 1 < numSamples; j++) widenMoving(movingBox, voxelBox(i, j));
  }
}

// Describes voxel i during interval j as a box at time 0 (box0) plus velocities per unit of time
// (box1), from the straight path of each corner between two samples.
MovingBox MovingMeshInterfacePrimitive::voxelBox(int i, int j) const {
  MovingBox b;
  b.makeEmpty();
  b.t0 = times[j];
  b.t1 = times[j + 1];
  const float dt = b.t1 - b.t0;
  const MeshBox mb = mesh->getVoxelBBox(i);
  for (int k = 0; k < 8; k++) {
    const Vector c = meshCorner(mb, k);
    const Vector p0 = tm[j] * c, p1 = tm[j + 1] * c;
    const Vector v = (p1 - p0) / dt;
    // The corner is traced back to time 0, not to the interval's start. Over 0.5 to 1, a corner
    // going from x 4 to 6 has velocity 4 and box0 position 4 - 4 * 0.5 = 2; at time 1 that gives 6
    // again.
    b.box0.extend(p0 - v * b.t0);
    b.box1.extend(v);
  }
  return b;
}

void MovingMeshInterfacePrimitive::splitBBox(int dim, float value, MovingBox &left, MovingBox &right) {
  splitMoving(movingBox, dim, value, left, right);
}

// Creates a child for each renderable voxel in each interval between samples, so every child moves
// along a single straight step.
unsigned MovingMeshInterfacePrimitive::expand(DynamicRaycaster *raycaster, int threadIndex) {
  const int intervals = numSamples - 1;
  if (voxels || numVoxels == 0 || intervals < 1) return 0;
  // The product is formed in 64 bits and then limited, because takeIndices is given the count as
  // an int.
  const uint64_t entries = uint64_t(numVoxels) * uint64_t(intervals);
  if (entries > uint64_t(INT32_MAX)) return 0;
  voxels = new (std::nothrow) MovingMeshVoxelPrimitive[size_t(entries)];
  if (!voxels) return 0;
  arrayBytes = entries * sizeof(MovingMeshVoxelPrimitive);
  numInUse = 0;
  if (firstId == -1) firstId = raycaster->takeIndices(int(entries));
  for (int i = 0; i < numVoxels; i++) {
    if (!(mesh->getVoxelFlags(i) & MESH_VOXEL_RENDERABLE)) continue;
    for (int j = 0; j < intervals; j++) {
      MovingMeshVoxelPrimitive &v = voxels[numInUse++];
      v.iface = this;
      v.voxelIndex = i;
      v.interval = j;
      v.movingBox = voxelBox(i, j);
      // Indices run over all voxels of one interval before the next, unlike the array, which keeps
      // a voxel's intervals together. With three voxels and a range from 100, voxel 2 in interval
      // 1 gets 100 + 2 + 3 = 105.
      raycaster->addPrimitive(threadIndex, &v, this, firstId + i + j * numVoxels);
    }
  }
  return unsigned(arrayBytes);
}

unsigned MovingMeshInterfacePrimitive::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  if (!voxels) return 0;
  for (int i = 0; i < numInUse; i++) {
    // The child takes its tree out and releases its voxel first; a child that was never expanded
    // returns at once.
    voxels[i].collapse(raycaster, threadIndex);
    raycaster->removePrimitive(threadIndex, &voxels[i]);
  }
  delete[] voxels;
  voxels = nullptr;
  numInUse = 0;
  return unsigned(arrayBytes);
}

int MovingMeshInterfacePrimitive::fillHit(const RayHit &ray, IntersectionData &hit) {
  return generator ? generator->fillHit(ray, hit) : 0;
}

} // namespace LUtils
