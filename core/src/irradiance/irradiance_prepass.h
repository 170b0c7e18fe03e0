// Inside the core: the irradiance maps registered with a renderer, and the
// irradiance-map GI engine that the global light manager calls.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/include/lumo/lumo_context.h"
#include "core/include/lumo/shading/irradiance_map.h"

namespace LUtils {

class LumoSequenceData;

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

// The maps of one renderer. Handles are indices into entries; they stay
// valid until the renderer releases the maps at the end of the sequence.
// Written on the sequence thread only, read by render threads while no
// prepass or render changes them.
class IrradianceMapRegistry {
public:
  struct Entry {
    IrradianceMapOwner *owner = nullptr;
    IrradianceMap *map = nullptr;
  };
  IrradianceMapRegistry();
  ~IrradianceMapRegistry();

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
