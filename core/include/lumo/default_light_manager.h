// DefaultGlobalLightManager: the core's global light manager, the one
// newDefaultGlobalLightManager makes. Declared here so that a front end can
// wrap it and derive from it (overriding an operation and calling the core's
// body for the rest).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "lumo/render_interfaces.h"

namespace LUtils {

class ProgressCallback;

// Collects the scene's lights at every frameBegin and sums their direct
// light at a hit; diffuse GI by brute-force hemisphere sampling, or from an
// irradiance map where a prepass built one. frameBegin expects the core's
// own renderer. The hooks run on the sequence thread, the evaluations on
// every render thread at once; it has no maps of its own to report, reset
// or save (the base's answers). newDefaultGlobalLightManager's result is one
// of these; it goes back through deleteDefaultGlobalLightManager.
class DefaultGlobalLightManager : public LumoGlobalLightManager {
public:
  DefaultGlobalLightManager() = default;
  // A copy starts without lights: they belong to the frame being rendered.
  DefaultGlobalLightManager(const DefaultGlobalLightManager &) : LumoGlobalLightManager() {}
  DefaultGlobalLightManager &operator=(const DefaultGlobalLightManager &) = delete;
  ~DefaultGlobalLightManager() override;

  void renderBegin(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;
  Color evalLight(LumoContext &rc, BRDFSampler &brdf) override;
  Color evalDiffuse(LumoContext &rc) override;
  int isGatheringPoint(LumoContext &rc) override;
  Color evalIndirect(LumoContext &rc, BRDFSampler &brdf) override;
  // A matte surface's GI shadows: g1 the environment's light a white Lambert
  // surface would get with nothing around it, g2 the GI it gets; black
  // without GI. (Its direct shadows the matte surface finds itself.)
  void evalMatte(LumoContext &rc, Color &g1, Color &g2) override;
  int getNumLights() override;
  LightInterface *getLight(int i) override;

private:
  // Says once per render that an engine that is not built falls back to
  // brute force.
  void engineFor(uint32_t engine);
  // The GI of the hemisphere the ray came from, or with open the
  // environment's light over it with nothing in the way.
  Color gatherHemisphere(LumoContext &rc, bool open);

  std::vector<LightInterface *> lights;
  ProgressCallback *progress = nullptr;
  std::atomic<int> warned{0};
};

} // namespace LUtils
