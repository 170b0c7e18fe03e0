// Camera rays for placed samples: the core camera fills the packet's camera
// arrays, the engine sets up each ray's shading context and the packet's
// traversal arrays.
#include <algorithm>
#include <cmath>

#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/packets/ray_packet.h"

namespace LUtils {

namespace {

// The dimension of the lens numbers of a sample.
constexpr uint32_t kLensDimension = 23;
constexpr int kCameraFlags = 0x18001;
constexpr float kMinDirection2 = 1e-12f;
// The far end of an unclipped camera ray, as the core traces it.
constexpr double kNoCameraClip = 1e18;

} // namespace

void RTImageBuffer::generateCameraRays(RayPacket &packet, int n, SampleRecord *records, const double *xs,
                                       const double *ys, LumoRenderer *core, int threadIndex, const WorkOrder &) {
  const int first = int(packet.count);
  n = std::max(0, std::min(n, kPacketRays - first));
  if (n == 0 || !records) return;
  auto *plugin = dynamic_cast<LumoPluginRenderer *>(core);
  LumoThreadData *threadData = plugin ? plugin->getThreadData(threadIndex) : nullptr;
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  packet.count = uint32_t(first + n);
  // What a camera leaves unwritten: no ray, white weight (none without a
  // camera or the frame's pinhole), full survival.
  const bool pinhole = sd && !sd->camera && plugin;
  const float defaultWeight = sd && (sd->camera || pinhole) ? 1.0f : 0.0f;
  for (int j = first; j < first + n; ++j) {
    packet.cameraOrigin[j] = packet.cameraDirection[j] = Vector(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 4; ++k) packet.cameraDifferentials[4 * j + k] = Vector(0.0f, 0.0f, 0.0f);
    packet.cameraNear[j] = packet.cameraFar[j] = 0.0;
    for (int c = 0; c < 3; ++c) packet.colourWeight[c][j] = defaultWeight;
  }
  if (sd && sd->camera) {
    const size_t lensAt = size_t(std::max(threadIndex, 0)) * kLensFloats;
    if (lensSamplesA.size() < lensAt + kLensFloats) {
      lensSamplesA.resize(lensAt + kLensFloats, 0.0f);
      lensSamplesB.resize(lensAt + kLensFloats, 0.0f);
    }
    float *lensA = lensSamplesA.data() + lensAt, *lensB = lensSamplesB.data() + lensAt;
    const bool dof = sd->params.dof.on != 0;
    for (int i = 0; i < n; ++i) {
      const SampleRecord &r = records[i];
      lensA[i] = dof ? float(lowDiscrepancySampleD(uint32_t(r.seed), uint32_t(r.sampleIndex), kLensDimension, 0)) : 0.0f;
      lensB[i] = dof ? float(lowDiscrepancySampleD(uint32_t(r.seed), uint32_t(r.sampleIndex), kLensDimension, 1)) : 0.0f;
    }
    // A camera may leave the survival scale untouched: it starts at 1, or
    // the roulette would cut every path after its first hit.
    std::fill(packet.survival + first, packet.survival + first + n, 1.0f);
    CameraRayPacket rays;
    rays.count = n;
    rays.origins = packet.cameraOrigin + first;
    rays.directions = packet.cameraDirection + first;
    rays.differentials = packet.cameraDifferentials + 4 * first;
    rays.minDistances = packet.cameraNear + first;
    rays.maxDistances = packet.cameraFar + first;
    for (int c = 0; c < 3; ++c) rays.factors[c] = packet.colourWeight[c] + first;
    rays.survival = packet.survival + first;
    sd->camera->getScreenRays(rays, xs, ys, lensA, lensB, 1);
  } else if (pinhole) {
    // The frame's own camera, as the core's image loop traces it.
    for (int i = 0; i < n; ++i) {
      const int j = first + i;
      if (plugin->pinholeScreenRay(float(xs[i]), float(ys[i]), packet.cameraOrigin[j], packet.cameraDirection[j]))
        packet.cameraFar[j] = kNoCameraClip;
      else
        for (int c = 0; c < 3; ++c) packet.colourWeight[c][j] = 0.0f;
      packet.survival[j] = 1.0f;
    }
  }
  for (int i = 0; i < n; ++i) {
    const int j = first + i;
    RTRay &c = packet.rays[j];
    c.sample = &records[i];
    c.threadData = threadData;
    c.clear();
    c.renderer = plugin;
    c.sequenceData = sd;
    const Color weight(packet.colourWeight[0][j], packet.colourWeight[1][j], packet.colourWeight[2][j]);
    c.traced = 0;
    c.reset(weight);
    // Packets are pooled: what the ray's last path left in its context
    // must not reach this sample.
    c.throughput = weight;
    c.contribution = Color(0.0f);
    c.dimension = 0;
    c.vertexTag = 0;
    c.callback = nullptr;
    c.surfaceVolume = nullptr;
    c.rayFlags |= kCameraFlags;
    c.imageX = float(records[i].x);
    c.imageY = float(records[i].y);
    c.rayOrigin = c.spawnOrigin = packet.cameraOrigin[j];
    const Vector &d = packet.cameraDirection[j];
    c.rawDirection = d;
    c.unitDirection = dotf(d, d) >= kMinDirection2 ? d : Vector(0.0f, 0.0f, 0.0f);
    c.nearT = packet.cameraNear[j];
    c.farT = packet.cameraFar[j];
    c.survival = packet.survival[j];
    c.hitDiff[0] = c.hitDiff[1] = Vector(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 4; ++k) c.ownDiff[k] = packet.cameraDifferentials[4 * j + k];
    c.rayDifferentials = c.ownDiff;
  }
  for (int i = 0; i < n; ++i) {
    const int j = first + i;
    for (int a = 0; a < 3; ++a) {
      const float o = packet.cameraOrigin[j][a], d = packet.cameraDirection[j][a];
      packet.origin[a][j] = o;
      packet.direction[a][j] = d;
      packet.inverseDirection[a][j] = clampedInverse(d);
      packet.directionSign[a][j] = std::signbit(d) ? 1 : 0;
    }
    packet.nearDistance[j] = packet.cameraNear[j];
    packet.farDistance[j] = packet.cameraFar[j];
    for (int ch = 0; ch < 3; ++ch) {
      packet.throughput[ch][j] = packet.colourWeight[ch][j];
      packet.colourWeight[ch][j] = 1.0f;
      packet.contribution[ch][j] = 0.0f;
    }
    packet.flags[j] = kCameraFlags;
    packet.hitDistance[j] = packet.farDistance[j];
    packet.hit[j] = 0;
    packet.excludedTag[j] = 0;
    packet.rays[j].excludedTag = 0;
  }
}

} // namespace LUtils
