// The render switches (SettingsOptions), the ray caster's tree
// (SettingsRaycaster), the default displacement
// (SettingsDefaultDisplacement) and motion blur (SettingsMotionBlur).
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

// Each settings class here is paired with a descriptor struct that carries its name, a number and
// the interface ids it is offered under. The static params binds parameters to the private
// members, and setupSequenceData later copies those members into the sequence's render parameters.
// The constructors only pass the descriptor to the base and set no member, so the members hold
// usable values only once the parameter list has been cached.
class SettingsOptions : public LumoRenderSettings {
public:
  explicit SettingsOptions(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsOptions> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  // Switches are declared int although params gives them bool defaults; setupSequenceData reduces
  // them to 0 or 1.
  int geom_displacement, geom_doHidden;
  int light_doLights, light_doDefaultLights, light_doHiddenLights, light_doShadows, light_onlyGI;
  int gi_dontRenderImage;
  int mtl_reflectionRefraction, mtl_limitDepth;
  int mtl_maxDepth;
  int mtl_doMaps, mtl_filterMaps, mtl_filterMapsForSecondaryRays;
  int mtl_transpMaxLevels;
  float mtl_transpCutoff;
  int mtl_override_on, mtl_glossy;
  int geom_backfaceCull;
  float ray_bias;
  int misc_lowThreadPriority;
};

// Ties the class to the name "SettingsOptions". The number passed with it differs for each
// descriptor in this header, so a copied descriptor needs its own.
struct SettingsOptionsDesc : LumoSDK::TypeDesc<SettingsOptions> {
  SettingsOptionsDesc() : TypeDesc("SettingsOptions", 2005112301, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsRaycaster : public LumoRenderSettings {
public:
  explicit SettingsRaycaster(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsRaycaster> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  // Like the other members of this class, handed on without a clamp.
  int maxLevels;
  float minLeafSize, faceLevelCoef;
  int dynMemLimit; // megabytes
  int optLevel;
};

struct SettingsRaycasterDesc : LumoSDK::TypeDesc<SettingsRaycaster> {
  SettingsRaycasterDesc() : TypeDesc("SettingsRaycaster", 2005052801, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsDefaultDisplacement : public LumoRenderSettings {
public:
  explicit SettingsDefaultDisplacement(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsDefaultDisplacement> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int override_on;
  float edgeLength;
  int viewDependent;
  // Kept between 1 and kMaxDisplacementSubdivs by the clamp in params.
  int maxSubdivs;
  int tightBounds;
  float amount;
  int relative;
};

struct SettingsDefaultDisplacementDesc : LumoSDK::TypeDesc<SettingsDefaultDisplacement> {
  SettingsDefaultDisplacementDesc()
      : TypeDesc("SettingsDefaultDisplacement", 2006051202, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsMotionBlur : public LumoRenderSettings {
public:
  explicit SettingsMotionBlur(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsMotionBlur> p);
  // subdivs goes into both subdivision fields of the group.
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int on;
  // Both counts are registered without a clamp, unlike subdivs below.
  int geom_samples, low_samples;
  float duration;
  int subdivs;
  float bias;
  float interval_center;
};

struct SettingsMotionBlurDesc : LumoSDK::TypeDesc<SettingsMotionBlur> {
  SettingsMotionBlurDesc() : TypeDesc("SettingsMotionBlur", 2005091901, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
