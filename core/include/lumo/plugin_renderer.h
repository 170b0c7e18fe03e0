// LumoPluginRenderer: the core's renderer over a plug-in manager. It runs the
// life cycle of a render (beginSequence, beginFrame, renderImage, endFrame,
// endSequence), the bucket image loop over the thread manager, and the ray
// hooks that subclasses replace. LumoCore::traceRay is the core's trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"

namespace LUtils {

class PluginManager;
class Plugin;
class CoreRayServer;
class RayServerInterface;
class DRTask;
class DistributedLink;
class LumoScene;
class LumoCamera;
class IrradianceMapRegistry;
class RenderDistribution;
class RenderThreadRecord;
class ShadingDefaults;
struct RayHit;

// An image's worth of work for the loop; the render threads call it.
class ImageFunction {
public:
  virtual ~ImageFunction() = default;
};

// What renderImage is given; empty for now.
struct LumoImageData {
  int reserved = 0;
};

// The core's tracing of one context through a renderer's hooks.
class LumoCore {
public:
  // findIntersection; on a hit the intersection shader then the default
  // render channels, on a miss the renderer's shadeEnvironment. Non-zero on
  // a hit.
  static int traceRay(LumoContext &rc);
};

// The life-cycle operations run on one sequence thread while no render
// thread runs; the ray hooks run on every render thread at once. A failure
// inside a plug-in (any exception) is reported through the sequence's
// progress callback and aborts the image; nothing leaves the core.
class LumoPluginRenderer : public LumoRenderer, public ImageFunction {
public:
  LumoPluginRenderer();
  ~LumoPluginRenderer() override;
  LumoPluginRenderer(const LumoPluginRenderer &) = delete;
  LumoPluginRenderer &operator=(const LumoPluginRenderer &) = delete;

  void init(PluginManager *manager);

  LumoSequenceData *getSequenceData() override { return sequenceData; }
  LumoFrameData *getFrameData() override { return frameData; }

  // The context of render thread index (null outside a render).
  virtual LumoContext *threadContext(int index);
  virtual void resetResult(LumoContext &rc);
  // Colour of a ray that hit nothing: the frame's background here.
  virtual void shadeEnvironment(LumoContext &rc);
  // shadeEnvironment on a copy of the context's result, without channels.
  Color getEnvironment(LumoContext &rc) override;
  virtual void setDefaultRenderChannels(LumoContext &rc);
  // The nearest hit of the context's ray (skipping its skipTag) through the
  // core's ray server; the context takes the hit record. 0 on a miss.
  virtual int findIntersection(LumoContext &rc);
  virtual void shadeRayResult(LumoContext &rc);
  virtual int traceRay(LumoContext &rc);
  virtual void setDefaultAtmosphericChannels(LumoContext &rc);
  virtual double getTimeInFrames(double t);

  // 1 on success, 0 when the render must not go on.
  virtual int beginSequence(LumoSequenceData *sdata);
  virtual int beginFrame(LumoFrameData *fdata);
  // 1 when the image was rendered whole, 0 when aborted or failed.
  // endSequence gives 0 only after a failure.
  virtual int renderImage(LumoImageData *idata);
  virtual int endFrame();
  virtual int endSequence();

  // Irradiance maps: registered during renderBegin, filled by the prepass
  // that renderImage runs before the bucket pass (each owner's map in turn,
  // sampling mode 3, then mapComplete), handed back at endSequence.
  int registerIrradianceMap(IrradianceMapOwner *owner) override;
  int getPrepassRate() override;
  IrradianceMap *getIrradianceMap(int handle) override;
  IrradianceMapRegistry *getIrradianceMaps() { return irradianceMaps.get(); }

  virtual void renderBegin();
  virtual void renderEnd();
  virtual void frameBegin();
  virtual void frameEnd();
  // After every frameBegin: compileGeometry of each geometry-generating
  // plug-in, then the ray server's build. At frame end the expanded geometry
  // is collapsed, each plug-in's clearGeometry runs, then the tree is freed.
  virtual void compileGeometry();
  virtual void clearGeometry();
  // The two halves on demand, between frames' hooks: an engine that keeps its
  // own copy of the scene drops the geometry and compiles it again.
  void rayserverStart() { compileGeometry(); }
  void rayserverEnd() { clearGeometry(); }
  // The sequence's ray server (installed in the sequence data, else the
  // core's own); the core's own, which the core traces.
  RayServerInterface *getRayServer();
  CoreRayServer *getCoreRayServer() { return coreRayServer.get(); }
  // Whether the sequence's ray server is the core's own (getRayServer() ==
  // getCoreRayServer()): in line for the usual case, as every ray asks.
  bool tracesCoreRayServer() {
    return coreRayServer && !(sequenceData && sequenceData->rayServer) ? true : tracesCoreRayServerSlowly();
  }
  // Shading contexts of render thread `thread`, or null.
  virtual LumoThreadContextSource *getThreadContextSource(int thread);
  // Traces the camera ray through image position (x, y) into rc; non-zero on
  // a hit.
  virtual int traceScreenRay(LumoContext &rc, float x, float y, double time);
  // The frame's own pinhole camera, what a sequence without a camera
  // plug-in sees through: the ray through image position (x, y) (pixels,
  // y down) with the frame's horizontal field of view, its direction not
  // unit length. False without an image size. Any render thread.
  bool pinholeScreenRay(float x, float y, Vector &origin, Vector &direction) const;
  // That pinhole, set up once for many rays: ray(x, y) is pinholeScreenRay's
  // ray through (x, y), bit for bit, while the frame stays as it is.
  struct Pinhole {
    const Transform *camToWorld = nullptr; // the frame's
    float scale = 0.0f, halfWidth = 0.0f, halfHeight = 0.0f;
    void ray(float x, float y, Vector &origin, Vector &direction) const {
      const Vector cam((x - halfWidth) * scale, (halfHeight - y) * scale, -1.0f);
      origin = camToWorld->offs;
      direction = camToWorld->m * cam;
    }
  };
  // False without an image size.
  bool pinhole(Pinhole &p) const;
  // The ray findIntersection traces for traceScreenRay's camera ray through
  // (x, y) where neither a camera plug-in nor motion blur moves it (the
  // pinhole's, at time 0, before any camera sampler's hook), made fresh for
  // render thread `thread`. False without an image size.
  bool pinholeCameraQuery(float x, float y, int thread, RayHit &ray) const;
  // Whether the image loop traces its camera rays ahead by packets where the
  // render allows it (on by default; off traces each when its sample does,
  // the same image either way). Set between renders.
  void setCameraRaysAhead(bool on) { cameraRaysAhead = on; }
  bool tracesCameraRaysAhead() const { return cameraRaysAhead; }
  // The camera ray the image loop traced ahead for the sample rc's render
  // thread is taking in rc (null: none), made as pinholeCameraQuery makes it
  // through image position (x, y), which findIntersection may use for a ray
  // of that context: set and read on that thread only.
  void armCameraRay(const LumoContext &rc, const RayHit *ray, float x = 0.0f, float y = 0.0f) {
    const size_t i = size_t(unsigned(rc.getRenderThreadIndex()));
    if (i < armedRays.size()) armedRays[i] = ArmedRay{&rc, ray, x, y};
  }
  void disarmCameraRay(const LumoContext &rc) {
    const size_t i = size_t(unsigned(rc.getRenderThreadIndex()));
    if (i < armedRays.size()) armedRays[i].ray = nullptr;
  }
  const RayHit *armedCameraRay(const LumoContext &rc) const {
    const size_t i = size_t(unsigned(rc.getRenderThreadIndex()));
    return i < armedRays.size() && armedRays[i].context == &rc ? armedRays[i].ray : nullptr;
  }
  // The armed ray of rc's thread where it was made through (x, y) itself (the
  // same bits), which traceScreenRay takes in place of making it again.
  const RayHit *armedCameraRayAt(const LumoContext &rc, float x, float y) const {
    const size_t i = size_t(unsigned(rc.getRenderThreadIndex()));
    if (i >= armedRays.size()) return nullptr;
    const ArmedRay &a = armedRays[i];
    return a.context == &rc && sameBits(a.x, x) && sameBits(a.y, y) ? a.ray : nullptr;
  }
  // The image position (pixels) of world point p through the frame's camera
  // into xy: the camera plug-in's mapping where it has one, else the
  // pinhole's; 0 when p has none (behind the pinhole, or a camera that
  // cannot map). Set up by renderImage, read by every render thread.
  int imagePosition(const Vector &p, float xy[2]);
  // The frame's world-to-camera transform (the inverse of camToWorld), set
  // up by renderImage.
  const Transform &worldToCamera() const { return worldToCam; }
  virtual void setResult(LumoContext &, const ShadeResult &) {}

  // The per-thread record of render thread i, or null.
  LumoThreadData *getThreadData(int i);
  PluginManager *getPluginManager() const { return pluginManager; }
  // Non-zero once a plug-in failed or the user aborted during this image.
  int wasAborted() const { return aborted.load(); }
  // Whether the image is aborted, after asking the progress callback whether
  // its user aborted when 20 ms have passed since the last render thread
  // asked (one thread asks at a time): the image loop between samples and
  // long estimates within one sample call it, so that an abort is seen
  // however long a sample takes. Any render thread.
  bool abortRequested();
  // Non-zero once a plug-in failed during this sequence.
  int hasFailed() const { return failed.load(); }
  // True while the render's progress callback asks it to stop: an aborted
  // image, or an engine's run that the stop ends with its image standing.
  bool stopRequested() const;
  // Buckets finished in the last renderImage.
  int bucketsDone() const { return doneBuckets.load(); }

  // Reports a failure (through the progress callback) and aborts the image.
  void fail(const char *where, const char *what);

  // The render's interfaces: EXT_COMMAND_QUEUE (a CommandQueueAccess) and
  // EXT_LUMORENDERER_SCENEACCESS (a LumoRendererSceneAccess), both over the
  // one scene of the plug-in manager; other ids from the interface list.
  PluginInterface *newInterface(uint64_t id) override;
  // The scene over the plug-in manager (null before init).
  LumoScene *getScene();

  // Distributed render. Tasks are registered during renderBegin; ids count
  // from 1 in registration order per render, the same on the client and
  // its slaves (a slave registers none: null, yet gets the id). The core
  // calls readRendererValue and start after renderBegin, stop (halt after a
  // failure or abort) before renderEnd.
  int registerDistributedTask(DRTask *task) override;
  // Render data of task taskId: requester 8 bytes (zero for this machine).
  // On the client the task answers; on a slave the client's task does,
  // over the network. 0: *buffer (malloc, the caller frees it) holds *size
  // bytes; 2: nothing now; other: failed.
  int getRenderData(const unsigned char *requester, int taskId, int dataIndex, int reserved, int frame, void **buffer,
                    int *size) override;
  // count items of 17 bytes (bytes must be 17 * count) to the client's task
  // taskId: 0 taken, 4 the task is inactive, other: refused.
  int setRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) override;
  // A slave (host 1 and up) is lost: its buckets go back to the queue.
  virtual void hostFailed(int host);
  // The numeric address and the name of the host whose region the output
  // was given (the region receiver's int argument; 0 is this machine).
  virtual std::string getHostIP(int host);
  virtual std::string getHostName(int host);
  // Reinstalls the camera path: mode 0 a new camera object, 2 only the
  // camera's type changed. second: an additional camera, may be null.
  void setCameraRaySampler(LumoCamera *camera, int mode, LumoCamera *second) override;
  // The transport's link while this renderer renders distributed.
  void setDistributedLink(DistributedLink *link);
  DistributedLink *getDistributedLink() const;
  // The task registered with id, or null.
  DRTask *distributedTask(int id);

protected:
  LumoImageData *imageData = nullptr;
  int moblurOn = 0;
  int currentFrame = 0;
  ProgressCallback *progress = nullptr;
  ThreadManager *threadManager = nullptr;
  void *rayTracingScene = nullptr;

private:
  void orderPlugins();
  void eachPlugin(void (*op)(LumoPluginRenderer *, Plugin *), const char *what);
  void prepareThreads(int count);
  // tan of half the field of view fov (radians; 0 and below: 45 degrees).
  static float pinholeTangent(float fov);
  static bool sameBits(float a, float b) {
    uint32_t p, q;
    std::memcpy(&p, &a, sizeof p);
    std::memcpy(&q, &b, sizeof q);
    return p == q;
  }

  PluginManager *pluginManager = nullptr;
  LumoSequenceData *sequenceData = nullptr;
  LumoFrameData *frameData = nullptr;
  // The tangent of half the frame's field of view for the pinhole without a
  // camera plug-in, set by renderImage before the render threads run, and the
  // field of view it is of: a camera ray reads it instead of a tan of its own.
  float pinholeFov = -1.0f;
  float pinholeHalfTan = 0.0f;
  bool cameraRaysAhead = true;
  Transform worldToCam = Transform(1);
  std::vector<Plugin *> ordered;
  std::vector<std::unique_ptr<RenderThreadRecord>> threads;
  // Each render thread's armed camera ray (armCameraRay), on a cache line of
  // its own: written for every sample.
  struct alignas(64) ArmedRay {
    const LumoContext *context = nullptr;
    const RayHit *ray = nullptr;
    float x = 0.0f, y = 0.0f;
  };
  std::vector<ArmedRay> armedRays;
  std::atomic<int> aborted{0};
  // When (steady-clock ticks) a render thread next asks for an abort.
  std::atomic<int64_t> nextAbortPoll{0};
  std::mutex abortPollLock;
  std::atomic<int> failed{0};
  std::atomic<int> doneBuckets{0};
  bool ownsThreadManager = false;
  std::unique_ptr<CoreRayServer> coreRayServer;
  // tracesCoreRayServer where a server is installed or none made yet.
  bool tracesCoreRayServerSlowly();
  // One owner each: the sampler and light manager the core installs in a
  // sequence that has none, the irradiance maps with their prepass, and the
  // distributed render with its tasks, link and render data.
  std::unique_ptr<ShadingDefaults> shadingDefaults;
  std::unique_ptr<IrradianceMapRegistry> irradianceMaps;
  std::unique_ptr<RenderDistribution> distribution;
  // The scene and command-queue interfaces, made on first use.
  std::mutex interfacesMutex;
  struct Interfaces;
  std::shared_ptr<Interfaces> interfaces;
};

} // namespace LUtils
