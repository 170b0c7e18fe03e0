// The regions settings: the sequence's regions group and bucket order.
#include "plugins/settings/Settings/settings_regions.h"

#include "plugins/settings/Settings/settings_values.h"

namespace LUtils {

// Keeps the bucket-order generators ready and points the sequence at the one matching the seqtype
// setting. The constructor creates them up front, so setupSequenceData only copies the region
// values and picks a pointer. That pointer is borrowed, so this object must outlive the sequence's
// use of it.
SettingsRegionsGenerator::SettingsRegionsGenerator(LumoPluginDesc *desc) : LumoRenderSettings(desc) {
  for (int order = 0; order < regsGenOrder_count; ++order) orders[order].reset(newRegsGen(order));
}

void SettingsRegionsGenerator::params(LumoSDK::Params<SettingsRegionsGenerator> p) {
  using S = SettingsRegionsGenerator;
  p.add("xc", &S::xc, 48, "Max. width");
  p.add("yc", &S::yc, 48, "Max. height");
  p.add("xymeans", &S::xymeans, 0, "Size in pixels or number of regions",
        "displayName=(Size in pixels or number of regions); enum=(0: Size in pixels; 1: Number of regions)");
  p.add("seqtype", &S::seqtype, 4, "Sequence type",
        "enum=(0: Top-Bottom; 1: Left-Right; 2: Checker; 3: Spiral; 4: Triangulation; 5: Hilbert curve)");
  p.add("reverse", &S::reverse, false);
}

void SettingsRegionsGenerator::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::Regions &r = params->regions;
  r.xc = xc;
  r.yc = yc;
  r.xymeans = xymeans;
  r.seqtype = seqtype;
  r.reverse = settingsFlag(reverse);
  // Reset before the search, so an unmatched seqtype cannot leave a generator from an earlier
  // setup in place.
  sdata->regionsGenerator = nullptr;
  // Matches by the generator's own getType, not by its slot, and skips empty slots.
  for (int i = regsGenOrder_count - 1; i >= 0; --i)
    if (orders[i] && orders[i]->getType() == seqtype) {
      sdata->regionsGenerator = orders[i].get();
      break;
    }
}

} // namespace LUtils
