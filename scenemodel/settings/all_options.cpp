// AllOptions: the record of every readable minor, and its defaults.
#include "scenemodel/settings/all_options.h"

namespace TmkLumoCore {

const std::vector<int32_t> &AllOptions::DefaultChannelIds() {
  // Order matters: the ids become list entries in this sequence, "RGB color" and then "Alpha".
  static const std::vector<int32_t> ids{126, 125};
  return ids;
}

void AllOptions::Reset() {
  ResetFields(*this);
  params.image_sampler.filter_on = 1;
  params.image_sampler.type = 2;
  params.light_cache.file.clear();
  params.light_cache.auto_save_file.clear();
  params.light_cache.adaptive_sampling = 0;
  params.options.mtl_limitDepth = 1;
  params.options.mtl_maxDepth = 2;
  params.caustics.search_distance = 20.0f;
  params.dmc_sampler.adaptive_threshold = 0.01f;
}

bool AllOptions::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(kMajor, kMinor), *this); }

bool AllOptions::Deserialize(QuickArchive &a) {
  // Needed before any field is read: records before minor 21 append their channel ids to the
  // defaults, so a minor 20 record holding 101 gives 126, 125, 101.
  Reset();
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  const int minor = VersionMinor(version);
  // Tested before the fields, since the minor decides which are read; word 0x000C0001 (1.12) is
  // refused, leaving the defaults.
  if (!check.Passed(true) || VersionMajor(version) != kMajor || !IsReadableMinor(minor)) return false;
  return check.Passed(ReadFields(a, *this, minor));
}

} // namespace TmkLumoCore
