// SettingsRegionsGenerator: the bucket size and the order buckets are handed
// out in, with the generators of every order.
#pragma once

#include <memory>

#include "lumo/bucket_orders.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

// Owns one generator of each order (made by the core, in order-number order)
// for its whole life; the sequence data only points to the one installed.
class SettingsRegionsGenerator : public LumoRenderSettings {
public:
  explicit SettingsRegionsGenerator(LumoPluginDesc *desc);
  static void params(LumoSDK::Params<SettingsRegionsGenerator> p);
  // The regions group, then the generator whose number is seqtype (searched
  // from the last); null when none has it.
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int xc, yc;
  int xymeans;
  int seqtype;
  int reverse;
  // Destroyed last to first.
  std::unique_ptr<RegsGen> orders[regsGenOrder_count];
};

struct SettingsRegionsGeneratorDesc : LumoSDK::TypeDesc<SettingsRegionsGenerator> {
  SettingsRegionsGeneratorDesc()
      : TypeDesc("SettingsRegionsGenerator", 2006051201, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
