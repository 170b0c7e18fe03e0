// Fills the camera, render view and render-settings records with a sequence
// of distinct values, member by member in declaration order, so that a reader
// that knows the declared members and the stored order (the Python tests)
// can find each value at its place. The k-th value (k from 1) is, by type:
// float 0.25k + 0.5, int 1000 + k, unsigned 2000 + k, double 0.125k + 3000,
// narrow text "text<k> \u00e9\u20ac" (UTF-8), wide text L"wide<k> \u00e9\u20ac",
// a byte block of bytes (k + i) mod 256; colours, transforms and regions take
// one value a component, keyframed values one for each of their two keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scenemodel/cameras/physical_camera.h"
#include "scenemodel/cameras/render_view.h"
#include "scenemodel/settings/all_options.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "tests/scenemodel/value_filler.h"

namespace settingsfill {

using namespace TmkLumoCore;

// The base supplies Step() and the call with many arguments; the using-declaration keeps that call
// visible beside the overloads here, which would otherwise hide it. The count lives in the object,
// so two objects filled in the same order by new fillers hold equal values, while one filler used
// on several records goes on counting.
class SequenceFiller : public ValueFiller<SequenceFiller> {
public:
  using ValueFiller::operator();
  // Quarters are exact in binary, so a reader can compare without a tolerance: k = 1 gives 0.75
  // and k = 2 gives 1.0.
  void operator()(float &v) { v = 0.25f * static_cast<float>(Step()) + 0.5f; }
  void operator()(int32_t &v) { v = 1000 + Step(); }
  // The different base tells an unsigned from an int at the same step: k = 7 gives 2007 here and
  // 1007 there.
  void operator()(uint32_t &v) { v = 2000u + static_cast<uint32_t>(Step()); }
  // Eighths are exact too, but k = 1 gives 3000.125, which has seven significant digits, so a text
  // form with six of them rounds it.
  void operator()(double &v) { v = 0.125 * Step() + 3000.0; }
  // The two last characters take two and three bytes, so a length counted in characters differs
  // from one in bytes: "text1" with its ending is 8 characters but 11 bytes.
  void operator()(std::string &s) { s = "text" + std::to_string(Step()) + " \xc3\xa9\xe2\x82\xac"; }
  void operator()(std::wstring &s) { s = L"wide" + std::to_wstring(Step()) + L" \u00e9\u20ac"; }
  // Binds only to an array of exactly 60 bytes.
  void operator()(unsigned char (&block)[60]) {
    // One step serves the whole block. The bytes wrap: with k = 250, byte 5 is 255 and byte 6 is
    // 0.
    const int k = Step();
    for (int i = 0; i < 60; ++i) block[i] = static_cast<unsigned char>((k + i) % 256);
  }
  // Takes three steps, so a colour that starts at k = 1 is 0.75, 1.0, 1.25.
  void operator()(LUtils::Color &c) { (*this)(c.r, c.g, c.b); }
  void operator()(LUtils::Transform &t) {
    // The matrix goes first, column by column, and then the offset, twelve steps in all. A reader
    // that goes by rows would find the values transposed.
    for (auto &column : t.m.f) (*this)(column.x, column.y, column.z);
    (*this)(t.offs.x, t.offs.y, t.offs.z);
  }
  void operator()(ImageRegion &r) {
    // The corners are drawn into locals, which the int overload sets without reading, and go to
    // the constructor in the same order. From k = 1 the region is 1001, 1002, 1003, 1004.
    int32_t x0, y0, x1, y1;
    (*this)(x0, y0, x1, y1);
    r = ImageRegion(x0, y0, x1, y1);
  }
  // Keys at time 0 and 2.5.
  template <class T> void operator()(AnimatedScalar<T> &v) {
    // Both values are drawn before a key is set, so the key at 0 has the lower step. T must be a
    // type that this filler can fill.
    T first, second;
    (*this)(first, second);
    v.SetKey(first, 0.0);
    v.SetKey(second, 2.5);
  }
  // Keys at time 0 and 2.5 in place of the reset key.
  void operator()(AnimatedTransform &v) {
    // Each transform takes twelve steps, so one animated transform moves the count on by 24.
    LUtils::Transform first, second;
    (*this)(first, second);
    v.SetKey(first, 0.0);
    v.SetKey(second, 2.5);
  }
};

// The order of the arguments is what the reader relies on: a member added, moved or given another
// type shifts the values of all that follow. Members that no record stores take a step as well, so
// the stored values have gaps: subdivision_jitter has k = 10 and subdivision_edges k = 12, because
// subdivision_show_samples takes 11.
inline void FillParams(SequenceFiller &f, LUtils::LumoParams &p) {
  f(p.image_sampler.filter_on, p.image_sampler.type, p.image_sampler.fixed_subdivs, p.image_sampler.dmc_minSubdivs,
    p.image_sampler.dmc_maxSubdivs, p.image_sampler.dmc_threshold, p.image_sampler.subdivision_minRate,
    p.image_sampler.subdivision_maxRate, p.image_sampler.subdivision_threshold, p.image_sampler.subdivision_jitter,
    p.image_sampler.subdivision_show_samples, p.image_sampler.subdivision_edges, p.image_sampler.reserved1,
    p.image_sampler.subdivision_normals, p.image_sampler.subdivision_normals_threshold, p.image_sampler.reserved2,
    p.image_sampler.reserved3);
  f(p.camera_type);
  f(p.dof.on, p.dof.subdivs, p.dof.center_bias, p.dof.sides_on, p.dof.sides_num, p.dof.anisotropy);
  // Reserved members are filled like the others, so a record that loses or swaps one of them shows
  // it.
  f(p.moblur.on, p.moblur.geom_samples, p.moblur.reserved1, p.moblur.reserved2, p.moblur.subdivs, p.moblur.reserved3,
    p.moblur.reserved4, p.moblur.reserved5, p.moblur.reserved6, p.moblur.reserved7, p.moblur.low_samples,
    p.moblur.duration, p.moblur.interval_center, p.moblur.reserved8, p.moblur.bias);
  f(p.gi.on, p.gi.refract_caustics, p.gi.reflect_caustics, p.gi.saturation, p.gi.contrast, p.gi.contrast_base,
    p.gi.primary_engine, p.gi.primary_multiplier, p.gi.secondary_engine, p.gi.secondary_multiplier, p.gi.dmcgi_subdivs,
    p.gi.dmcgi_depth, p.gi.save_maps_per_frame);
  // The two file names carry their own step numbers, so a swap between them can be seen.
  // interp_frames and multiple_views take the last steps of the group although no record stores
  // them.
  f(p.irradiance_map.min_rate, p.irradiance_map.max_rate, p.irradiance_map.subdivs, p.irradiance_map.interp_samples,
    p.irradiance_map.calc_interp_samples, p.irradiance_map.color_threshold, p.irradiance_map.normal_threshold,
    p.irradiance_map.distance_threshold, p.irradiance_map.show_samples, p.irradiance_map.interpolation_mode,
    p.irradiance_map.mode, p.irradiance_map.dont_delete, p.irradiance_map.randomize_samples,
    p.irradiance_map.show_calc_phase, p.irradiance_map.show_direct_light, p.irradiance_map.multipass,
    p.irradiance_map.auto_save, p.irradiance_map.file, p.irradiance_map.lookup_mode,
    p.irradiance_map.check_sample_visibility, p.irradiance_map.reserved1, p.irradiance_map.auto_save_file,
    p.irradiance_map.detail_enhancement, p.irradiance_map.detail_radius, p.irradiance_map.detail_subdivs_mult,
    p.irradiance_map.detail_scale, p.irradiance_map.interp_frames, p.irradiance_map.multiple_views);
  f(p.photon_map.bounces, p.photon_map.search_distance, p.photon_map.max_photons, p.photon_map.prefilter,
    p.photon_map.prefilter_samples, p.photon_map.mode, p.photon_map.multiplier, p.photon_map.auto_search_distance,
    p.photon_map.convex_hull_estimate, p.photon_map.dont_delete, p.photon_map.auto_save, p.photon_map.file,
    p.photon_map.retrace_corners, p.photon_map.retrace_bounces, p.photon_map.store_direct_light,
    p.photon_map.max_density, p.photon_map.auto_save_file, p.photon_map.show_calc_phase);
  f(p.light_cache.subdivs, p.light_cache.sample_size, p.light_cache.filter_type, p.light_cache.filter_size,
    p.light_cache.depth, p.light_cache.show_calc_phase, p.light_cache.store_direct_light, p.light_cache.world_scale,
    p.light_cache.mode, p.light_cache.file, p.light_cache.dont_delete, p.light_cache.auto_save,
    p.light_cache.auto_save_file, p.light_cache.filter_samples, p.light_cache.prefilter,
    p.light_cache.prefilter_samples, p.light_cache.use_for_glossy_rays, p.light_cache.num_passes,
    p.light_cache.adaptive_sampling, p.light_cache.adaptive_dirs_only, p.light_cache.min_paths_per_sample,
    p.light_cache.multiple_views);
  // file and auto_save_file are neighbours of one type; only the number in the text tells them
  // apart.
  f(p.caustics.on, p.caustics.search_distance, p.caustics.max_photons, p.caustics.multiplier, p.caustics.max_density,
    p.caustics.mode, p.caustics.dont_delete, p.caustics.auto_save, p.caustics.file, p.caustics.auto_save_file,
    p.caustics.show_calc_phase);
  // optLevel is not stored but takes its step, which the first member of regions must allow for.
  f(p.raycaster.maxLevels, p.raycaster.minLeafSize, p.raycaster.faceLevelCoef, p.raycaster.dynMemLimit,
    p.raycaster.optLevel);
  f(p.regions.xc, p.regions.yc, p.regions.xymeans, p.regions.seqtype, p.regions.reverse);
  f(p.reserved_a);
  // path_sampler_type gets a sequence value here, which a read does not give back; whoever expects
  // an equal object after a read has to set it to 2.
  f(p.dmc_sampler.time_dependent, p.dmc_sampler.reserved1, p.dmc_sampler.adaptive_amount,
    p.dmc_sampler.adaptive_threshold, p.dmc_sampler.adaptive_min_samples, p.dmc_sampler.subdivs_mult,
    p.dmc_sampler.path_sampler_type);
  f(p.color_mapping.type, p.color_mapping.affect_background, p.color_mapping.clamp_output,
    p.color_mapping.subpixel_mapping, p.color_mapping.gamma, p.color_mapping.adaptation_only,
    p.color_mapping.clamp_level, p.color_mapping.linearWorkflow);
  f(p.options.geom_displacement, p.options.geom_doHidden, p.options.light_doLights, p.options.light_doShadows,
    p.options.light_doDefaultLights, p.options.light_onlyGI, p.options.light_doHiddenLights,
    p.options.mtl_reflectionRefraction, p.options.mtl_limitDepth, p.options.mtl_maxDepth, p.options.mtl_doMaps,
    p.options.mtl_filterMaps, p.options.mtl_filterMapsForSecondaryRays, p.options.mtl_transpMaxLevels,
    p.options.mtl_transpCutoff, p.options.mtl_glossy, p.options.gi_dontRenderImage, p.options.mtl_override_on,
    p.options.ray_bias, p.options.reserved1, p.options.misc_lowThreadPriority, p.options.geom_backfaceCull);
  f(p.displacement.override_on, p.displacement.edgeLength, p.displacement.viewDependent, p.displacement.maxSubdivs,
    p.displacement.tightBounds, p.displacement.amount, p.displacement.relative);
  f(p.reserved_b, p.reserved_c);
}

// The values only mark places and do not fit together as a scene: camToWorld, for one, is not the
// inverse of worldToCam.
inline void FillFrameData(SequenceFiller &f, LUtils::LumoFrameData &d) {
  f(d.t, d.frameStart, d.frameEnd, d.currentFrame, d.worldToCam, d.camToWorld, d.fov, d.nearRange, d.farRange,
    d.focal_dist, d.aperture, d.dof_rotation, d.clippingPlanes, d.clipNear, d.clipFar, d.projType, d.zoomFractor,
    d.infiniteProj, d.height, d.auto_fit, d.dist, d.curve, d.orthoAdjustToScene, d.ambient, d.background,
    d.globalLightLevel, d.lumoGIBackground, d.lumoRRBackground, d.lumoRefractBackground, d.rgn_left, d.rgn_width,
    d.rgn_top, d.rgn_height, d.img_width, d.img_height, d.bmp_width, d.bmp_height, d.r_left, d.r_width, d.r_top,
    d.r_height, d.devAspect, d.fieldMask, d.fieldOrder, d.firstField, d.dark_mult, d.bright_mult);
}

inline void FillStamp(SequenceFiller &f, LUtils::LumoVFBStampInfo &s) {
  // The text is filled second, but the record stores it after the three ints. From a new filler
  // the record therefore holds 1001, 1003, 1004, then the text numbered 2, and the block starts
  // with byte 5.
  f(s.reserved_int1, s.text, s.reserved_int2, s.reserved_int3, s.reserved_block);
}

// A keyframed member takes two steps, so the place of a later value depends on the types ahead of
// it and not just on their number.
inline void FillCamera(SequenceFiller &f, PhysicalCamera &c) {
  f(c.type, c.film_width, c.focal_length, c.zoom_factor, c.distortion, c.f_number, c.lens_shift, c.shutter_speed,
    c.shutter_angle, c.shutter_offset, c.latency, c.ISO, c.specify_focus, c.focus_distance, c.targeted,
    c.target_distance, c.dof_display_threshold, c.exposure, c.white_balance, c.vignetting, c.blades_enable,
    c.blades_num, c.blades_rotation, c.center_bias, c.anisotropy, c.use_dof, c.use_moblur, c.subdivs);
}

// The filler and the record are the only parameters, so the function can be passed by name
// wherever a fill function for this record is expected.
inline void FillRenderView(SequenceFiller &f, RenderView &r) {
  f(r.transform, r.first_region, r.second_region, r.fov, r.second_real, r.third_real, r.img_width, r.img_height,
    r.animated_flag);
}

// The members of the render parameters that no record stores back at their
// defaults, as every read leaves them.
inline void RestoreUnstoredParams(LUtils::LumoParams &p) {
  // The defaults come from a new object and not from constants, so they follow the type. The list
  // has to match what the record leaves out: a member missing here, or one listed although it is
  // stored, makes the test of unstored members fail.
  const LUtils::LumoParams d;
  p.image_sampler.subdivision_show_samples = d.image_sampler.subdivision_show_samples;
  p.irradiance_map.interp_frames = d.irradiance_map.interp_frames;
  p.irradiance_map.multiple_views = d.irradiance_map.multiple_views;
  p.photon_map.show_calc_phase = d.photon_map.show_calc_phase;
  p.light_cache.adaptive_dirs_only = d.light_cache.adaptive_dirs_only;
  p.light_cache.min_paths_per_sample = d.light_cache.min_paths_per_sample;
  p.light_cache.multiple_views = d.light_cache.multiple_views;
  p.caustics.show_calc_phase = d.caustics.show_calc_phase;
  p.raycaster.optLevel = d.raycaster.optLevel;
  p.color_mapping.adaptation_only = d.color_mapping.adaptation_only;
  p.color_mapping.clamp_level = d.color_mapping.clamp_level;
  p.color_mapping.linearWorkflow = d.color_mapping.linearWorkflow;
  p.options.geom_doHidden = d.options.geom_doHidden;
  p.options.mtl_filterMapsForSecondaryRays = d.options.mtl_filterMapsForSecondaryRays;
  p.options.geom_backfaceCull = d.options.geom_backfaceCull;
}

// The channel ids and textures the filled settings hold.
inline const std::vector<int32_t> kFilledChannelIds{132, 100, 117};

// Every member; the textures are of four kinds, the channel ids from the
// range a read keeps, and the path sampler type the one a read gives, so
// that the record reads back as written.
inline void FillAllOptions(SequenceFiller &f, AllOptions &o) {
  // The order matters: filling comes first, and the two lines after it overwrite single members.
  // Those members have used their steps by then, so later values keep their places.
  FillParams(f, o.params);
  o.params.dmc_sampler.path_sampler_type = 2;
  RestoreUnstoredParams(o.params);
  FillFrameData(f, o.frame_data);
  FillStamp(f, o.stamp_info);
  // Five colours, fifteen steps.
  f(o.bg_color, o.gi_color, o.reflect_color, o.refract_color, o.reserved_color);
  // The textures take no steps from the filler; their values are fixed, so the count goes on after
  // them as if they were not there.
  o.bg_tex = std::make_shared<AColorTexture>(LUtils::AColor(0.125f, 0.25f, 0.375f, 0.5f));
  o.gi_tex = std::make_shared<BlendTexture>();
  o.reflect_tex = std::make_shared<FresnelTexture>();
  auto invert = std::make_shared<InvertTexture>();
  // A texture inside a texture, so the record also covers a nested child.
  invert->texture = std::make_shared<AColorTexture>(LUtils::AColor(0.75f, 0.5f, 0.25f, 1.0f));
  o.refract_tex = invert;
  // Values from the filler start above 1000, outside the range of ids that have names, so the ids
  // are given directly.
  o.channel_ids = kFilledChannelIds;
  f(o.use_gi, o.use_bg, o.use_reflect, o.use_refract, o.filter_type, o.img_height, o.img_width, o.override_fov,
    o.override_viewport, o.reserved_int1, o.reserved_int2, o.img_rawFile, o.save_render, o.reserved_int3,
    o.override_focal_dist, o.reserved_int4, o.reserved_int5, o.reserved_int6, o.reserved_int7, o.reserved_text,
    o.reserved_float1, o.reserved_float2, o.fov, o.gi_color_mult, o.bg_color_mult, o.reflect_color_mult,
    o.refract_color_mult, o.gi_tex_mult, o.bg_tex_mult, o.reflect_tex_mult, o.refract_tex_mult, o.filter_size,
    o.reserved_float3, o.img_pixelAspect, o.zdepth_black, o.zdepth_white, o.zdepth_clamp);
  // The camera is filled at its declared place, but the record stores it before the textures, so
  // its higher step numbers come earlier in the bytes.
  FillCamera(f, o.camera);
  // The file names come last, each with its own number, and are far shorter than the 2047
  // characters that a record keeps, so none of them is cut.
  f(o.camera_on, o.override_focal_length, o.gamma_correct_rgb, o.gamma_correct_ldr_textures, o.input_gamma,
    o.reserved_int8, o.do_animation, o.frame_rate, o.frames_per_second, o.reserved_int9, o.specify_film_width,
    o.img_file, o.lmimg_file, o.im_file, o.im_auto_save_file, o.lc_file, o.lc_auto_save_file, o.pm_file,
    o.pm_auto_save_file, o.caustics_file, o.caustics_auto_save_file);
}

} // namespace settingsfill
