// NewGIRenderer: the progressive bidirectional GI renderer that the NewGI
// engine installs as a sequence's global light manager. It renders each
// frame itself on all of the core's workers: every worker draws pixel
// samples from a shared counter, traces one bidirectional path sample per
// pixel sample and writes the pixel's running estimate at once, so the image
// refines over all pixels together.
//
// The hooks run on the sequence thread; the frame's workers share only the
// sample counter (atomic), the light-path counter (atomic) and the
// light-tracing buffer (under the pixel lock). Light colours carry pi, as
// everywhere in the core.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumo/context_pool.h"
#include "lumo/frame_data.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/engine_services.h"
#include "plugins/misc/NewGI/camera_view.h"
#include "plugins/misc/NewGI/lt_buffer.h"
#include "plugins/misc/NewGI/path_random.h"
#include "plugins/misc/NewGI/sub_path.h"
#include "plugins/misc/base/completion_event.h"
#include "utils/params/def_params.h"
#include "utils/threads/locks.h"

namespace LUtils {
class LumoPluginRenderer;
class Plugin;
class PluginManager;
class ProgressCallback;
class RegionDoneCallback;
class ThreadManager;
} // namespace LUtils

namespace LumoNewGI {

using LUtils::LumoContext;
using LUtils::LumoRenderer;

// One worker's record of the frame: its contexts come from a pool of its own, so that the
// frame does not depend on the core's bucket threads.
class WorkerThread final : public LUtils::LumoThreadData, public LUtils::LumoThreadContextSource {
public:
  WorkerThread(int index, LUtils::LumoPluginRenderer *r, LUtils::LumoSequenceData *sd) {
    threadIndex = index;
    context.init(this, r, sd);
  }
  LumoContext *getContext() override { return &context; }
  int trace(LumoContext &rc) override;
  LUtils::LumoThreadContextSource *getContextSource() override { return this; }
  // Contexts taken this way are released like spawned ones.
  LumoContext *newShadeContext() override {
    LumoContext *c = pool.take(this, context.renderer, context.sequenceData);
    c->pooled = 1;
    return c;
  }
  void releaseShadeContext(LumoContext *c) override { pool.giveBack(c); }

  LumoContext context;
  // The worker's two sub-paths, reused sample after sample.
  SubPath eyePath, lightPath;

private:
  LUtils::LumoContextPool pool;
};

// The parameter objects handed to the environment dome, slot by slot.
struct DomeParams {
  static constexpr int count = 17;
  LUtils::DefParamBase *slots[count] = {};
  ~DomeParams() { clear(); }
  void clear();
};

class NewGIRenderer : public LUtils::LumoGlobalLightManager {
public:
  NewGIRenderer();
  ~NewGIRenderer() override;
  NewGIRenderer(const NewGIRenderer &) = delete;
  NewGIRenderer &operator=(const NewGIRenderer &) = delete;

  // Builds the sample tables; takes the plug-in manager from the engine
  // host when the sequence hook found none.
  void renderBegin(LumoRenderer *r) override;
  // Deletes the environment dome of the sequence and its parameter objects.
  void renderEnd(LumoRenderer *) override;
  // The core compiles a frame's geometry after its frameBegin hooks and
  // before the image; the frame is rendered at the image's begin, with the
  // geometry in place.
  void imageBegin(LumoRenderer *r) override { renderFrame(r); }
  Color evalLight(LumoContext &, LUtils::BRDFSampler &) override { return Color(0.0f); }
  Color evalDiffuse(LumoContext &) override { return Color(1.0f / 255.0f); }
  int isGatheringPoint(LumoContext &) override { return 0; }
  Color getRayContribution(LumoContext &) override { return Color(1.0f); }

  // The whole frame; returns when every worker is done.
  void renderFrame(LumoRenderer *r);
  // A new buffer for the frame and the scene's lights.
  void setupLTBuffer();
  // The sequence's dome from a non-black background colour.
  void createEnvironmentLight(LumoRenderer *r);
  void renderThreadProc(int threadIndex, int threadCount);

  // Samples each worker takes: W x H x samplesPerPixel, in 64 bits.
  static int64_t samplesPerWorker(int width, int height, int samplesPerPixel);
  // What the progress bar is told of a worker's samples.
  static int progressTotal(int64_t samples) { return samples < INT_MAX ? int(samples) : INT_MAX; }
  // The pixel of counter value n, in range for any n.
  static int pixelOfCount(int n, int pixels) { return int(uint32_t(n) % uint32_t(pixels)); }

  Color traceSample(int x, int y, int sampleIndex, int threadIndex, LumoContext &eye, LumoContext &light,
                    PathRandom &random, SplatBuffer &splats);
  Color traceBidirectional(int threadIndex, LumoContext &eye, LumoContext &light, PathRandom &random,
                           SplatBuffer &splats, int eyeSampleIndex);
  LUtils::LightInterface *chooseLight(LumoContext &light, uint32_t lightPathIndex);
  int extendSubPath(SubPath &path, int threadIndex, LumoContext &context, PathRandom &random, SplatBuffer &splats,
                    bool isLightPath, int maxVertices);
  Color connectPaths(LumoContext &eyeContext, SubPath &eyePath, SubPath &lightPath, SplatBuffer &splats, int maxLength);
  // The weight of the joined path of s eye and t light vertices (t = 1 with
  // nextEvent: the light's point is the eye vertex's next-event sample).
  double misWeight(SubPath &eyePath, SubPath &lightPath, int s, int t, int maxLength, LUtils::LightInterface *light,
                   bool nextEvent);
  void splatToCamera(const Vector &point, const Vector &normal, const Color &colour, SplatBuffer &splats);

  // From the engine host (sequence hook or render begin); null without it,
  // and again after render end.
  LUtils::PluginManager *pluginManager = nullptr;
  // Samples per pixel per worker, and the counter value a frame starts
  // from (tests start it near the top of the int range).
  int samplesPerPixel = 200;
  int counterStart = 0;
  // Only light paths splatted to the camera count (tests of the
  // light-tracing image on its own).
  bool lightTracingOnly = false;

  // The frame's objects, taken at its begin.
  LumoRenderer *renderer = nullptr;
  LUtils::LumoPluginRenderer *pluginRenderer = nullptr;
  LUtils::LumoSequenceData *sdata = nullptr;
  LUtils::LumoFrameData *fdata = nullptr;
  LUtils::ProgressCallback *progress = nullptr;
  LUtils::RegionDoneCallback *frameBuffer = nullptr;
  LUtils::PixelColorTransform *colorTransform = nullptr;
  LUtils::PixelSamplerProvider *samplers = nullptr;
  LUtils::ThreadManager *threadManager = nullptr;
  int threadCount = 1;
  CameraView camera;
  int width = 0, height = 0;

  std::atomic<int> sampleCounter{0};
  LUtils::SpinCriticalSection pixelLock;
  std::unique_ptr<LTBuffer> buffer;
  LUtils::CompletionEvent completion;
  std::vector<LUtils::LightInterface *> lights;
  DomeParams domeParams;
  // The sequence's dome, made by the first frame with a background colour.
  LUtils::Plugin *dome = nullptr;
  std::vector<std::unique_ptr<WorkerThread>> workers;
  // The sequence's own setting of the core's bucket pass, while the frames
  // have it off.
  bool bucketPassOff = false;
  int savedDontRenderImage = 0;

  // Numbers the light paths of the process.
  static std::atomic<uint32_t> lightPathCounter;

private:
  void writePixel(int x, int y, const Color &v);
  // The solid-angle densities with which the camera would have made the ray
  // to a point, and the light its emission back along dir (dir arrives at
  // the light).
  float cameraOriginDensity(const Vector &point, const Vector &towards);
  float lightOriginDensity(LUtils::LightInterface *light, LumoContext *context, const Vector &dir, float cosine);
};

} // namespace LumoNewGI
