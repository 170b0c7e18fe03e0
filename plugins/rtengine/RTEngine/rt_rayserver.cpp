// The engine ray server's registration, build, tags and packet trace.
#include "plugins/rtengine/RTEngine/rt_rayserver.h"

#include <algorithm>

#include "lumo/geometry/dynamic_primitive.h"
#include "lumo/geometry/intersection_data.h"
#include "plugins/rtengine/RTEngine/packets/ray_packet.h"

namespace LUtils {

namespace {

// Build parameters of the engine's tree.
constexpr int16_t kMaxLevel = 60;
constexpr float kLeafFactor = 1.0f;

// Ray i of the packet as the core's ray record, its hit so far included.
RayHit rayView(const RayPacket &packet, int i) {
  const RTRay &c = packet.rays[i];
  RayHit r;
  // The interval ends at the nearer of the ray's far limit and its hit so far: with farT 1000 and
  // a hit at 40, the primitive is asked about distances up to 40.
  r.init(c.rayOrigin, c.rawDirection, c.nearT, std::min(c.farT, packet.hitDistance[i]), float(c.rayTime),
         packet.threadIndex);
  r.hitDist = packet.hitDistance[i];
  r.skipID = c.excludedTag;
  // Points into the packet, so the view must not outlive it.
  r.context = &c;
  if (packet.hit[i]) {
    r.hitPrim = packet.hitFace[i];
    r.hitID = packet.hitTag[i];
    r.w0 = packet.hitWeight[0][i];
    r.w1 = packet.hitWeight[1][i];
    r.w2 = packet.hitWeight[2][i];
  }
  return r;
}

} // namespace

RTRayserver::RTRayserver() : data(new Data) {}

RTRayserver::~RTRayserver() = default;

int RTRayserver::addTriangle(GeometryGenerator *owner, int index, const float corners[9]) {
  // A null array is dropped, yet answered with 1 like a stored triangle.
  if (!corners) return 1;
  SDFaceRecord record;
  record.owner = owner;
  record.tag = index;
  std::copy(corners, corners + 9, record.vertices);
  data->tree.addFace(record);
  return 1;
}

int RTRayserver::addMovingTriangle(GeometryGenerator *, int, const float *, const float *, float, float) { return 1; }

int RTRayserver::addPrimitive(StaticPrimitive *prim, GeometryGenerator *owner, int index) {
  if (!prim) return 1;
  // Owner and id are written into the primitive itself, so registering one object twice leaves two
  // table entries that both carry the last owner and id.
  prim->owner = owner;
  prim->id = index;
  data->primitives.append(prim);
  return 1;
}

int RTRayserver::addMovingPrimitive(MovingPrimitive *, GeometryGenerator *, int) { return 1; }
int RTRayserver::addInfinitePrimitive(InfinitePrimitive *, GeometryGenerator *, int) { return 1; }

int RTRayserver::build(int threadCount, int, ProgressCallback *progress, ThreadManager *threadManager) {
  SDTree &t = data->tree;
  t.maxLevel = kMaxLevel;
  t.leafFactor = kLeafFactor;
  t.minSize = 0.0f;
  t.multiThreaded = threadCount > 1 ? 1 : 0;
  // The clamp keeps a count of 0 or less from turning into 0 or a huge number in the unsigned
  // conversion; such a build gets 1 thread.
  t.buildTree(progress, threadManager, unsigned(std::max(threadCount, 1)));
  // Stored faces and none in the tree: the build failed (out of memory or
  // aborted), and the core reports it.
  return t.storedFaces() > 0 && t.treeFaceCount() == 0 ? 0 : 1;
}

float *RTRayserver::getBounds(float *box) {
  if (!box) return box;
  const SDBox &b = data->tree.sceneBox;
  // The caller's array needs room for six floats: the minimum corner in 0 to 2, the maximum corner
  // in 3 to 5.
  std::copy(b.min, b.min + 3, box);
  std::copy(b.max, b.max + 3, box + 3);
  return box;
}

void RTRayserver::freeTree() {
  data->tree.freeAll();
  // Tags start over, so numbers handed out before this call are issued again. The primitives are
  // only forgotten by the table, not deleted.
  data->nextTag = 1;
  data->primitives.clear();
}

int RTRayserver::nextTag() { return data->nextTag++; }

int RTRayserver::reserveTags(int n) {
  // Reserves a run of consecutive tags: with nextTag at 5 and n = 3 the caller gets 5, 6 and 7,
  // and the next tag is 8.
  const int first = data->nextTag;
  data->nextTag += n;
  return first;
}

void RTRayserver::traceExtraPrimitives(RayPacket &packet, int threadIndex) {
  const RTPrimitiveTable &table = data->primitives;
  const int count = int(std::min<uint32_t>(packet.count, uint32_t(kPacketRays)));
  for (int i = 0; i < count; ++i) {
    RTRay &c = packet.rays[i];
    for (int k = 0; k < table.count(); ++k) {
      // The view is built anew for each primitive, so a hit just written to the packet shortens
      // the interval the next one is tested in.
      RayHit r = rayView(packet, i);
      // tracePacket sets the packet's own thread index only after this pass, so the view takes it
      // from the argument.
      r.threadIndex = threadIndex;
      if (!table[k]->intersect(r)) continue;
      packet.hitFace[i] = r.hitPrim;
      packet.hitTag[i] = r.hitID;
      packet.hitWeight[0][i] = r.w0;
      packet.hitWeight[1][i] = r.w1;
      packet.hitWeight[2][i] = r.w2;
      packet.hitDistance[i] = r.hitDist;
      packet.hit[i] = 1;
      c.traced = 1;
    }
  }
}

void RTRayserver::tracePacket(int threadIndex, RayPacket &packet) {
  // The tree goes first, so its hit distances already limit the tests against the extra
  // primitives.
  data->tree.traceRays(packet, threadIndex);
  if (data->primitives.count() > 0) traceExtraPrimitives(packet, threadIndex);
  packet.threadIndex = threadIndex;
  const int count = int(std::min<uint32_t>(packet.count, uint32_t(kPacketRays)));
  for (int i = 0; i < count; ++i) {
    RTRay &c = packet.rays[i];
    // A hit flag without a primitive counts as a miss, as the code below calls through that
    // pointer.
    if (!packet.hit[i] || !packet.hitFace[i]) {
      // A miss clears the context's hit record.
      c.traced = 0;
      c.finishHit(0);
      continue;
    }
    c.traced = 1;
    GenericPrimitive *prim = packet.hitFace[i];
    // Taken after both passes, so it describes the final hit, whether that came from the tree or
    // the table.
    const RayHit view = rayView(packet, i);
    IntersectionData record;
    record.primitive = prim;
    record.distance = packet.hitDistance[i];
    record.point = c.rayOrigin + c.rawDirection * float(record.distance);
    Vector n;
    prim->getGeomNormal(n, view);
    record.gnormal = record.normal = n;
    for (int k = 0; k < 3; ++k) record.weights[k] = packet.hitWeight[k][i];
    // Comes after distance, point, normals and weights are set, so the primitive finds a filled
    // record and has the last word on it.
    prim->fillHit(view, record);
    c.hitFaceTag = packet.hitTag[i];
    c.finishHit(1, &record);
  }
  // Counts every ray of the packet, misses included. Relaxed order is enough for a plain total.
  traced.fetch_add(uint64_t(count), std::memory_order_relaxed);
}

} // namespace LUtils
