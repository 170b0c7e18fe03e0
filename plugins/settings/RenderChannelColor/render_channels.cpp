// The render-channel types and their library.
#include "plugins/settings/RenderChannelColor/render_channels.h"

#include <algorithm>

#include "lumo/lumo_context.h"
#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/shade_data.h"
#include "utils/params/settable_param_interface.h"

namespace LUtils {

// Registers the names, defaults and target fields. A switch is added with a bool default but
// stored in an int field, which is why configure compares it with 0.
void RenderChannelColor::params(LumoSDK::Params<RenderChannelColor> p) {
  using C = RenderChannelColor;
  p.add("name", &C::name, "ColorChannel");
  p.add("alias", &C::alias, 1000);
  p.add("color_mapping", &C::color_mapping, false, "true to apply color mapping to the channel; false otherwise");
}

// Copies the current parameter values into the callback and returns its address. The callback is a
// member, so the pointer is good only while the plug-in lives, and a value changed later reaches
// it only at the next configure.
RegionChannelCallback *RenderChannelColor::configure() {
  callback.setName(name);
  callback.alias = alias;
  callback.colorMapping = color_mapping != 0;
  return &callback;
}

void RenderChannelNormals::params(LumoSDK::Params<RenderChannelNormals> p) {
  p.add("name", &RenderChannelNormals::name, "Normals");
}

// The name is the only setting this channel has, so nothing else needs copying.
RegionChannelCallback *RenderChannelNormals::configure() {
  callback.setName(name);
  return &callback;
}

void RenderChannelZDepth::params(LumoSDK::Params<RenderChannelZDepth> p) {
  using Z = RenderChannelZDepth;
  p.add("name", &Z::name, "ZDepth");
  p.add("depth_black", &Z::depth_black, 0.0f);
  p.add("depth_white", &Z::depth_white, 1000.0f);
  p.add("depth_clamp", &Z::depth_clamp, true);
}

// The depth range and the clamp switch are handed over together. The limits are passed on
// unchecked, so equal or reversed values reach the callback as they stand.
RegionChannelCallback *RenderChannelZDepth::configure() {
  callback.setName(name);
  callback.black = depth_black;
  callback.white = depth_white;
  callback.clamp = depth_clamp;
  return &callback;
}

void RenderChannelRenderID::params(LumoSDK::Params<RenderChannelRenderID> p) {
  p.add("name", &RenderChannelRenderID::name, "RenderID");
}

RegionChannelCallback *RenderChannelRenderID::configure() {
  callback.setName(name);
  return &callback;
}

void RenderChannelVelocity::params(LumoSDK::Params<RenderChannelVelocity> p) {
  using V = RenderChannelVelocity;
  p.add("name", &V::name, "Velocity");
  p.add("clamp_velocity", &V::clamp_velocity, true);
  p.add("max_velocity", &V::max_velocity, 1.0f);
  // An output rather than a setting: configure does not read it, and frameEnd stores the measured
  // value in it.
  p.add("max_velocity_last_frame", &V::max_velocity_last_frame, 0.0f);
  p.add("ignore_z", &V::ignore_z, true);
}

// Announces the velocity channel to other plug-ins through the sequence's interface list. Without
// sequence data nothing is announced.
void RenderChannelVelocity::prepare(LumoSequenceData *sdata) {
  if (!sdata) return;
  // Set before the note is added, because getPlugin has to answer with this sequence as soon as
  // others can find it.
  present.sequence = sdata;
  // One note per sequence is enough. When another channel has already added one, presentIn stays
  // null and renderEnd leaves that note alone.
  if (sdata->newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT)) return;
  // The sequence is remembered only if the add succeeded, so renderEnd removes exactly what was
  // added here.
  if (sdata->addInterface(&present, 0)) presentIn = sdata;
}

RegionChannelCallback *RenderChannelVelocity::configure() {
  callback.setName(name);
  callback.maxVelocity = max_velocity;
  callback.ignoreZ = ignore_z;
  callback.clamp = clamp_velocity;
  return &callback;
}

void RenderChannelVelocity::frameEnd(LumoRenderer *) {
  // Only the instance's own value: the type's default is shared by every
  // instance.
  LumoPluginParameter *param = paramList ? paramList->getParameter("max_velocity_last_frame") : nullptr;
  auto *settable = param ? static_cast<LumoSettableParamInterface *>(param->newInterface(EXT_SETTABLE_PARAM)) : nullptr;
  // A missing list, parameter or settable interface just means that the value is not reported.
  if (settable) settable->setFloat(callback.largestSeen(), 0, 0.0);
}

void RenderChannelVelocity::renderEnd(LumoRenderer *) {
  // The sequence data must still be alive here, since it is reached through the stored pointer.
  // Clearing that pointer afterwards makes a repeated call harmless.
  if (presentIn) presentIn->removeInterface(&present);
  presentIn = nullptr;
}

float *ExtraTexCallback::getAntialiasValue(float *out, int ignored) {
  // Points at the plug-in's own consider_for_aa field, set in its constructor, so a changed value
  // counts at once without another configure. With a null pointer or the switch off, the base
  // class decides.
  if (considerForAA && *considerForAA) {
    out[3] = 0.0f;
    return out;
  }
  return ColorElementChannelCallback::getAntialiasValue(out, ignored);
}

void RenderChannelExtraTex::params(LumoSDK::Params<RenderChannelExtraTex> p) {
  using E = RenderChannelExtraTex;
  p.add("name", &E::name, "ExtraTexChannel");
  p.add("consider_for_aa", &E::consider_for_aa, true);
  p.add("affect_matte_objects", &E::affect_matte_objects, true);
  p.add("texmap", &E::texmap, AColor(Color(0.0f, 0.0f, 0.0f), 1.0f));
}

// Colour mapping is fixed to off for this channel, as there is no parameter for it. The
// antialiasing switch needs no copy because the callback reads it through a pointer.
RegionChannelCallback *RenderChannelExtraTex::configure() {
  callback.setName(name);
  callback.colorMapping = false;
  return &callback;
}

namespace {

// A surface without properties, or whose properties lack the default interface, counts as not
// matte and so still receives the texture.
bool isMatteSurface(const LumoContext &rc) {
  auto *props = static_cast<PluginBase *>(rc.surfaceProperties);
  auto *p = props ? static_cast<LumoSDK::DefaultLumoSurfaceProperties *>(
                        props->newInterface(EXT_DEFAULT_LUMO_SURFACE_PROPERTIES))
                  : nullptr;
  return p && p->matte;
}

} // namespace

void RenderChannelExtraTex::shade(LumoContext &rc) {
  // The shading chained before this one has to run first, because the transparency read below is
  // part of its result. It also runs when this channel then writes nothing.
  shadeBefore(rc);
  Fragment *out = rc.getGBufferFragment();
  // Both tests come before the texture is evaluated, so a hit without a fragment or a channel
  // without a texture costs no lookup.
  if (!out || !texmap) return;
  if (!affect_matte_objects && isMatteSurface(rc)) return;
  Color c = texmap->getTexColor(rc).color;
  const Color &t = rc.shadeResult.transparency;
  // Scales each component by the opacity: a transparency of 0.25 keeps 0.75 of the colour. The max
  // stops a transparency above 1 from turning the value negative.
  for (int i = 0; i < 3; ++i) c[i] *= std::max(0.0f, 1.0f - t[i]);
  out->setIndexedChannel(getChannelIndex(), c);
}

// ChannelDesc supplies the interface list shared by the channel types, so each description adds
// only its name and id. Both must differ from those of the other types.
struct RenderChannelColorDesc : ChannelDesc<RenderChannelColor> {
  RenderChannelColorDesc() : ChannelDesc("RenderChannelColor", 2005141002) {}
};
struct RenderChannelNormalsDesc : ChannelDesc<RenderChannelNormals> {
  RenderChannelNormalsDesc() : ChannelDesc("RenderChannelNormals", 2005141003) {}
};
struct RenderChannelZDepthDesc : ChannelDesc<RenderChannelZDepth> {
  RenderChannelZDepthDesc() : ChannelDesc("RenderChannelZDepth", 2005141004) {}
};
struct RenderChannelRenderIDDesc : ChannelDesc<RenderChannelRenderID> {
  RenderChannelRenderIDDesc() : ChannelDesc("RenderChannelRenderID", 2005141005) {}
};
struct RenderChannelVelocityDesc : ChannelDesc<RenderChannelVelocity> {
  RenderChannelVelocityDesc() : ChannelDesc("RenderChannelVelocity", 2008250201) {}
};
struct RenderChannelExtraTexDesc : ChannelDesc<RenderChannelExtraTex> {
  RenderChannelExtraTexDesc() : ChannelDesc("RenderChannelExtraTex", 2009190301) {}
};

} // namespace LUtils

using namespace LUtils;

// Each channel type is listed here through its description. A new type needs both its own
// description above and an entry in this list.
LUMO_PLUGIN_LIBRARY("RenderChannels", "Render channels for Lumo", RenderChannelColorDesc, RenderChannelNormalsDesc,
                    RenderChannelZDepthDesc, RenderChannelRenderIDDesc, RenderChannelVelocityDesc,
                    RenderChannelExtraTexDesc);
