// The settings document's assets, one per settings plug-in, and the entry
// option by which a field of the render-settings records names the
// parameter it feeds: InSettings(asset, place, "name").
#pragma once

#include "scenemodel/records/field_visitors.h"

namespace TmkLumoCore {

// In document order; each asset stands in an Assets element of its own.
enum class SettingsAsset : int {
  ImageSampler,
  ImageFilter,
  Camera,
  CameraDof,
  MotionBlur,
  GI,
  IrradianceMap,
  PhotonMap,
  LightCache,
  Caustics,
  Raycaster,
  RegionsGenerator,
  DMCGI,
  DMCSampler,
  ColorMapping,
  RenderChannels,
  Options,
  DefaultDisplacement,
  Environment,
  Output,
  CameraPhysical,
};
inline constexpr int kSettingsAssetCount = 21;

// The plug-in type of each asset, in document order.
inline constexpr const char *kSettingsAssetTypes[kSettingsAssetCount] = {
    "SettingsImageSampler",   "SettingsImageFilter", "SettingsCamera",
    "SettingsCameraDof",      "SettingsMotionBlur",  "SettingsGI",
    "SettingsIrradianceMap",  "SettingsPhotonMap",   "SettingsLightCache",
    "SettingsCaustics",       "SettingsRaycaster",   "SettingsRegionsGenerator",
    "SettingsDMCGI",          "SettingsDMCSampler",  "SettingsColorMapping",
    "SettingsRenderChannels", "SettingsOptions",     "SettingsDefaultDisplacement",
    "SettingsEnvironment",    "SettingsOutput",      "CameraPhysical",
};

// The parameter a field feeds: its asset, its place there (1, 2, ... in the
// asset's order, which mixes fields of several records) and its name; with
// the label and user-data mark where the asset gives them, the url segment
// of a texture's asset, and whether it is written this time (one of two
// fields that feed the same parameter). A field may feed two parameters.
// The document's writer is AllOptions::WriteXML; the other visitors pass
// the option by.
struct SettingsParam : ForeignOption {
  constexpr SettingsParam(SettingsAsset a, int p, const char *n) : asset(a), place(p), name(n) {}

  constexpr SettingsParam UserData() const {
    SettingsParam c = *this;
    c.userData = true;
    return c;
  }
  constexpr SettingsParam Label(const char *text) const {
    SettingsParam c = *this;
    c.label = text;
    return c;
  }
  constexpr SettingsParam Step(const wchar_t *segment) const {
    SettingsParam c = *this;
    c.step = segment;
    return c;
  }
  constexpr SettingsParam If(bool write) const {
    SettingsParam c = *this;
    c.written = write;
    return c;
  }

  SettingsAsset asset;
  int place;
  const char *name;
  const char *label = "";
  bool userData = false;
  const wchar_t *step = nullptr;
  bool written = true;
};

constexpr SettingsParam InSettings(SettingsAsset asset, int place, const char *name) {
  return SettingsParam(asset, place, name);
}

} // namespace TmkLumoCore
