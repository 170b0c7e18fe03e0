// LumoSequenceData: the record of one render sequence that the renderer
// creates and the settings plug-ins fill (progress, threads, outputs, the
// render parameters, camera, filter and frame buffer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumo/lumo_params.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

class DMCSampler;
struct EngineServices;
class ImageFilter;
class LumoCamera;
class LumoDistributedRenderer;
class LumoGlobalLightManager;
class LumoIntersectionShader;
class LumoVFB;
class ProgressCallback;
class RegionDoneCallback;
class RegsGen;
class RegsGenPointProvider;
class RenderChannel;
class ThreadManager;

// Written on the sequence thread between frames; render threads read it.
// Pointers are not owned. The fields keep this order.
class LumoSequenceData : public PluginBase {
public:
  ProgressCallback *progress = nullptr;
  LumoGlobalLightManager *globalLightManager = nullptr;
  LumoDistributedRenderer *distributedRenderer = nullptr;
  ThreadManager *threadManager = nullptr;
  LumoIntersectionShader *intersectionShader = nullptr;
  RegionDoneCallback *imageOutput = nullptr;
  // Render threads (0: one per processor); the loop writes the count used.
  int threadCount = 0;
  double startTime = 0.0;
  double endTime = 0.0;
  // moblur.duration and moblur.interval_center are the shutter length and
  // offset; reserved_b and reserved_c the two integer settings of the basic
  // renderer. The front end sets moblur.geom_samples and moblur.low_samples
  // to 2, image_sampler.subdivision_threshold to 0.1 and
  // dmc_sampler.adaptive_threshold to 0.01 when it makes a sequence.
  LumoParams params;

  // Installed by settings plug-ins; null means the core's own.
  LumoCamera *camera = nullptr;
  void *cameraSampler = nullptr;
  ImageFilter *imageFilter = nullptr;
  // The bucket order; null: top to bottom.
  RegsGen *regionsGenerator = nullptr;
  RegsGenPointProvider *pointProvider = nullptr;
  std::vector<RenderChannel *> outputChannels;
  LumoVFB *frameBuffer = nullptr;
  int slaveMarker = 0;
  Vector sceneBoundsMin{0.0f, 0.0f, 0.0f};
  Vector sceneBoundsMax{0.0f, 0.0f, 0.0f};
  int engineFlag = 0;
  void *rayServer = nullptr;

  // Shading: the deterministic sampler (the core installs its own at
  // beginSequence when none is set), the factor of the lights' cut-off test
  // and the render's stamp that materials answer through queryInt(7).
  DMCSampler *dmcSampler = nullptr;
  float cutoffFactor = 1.0f;
  int renderStamp = 0;
  // Brute-force GI paths go on past this diffuse bounce (2 or more; the
  // first bounce's samples are the GI subdivisions') by Russian roulette,
  // with the odds of the surface's diffuse colour, their light scaled by
  // the inverse: fewer deep rays, the same image on average. 0: off, every
  // path goes on to the GI depth.
  int rouletteBounce = 0;
  // A new sampler id, never 0; called on the sequence thread (renderBegin).
  uint32_t newSamplerId() {
    if (++samplerIdCounter == 0) samplerIdCounter = 1;
    return samplerIdCounter * 0x9E3779B1u;
  }
  uint32_t samplerIdCounter = 0;
  // A distributed client's render hosts: the numeric addresses of the
  // slaves the transport reached, set when the sequence begins; empty
  // elsewhere (a slave asks getClientIP).
  std::vector<std::string> renderHosts;
  // Services for engine plug-ins that render frames themselves (installed
  // by the core with the shading defaults; see shading/engine_services.h).
  EngineServices *engineServices = nullptr;
};

} // namespace LUtils
