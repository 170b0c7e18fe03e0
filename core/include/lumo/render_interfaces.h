// The interfaces the render loop calls on plug-ins and the front end: the
// intersection shader, render settings and camera views, camera and camera
// sampler, image filter and the global light manager.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class BRDFSampler;
class LightInterface;
class LumoContext;
class LumoFrameData;
class LumoRenderer;
class LumoSequenceData;

// Shades a ray that hit something; called on every render thread at once.
// The base body runs the hit's shade data; overrides call it first.
class LumoIntersectionShader {
public:
  virtual ~LumoIntersectionShader() = default;
  virtual void shade(LumoContext &rc);
};

// The settings interface of render-settings plug-ins (id EXT_RENDER_SETTINGS,
// no name). Called on the sequence thread while no render thread runs.
class RenderSettingsInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_RENDER_SETTINGS; }
  const char *getInterfaceName() override { return nullptr; }
  virtual void setupSequenceData(LumoSequenceData *sdata) = 0;
  virtual void setupFrameData(LumoFrameData *) {}
};

// The set-up interface of scene cameras (id EXT_RENDER_VIEW, no name): the
// render loop calls it as it calls RenderSettingsInterface, after it; other
// plug-ins recognise camera views by it.
class RenderViewExtension : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_RENDER_VIEW; }
  const char *getInterfaceName() override { return nullptr; }
  virtual void setupSequenceData(LumoSequenceData *sdata) = 0;
  virtual void setupFrameData(LumoFrameData *fdata) = 0;
};

// The interface of render-channel plug-ins (id EXT_RENDER_CHANNEL, no name):
// at sequence set-up, after the settings and camera views, the render loop
// has each register its channel callback with the sequence's output
// channels; getChannelIndex is the index the callback got there (-1 when it
// got none), by which shaders write the channel's values.
class RenderChannelInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_RENDER_CHANNEL; }
  const char *getInterfaceName() override { return nullptr; }
  virtual void registerChannel(LumoSequenceData *sdata) = 0;
  virtual int getChannelIndex() = 0;
};

// A camera ray: origin and unit direction.
struct CameraRay {
  Vector origin{0.0f, 0.0f, 0.0f};
  Vector direction{0.0f, 0.0f, -1.0f};
};

// Camera rays of several samples at once. The arrays are the caller's and
// hold count entries each (differentials four per sample: origin per pixel
// step in x, in y, direction per step in x, in y); factors are the colour
// weight of each ray, one array per channel, and survival its
// Russian-roulette scale. A null array is not filled.
struct CameraRayPacket {
  int count = 0;
  int marker = 0;
  Vector *origins = nullptr;
  Vector *directions = nullptr;
  Vector *differentials = nullptr;
  double *minDistances = nullptr;
  double *maxDistances = nullptr;
  float *factors[3] = {nullptr, nullptr, nullptr};
  float *survival = nullptr;
};

// A scene camera, installed in the sequence data (camera): maps image
// positions (pixels, y downwards) with a lens sample in [0, 1)^2 to world
// rays at a time in [0, 1] of the shutter. The ray operations run on every
// render thread at once; the hooks on the sequence thread. The operations
// keep this order; the owner deletes the camera through its own type.
class LumoCamera {
public:
  // 1 with a ray, its valid distance range [minDistance, maxDistance] and,
  // when differentials is not null, its four differentials; 0 when the
  // position has none. colour is the sample's weight, in and out.
  virtual int getScreenRay(double x, double y, double time, float lensU, float lensV, CameraRay &ray,
                           double &minDistance, double &maxDistance, Vector *differentials, Color &colour) = 0;
  // Fills packet's first packet.count samples; 1 when every sample has a ray.
  virtual int getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                            const float *lensV, int differentials) = 0;
  virtual int canMapToScreen() { return 0; }
  // The image position (pixels) and weight of the context's hit point; 1
  // when it has one.
  virtual int mapToScreen(LumoContext &, float * /*position*/, float & /*weight*/) { return 0; }
  // The image position of a world point; here its first two coordinates.
  virtual void mapScreenPoint(const Vector &p, float *position) {
    position[0] = p.x;
    position[1] = p.y;
  }
  virtual void renderBegin(LumoRenderer *) {}
  virtual void renderEnd(LumoRenderer *) {}
  virtual void frameBegin(LumoRenderer *) {}
  virtual void frameEnd(LumoRenderer *) {}
  virtual Color getColorMultiplier() { return Color(1.0f); }

protected:
  ~LumoCamera() = default;
};

// getScreenRays ray by ray through getScreenRay: sets the marker, fills
// every sample even after one without a ray, and answers whether all had
// one (an empty packet: 1). The factors get the colour weight getScreenRay
// made of white, the survival scale 1.
int fillScreenRays(LumoCamera &camera, CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                   const float *lensV, int differentials);

// Moves camera rays from the frame's fixed camera to where the camera is at
// the ray's time (0 shutter open .. 1 shutter close); installed in the
// sequence data (cameraSampler) by a camera plug-in. The transform operations
// are called from every render thread at once. The base passes rays through.
// The operations keep this order.
class LumoCameraSampler {
public:
  virtual ~LumoCameraSampler() = default;
  virtual void traceCamera(LumoContext &) {}
  virtual Vector transformPoint(const Vector &p, double) { return p; }
  virtual Vector transformDirection(const Vector &d, double) { return d; }
  virtual void transformRay(Vector &origin, Vector &direction, double time) {
    origin = transformPoint(origin, time);
    direction = transformDirection(direction, time);
  }
  virtual void initRayContext(LumoContext &) {}
  virtual void renderBegin(LumoRenderer *) {}
  virtual void renderEnd(LumoRenderer *) {}
  virtual void frameBegin(LumoRenderer *) {}
  virtual void frameEnd(LumoRenderer *) {}
};

// The pixel filter, owned by its settings plug-in: samples within getRadius
// pixels of a pixel centre count with getWeight(dx, dy), the offset from the
// centre in pixels. Called from every render thread at once.
class ImageFilter {
public:
  virtual ~ImageFilter() = default;
  virtual float getRadius() { return radius; }
  virtual float getWeight(double dx, double dy) = 0;

  float radius = 1.0f;
};

// The global illumination and light manager of a render
// (LumoSequenceData::globalLightManager). The core drives the six hooks on
// the sequence thread; the evaluation operations run on every render thread
// at once. The operations keep this order.
class LumoGlobalLightManager {
public:
  virtual ~LumoGlobalLightManager() = default;
  virtual void renderBegin(LumoRenderer *) {}
  virtual void renderEnd(LumoRenderer *) {}
  virtual void frameBegin(LumoRenderer *) {}
  virtual void frameEnd(LumoRenderer *) {}
  virtual void imageBegin(LumoRenderer *) {}
  virtual void imageEnd(LumoRenderer *) {}
  // Direct light of the scene's lights at the context's hit through brdf.
  virtual Color evalLight(LumoContext &, BRDFSampler &) { return Color(0.0f); }
  // Diffuse irradiance at the hit about the context's diffuse normal.
  virtual Color evalDiffuse(LumoContext &) { return Color(0.0f); }
  // Non-zero when the hit gathers indirect light by sampling directions,
  // so that light samples there are weighted against BRDF samples (MIS).
  virtual int isGatheringPoint(LumoContext &) { return 0; }
  // How much of a ray's colour reaches the image.
  virtual Color getRayContribution(LumoContext &) { return Color(1.0f); }
  // Indirect light through brdf's diffuse colour.
  virtual Color evalIndirect(LumoContext &, BRDFSampler &) { return Color(0.0f); }
  // Matte shading's GI shadows: the light the hit would get with nothing
  // around it (g1) and the light it gets (g2).
  virtual void evalMatte(LumoContext &, Color &g1, Color &g2) {
    g1 = Color(0.0f);
    g2 = Color(0.0f);
  }
  virtual int getNumLights() { return 0; }
  virtual LightInterface *getLight(int) { return nullptr; }
  // Maps of the GI engines: information on map kind (0 irradiance, 1
  // photon, 2 caustics, 3 light cache) into info, 1 when there is one;
  // reset drops it; save writes it to a file, 1 on success.
  virtual int getMapInfo(int, void *) { return 0; }
  virtual void resetMap(int) {}
  virtual int saveMap(int, const char *) { return 0; }
  // An engine that renders the image in imageBegin until its run is
  // stopped (the user's abort is its normal end): non-zero when the image it
  // leaves in the sequence's output is the frame's image, so that the frame
  // ends rendered rather than aborted. Asked right after imageBegin.
  virtual int imageStandsWhenStopped(LumoRenderer *) { return 0; }
  // Such an engine that could not render the image: why (one line for the
  // user, valid until its next imageBegin), or null when its run went as it
  // should. Asked right after imageBegin; a reason fails the frame, so that
  // no image is written as though it were rendered.
  virtual const char *imageFailure(LumoRenderer *) { return nullptr; }
};

// The core's manager: it collects the plug-ins answering EXT_LIGHT at
// frameBegin and evaluates them (direct light with MIS against BRDF-sampled
// hits on light surfaces) and GI by gi.primary_engine/secondary_engine
// (2 brute force, 0 irradiance map where one is built; others fall back to
// brute force with one warning).
LumoGlobalLightManager *newDefaultGlobalLightManager();
void deleteDefaultGlobalLightManager(LumoGlobalLightManager *manager);

} // namespace LUtils
