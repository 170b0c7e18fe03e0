// The render-channel plug-ins of lumo_RenderChannelColor: a colour element,
// normals, Z depth, render id, velocity and an extra texture, each adding one
// channel to the frame buffer.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/channel_callbacks.h"
#include "plugins/settings/base/render_channel_base.h"

namespace LUtils {

// A colour the materials write under `alias`, colour mapped when asked.
class RenderChannelColor : public RenderChannelBase {
public:
  explicit RenderChannelColor(LumoPluginDesc *desc) : RenderChannelBase(desc) {}
  static void params(LumoSDK::Params<RenderChannelColor> p);

protected:
  RegionChannelCallback *configure() override;

private:
  ColorElementChannelCallback callback;
  char *name;
  int alias;
  int color_mapping;
};

class RenderChannelNormals : public RenderChannelBase {
public:
  explicit RenderChannelNormals(LumoPluginDesc *desc) : RenderChannelBase(desc) {}
  static void params(LumoSDK::Params<RenderChannelNormals> p);

protected:
  RegionChannelCallback *configure() override;

private:
  NormalChannelCallback callback;
  char *name;
};

class RenderChannelZDepth : public RenderChannelBase {
public:
  explicit RenderChannelZDepth(LumoPluginDesc *desc) : RenderChannelBase(desc) {}
  static void params(LumoSDK::Params<RenderChannelZDepth> p);

protected:
  RegionChannelCallback *configure() override;

private:
  ZDepthChannelCallback callback;
  char *name;
  float depth_black;
  float depth_white;
  int depth_clamp;
};

class RenderChannelRenderID : public RenderChannelBase {
public:
  explicit RenderChannelRenderID(LumoPluginDesc *desc) : RenderChannelBase(desc) {}
  static void params(LumoSDK::Params<RenderChannelRenderID> p);

protected:
  RegionChannelCallback *configure() override;

private:
  RenderIDChannelCallback callback;
  char *name;
};

// Tells other plug-ins, through the sequence data's interface list, that a
// velocity channel is rendered; getPlugin is the sequence data it was added
// to.
class VelocityChannelPresent : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_LUMO_VELOCITY_CHANNEL_PRESENT; }
  const char *getInterfaceName() override { return "EXT_LUMO_VELOCITY_CHANNEL_PRESENT"; }
  PluginBase *getPlugin() override { return sequence; }
  PluginBase *sequence = nullptr;
};

// Velocity over `max_velocity`; at each frame end the largest component seen
// since the plug-in was made goes into the instance's own
// `max_velocity_last_frame` value.
class RenderChannelVelocity : public RenderChannelBase {
public:
  explicit RenderChannelVelocity(LumoPluginDesc *desc) : RenderChannelBase(desc) {}
  static void params(LumoSDK::Params<RenderChannelVelocity> p);
  void frameEnd(LumoRenderer *) override;
  // Takes the presence note back out of the sequence it was added to.
  void renderEnd(LumoRenderer *) override;

protected:
  void prepare(LumoSequenceData *sdata) override;
  RegionChannelCallback *configure() override;

private:
  VelocityChannelPresent present;
  VelocityChannelCallback callback;
  char *name;
  int clamp_velocity;
  float max_velocity;
  float max_velocity_last_frame;
  int ignore_z;
  LumoSequenceData *presentIn = nullptr;
};

// The colour callback of the extra-texture channel: with consider_for_aa on,
// the frame buffer weighs the value it hands in (r, g, b, 0) for
// antialiasing.
class ExtraTexCallback : public ColorElementChannelCallback {
public:
  float *getAntialiasValue(float *out, int ignored) override;
  const int *considerForAA = nullptr;
};

// Evaluates `texmap` at every shaded hit, scaled by the surface's opacity,
// into its channel; matte surfaces only with affect_matte_objects on.
class RenderChannelExtraTex : public RenderChannelBase, public ChainedShader {
public:
  explicit RenderChannelExtraTex(LumoPluginDesc *desc) : RenderChannelBase(desc) {
    callback.considerForAA = &consider_for_aa;
  }
  static void params(LumoSDK::Params<RenderChannelExtraTex> p);
  void shade(LumoContext &rc) override;
  void renderEnd(LumoRenderer *) override { uninstall(); }

protected:
  void prepare(LumoSequenceData *sdata) override { install(sdata); }
  RegionChannelCallback *configure() override;

private:
  ExtraTexCallback callback;
  char *name;
  int consider_for_aa;
  int affect_matte_objects;
  TextureInterface *texmap;
};

template <class T> struct ChannelDesc : LumoSDK::TypeDesc<T> {
  ChannelDesc(const char *name, uint64_t id) : LumoSDK::TypeDesc<T>(name, id, {EXT_RENDER_CHANNEL, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
