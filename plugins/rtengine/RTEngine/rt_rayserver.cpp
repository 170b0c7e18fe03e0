// The engine ray server's registration, tags and bounds.
#include "plugins/rtengine/RTEngine/rt_rayserver.h"

#include <algorithm>

#include "plugins/rtengine/RTEngine/packets/ray_packet.h"

namespace LUtils {

void RTRayserver::grow(const float *c) {
  for (int v = 0; v < 3; v++)
    for (int k = 0; k < 3; k++) {
      const float x = c[v * 3 + k];
      bounds[k] = empty ? x : std::min(bounds[k], x);
      bounds[3 + k] = empty ? x : std::max(bounds[3 + k], x);
      if (k == 2) empty = false;
    }
}

int RTRayserver::addTriangle(GeometryGenerator *, int, const float corners[9]) {
  if (!corners) return 0;
  grow(corners);
  triangles++;
  return 1;
}

int RTRayserver::addMovingTriangle(GeometryGenerator *, int, const float start[9], const float end[9], float, float) {
  if (!start || !end) return 0;
  grow(start);
  grow(end);
  triangles++;
  return 1;
}

int RTRayserver::addPrimitive(StaticPrimitive *, GeometryGenerator *, int) { return 1; }
int RTRayserver::addMovingPrimitive(MovingPrimitive *, GeometryGenerator *, int) { return 1; }
int RTRayserver::addInfinitePrimitive(InfinitePrimitive *, GeometryGenerator *, int) { return 1; }
int RTRayserver::build(int, int, ProgressCallback *, ThreadManager *) { return 1; }

float *RTRayserver::getBounds(float *box) {
  if (box) std::copy(bounds, bounds + 6, box);
  return box;
}

void RTRayserver::freeTree() {
  triangles = 0;
  empty = true;
  std::fill(bounds, bounds + 6, 0.0f);
  tag.store(1);
}

void RTRayserver::tracePacket(int threadIndex, RayPacket &packet) {
  packet.threadIndex = threadIndex;
  for (uint32_t i = 0; i < packet.count && i < uint32_t(kPacketRays); ++i) {
    packet.rays[i].traced = 0;
    packet.rays[i].finishHit(0);
  }
}

int RTRayserver::nextTag() { return tag.fetch_add(1); }

int RTRayserver::reserveTags(int n) { return n <= 0 ? tag.load() : tag.fetch_add(n); }

} // namespace LUtils
