// The core's engine services of a sequence: the engine host and light-manager
// provider on the sequence data, per-thread pixel samplers over the
// deterministic sampler, the colour mapping as a pixel transform, and the
// frame's lights for engines that shade themselves.
#include "lumo/shading/engine_services.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/src/shading/engine_services_core.h"
#include "core/src/shading/shading_core.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/light_interface.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

namespace {

// Publishes one renderer's engine services on its sequence data. installEngineServices builds a
// Services object, fills its light list, adds its host and provider parts to the sequence's
// interface list and points engineServices at its record, whose pointers lead back to the same
// object. The registry owns that object, keyed by renderer, until removeEngineServices takes it
// out, detaches it and lets it be destroyed. Samplers are borrowed through get, returned through
// giveBack and draw their values from dmcValue.
class DMCPixelSampler : public PixelSampler {
public:
  void setPixel(int x, int y) override { key = dmcHash(uint32_t(x), uint32_t(y)); }
  void reset() override { dim = 0; }
  void setSampleIndex(int i) override { index = uint32_t(i); }
  void setBudget(int n) override { budget = n; }
  void setOffset(int o) override { offset = uint32_t(o); }
  // Hashing the offset into the key gives each offset its own stream for the same pixel and sample
  // index. Each call moves on one dimension: after reset, three calls read dimensions 0, 1 and 2.
  // Setting a pixel or sample index does not rewind it.
  float next() override { return dmcValue(dmcHash(key, offset), index, dim++); }

  uint32_t key = 0, index = 0, offset = 0, dim = 0;
  int budget = 1;
};

class Services;

// The two interface parts answer their own ids, so they are members rather
// than bases (one getInterfaceID would answer for both).
struct HostPart : EngineHostInterface {
  Services *s = nullptr;
  int getMode() override { return 0; }
  PluginManager *getPluginManager() override;
};
struct ProviderPart : LightManagerProvider {
  Services *s = nullptr;
  LumoGlobalLightManager *getLightManager() override;
};

// host, provider and record store this object's address, so it must stay where it was built; the
// registry moves only the unique_ptr.
class Services : public PixelSamplerProvider, public PixelColorTransform, public DirectLightManager {
public:
  Services(LumoPluginRenderer *r, LumoSequenceData *sd, LumoGlobalLightManager *own)
      : renderer(r), sdata(sd), ownManager(own) {
    // At least one list exists, so that the fallback to list 0 in get and giveBack has somewhere
    // to go.
    threads.resize(size_t(sd->threadCount > 0 ? sd->threadCount : 1));
    record.pixelSamplers = this;
    record.colorTransform = this;
    record.directLights = this;
    // Read once here: a later change of the option shows only after the services are installed
    // again.
    record.maxTraceDepth = sd->params.options.mtl_maxDepth;
    host.s = this;
    provider.s = this;
  }
  ~Services() override {
    for (auto &list : threads)
      for (PixelSampler *s : list) delete s;
  }

  // PixelSamplerProvider: each thread keeps the samplers it gave back.
  PixelSampler *get(int, int thread) override {
    // The lists have no lock, so a thread index must belong to one running thread at a time. A
    // recycled sampler still has the key, index, offset and dimension of its last use.
    auto &list = threads[size_t(thread >= 0 && thread < int(threads.size()) ? thread : 0)];
    if (list.empty()) return new DMCPixelSampler;
    PixelSampler *s = list.back();
    list.pop_back();
    return s;
  }
  // Ownership returns with the sampler: the destructor deletes whatever lies in the lists.
  void giveBack(PixelSampler *s, int thread) override {
    if (!s) return;
    threads[size_t(thread >= 0 && thread < int(threads.size()) ? thread : 0)].push_back(s);
  }

  // PixelColorTransform: gamma, then the clamp of the colour mapping.
  Color transform(const Color &v, double, double) override {
    const LumoParams::ColorMapping &m = sdata->params.color_mapping;
    Color c = v;
    if (m.gamma > 0.0f && m.gamma != 1.0f) {
      const float g = 1.0f / m.gamma;
      // Gamma 2 turns 0.25 into 0.25^0.5 = 0.5. Negative values become 0, since pow gives NaN for
      // them with a fractional exponent.
      for (int k = 0; k < 3; ++k) c[k] = c[k] > 0.0f ? std::pow(c[k], g) : 0.0f;
    }
    if (m.clamp_output)
      for (int k = 0; k < 3; ++k) c[k] = std::min(c[k], m.clamp_level);
    return c;
  }

  // DirectLightManager.
  int getNumLights() override { return int(lights.size()); }
  LightInterface *getLight(int i) override { return i >= 0 && i < int(lights.size()) ? lights[size_t(i)] : nullptr; }
  void rebuild(LumoRenderer *) override { shading::collectLights(renderer->getPluginManager(), lights); }
  void clear(LumoRenderer *) override { lights.clear(); }

  LumoPluginRenderer *renderer;
  LumoSequenceData *sdata;
  LumoGlobalLightManager *ownManager;
  EngineServices record;
  HostPart host;
  ProviderPart provider;
  std::vector<std::vector<PixelSampler *>> threads;
  std::vector<LightInterface *> lights;
};

PluginManager *HostPart::getPluginManager() { return s->renderer->getPluginManager(); }
LumoGlobalLightManager *ProviderPart::getLightManager() {
  return s->ownManager ? s->ownManager : s->sdata->globalLightManager;
}

std::mutex registryLock;
std::map<const LumoPluginRenderer *, std::unique_ptr<Services>> &registry() {
  static std::map<const LumoPluginRenderer *, std::unique_ptr<Services>> r;
  return r;
}

} // namespace

namespace shading {

void installEngineServices(LumoPluginRenderer *r, LumoSequenceData *sd, LumoGlobalLightManager *own) {
  removeEngineServices(r, sd);
  auto s = std::make_unique<Services>(r, sd, own);
  // The lights are gathered before the sequence data can lead anyone to this object.
  s->rebuild(r);
  sd->addInterface(&s->host, 0);
  sd->addInterface(&s->provider, 0);
  sd->engineServices = &s->record;
  // Locked only now: removeEngineServices takes the same non-recursive mutex, and holding it
  // across that call would deadlock.
  std::lock_guard<std::mutex> lock(registryLock);
  registry()[r] = std::move(s);
}

void removeEngineServices(LumoPluginRenderer *r, LumoSequenceData *sd) {
  // Declared outside the locked block, so that the services are destroyed on return, after the
  // mutex is released and the pointers to them are withdrawn.
  std::unique_ptr<Services> s;
  {
    std::lock_guard<std::mutex> lock(registryLock);
    auto it = registry().find(r);
    if (it == registry().end()) return;
    s = std::move(it->second);
    registry().erase(it);
  }
  if (!sd || s->sdata != sd) return;
  sd->removeInterface(&s->host);
  sd->removeInterface(&s->provider);
  if (sd->engineServices == &s->record) sd->engineServices = nullptr;
}

} // namespace shading
} // namespace LUtils
