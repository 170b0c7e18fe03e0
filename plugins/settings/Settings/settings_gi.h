// The global-illumination switch and engines (SettingsGI), the brute-force
// engine (SettingsDMCGI), the photon map (SettingsPhotonMap) and caustics
// (SettingsCaustics).
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

// Writes the GI group but the brute-force pair, also when GI is off.
class SettingsGI : public LumoRenderSettings {
public:
  // Sets no field itself, so the members below hold nothing meaningful until parameter values have
  // been stored in them; do not read them from a constructor.
  explicit SettingsGI(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  // A static member needs no instance to describe the parameters, yet may still form pointers to
  // the private fields below.
  static void params(LumoSDK::Params<SettingsGI> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int on;
  int refract_caustics, reflect_caustics;
  float saturation, contrast, contrast_base;
  int primary_engine;
  float primary_multiplier;
  int secondary_engine;
  float secondary_multiplier;
  int save_maps_per_frame; // described for the scene, never written
  int ao_on;
  float ao_radius, ao_amount;
  int ao_subdivs;
};

// Ties the class to its registered name, number and interface list. TypeDesc in the initialiser is
// the base's own injected name, so the template argument need not be repeated.
struct SettingsGIDesc : LumoSDK::TypeDesc<SettingsGI> {
  SettingsGIDesc() : TypeDesc("SettingsGI", 2004121221, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

// Writes only the brute-force pair of the GI group.
class SettingsDMCGI : public LumoRenderSettings {
public:
  explicit SettingsDMCGI(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsDMCGI> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  // Kept apart from SettingsGI, which fills the rest of the same group. Neither type may write the
  // other's values, or the result would depend on which setup ran last.
  int subdivs, depth;
};

struct SettingsDMCGIDesc : LumoSDK::TypeDesc<SettingsDMCGI> {
  SettingsDMCGIDesc() : TypeDesc("SettingsDMCGI", 2004121302, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsPhotonMap : public LumoRenderSettings {
public:
  explicit SettingsPhotonMap(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsPhotonMap> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int bounces, max_photons;
  int prefilter, prefilter_samples;
  int mode;
  // A raw pointer in a class that declares no destructor: SettingsPhotonMap does not free this
  // text itself, and the same goes for auto_save_file.
  char *file;
  int auto_search_distance;
  float search_distance;
  int convex_hull_estimate, dont_delete, auto_save;
  char *auto_save_file;
  int store_direct_light;
  float multiplier, max_density, retrace_corners;
  int retrace_bounces;
  int show_calc_phase;
};

struct SettingsPhotonMapDesc : LumoSDK::TypeDesc<SettingsPhotonMap> {
  SettingsPhotonMapDesc() : TypeDesc("SettingsPhotonMap", 2005041200, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsCaustics : public LumoRenderSettings {
public:
  explicit SettingsCaustics(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsCaustics> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int on;
  int max_photons;
  float search_distance, max_density, multiplier;
  int mode;
  // As in the photon map, this class holds the pointer without releasing it, so code added here
  // must not assume it owns the text.
  char *file;
  int dont_delete, auto_save;
  char *auto_save_file;
  int show_calc_phase;
};

struct SettingsCausticsDesc : LumoSDK::TypeDesc<SettingsCaustics> {
  SettingsCausticsDesc() : TypeDesc("SettingsCaustics", 2005061700, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
