// RenderChannelBase: the base of render-channel plug-ins, which each add one
// channel callback to the sequence's output channels at sequence set-up; and
// ChainedShader, the intersection shader such a plug-in puts in front of the
// sequence's own.
#pragma once

#include <cstdint>

#include "lumo/lumo_plugin.h"
#include "lumo/render_interfaces.h"

namespace LUtils {

class RegionChannelCallback;
class SequenceDataOutputChannels;

// registerChannel runs on the sequence thread: prepare (the type's own step,
// done even without an output-channel list), then, when the sequence data
// has the list, the parameters cached at time 0, configure (which copies
// them into the type's callback) and the append, then appended. Without the
// list: a warning and index -1.
class RenderChannelBase : public LumoPlugin, public RenderChannelInterface {
public:
  explicit RenderChannelBase(LumoPluginDesc *desc) : LumoPlugin(desc) {}

  // EXT_RENDER_CHANNEL (high half 0) gives the channel part, EXT_LUMO_PLUGIN
  // the plug-in part, any other id the registered-interface list.
  PluginInterface *newInterface(uint64_t id) override;
  void deleteInterface(PluginInterface *) override {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }

  void registerChannel(LumoSequenceData *sdata) final;
  int getChannelIndex() override { return channelIndex; }

protected:
  virtual void prepare(LumoSequenceData *) {}
  virtual RegionChannelCallback *configure() = 0;
  virtual void appended(LumoSequenceData *) {}

private:
  int channelIndex = -1;
};

// An intersection shader that runs in front of the one the sequence had. It
// never takes itself as its predecessor: a second installation before
// uninstall, or into a sequence whose shader it still is, leaves the chain as
// it is. uninstall (at render end) gives the sequence its predecessor back
// while this shader is still the sequence's.
class ChainedShader : public LumoIntersectionShader {
public:
  void install(LumoSequenceData *sdata);
  void uninstall();

protected:
  // The predecessor's shading, or the hit's own without one.
  void shadeBefore(LumoContext &rc);

private:
  LumoIntersectionShader *previous = nullptr;
  LumoSequenceData *installedIn = nullptr;
};

} // namespace LUtils
