// LumoParams: the render parameters of a render sequence (image sampler,
// camera, depth of field, motion blur, the GI engines and their maps, ray
// caster, bucket order, sampler, colour mapping, switches, displacement).
// Data only, no virtual table; every member starts at its default.
#pragma once

#include <cstdint>
#include <string>

namespace LUtils {

// Members keep this order; texts are owned UTF-8. Some members are not kept
// in stored settings but are still part of the structure.
struct LumoParams {
  // Nothing in these structures checks a value, so relations such as dmc_minSubdivs not above
  // dmc_maxSubdivs (1 and 4 here) rest with the code that fills them. The groups are values inside
  // LumoParams, not pointers, so copying the outer object copies them too.
  struct ImageSampler {
    int filter_on = 0;
    int type = 0;
    int fixed_subdivs = 1;
    int dmc_minSubdivs = 1;
    int dmc_maxSubdivs = 4;
    float dmc_threshold = 0.01f;
    // The rates are signed, and the default range runs from -1 to 2. Testing for a positive value
    // to see whether a rate is set would reject valid ones.
    int subdivision_minRate = -1;
    int subdivision_maxRate = 2;
    float subdivision_threshold = 0.1f;
    int subdivision_jitter = 1;
    int subdivision_show_samples = 0;
    int subdivision_edges = 1;
    int reserved1 = 0;
    int subdivision_normals = 0;
    float subdivision_normals_threshold = 0.1f;
    int reserved2 = 0;
    float reserved3 = 0.0f;
  } image_sampler;
  int camera_type = 0;
  struct Dof {
    int on = 0;
    int subdivs = 6;
    float center_bias = 0.0f;
    int sides_on = 0;
    int sides_num = 5;
    float anisotropy = 0.0f;
  } dof;
  // reserved2 holds the subdivisions a second time (the motion-blur
  // settings write both).
  struct Moblur {
    int on = 0;
    int geom_samples = 2;
    int reserved1 = 0;
    // Keep this equal to subdivs, as the two defaults are: code that changes subdivs from 6 to 10
    // must write 10 here too, or the two copies disagree.
    int reserved2 = 6;
    int subdivs = 6;
    float reserved3 = 0.0f;
    int reserved4 = 0;
    int reserved5 = 0;
    int reserved6 = 0;
    float reserved7 = 0.0f;
    int low_samples = 1;
    // Taken with interval_center as a length around a centre, the defaults span 0.5 - 0.5 = 0 to
    // 0.5 + 0.5 = 1.
    float duration = 1.0f;
    float interval_center = 0.5f;
    int reserved8 = 0;
    float bias = 0.0f;
  } moblur;
  struct Gi {
    int on = 0;
    int refract_caustics = 1;
    int reflect_caustics = 0;
    float saturation = 1.0f;
    float contrast = 1.0f;
    float contrast_base = 0.5f;
    // The engine numbers start at 0 and 2 even while on is 0, so test on, not a non-zero engine,
    // to learn whether GI is enabled.
    uint32_t primary_engine = 0;
    float primary_multiplier = 1.0f;
    uint32_t secondary_engine = 2;
    float secondary_multiplier = 1.0f;
    int dmcgi_subdivs = 8;
    int dmcgi_depth = 3;
    int save_maps_per_frame = 0;
    // Ambient occlusion; its radius in scene units.
    int ao_on = 0;
    // Radius, subdivisions and amount hold usable values while ao_on is 0, so setting the switch
    // alone gives a complete group.
    float ao_radius = 10.0f;
    int ao_subdivs = 8;
    float ao_amount = 0.8f;
  } gi;
  struct IrradianceMap {
    // Must stay signed: -3 stored in a uint32_t would become 4294967293 and compare above
    // max_rate.
    int min_rate = -3;
    int max_rate = 0;
    int subdivs = 50;
    int interp_samples = 20;
    int calc_interp_samples = 15;
    float color_threshold = 0.3f;
    float normal_threshold = 0.1f;
    float distance_threshold = 0.1f;
    int show_samples = 0;
    int interpolation_mode = 1;
    uint32_t mode = 0;
    int dont_delete = 1;
    int randomize_samples = 1;
    int show_calc_phase = 1;
    int show_direct_light = 0;
    int multipass = 1;
    int auto_save = 0;
    // The std::string members rule out memset and memcpy on LumoParams. Their size depends on the
    // standard library build, which also shifts the offsets of the members after them, so modules
    // sharing this structure need matching builds.
    std::string file;
    int lookup_mode = 3;
    int check_sample_visibility = 0;
    int reserved1 = 0;
    std::string auto_save_file;
    int detail_enhancement = 0;
    float detail_radius = 60.0f;
    float detail_subdivs_mult = 0.3f;
    uint32_t detail_scale = 0;
    int interp_frames = 2;
    int multiple_views = 0;
  } irradiance_map;
  struct PhotonMap {
    int bounces = 10;
    float search_distance = 20.0f;
    int max_photons = 30;
    int prefilter = 0;
    int prefilter_samples = 10;
    uint32_t mode = 0;
    float multiplier = 1.0f;
    // Starts at 1 although search_distance also has a value, so a caller that sets a distance of
    // its own should look at this switch too.
    int auto_search_distance = 1;
    int convex_hull_estimate = 0;
    int dont_delete = 1;
    int auto_save = 0;
    std::string file;
    float retrace_corners = 0.0f;
    int retrace_bounces = 10;
    int store_direct_light = 1;
    float max_density = 0.0f;
    std::string auto_save_file;
    int show_calc_phase = 0;
  } photon_map;
  struct LightCache {
    // Unsigned, unlike the subdivs of the other groups: in a comparison with a negative int, the
    // int converts to a huge value.
    uint32_t subdivs = 1000;
    float sample_size = 0.02f;
    uint32_t filter_type = 1;
    float filter_size = 0.06f;
    int depth = 100;
    int show_calc_phase = 1;
    int store_direct_light = 1;
    uint32_t world_scale = 0;
    uint32_t mode = 0;
    std::string file;
    int dont_delete = 1;
    int auto_save = 0;
    std::string auto_save_file;
    int filter_samples = 5;
    int prefilter = 0;
    int prefilter_samples = 10;
    int use_for_glossy_rays = 0;
    int num_passes = 8;
    int adaptive_sampling = 0;
    int adaptive_dirs_only = 0;
    int min_paths_per_sample = 16;
    int multiple_views = 0;
  } light_cache;
  struct Caustics {
    int on = 0;
    // Very large but finite: its square, 1e36, still fits below the float maximum of about 3.4e38,
    // while 1e20 squared would overflow to infinity.
    float search_distance = 1e18f;
    int max_photons = 50;
    float multiplier = 1.0f;
    float max_density = 0.0f;
    uint32_t mode = 0;
    int dont_delete = 1;
    int auto_save = 0;
    std::string file;
    std::string auto_save_file;
    int show_calc_phase = 0;
  } caustics;
  struct Raycaster {
    int maxLevels = 60;
    float minLeafSize = 0.0f;
    float faceLevelCoef = 2.0f;
    uint32_t dynMemLimit = 400;
    int optLevel = 0;
  } raycaster;
  struct Regions {
    int xc = 48;
    int yc = 48;
    int xymeans = 0;
    int seqtype = 4;
    int reverse = 0;
  } regions;
  uint32_t reserved_a = 0;
  struct DmcSampler {
    int time_dependent = 1;
    // Starts at 1, not 0, so clearing the reserved members would not restore the defaults.
    float reserved1 = 1.0f;
    float adaptive_amount = 0.85f;
    float adaptive_threshold = 0.01f;
    int adaptive_min_samples = 8;
    float subdivs_mult = 1.0f;
    int path_sampler_type = 2;
  } dmc_sampler;
  struct ColorMapping {
    int type = 0;
    int affect_background = 1;
    int clamp_output = 0;
    int subpixel_mapping = 0;
    // An exponent of 1, or its inverse, leaves a value unchanged, so the default is neutral.
    float gamma = 1.0f;
    int adaptation_only = 0;
    float clamp_level = 1.0f;
    int linearWorkflow = 0;
  } color_mapping;
  struct Options {
    int geom_displacement = 1;
    int geom_doHidden = 1;
    int light_doLights = 1;
    int light_doShadows = 1;
    int light_doDefaultLights = 1;
    int light_onlyGI = 0;
    // Not a plain on/off value: 2 is distinct from 1, so converting it to bool or testing for == 1
    // loses a case.
    int light_doHiddenLights = 1;
    int mtl_reflectionRefraction = 1;
    int mtl_limitDepth = 0;
    // Holds 2 even while mtl_limitDepth is 0, so a non-zero depth does not show that a limit is
    // on.
    int mtl_maxDepth = 2;
    int mtl_doMaps = 1;
    int mtl_filterMaps = 1;
    int mtl_filterMapsForSecondaryRays = 0;
    int mtl_transpMaxLevels = 50;
    float mtl_transpCutoff = 0.001f;
    int mtl_glossy = 1;
    int gi_dontRenderImage = 0;
    int mtl_override_on = 0;
    float ray_bias = 0.0f;
    int reserved1 = 1;
    int misc_lowThreadPriority = 0;
    int geom_backfaceCull = 0;
    // Light surfaces hidden from every ray but those gathering indirect
    // light. light_doHiddenLights is a different switch (2: hidden lights
    // are rendered too).
    int light_hideLightSurfaces = 0;
  } options;
  struct Displacement {
    // Unlike most group switches above, this starts at 1, so a default LumoParams already carries
    // the override with the values below.
    int override_on = 1;
    float edgeLength = 4.0f;
    int viewDependent = 1;
    int maxSubdivs = 256;
    int tightBounds = 1;
    float amount = 1.0f;
    int relative = 0;
  } displacement;
  int reserved_b = 0;
  int reserved_c = 16;
};

} // namespace LUtils
