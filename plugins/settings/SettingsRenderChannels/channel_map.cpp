// The table of named channels and their shared callbacks.
#include "plugins/settings/SettingsRenderChannels/channel_map.h"

#include <map>
#include <memory>
#include <string>

#include "lumo/scene_message.h"
#include "utils/system/ascii_text.h"

namespace LUtils {

namespace {

// A constant table gives each channel name a kind and an alias, and the first lookup turns it into
// a map of callback objects that later lookups share. The kind decides which callback class
// makeCallback creates. The map owns the objects, so callers receive plain pointers that they must
// not delete. Lookups ignore case through LessNoCase, while the spelling suggestion reads the
// table directly and does not need the map.
enum class Kind { colorElement, velocity, renderID, zDepth, normals, alpha, rgb };

// One table row. The name points to a string literal, so it can be handed out without copying. The
// alias is used only for colour elements.
struct NamedChannel {
  const char *name;
  Kind kind;
  int alias;
};

// Every alias of the frame buffer's channel list, by the name it is asked for.
constexpr NamedChannel kNamedChannels[] = {
    {"Atmosphere", Kind::colorElement, aliasAtmosphere},
    {"Diffuse", Kind::colorElement, aliasDiffuse},
    {"Reflection", Kind::colorElement, aliasReflection},
    {"Refraction", Kind::colorElement, aliasRefraction},
    {"Self-illumination", Kind::colorElement, aliasSelfIllumination},
    {"Shadow", Kind::colorElement, aliasShadow},
    {"Specular", Kind::colorElement, aliasSpecular},
    {"Lighting", Kind::colorElement, aliasLighting},
    {"GI", Kind::colorElement, aliasGI},
    {"Caustics", Kind::colorElement, aliasCaustics},
    {"Raw GI", Kind::colorElement, aliasRawGI},
    {"Raw Light", Kind::colorElement, aliasRawLight},
    {"Raw Shadow", Kind::colorElement, aliasRawShadow},
    {"Velocity", Kind::velocity, aliasVelocity},
    {"RenderID", Kind::renderID, aliasRenderID},
    {"Material ID", Kind::colorElement, aliasMaterialID},
    {"Node ID", Kind::colorElement, aliasNodeID},
    {"ZDepth", Kind::zDepth, aliasZDepth},
    {"Reflection Filter", Kind::colorElement, aliasReflectionFilter},
    {"Raw Reflection", Kind::colorElement, aliasRawReflection},
    {"Refraction Filter", Kind::colorElement, aliasRefractionFilter},
    {"Raw Refraction", Kind::colorElement, aliasRawRefraction},
    {"Real Color", Kind::colorElement, aliasRealColor},
    {"Normals", Kind::normals, aliasNormals},
    {"Background", Kind::colorElement, aliasBackground},
    {"Alpha", Kind::alpha, aliasAlpha},
    {"RGB color", Kind::rgb, aliasRGBColor},
    {"Wire Color", Kind::colorElement, aliasWireColor},
    {"Matte Shadow", Kind::colorElement, aliasMatteShadow},
    {"Total Light", Kind::colorElement, aliasTotalLight},
    {"Raw Total Light", Kind::colorElement, aliasRawTotalLight},
    {"Bump Normal", Kind::colorElement, aliasBumpNormal},
    {"Sample Rate", Kind::colorElement, aliasSampleRate},
    {"SSS2", Kind::colorElement, aliasSSS2},
};

// Colour elements share one class, so each object is told its name and alias. The other kinds have
// a class each and are made without the row's alias.
std::unique_ptr<RegionChannelCallback> makeCallback(const NamedChannel &c) {
  switch (c.kind) {
  case Kind::colorElement: {
    auto cb = std::make_unique<ColorElementChannelCallback>();
    cb->setName(c.name);
    cb->alias = c.alias;
    return cb;
  }
  case Kind::velocity: return std::make_unique<VelocityChannelCallback>();
  case Kind::renderID: return std::make_unique<RenderIDChannelCallback>();
  case Kind::zDepth: return std::make_unique<ZDepthChannelCallback>();
  case Kind::normals: return std::make_unique<NormalChannelCallback>();
  case Kind::alpha: return std::make_unique<AlphaChannelCallback>();
  case Kind::rgb: return std::make_unique<RGBChannelCallback>();
  }
  // Reached only by a kind without a case above. The map would then hold a null callback, and a
  // lookup would look like an unknown name.
  return nullptr;
}

using ChannelMap = std::map<std::string, std::unique_ptr<RegionChannelCallback>, LessNoCase>;

// Built under the language's one-time initialisation, so two first lookups
// on two threads see one table.
const ChannelMap &channelMap() {
  static const ChannelMap map = [] {
    ChannelMap m;
    // emplace keeps the first entry when two names are equal under LessNoCase, so rows must differ
    // in more than case or the later one is lost.
    for (const NamedChannel &c : kNamedChannels) m.emplace(c.name, makeCallback(c));
    return m;
  }();
  return map;
}

} // namespace

// The pointer stays owned by the map, and every lookup of a name yields the same object; a change
// made through it is seen by all its users.
RegionChannelCallback *findChannelCallback(const char *name) {
  if (!name) return nullptr;
  const ChannelMap &map = channelMap();
  const auto it = map.find(name);
  return it != map.end() ? it->second.get() : nullptr;
}

const char *closestChannelName(const char *name) {
  // Sized from the table, so a new row is included without touching this function; with the
  // present rows it holds 34 names.
  const char *names[sizeof kNamedChannels / sizeof kNamedChannels[0]];
  const int count = int(sizeof names / sizeof names[0]);
  for (int i = 0; i < count; ++i) names[i] = kNamedChannels[i].name;
  const int i = closestName(name, names, count);
  // A negative index means no name was close enough. Otherwise the result is a table literal,
  // which the caller need not free or copy.
  return i >= 0 ? names[i] : nullptr;
}

// The static_cast is right only because the "ZDepth" row has Kind::zDepth, for which makeCallback
// creates this class. Changing that row's kind would break the cast with no compile error.
ZDepthChannelCallback *sharedZDepthCallback() {
  return static_cast<ZDepthChannelCallback *>(findChannelCallback("ZDepth"));
}

} // namespace LUtils
