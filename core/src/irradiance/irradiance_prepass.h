// Inside the core: the irradiance maps registered with a renderer, and the
// irradiance-map GI engine that the global light manager calls.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "lumo/lumo_context.h"
#include "lumo/shading/irradiance_map.h"

namespace LUtils {

class LumoFrameData;
class LumoSequenceData;
class ProgressCallback;
class ThreadManager;

// The owner of the core's GI map, made from the sequence's irradiance-map
// settings.
class CoreGIMapOwner final : public IrradianceMapOwner {
public:
  explicit CoreGIMapOwner(LumoSequenceData *sd) : sd(sd) {}
  ~CoreGIMapOwner() = default;
  IrradianceMap *createMap() override;
  void deleteMap(IrradianceMap *map) override { deleteDefaultIrradianceMap(map); }
  void mapComplete(IrradianceMap *map) override { map->mode(0x7FFFu); }

private:
  LumoSequenceData *sd;
};

// The maps of one renderer and their prepass. Handles are indices into
// entries; they stay valid until the renderer releases the maps at the end of
// the sequence. Written on the sequence thread only, read by render threads
// while no prepass or render changes them.
class IrradianceMapRegistry {
public:
  struct Entry {
    IrradianceMapOwner *owner = nullptr;
    IrradianceMap *map = nullptr;
  };
  IrradianceMapRegistry();
  ~IrradianceMapRegistry();
  IrradianceMapRegistry(const IrradianceMapRegistry &) = delete;
  IrradianceMapRegistry &operator=(const IrradianceMapRegistry &) = delete;

  // Registers an owner (during renderBegin); its handle, -1 for null.
  int add(IrradianceMapOwner *owner);
  // The map of a handle once its prepass made it, else null.
  IrradianceMap *map(int handle) const;
  int prepassRate() const { return rate.load(); }
  // Before an image's bucket pass, on r's render threads: the core's GI map
  // first when the settings choose engine 0, then every other owner's map,
  // each over its passes of camera rays in sampling mode 3, then
  // mapComplete. A plug-in's failure goes to r.fail; the user's abort sets
  // aborted and ends the prepass.
  void runPrepass(LumoPluginRenderer &r, LumoSequenceData &sd, LumoFrameData &fd, ThreadManager &threadManager,
                  ProgressCallback *progress, int threadCount, bool moblur, std::atomic<int> &aborted);
  // At the end of the sequence: every map goes back to its owner and the
  // registry is empty.
  void release();

  std::vector<Entry> entries;
  // The core's own GI map (engine 0), registered by the first prepass of a
  // sequence whose settings choose it; -1 when none.
  int giHandle = -1;
  std::unique_ptr<CoreGIMapOwner> giOwner;
  // The rate of the prepass pass running now, 0 outside.
  std::atomic<int> rate{0};

  // The GI map, once its prepass has made it; null otherwise.
  IrradianceMap *giMap() const {
    return giHandle >= 0 && giHandle < int(entries.size()) ? entries[size_t(giHandle)].map : nullptr;
  }
};

// The irradiance-map engine: the diffuse irradiance at rc's hit from the
// renderer's GI map (in the prepass: adding samples the map lacks), into
// out. 0 when the renderer has no GI map; the caller then gathers by
// brute force.
int irradianceMapDiffuse(LumoContext &rc, Color &out);

} // namespace LUtils
