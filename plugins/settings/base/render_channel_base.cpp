// Registration of render-channel plug-ins and the chained intersection shader.
#include "plugins/settings/base/render_channel_base.h"

#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/settings/base/settings_messages.h"

namespace LUtils {

PluginInterface *RenderChannelBase::newInterface(uint64_t id) {
  if (id == EXT_RENDER_CHANNEL) return static_cast<RenderChannelInterface *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

void RenderChannelBase::registerChannel(LumoSequenceData *sdata) {
  prepare(sdata);
  auto *outputs =
      sdata ? static_cast<SequenceDataOutputChannels *>(sdata->newInterface(EXT_SDATA_OUTPUT_CHANNELS)) : nullptr;
  if (!outputs) {
    settingsWarning(sdata, "SequenceData does not support EXT_SDATA_OUTPUT_CHANNELS interface.\n");
    channelIndex = -1;
    return;
  }
  if (paramList) paramList->cacheParams(0.0);
  outputs->channels.append(configure());
  channelIndex = outputs->channels.count() - 1;
  appended(sdata);
}

void ChainedShader::install(LumoSequenceData *sdata) {
  // Already in this sequence's chain (on top, or under a shader installed
  // since): taking the current shader as predecessor would close a loop.
  if (!sdata || sdata->intersectionShader == this || installedIn == sdata) return;
  previous = sdata->intersectionShader;
  sdata->intersectionShader = this;
  installedIn = sdata;
}

void ChainedShader::uninstall() {
  // Under a shader installed since, this one stays its predecessor; that
  // shader gives the sequence back this one when it goes.
  if (installedIn && installedIn->intersectionShader == this) installedIn->intersectionShader = previous;
  installedIn = nullptr;
}

void ChainedShader::shadeBefore(LumoContext &rc) {
  if (previous) previous->shade(rc);
  else LumoIntersectionShader::shade(rc);
}

} // namespace LUtils
