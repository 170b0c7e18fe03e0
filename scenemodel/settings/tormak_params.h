// TormakParams: the renderer's render parameters in the render settings
// (image sampler, camera type, depth of field, motion blur, the GI engines
// with their irradiance-map, photon-map, light-cache and caustics settings,
// ray caster, bucket order, sampler, colour mapping, switches, displacement).
#pragma once

#include <cstdint>
#include <string>

#include "lumo/lumo_params.h"
#include "scenemodel/settings/settings_field_kinds.h"
#include "scenemodel/settings/structure_record.h"

namespace TmkLumoCore {

// dmc_sampler.path_sampler_type: stored from minor 2, and every read gives 2
// whatever the record holds.
struct PathSamplerTypeKind : StructureMemberKind<ValueKind<int32_t>> {
  // The one value a successful read leaves in the member. Only Read is replaced in this kind, so
  // writing and comparing still use the member's real value: a record set to 0, written and read
  // back holds 2 and no longer equals its source.
  static constexpr int32_t kAfterRead = 2;
  // Hides the Read inherited from the value kind. It accepts whatever number is stored and never
  // refuses the record because of it.
  static bool Read(QuickArchive &a, int32_t &v) {
    // The stored int has to be consumed even though it is not used; without this read the
    // colour-mapping fields that follow would start four bytes too early.
    int32_t stored = 0;
    a.ReadInt(stored);
    v = kAfterRead;
    return true;
  }
};

// irradiance_map.detail_enhancement: minors 1 to 4 hold one float at its
// place (where minor 5 holds the four detail fields), read and dropped.
struct DetailEnhancementKind : StructureMemberKind<IntAsBoolKind> {
  // Has to stay equal to the Since(5) on the three detail fields that follow this one in the
  // table. If only one of them moved, some minor would be read with the wrong number of bytes at
  // this place.
  static constexpr int kFrom = 5;
  // Needs the record's minor because the same place holds different types: an int from minor 5 on,
  // a float before. The field therefore carries no Since in the table, as each minor from 1 to 5
  // has four bytes for it.
  static bool ReadFromMinor(QuickArchive &a, int32_t &v, int minor) {
    if (minor >= kFrom) {
      // Reads only the switch itself; the radius, subdivs multiplier and scale are separate table
      // entries and are read after it.
      a.ReadInt(v);
    } else {
      // The float is read only to step over its four bytes. The member is not touched, so it keeps
      // the default set by the reset that comes before a read.
      float dropped = 0.0f;
      a.ReadFloat(dropped);
    }
    return true;
  }
};

namespace SettingsField {
// An empty tag for the table, like the other kinds: the behaviour sits in the type's static
// functions, and the object only selects them.
inline constexpr PathSamplerTypeKind PathSamplerType{};
// Meant for the one entry whose stored type changes with the minor; an ordinary flag in the table
// uses Flag.
inline constexpr DetailEnhancementKind DetailEnhancement{};
} // namespace SettingsField

// Record 0.5; reads 0.1 to 0.4, whose missing fields keep their defaults.
// Every member of the core's structure is in the table, in its order; those
// marked NotStored are not part of the record and keep their defaults
// through every read. Texts are UTF-8. The record has no asset of its own:
// the settings document writes its values, and each entry names the
// parameters its field feeds there (InSettings: the asset, the place in it,
// the name); the reserved fields and the file texts feed none. Used on its
// owner's thread. Every field is compared, those not stored included.
class TormakParams : public StructureRecord<TormakParams, LUtils::LumoParams, 5> {
public:
  // The name is only reported here: the WriteXML inherited from StructureRecord is empty, so
  // calling it on this record writes nothing.
  std::string GetPluginType() const override { return "TormakParams"; }

  // The structure's members in order, which is also the record's order.
  template <class V> void fields(V &v) {
    using S = SettingsAsset;
    // Writing, reading and comparing all go through this one table, and the record is positional,
    // so moving, removing or retyping a stored entry breaks existing records. A new stored field
    // needs Since(6), with the minor raised to 6 in the base class, in the extern declaration
    // below and in the instantiation in tormak_params.cpp. The asset is chosen per entry: this
    // image_sampler member feeds ImageFilter, while its neighbours feed ImageSampler.
    v(SettingsField::Flag, image_sampler.filter_on, InSettings(S::ImageFilter, 1, "on"));
    v(SettingsField::Int, image_sampler.type, InSettings(S::ImageSampler, 1, "type"));
    v(SettingsField::Int, image_sampler.fixed_subdivs, InSettings(S::ImageSampler, 2, "fixed_subdivs"));
    v(SettingsField::Int, image_sampler.dmc_minSubdivs, InSettings(S::ImageSampler, 3, "dmc_minSubdivs"));
    v(SettingsField::Int, image_sampler.dmc_maxSubdivs, InSettings(S::ImageSampler, 4, "dmc_maxSubdivs"));
    v(SettingsField::Float, image_sampler.dmc_threshold, InSettings(S::ImageSampler, 5, "dmc_threshold"));
    v(SettingsField::Int, image_sampler.subdivision_minRate, InSettings(S::ImageSampler, 6, "subdivision_minRate"));
    v(SettingsField::Int, image_sampler.subdivision_maxRate, InSettings(S::ImageSampler, 7, "subdivision_maxRate"));
    // The number in InSettings is the place in the asset, not in the record: the threshold is
    // stored before the jitter flag, yet takes place 9 after the jitter's place 8. Neither order
    // can be derived from the other.
    v(SettingsField::Float, image_sampler.subdivision_threshold,
      InSettings(S::ImageSampler, 9, "subdivision_threshold"));
    v(SettingsField::Flag, image_sampler.subdivision_jitter, InSettings(S::ImageSampler, 8, "subdivision_jitter"));
    // Takes no bytes in the record but still names a parameter. A value set in memory can thus
    // reach the settings document, while a write and read of the record brings back the default,
    // and the two records then compare unequal.
    v(SettingsField::Flag, image_sampler.subdivision_show_samples,
      InSettings(S::ImageSampler, 13, "subdivision_show_samples"), NotStored);
    v(SettingsField::Flag, image_sampler.subdivision_edges, InSettings(S::ImageSampler, 10, "subdivision_edges"));
    // Reserved members feed no parameter but are stored like the rest; dropping one would shift
    // every field after it.
    v(SettingsField::Int, image_sampler.reserved1);
    v(SettingsField::Flag, image_sampler.subdivision_normals, InSettings(S::ImageSampler, 11, "subdivision_normals"));
    v(SettingsField::Float, image_sampler.subdivision_normals_threshold,
      InSettings(S::ImageSampler, 12, "subdivision_normals_threshold"));
    v(SettingsField::Int, image_sampler.reserved2);
    v(SettingsField::Float, image_sampler.reserved3);

    // Place 1 of the Camera asset. Places 2, 3, 5 and 6 (height, dist, auto_fit, curve) are named
    // by the table of TormakFrameData, so the two tables must not claim the same place.
    v(SettingsField::Int, camera_type, InSettings(S::Camera, 1, "type"));

    // CameraDof is also shared between two records: this block takes places 2, 4, 6, 7, 9 and 10,
    // and TormakFrameData takes 3 (aperture), 5 (focal_dist) and 8 (rotation).
    v(SettingsField::Flag, dof.on, InSettings(S::CameraDof, 2, "on"));
    v(SettingsField::Int, dof.subdivs, InSettings(S::CameraDof, 10, "subdivs"));
    v(SettingsField::Float, dof.center_bias, InSettings(S::CameraDof, 4, "center_bias"));
    v(SettingsField::Flag, dof.sides_on, InSettings(S::CameraDof, 6, "sides_on"));
    v(SettingsField::Int, dof.sides_num, InSettings(S::CameraDof, 7, "sides_num"));
    v(SettingsField::Float, dof.anisotropy, InSettings(S::CameraDof, 9, "anisotropy"));

    v(SettingsField::Flag, moblur.on, InSettings(S::MotionBlur, 1, "on"));
    v(SettingsField::Int, moblur.geom_samples, InSettings(S::MotionBlur, 2, "geom_samples"));
    // The reserved members are scattered through this block rather than gathered at its end, and
    // their types differ: reserved3 and reserved7 are floats, the others ints. Each must keep its
    // position and type.
    v(SettingsField::Int, moblur.reserved1);
    v(SettingsField::Int, moblur.reserved2);
    v(SettingsField::Int, moblur.subdivs, InSettings(S::MotionBlur, 5, "subdivs"));
    v(SettingsField::Float, moblur.reserved3);
    v(SettingsField::Int, moblur.reserved4);
    v(SettingsField::Int, moblur.reserved5);
    v(SettingsField::Int, moblur.reserved6);
    v(SettingsField::Float, moblur.reserved7);
    // Stored after seven reserved members although it is place 3 of the asset; the seven places of
    // MotionBlur are filled out of order by this block.
    v(SettingsField::Int, moblur.low_samples, InSettings(S::MotionBlur, 3, "low_samples"));
    v(SettingsField::Float, moblur.duration, InSettings(S::MotionBlur, 4, "duration"));
    v(SettingsField::Float, moblur.interval_center, InSettings(S::MotionBlur, 7, "interval_center"));
    v(SettingsField::Int, moblur.reserved8);
    v(SettingsField::Float, moblur.bias, InSettings(S::MotionBlur, 6, "bias"));

    v(SettingsField::Flag, gi.on, InSettings(S::GI, 1, "on"));
    v(SettingsField::Flag, gi.refract_caustics, InSettings(S::GI, 2, "refract_caustics"));
    v(SettingsField::Flag, gi.reflect_caustics, InSettings(S::GI, 3, "reflect_caustics"));
    v(SettingsField::Float, gi.saturation, InSettings(S::GI, 4, "saturation"));
    v(SettingsField::Float, gi.contrast, InSettings(S::GI, 5, "contrast"));
    v(SettingsField::Float, gi.contrast_base, InSettings(S::GI, 6, "contrast_base"));
    v(SettingsField::UInt, gi.primary_engine, InSettings(S::GI, 7, "primary_engine"));
    v(SettingsField::Float, gi.primary_multiplier, InSettings(S::GI, 8, "primary_multiplier"));
    v(SettingsField::UInt, gi.secondary_engine, InSettings(S::GI, 9, "secondary_engine"));
    v(SettingsField::Float, gi.secondary_multiplier, InSettings(S::GI, 10, "secondary_multiplier"));
    // Part of the gi structure, but this value and the depth go to the DMCGI asset, which has its
    // own numbering from 1. The next entry returns to GI at place 11.
    v(SettingsField::Int, gi.dmcgi_subdivs, InSettings(S::DMCGI, 1, "subdivs"));
    v(SettingsField::Int, gi.dmcgi_depth, InSettings(S::DMCGI, 2, "depth"));
    v(SettingsField::Flag, gi.save_maps_per_frame, InSettings(S::GI, 11, "save_maps_per_frame"));

    v(SettingsField::Int, irradiance_map.min_rate, InSettings(S::IrradianceMap, 1, "min_rate"));
    v(SettingsField::Int, irradiance_map.max_rate, InSettings(S::IrradianceMap, 2, "max_rate"));
    v(SettingsField::Int, irradiance_map.subdivs, InSettings(S::IrradianceMap, 3, "subdivs"));
    v(SettingsField::Int, irradiance_map.interp_samples, InSettings(S::IrradianceMap, 4, "interp_samples"));
    v(SettingsField::Int, irradiance_map.calc_interp_samples, InSettings(S::IrradianceMap, 5, "calc_interp_samples"));
    v(SettingsField::Float, irradiance_map.color_threshold, InSettings(S::IrradianceMap, 7, "color_threshold"));
    v(SettingsField::Float, irradiance_map.normal_threshold, InSettings(S::IrradianceMap, 8, "normal_threshold"));
    v(SettingsField::Float, irradiance_map.distance_threshold, InSettings(S::IrradianceMap, 9, "distance_threshold"));
    // Stored, unlike the image sampler's show-samples flag, so whether a display switch survives a
    // read has to be checked entry by entry.
    v(SettingsField::Flag, irradiance_map.show_samples, InSettings(S::IrradianceMap, 20, "show_samples"));
    v(SettingsField::Int, irradiance_map.interpolation_mode, InSettings(S::IrradianceMap, 15, "interpolation_mode"));
    v(SettingsField::UInt, irradiance_map.mode, InSettings(S::IrradianceMap, 17, "mode"));
    v(SettingsField::Flag, irradiance_map.dont_delete, InSettings(S::IrradianceMap, 18, "dont_delete"));
    v(SettingsField::Flag, irradiance_map.randomize_samples, InSettings(S::IrradianceMap, 14, "randomize_samples"));
    v(SettingsField::Flag, irradiance_map.show_calc_phase, InSettings(S::IrradianceMap, 21, "show_calc_phase"));
    v(SettingsField::Flag, irradiance_map.show_direct_light, InSettings(S::IrradianceMap, 22, "show_direct_light"));
    v(SettingsField::Flag, irradiance_map.multipass, InSettings(S::IrradianceMap, 24, "multipass"));
    v(SettingsField::Flag, irradiance_map.auto_save, InSettings(S::IrradianceMap, 26, "auto_save"));
    // Stored in the record but linked to no parameter here, as is auto_save_file below. No entry
    // of this table names place 19 of IrradianceMap.
    v(SettingsField::Text, irradiance_map.file);
    v(SettingsField::Int, irradiance_map.lookup_mode, InSettings(S::IrradianceMap, 16, "lookup_mode"));
    v(SettingsField::Flag, irradiance_map.check_sample_visibility,
      InSettings(S::IrradianceMap, 25, "check_sample_visibility"));
    v(SettingsField::Int, irradiance_map.reserved1);
    v(SettingsField::Text, irradiance_map.auto_save_file);
    // From here the layout depends on the minor. A 0.5 record holds four values of four bytes:
    // this int, two floats and an unsigned int. A 0.4 record holds a single float, which is
    // dropped, and continues directly with photon_map.bounces.
    v(SettingsField::DetailEnhancement, irradiance_map.detail_enhancement,
      InSettings(S::IrradianceMap, 10, "detail_enhancement"));
    // Skipped for minors below 5, so older records leave the structure's default here and in the
    // next two fields. The limit goes together with DetailEnhancementKind::kFrom.
    v(SettingsField::Float, irradiance_map.detail_radius, InSettings(S::IrradianceMap, 11, "detail_radius"), Since(5));
    v(SettingsField::Float, irradiance_map.detail_subdivs_mult, InSettings(S::IrradianceMap, 12, "detail_subdivs_mult"),
      Since(5));
    v(SettingsField::UInt, irradiance_map.detail_scale, InSettings(S::IrradianceMap, 13, "detail_scale"), Since(5));
    // Neither this field nor multiple_views occupies space in the record, so detail_scale is
    // directly followed by photon_map.bounces in a 0.5 record.
    v(SettingsField::Int, irradiance_map.interp_frames, InSettings(S::IrradianceMap, 6, "interp_frames"), NotStored);
    v(SettingsField::Flag, irradiance_map.multiple_views, InSettings(S::IrradianceMap, 23, "multiple_views"),
      NotStored);

    v(SettingsField::Int, photon_map.bounces, InSettings(S::PhotonMap, 1, "bounces"));
    // Stored second but written at place 8, after the auto_search_distance flag at place 7.
    v(SettingsField::Float, photon_map.search_distance, InSettings(S::PhotonMap, 8, "search_distance"));
    v(SettingsField::Int, photon_map.max_photons, InSettings(S::PhotonMap, 2, "max_photons"));
    v(SettingsField::Flag, photon_map.prefilter, InSettings(S::PhotonMap, 3, "prefilter"));
    v(SettingsField::Int, photon_map.prefilter_samples, InSettings(S::PhotonMap, 4, "prefilter_samples"));
    v(SettingsField::UInt, photon_map.mode, InSettings(S::PhotonMap, 5, "mode"));
    v(SettingsField::Float, photon_map.multiplier, InSettings(S::PhotonMap, 14, "multiplier"));
    // One stored int feeds two parameters of the same asset: place 7 under its own name and place
    // 19 as search_distance_toggle, the latter marked with UserData. The second link adds nothing
    // to the record.
    v(SettingsField::Flag, photon_map.auto_search_distance, InSettings(S::PhotonMap, 7, "auto_search_distance"),
      InSettings(S::PhotonMap, 19, "search_distance_toggle").UserData());
    v(SettingsField::Flag, photon_map.convex_hull_estimate, InSettings(S::PhotonMap, 9, "convex_hull_estimate"));
    v(SettingsField::Flag, photon_map.dont_delete, InSettings(S::PhotonMap, 10, "dont_delete"));
    v(SettingsField::Flag, photon_map.auto_save, InSettings(S::PhotonMap, 11, "auto_save"));
    // Like the irradiance map's texts, this one and auto_save_file are stored without a parameter;
    // places 6 and 12 of PhotonMap are named by no entry here.
    v(SettingsField::Text, photon_map.file);
    v(SettingsField::Float, photon_map.retrace_corners, InSettings(S::PhotonMap, 16, "retrace_corners"));
    v(SettingsField::Int, photon_map.retrace_bounces, InSettings(S::PhotonMap, 17, "retrace_bounces"));
    v(SettingsField::Flag, photon_map.store_direct_light, InSettings(S::PhotonMap, 13, "store_direct_light"));
    v(SettingsField::Float, photon_map.max_density, InSettings(S::PhotonMap, 15, "max_density"));
    v(SettingsField::Text, photon_map.auto_save_file);
    // Not stored, although the flags of the same name in the irradiance map and the light cache
    // are. Making it stored would need a new minor, since existing records have no bytes for it.
    v(SettingsField::Flag, photon_map.show_calc_phase, InSettings(S::PhotonMap, 18, "show_calc_phase"), NotStored);

    v(SettingsField::UInt, light_cache.subdivs, InSettings(S::LightCache, 1, "subdivs"));
    v(SettingsField::Float, light_cache.sample_size, InSettings(S::LightCache, 2, "sample_size"));
    v(SettingsField::UInt, light_cache.filter_type, InSettings(S::LightCache, 3, "filter_type"));
    v(SettingsField::Float, light_cache.filter_size, InSettings(S::LightCache, 5, "filter_size"));
    v(SettingsField::Int, light_cache.depth, InSettings(S::LightCache, 8, "depth"));
    v(SettingsField::Flag, light_cache.show_calc_phase, InSettings(S::LightCache, 9, "show_calc_phase"));
    v(SettingsField::Flag, light_cache.store_direct_light, InSettings(S::LightCache, 10, "store_direct_light"));
    v(SettingsField::UInt, light_cache.world_scale, InSettings(S::LightCache, 11, "world_scale"));
    v(SettingsField::UInt, light_cache.mode, InSettings(S::LightCache, 12, "mode"));
    // Stored without a parameter, as is auto_save_file; places 13 and 16 of LightCache have no
    // entry here.
    v(SettingsField::Text, light_cache.file);
    v(SettingsField::Flag, light_cache.dont_delete, InSettings(S::LightCache, 14, "dont_delete"));
    v(SettingsField::Flag, light_cache.auto_save, InSettings(S::LightCache, 15, "auto_save"));
    v(SettingsField::Text, light_cache.auto_save_file);
    // Stored well after filter_type and filter_size, though its place 4 in the asset lies between
    // their places 3 and 5. Grouping the filter fields together here would change the record.
    v(SettingsField::Int, light_cache.filter_samples, InSettings(S::LightCache, 4, "filter_samples"));
    v(SettingsField::Flag, light_cache.prefilter, InSettings(S::LightCache, 6, "prefilter"));
    v(SettingsField::Int, light_cache.prefilter_samples, InSettings(S::LightCache, 7, "prefilter_samples"));
    v(SettingsField::Flag, light_cache.use_for_glossy_rays, InSettings(S::LightCache, 18, "use_for_glossy_rays"));
    v(SettingsField::Int, light_cache.num_passes, InSettings(S::LightCache, 17, "num_passes"));
    v(SettingsField::Flag, light_cache.adaptive_sampling, InSettings(S::LightCache, 19, "adaptive_sampling"));
    // This field and the next two are compared and named for the asset but not stored, so the
    // light cache's part of the record ends with adaptive_sampling and caustics.on follows it.
    v(SettingsField::Flag, light_cache.adaptive_dirs_only, InSettings(S::LightCache, 22, "adaptive_dirs_only"),
      NotStored);
    v(SettingsField::Int, light_cache.min_paths_per_sample, InSettings(S::LightCache, 21, "min_paths_per_sample"),
      NotStored);
    v(SettingsField::Flag, light_cache.multiple_views, InSettings(S::LightCache, 20, "multiple_views"), NotStored);

    v(SettingsField::Flag, caustics.on, InSettings(S::Caustics, 1, "on"));
    // The record has the search distance before the photon count, and the multiplier before the
    // density; the asset has both pairs the other way round, at places 3 and 2, then 5 and 4.
    v(SettingsField::Float, caustics.search_distance, InSettings(S::Caustics, 3, "search_distance"));
    v(SettingsField::Int, caustics.max_photons, InSettings(S::Caustics, 2, "max_photons"));
    v(SettingsField::Float, caustics.multiplier, InSettings(S::Caustics, 5, "multiplier"));
    v(SettingsField::Float, caustics.max_density, InSettings(S::Caustics, 4, "max_density"));
    v(SettingsField::UInt, caustics.mode, InSettings(S::Caustics, 6, "mode"));
    v(SettingsField::Flag, caustics.dont_delete, InSettings(S::Caustics, 8, "dont_delete"));
    v(SettingsField::Flag, caustics.auto_save, InSettings(S::Caustics, 9, "auto_save"));
    // The two caustics texts are stored side by side, whereas the other engines have further
    // fields between theirs. Places 7 and 10 of the Caustics asset have no entry here.
    v(SettingsField::Text, caustics.file);
    v(SettingsField::Text, caustics.auto_save_file);
    v(SettingsField::Flag, caustics.show_calc_phase, InSettings(S::Caustics, 11, "show_calc_phase"), NotStored);

    v(SettingsField::Int, raycaster.maxLevels, InSettings(S::Raycaster, 1, "maxLevels"));
    v(SettingsField::Float, raycaster.minLeafSize, InSettings(S::Raycaster, 2, "minLeafSize"));
    v(SettingsField::Float, raycaster.faceLevelCoef, InSettings(S::Raycaster, 3, "faceLevelCoef"));
    v(SettingsField::UInt, raycaster.dynMemLimit, InSettings(S::Raycaster, 4, "dynMemLimit"));
    // Always the structure's default after a read; the stored part of this block ends with
    // dynMemLimit.
    v(SettingsField::Int, raycaster.optLevel, InSettings(S::Raycaster, 5, "optLevel"), NotStored);

    v(SettingsField::Int, regions.xc, InSettings(S::RegionsGenerator, 1, "xc"));
    v(SettingsField::Int, regions.yc, InSettings(S::RegionsGenerator, 2, "yc"));
    v(SettingsField::Int, regions.xymeans, InSettings(S::RegionsGenerator, 3, "xymeans"));
    v(SettingsField::Int, regions.seqtype, InSettings(S::RegionsGenerator, 4, "seqtype"));
    // An Int rather than a Flag, so its parameter is not turned into a bool as those of the Flag
    // entries are.
    v(SettingsField::Int, regions.reverse, InSettings(S::RegionsGenerator, 5, "reverse"));

    // A member of the structure itself, not of one of its blocks. It is unsigned, feeds no
    // parameter, and separates the regions from the sampler in the record.
    v(SettingsField::UInt, reserved_a);

    v(SettingsField::Flag, dmc_sampler.time_dependent, InSettings(S::DMCSampler, 1, "time_dependent"));
    v(SettingsField::Float, dmc_sampler.reserved1);
    v(SettingsField::Float, dmc_sampler.adaptive_amount, InSettings(S::DMCSampler, 2, "adaptive_amount"));
    v(SettingsField::Float, dmc_sampler.adaptive_threshold, InSettings(S::DMCSampler, 3, "adaptive_threshold"));
    v(SettingsField::Int, dmc_sampler.adaptive_min_samples, InSettings(S::DMCSampler, 4, "adaptive_min_samples"));
    v(SettingsField::Float, dmc_sampler.subdivs_mult, InSettings(S::DMCSampler, 5, "subdivs_mult"));
    // A 0.1 record has nothing here, so the read is skipped and the member keeps the structure's
    // default. In records 0.2 to 0.5 the int is consumed and replaced: a stored 0 becomes 2.
    v(SettingsField::PathSamplerType, dmc_sampler.path_sampler_type, InSettings(S::DMCSampler, 6, "path_sampler_type"),
      Since(2));

    // The ColorMapping asset is shared as well: TormakFrameData names places 6 (dark_mult) and 7
    // (bright_mult), between affect_background at 5 and gamma at 8.
    v(SettingsField::Int, color_mapping.type, InSettings(S::ColorMapping, 4, "type"));
    v(SettingsField::Flag, color_mapping.affect_background, InSettings(S::ColorMapping, 5, "affect_background"));
    v(SettingsField::Flag, color_mapping.clamp_output, InSettings(S::ColorMapping, 10, "clamp_output"));
    // Later additions sit in the middle of the record, not at its end. After clamp_output a 0.2
    // record goes straight to options.geom_displacement, a 0.3 record has this flag first, and a
    // 0.4 record has this flag and then gamma.
    v(SettingsField::Flag, color_mapping.subpixel_mapping, InSettings(S::ColorMapping, 9, "subpixel_mapping"),
      Since(3));
    v(SettingsField::Float, color_mapping.gamma, InSettings(S::ColorMapping, 8, "gamma"), Since(4));
    // This entry and the two after it are outside the record in every minor, so after any read
    // they hold the structure's defaults, whatever was set before the record was written.
    v(SettingsField::Flag, color_mapping.adaptation_only, InSettings(S::ColorMapping, 12, "adaptation_only"),
      NotStored);
    v(SettingsField::Float, color_mapping.clamp_level, InSettings(S::ColorMapping, 11, "clamp_level"), NotStored);
    v(SettingsField::Flag, color_mapping.linearWorkflow, InSettings(S::ColorMapping, 13, "linearWorkflow"), NotStored);

    // This block fills places 1 to 21 of the Options asset, each once, but in the structure's
    // order: light_doShadows, for example, is place 6 and is stored before light_doDefaultLights
    // at place 4.
    v(SettingsField::Flag, options.geom_displacement, InSettings(S::Options, 1, "geom_displacement"));
    // Falls back to its default through a read, unlike light_doHiddenLights, which is stored.
    v(SettingsField::Flag, options.geom_doHidden, InSettings(S::Options, 2, "geom_doHidden"), NotStored);
    v(SettingsField::Flag, options.light_doLights, InSettings(S::Options, 3, "light_doLights"));
    v(SettingsField::Flag, options.light_doShadows, InSettings(S::Options, 6, "light_doShadows"));
    v(SettingsField::Flag, options.light_doDefaultLights, InSettings(S::Options, 4, "light_doDefaultLights"));
    v(SettingsField::Flag, options.light_onlyGI, InSettings(S::Options, 7, "light_onlyGI"));
    v(SettingsField::Flag, options.light_doHiddenLights, InSettings(S::Options, 5, "light_doHiddenLights"));
    v(SettingsField::Flag, options.mtl_reflectionRefraction, InSettings(S::Options, 9, "mtl_reflectionRefraction"));
    v(SettingsField::Flag, options.mtl_limitDepth, InSettings(S::Options, 10, "mtl_limitDepth"));
    v(SettingsField::Int, options.mtl_maxDepth, InSettings(S::Options, 11, "mtl_maxDepth"));
    v(SettingsField::Flag, options.mtl_doMaps, InSettings(S::Options, 12, "mtl_doMaps"));
    v(SettingsField::Flag, options.mtl_filterMaps, InSettings(S::Options, 13, "mtl_filterMaps"));
    // Not stored, while mtl_filterMaps just before it is; a read therefore restores only the first
    // of the two filter switches.
    v(SettingsField::Flag, options.mtl_filterMapsForSecondaryRays,
      InSettings(S::Options, 14, "mtl_filterMapsForSecondaryRays"), NotStored);
    v(SettingsField::Int, options.mtl_transpMaxLevels, InSettings(S::Options, 15, "mtl_transpMaxLevels"));
    v(SettingsField::Float, options.mtl_transpCutoff, InSettings(S::Options, 16, "mtl_transpCutoff"));
    v(SettingsField::Flag, options.mtl_glossy, InSettings(S::Options, 18, "mtl_glossy"));
    v(SettingsField::Flag, options.gi_dontRenderImage, InSettings(S::Options, 8, "gi_dontRenderImage"));
    v(SettingsField::Flag, options.mtl_override_on, InSettings(S::Options, 17, "mtl_override_on"));
    v(SettingsField::Float, options.ray_bias, InSettings(S::Options, 20, "ray_bias"));
    // Four stored bytes with no parameter, between ray_bias and the thread-priority flag.
    v(SettingsField::Int, options.reserved1);
    v(SettingsField::Flag, options.misc_lowThreadPriority, InSettings(S::Options, 21, "misc_lowThreadPriority"));
    // Last in the block but absent from the record, where misc_lowThreadPriority is directly
    // followed by displacement.override_on.
    v(SettingsField::Flag, options.geom_backfaceCull, InSettings(S::Options, 19, "geom_backfaceCull"), NotStored);

    // In this block the record's order and the asset's places 1 to 7 agree, and all seven fields
    // are stored in every minor.
    v(SettingsField::Flag, displacement.override_on, InSettings(S::DefaultDisplacement, 1, "override_on"));
    v(SettingsField::Float, displacement.edgeLength, InSettings(S::DefaultDisplacement, 2, "edgeLength"));
    v(SettingsField::Flag, displacement.viewDependent, InSettings(S::DefaultDisplacement, 3, "viewDependent"));
    v(SettingsField::Int, displacement.maxSubdivs, InSettings(S::DefaultDisplacement, 4, "maxSubdivs"));
    v(SettingsField::Flag, displacement.tightBounds, InSettings(S::DefaultDisplacement, 5, "tightBounds"));
    v(SettingsField::Float, displacement.amount, InSettings(S::DefaultDisplacement, 6, "amount"));
    v(SettingsField::Flag, displacement.relative, InSettings(S::DefaultDisplacement, 7, "relative"));

    // The record ends with these two ints. They have no Since, so older minors hold them too, and
    // leaving them out would leave eight bytes unread.
    v(SettingsField::Int, reserved_b);
    v(SettingsField::Int, reserved_c);
  }
};

// Keeps other source files from instantiating Serialize, Deserialize and Reset again; the one
// instantiation is in tormak_params.cpp. Its arguments, the minor included, must match those of
// the base class above.
extern template class StructureRecord<TormakParams, LUtils::LumoParams, 5>;

} // namespace TmkLumoCore
