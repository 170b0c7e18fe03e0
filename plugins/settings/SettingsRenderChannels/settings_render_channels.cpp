// The render-channel settings and their library.
#include "plugins/settings/SettingsRenderChannels/settings_render_channels.h"

#include <set>
#include <string>

#include "lumo/parameter_list.h"
#include "lumo/scene_message.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/settings/SettingsRenderChannels/channel_map.h"
#include "plugins/settings/base/settings_messages.h"
#include "utils/system/ascii_text.h"

namespace LUtils {

// Turns a list of channel names into shared callbacks appended to the sequence's output channels.
// setupSequenceData caches the parameters, gets the output interface, merges the names into a set,
// then appends three fixed channels ahead of the rest. The interface pointer is kept in outputs
// from set-up until renderEnd, which empties the list and forgets the pointer.
void SettingsRenderChannels::params(LumoSDK::Params<SettingsRenderChannels> p) {
  using S = SettingsRenderChannels;
  p.add("channel_names", &S::channel_names, LumoSDK::listOf(paramtype_string),
        "A list of strings that represent render channel names. There are too many to list here - see pixelbuffer "
        "for the list of RegionChannelAlias items that are available for the vfb");
  p.add("zdepth_black", &S::zdepth_black, 0.001f, "Where the black color starts in zdepth");
  p.add("zdepth_white", &S::zdepth_white, 1500.0f, "Where the white color starts in zdepth");
  p.add("zdepth_clamp", &S::zdepth_clamp, false, "whether we should clamp between near and far or allow outliers");
}

void SettingsRenderChannels::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  // Assigned on every set-up, so a failed request leaves null and not a pointer from an earlier
  // render; renderEnd then does nothing.
  outputs = sdata ? static_cast<SequenceDataOutputChannels *>(sdata->newInterface(EXT_SDATA_OUTPUT_CHANNELS)) : nullptr;
  if (!outputs) {
    settingsWarning(sdata, "Missing Render Channel interface-  VFB render channels will not be available");
    return;
  }
  LumoPluginParameter *list = channel_names.get();
  // Without a name list no channels are added, and no warning is given.
  if (!list) return;
  // The set removes duplicates regardless of case: "Alpha" and "alpha" become one entry, which
  // keeps the spelling that came first.
  std::set<std::string, LessNoCase> names;
  const int n = list->getCount(0.0);
  for (int i = 0; i < n; ++i)
    if (const char *s = list->getString(i, 0.0)) names.insert(s);

  // Removes the name as it reports it, so the loop over the remaining names cannot append the same
  // channel again.
  auto take = [&](const char *name) {
    const auto it = names.find(name);
    if (it == names.end()) return false;
    names.erase(it);
    return true;
  };
  if (take("RGB color"))
    if (RegionChannelCallback *cb = findChannelCallback("RGB color")) outputs->channels.append(cb);
  if (take("Alpha"))
    if (RegionChannelCallback *cb = findChannelCallback("Alpha")) outputs->channels.append(cb);
  if (take("ZDepth"))
    if (ZDepthChannelCallback *cb = sharedZDepthCallback()) {
      // The range is written into the shared object itself, not into a copy that belongs to this
      // instance.
      cb->black = zdepth_black;
      cb->white = zdepth_white;
      cb->clamp = zdepth_clamp;
      outputs->channels.append(cb);
    }
  // What take left behind, in the set's case-insensitive order and not in the order of the user's
  // list.
  for (const std::string &name : names) {
    if (RegionChannelCallback *cb = findChannelCallback(name.c_str())) {
      outputs->channels.append(cb);
      continue;
    }
    // A name no channel has is left out, and said: its image would be missing.
    MessagePlace where;
    where.pluginType = "SettingsRenderChannels";
    where.instance = getName();
    where.parameter = "channel_names";
    const std::string text = "no render channel \"" + name + "\"; it is left out";
    // The suggestion may be null when no known name is close. The loop then goes on, so one bad
    // name does not cost the channels after it.
    settingsWarning(sdata, sceneMessage(where, text.c_str(), closestChannelName(name.c_str())).c_str());
  }
}

void SettingsRenderChannels::renderEnd(LumoRenderer *) {
  if (!outputs) return;
  // Empties the whole list, not just the entries this instance appended.
  outputs->channels.setCount(0);
  // Makes a second renderEnd without a new set-up do nothing.
  outputs = nullptr;
}

} // namespace LUtils

using namespace LUtils;

// The macro stands outside the namespace, so the using directive above is what lets it name the
// descriptor.
LUMO_PLUGIN_LIBRARY("SettingsRenderChannels", "This plugin will let you specify which render channels to utilize",
                    SettingsRenderChannelsDesc);
