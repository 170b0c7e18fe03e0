// RayPacket: 64 rays of a render thread, held twice: as full shading contexts
// (RTRay) and as structure-of-arrays copies of what the tree traversal reads
// and writes.
#pragma once

#include <cstdint>

#include "plugins/rtengine/RTEngine/ray/rt_ray.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree_fwd.h"

namespace LUtils {

class GenericPrimitive;

constexpr int kPacketRays = 64;

// One block of memory, 64-byte aligned for the vector traversal; pooled per
// render thread (PacketAllocator) and never freed during a render. Axis
// arrays are indexed [axis][ray], colour arrays [channel][ray].
struct alignas(64) RayPacket {
  uint32_t count = 0;
  // 1: every ray has its own origin; 0: all start at ray 0's origin.
  int32_t ownOrigins = 1;
  float origin[3][kPacketRays];
  float direction[3][kPacketRays];
  double nearDistance[kPacketRays];
  double farDistance[kPacketRays];
  // 1 / direction, clamped to [-1e18, 1e18], and the direction's sign bits.
  double inverseDirection[3][kPacketRays];
  uint8_t directionSign[3][kPacketRays];
  RTRay rays[kPacketRays];
  uint8_t hit[kPacketRays];
  int32_t flags[kPacketRays];
  float contribution[3][kPacketRays];
  float throughput[3][kPacketRays];
  // The nearest hit so far (starts at the far distance) and what was hit: a
  // tree face or an extra primitive of the ray server.
  double hitDistance[kPacketRays];
  GenericPrimitive *hitFace[kPacketRays];
  float hitWeight[3][kPacketRays];
  uint32_t extraPrimitiveA[kPacketRays];
  uint32_t extraPrimitiveB[kPacketRays];
  int32_t hitTag[kPacketRays];
  // Faces with this tag are ignored by ray j.
  int32_t excludedTag[kPacketRays];
  int32_t threadIndex = 0;
  // What the core camera writes for the packet's camera rays, ray by ray:
  // origin, direction, four differentials, distance range, the colour weight
  // (a channel per array) and the survival scale.
  Vector cameraOrigin[kPacketRays];
  Vector cameraDirection[kPacketRays];
  Vector cameraDifferentials[4 * kPacketRays];
  double cameraNear[kPacketRays];
  double cameraFar[kPacketRays];
  float colourWeight[3][kPacketRays];
  float survival[kPacketRays];
  // PtrAlloc handles that refer to the packet; the pool's free-list link.
  int32_t useCount = 0;
  RayPacket *freeLink = nullptr;

  RayPacket() = default;
  RayPacket(const RayPacket &) = delete;
  RayPacket &operator=(const RayPacket &) = delete;

  // Copies context j into the arrays: its ray, interval, flags, excluded tag
  // and colours; clears its hit.
  void copyRay(int j);
};

// 1 / d clamped to [-1e18, 1e18]: a zero component gives ±1e18 by its sign.
double clampedInverse(float d);

} // namespace LUtils
