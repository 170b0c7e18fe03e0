// PacketShaderTask: shades a render thread's traced packets. Every ray adds
// what it delivers to its sample (an unblocked light sample, the environment
// of a miss, a surface's own colour or self-illumination) and spawns its
// secondary rays (light samples, a diffuse bounce, BSDF reflections,
// continuations through transparency) into the packet cache.
#pragma once

#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"
#include "plugins/rtengine/RTEngine/packets/packet_cache_task.h"
#include "plugins/rtengine/RTEngine/tasks/task.h"
#include "utils/math/color.h"

namespace LUtils {

class BRDFSampler;
class DirectLightManager;
class LumoRenderer;
class RTRay;
class RTRenderer;
class ReflectionPacketRayCallback;
class TaskRunner;

// One per render thread; configured and registered by setup. The core's
// materials, BSDFs, lights and environment are called on this thread with
// the packet's contexts; nothing is kept between packets.
class PacketShaderTask : public SimpleTask<PacketHandle> {
public:
  // Rays deeper than these dimensions send no continuation.
  static constexpr int kLightContinuationLimit = 50;
  static constexpr int kSurfaceContinuationLimit = 10;

  void setup(TaskRunner *runner, PacketRaysCacheTask<kPacketRays> *cache, DirectLightManager *lights,
             LumoRenderer *core, RTRenderer *renderer);

  int processBatch(bool first, PacketHandle *items, int count) override;
  void shadePacket(RayPacket &packet, ReflectionPacketRayCallback &callback);

  void sampleLights(RTRay &r, BRDFSampler &brdf, ReflectionPacketRayCallback &callback, float u);
  void reflectLayers(RTRay &r, BRDFSampler &brdf, ReflectionPacketRayCallback &callback, float rr, int &counter,
                     Color weight);
  void reflectLeaf(RTRay &r, BRDFSampler &brdf, ReflectionPacketRayCallback &callback, float rr, Color weight,
                   int &counter);
  void diffuseBounce(RTRay &r, BRDFSampler &brdf, float rr);
  void transmitContinue(RTRay &r, const Color &weight, float rr);

  PacketRaysCacheTask<kPacketRays> *cache = nullptr;
  DirectLightManager *lights = nullptr;
  LumoRenderer *core = nullptr;
  RTRenderer *renderer = nullptr;

private:
  // A continuation of r through what it hit, with its own key: throughput
  // times weight / survivalScale, survival times survivalScale.
  void continueThrough(RTRay &r, int keyFlags, int spawnFlags, const Color &weight, const Color *contribution,
                       float survivalScale = 1.0f);
};

} // namespace LUtils
