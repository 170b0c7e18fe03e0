// TormakParams: the renderer's render parameters in the render settings
// (image sampler, camera type, depth of field, motion blur, the GI engines
// with their irradiance-map, photon-map, light-cache and caustics settings,
// ray caster, bucket order, sampler, colour mapping, switches, displacement).
#pragma once

#include <cstdint>
#include <string>

#include "core/include/lumo/lumo_params.h"
#include "scenemodel/settings/settings_field_kinds.h"
#include "scenemodel/settings/structure_record.h"

namespace TmkLumoCore {

// dmc_sampler.path_sampler_type: stored from minor 2, and every read gives 2
// whatever the record holds.
struct PathSamplerTypeKind : StructureMemberKind<ValueKind<int32_t>> {
  static constexpr int32_t kAfterRead = 2;
  static bool Read(QuickArchive &a, int32_t &v) {
    int32_t stored = 0;
    a.ReadInt(stored);
    v = kAfterRead;
    return true;
  }
};

// irradiance_map.detail_enhancement: minors 1 to 4 hold one float at its
// place (where minor 5 holds the four detail fields), read and dropped.
struct DetailEnhancementKind : StructureMemberKind<ValueKind<int32_t>> {
  static constexpr int kFrom = 5;
  static bool ReadFromMinor(QuickArchive &a, int32_t &v, int minor) {
    if (minor >= kFrom) {
      a.ReadInt(v);
    } else {
      float dropped = 0.0f;
      a.ReadFloat(dropped);
    }
    return true;
  }
};

namespace SettingsField {
inline constexpr PathSamplerTypeKind PathSamplerType{};
inline constexpr DetailEnhancementKind DetailEnhancement{};
} // namespace SettingsField

// Record 0.5; reads 0.1 to 0.4, whose missing fields keep their defaults.
// Every member of the core's structure is in the table, in its order; those
// marked NotStored are not part of the record and keep their defaults
// through every read. Texts are UTF-8. The record has no asset of its own:
// the settings document writes its values. Used on its owner's thread.
// Every field is compared, those not stored included.
class TormakParams : public StructureRecord<TormakParams, LUtils::LumoParams, 5> {
public:
  std::string GetPluginType() const override { return "TormakParams"; }

  // The structure's members in order, which is also the record's order.
  template <class V> void fields(V &v) {
    v(SettingsField::Flag, image_sampler.filter_on);
    v(SettingsField::Int, image_sampler.type);
    v(SettingsField::Int, image_sampler.fixed_subdivs);
    v(SettingsField::Int, image_sampler.dmc_minSubdivs);
    v(SettingsField::Int, image_sampler.dmc_maxSubdivs);
    v(SettingsField::Float, image_sampler.dmc_threshold);
    v(SettingsField::Int, image_sampler.subdivision_minRate);
    v(SettingsField::Int, image_sampler.subdivision_maxRate);
    v(SettingsField::Float, image_sampler.subdivision_threshold);
    v(SettingsField::Flag, image_sampler.subdivision_jitter);
    v(SettingsField::Flag, image_sampler.subdivision_show_samples, NotStored);
    v(SettingsField::Flag, image_sampler.subdivision_edges);
    v(SettingsField::Int, image_sampler.reserved1);
    v(SettingsField::Flag, image_sampler.subdivision_normals);
    v(SettingsField::Float, image_sampler.subdivision_normals_threshold);
    v(SettingsField::Int, image_sampler.reserved2);
    v(SettingsField::Float, image_sampler.reserved3);

    v(SettingsField::Int, camera_type);

    v(SettingsField::Flag, dof.on);
    v(SettingsField::Int, dof.subdivs);
    v(SettingsField::Float, dof.center_bias);
    v(SettingsField::Flag, dof.sides_on);
    v(SettingsField::Int, dof.sides_num);
    v(SettingsField::Float, dof.anisotropy);

    v(SettingsField::Flag, moblur.on);
    v(SettingsField::Int, moblur.geom_samples);
    v(SettingsField::Int, moblur.reserved1);
    v(SettingsField::Int, moblur.reserved2);
    v(SettingsField::Int, moblur.subdivs);
    v(SettingsField::Float, moblur.reserved3);
    v(SettingsField::Int, moblur.reserved4);
    v(SettingsField::Int, moblur.reserved5);
    v(SettingsField::Int, moblur.reserved6);
    v(SettingsField::Float, moblur.reserved7);
    v(SettingsField::Int, moblur.low_samples);
    v(SettingsField::Float, moblur.duration);
    v(SettingsField::Float, moblur.interval_center);
    v(SettingsField::Int, moblur.reserved8);
    v(SettingsField::Float, moblur.bias);

    v(SettingsField::Flag, gi.on);
    v(SettingsField::Flag, gi.refract_caustics);
    v(SettingsField::Flag, gi.reflect_caustics);
    v(SettingsField::Float, gi.saturation);
    v(SettingsField::Float, gi.contrast);
    v(SettingsField::Float, gi.contrast_base);
    v(SettingsField::UInt, gi.primary_engine);
    v(SettingsField::Float, gi.primary_multiplier);
    v(SettingsField::UInt, gi.secondary_engine);
    v(SettingsField::Float, gi.secondary_multiplier);
    v(SettingsField::Int, gi.dmcgi_subdivs);
    v(SettingsField::Int, gi.dmcgi_depth);
    v(SettingsField::Flag, gi.save_maps_per_frame);

    v(SettingsField::Int, irradiance_map.min_rate);
    v(SettingsField::Int, irradiance_map.max_rate);
    v(SettingsField::Int, irradiance_map.subdivs);
    v(SettingsField::Int, irradiance_map.interp_samples);
    v(SettingsField::Int, irradiance_map.calc_interp_samples);
    v(SettingsField::Float, irradiance_map.color_threshold);
    v(SettingsField::Float, irradiance_map.normal_threshold);
    v(SettingsField::Float, irradiance_map.distance_threshold);
    v(SettingsField::Flag, irradiance_map.show_samples);
    v(SettingsField::Int, irradiance_map.interpolation_mode);
    v(SettingsField::UInt, irradiance_map.mode);
    v(SettingsField::Flag, irradiance_map.dont_delete);
    v(SettingsField::Flag, irradiance_map.randomize_samples);
    v(SettingsField::Flag, irradiance_map.show_calc_phase);
    v(SettingsField::Flag, irradiance_map.show_direct_light);
    v(SettingsField::Flag, irradiance_map.multipass);
    v(SettingsField::Flag, irradiance_map.auto_save);
    v(SettingsField::Text, irradiance_map.file);
    v(SettingsField::Int, irradiance_map.lookup_mode);
    v(SettingsField::Flag, irradiance_map.check_sample_visibility);
    v(SettingsField::Int, irradiance_map.reserved1);
    v(SettingsField::Text, irradiance_map.auto_save_file);
    v(SettingsField::DetailEnhancement, irradiance_map.detail_enhancement);
    v(SettingsField::Float, irradiance_map.detail_radius, Since(5));
    v(SettingsField::Float, irradiance_map.detail_subdivs_mult, Since(5));
    v(SettingsField::UInt, irradiance_map.detail_scale, Since(5));
    v(SettingsField::Int, irradiance_map.interp_frames, NotStored);
    v(SettingsField::Flag, irradiance_map.multiple_views, NotStored);

    v(SettingsField::Int, photon_map.bounces);
    v(SettingsField::Float, photon_map.search_distance);
    v(SettingsField::Int, photon_map.max_photons);
    v(SettingsField::Flag, photon_map.prefilter);
    v(SettingsField::Int, photon_map.prefilter_samples);
    v(SettingsField::UInt, photon_map.mode);
    v(SettingsField::Float, photon_map.multiplier);
    v(SettingsField::Flag, photon_map.auto_search_distance);
    v(SettingsField::Flag, photon_map.convex_hull_estimate);
    v(SettingsField::Flag, photon_map.dont_delete);
    v(SettingsField::Flag, photon_map.auto_save);
    v(SettingsField::Text, photon_map.file);
    v(SettingsField::Float, photon_map.retrace_corners);
    v(SettingsField::Int, photon_map.retrace_bounces);
    v(SettingsField::Flag, photon_map.store_direct_light);
    v(SettingsField::Float, photon_map.max_density);
    v(SettingsField::Text, photon_map.auto_save_file);
    v(SettingsField::Flag, photon_map.show_calc_phase, NotStored);

    v(SettingsField::UInt, light_cache.subdivs);
    v(SettingsField::Float, light_cache.sample_size);
    v(SettingsField::UInt, light_cache.filter_type);
    v(SettingsField::Float, light_cache.filter_size);
    v(SettingsField::Int, light_cache.depth);
    v(SettingsField::Flag, light_cache.show_calc_phase);
    v(SettingsField::Flag, light_cache.store_direct_light);
    v(SettingsField::UInt, light_cache.world_scale);
    v(SettingsField::UInt, light_cache.mode);
    v(SettingsField::Text, light_cache.file);
    v(SettingsField::Flag, light_cache.dont_delete);
    v(SettingsField::Flag, light_cache.auto_save);
    v(SettingsField::Text, light_cache.auto_save_file);
    v(SettingsField::Int, light_cache.filter_samples);
    v(SettingsField::Flag, light_cache.prefilter);
    v(SettingsField::Int, light_cache.prefilter_samples);
    v(SettingsField::Flag, light_cache.use_for_glossy_rays);
    v(SettingsField::Int, light_cache.num_passes);
    v(SettingsField::Flag, light_cache.adaptive_sampling);
    v(SettingsField::Flag, light_cache.adaptive_dirs_only, NotStored);
    v(SettingsField::Int, light_cache.min_paths_per_sample, NotStored);
    v(SettingsField::Flag, light_cache.multiple_views, NotStored);

    v(SettingsField::Flag, caustics.on);
    v(SettingsField::Float, caustics.search_distance);
    v(SettingsField::Int, caustics.max_photons);
    v(SettingsField::Float, caustics.multiplier);
    v(SettingsField::Float, caustics.max_density);
    v(SettingsField::UInt, caustics.mode);
    v(SettingsField::Flag, caustics.dont_delete);
    v(SettingsField::Flag, caustics.auto_save);
    v(SettingsField::Text, caustics.file);
    v(SettingsField::Text, caustics.auto_save_file);
    v(SettingsField::Flag, caustics.show_calc_phase, NotStored);

    v(SettingsField::Int, raycaster.maxLevels);
    v(SettingsField::Float, raycaster.minLeafSize);
    v(SettingsField::Float, raycaster.faceLevelCoef);
    v(SettingsField::UInt, raycaster.dynMemLimit);
    v(SettingsField::Int, raycaster.optLevel, NotStored);

    v(SettingsField::Int, regions.xc);
    v(SettingsField::Int, regions.yc);
    v(SettingsField::Int, regions.xymeans);
    v(SettingsField::Int, regions.seqtype);
    v(SettingsField::Int, regions.reverse);

    v(SettingsField::UInt, reserved_a);

    v(SettingsField::Flag, dmc_sampler.time_dependent);
    v(SettingsField::Float, dmc_sampler.reserved1);
    v(SettingsField::Float, dmc_sampler.adaptive_amount);
    v(SettingsField::Float, dmc_sampler.adaptive_threshold);
    v(SettingsField::Int, dmc_sampler.adaptive_min_samples);
    v(SettingsField::Float, dmc_sampler.subdivs_mult);
    v(SettingsField::PathSamplerType, dmc_sampler.path_sampler_type, Since(2));

    v(SettingsField::Int, color_mapping.type);
    v(SettingsField::Flag, color_mapping.affect_background);
    v(SettingsField::Flag, color_mapping.clamp_output);
    v(SettingsField::Flag, color_mapping.subpixel_mapping, Since(3));
    v(SettingsField::Float, color_mapping.gamma, Since(4));
    v(SettingsField::Flag, color_mapping.adaptation_only, NotStored);
    v(SettingsField::Float, color_mapping.clamp_level, NotStored);
    v(SettingsField::Flag, color_mapping.linearWorkflow, NotStored);

    v(SettingsField::Flag, options.geom_displacement);
    v(SettingsField::Flag, options.geom_doHidden, NotStored);
    v(SettingsField::Flag, options.light_doLights);
    v(SettingsField::Flag, options.light_doShadows);
    v(SettingsField::Flag, options.light_doDefaultLights);
    v(SettingsField::Flag, options.light_onlyGI);
    v(SettingsField::Flag, options.light_doHiddenLights);
    v(SettingsField::Flag, options.mtl_reflectionRefraction);
    v(SettingsField::Flag, options.mtl_limitDepth);
    v(SettingsField::Int, options.mtl_maxDepth);
    v(SettingsField::Flag, options.mtl_doMaps);
    v(SettingsField::Flag, options.mtl_filterMaps);
    v(SettingsField::Flag, options.mtl_filterMapsForSecondaryRays, NotStored);
    v(SettingsField::Int, options.mtl_transpMaxLevels);
    v(SettingsField::Float, options.mtl_transpCutoff);
    v(SettingsField::Flag, options.mtl_glossy);
    v(SettingsField::Flag, options.gi_dontRenderImage);
    v(SettingsField::Flag, options.mtl_override_on);
    v(SettingsField::Float, options.ray_bias);
    v(SettingsField::Int, options.reserved1);
    v(SettingsField::Flag, options.misc_lowThreadPriority);
    v(SettingsField::Flag, options.geom_backfaceCull, NotStored);

    v(SettingsField::Flag, displacement.override_on);
    v(SettingsField::Float, displacement.edgeLength);
    v(SettingsField::Flag, displacement.viewDependent);
    v(SettingsField::Int, displacement.maxSubdivs);
    v(SettingsField::Flag, displacement.tightBounds);
    v(SettingsField::Float, displacement.amount);
    v(SettingsField::Flag, displacement.relative);

    v(SettingsField::Int, reserved_b);
    v(SettingsField::Int, reserved_c);
  }
};

extern template class StructureRecord<TormakParams, LUtils::LumoParams, 5>;

} // namespace TmkLumoCore
