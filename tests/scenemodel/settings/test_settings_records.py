# The camera, render view and render-settings records checked against Python's
# own reading: the layouts below are the stored orders and the declared members
# of each record; struct builds records of every minor from them and reads what
# the probe writes, and xml.etree reads the assets.
import math
import pathlib
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

from conftest import sanitized

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from probe_server import serving  # noqa: E402


@pytest.fixture(scope="module")
def settings_server():
    yield from serving("SETTINGS_PROBE")


@pytest.fixture
def probe_runner(settings_server):
    """Runs the probe with its arguments and one line of hex per record on
    stdin; the exit status must be one of statuses."""
    def runner(statuses):
        def run(args, records, limit_memory=False):
            text = "".join(r.hex() + "\n" for r in records)
            done = settings_server.run(args, input=text.encode(), timeout=60,
                                       limit_as=1 << 30 if limit_memory and not sanitized() else 0)
            assert done.returncode in statuses, done.stderr.decode(errors="replace")
            return done.returncode, done.stdout.decode()

        return run

    return runner


@pytest.fixture
def settings_probe(probe_runner):
    run = probe_runner((0,))
    return lambda command, record, *records, limit_memory=False: run([command, record], records, limit_memory)[1]


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


# Layouts. Types: i int (flags too), u unsigned, f float, d double, c colour,
# T transform, R region (four ints), t narrow text and w wide text (both UTF-8
# in the record), b the stamp's 60-byte block, ar and ai keyframed float and
# int (their own record), at keyframed transform.

IDENTITY = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0)
BLACK = (0.0, 0.0, 0.0)

# The render parameters in member order: (member, type, default, the first
# minor that stores it, None for a member no record stores).
PARAMS = [
    ("image_sampler.filter_on", "i", 0, 0),
    ("image_sampler.type", "i", 0, 0),
    ("image_sampler.fixed_subdivs", "i", 1, 0),
    ("image_sampler.dmc_minSubdivs", "i", 1, 0),
    ("image_sampler.dmc_maxSubdivs", "i", 4, 0),
    ("image_sampler.dmc_threshold", "f", 0.01, 0),
    ("image_sampler.subdivision_minRate", "i", -1, 0),
    ("image_sampler.subdivision_maxRate", "i", 2, 0),
    ("image_sampler.subdivision_threshold", "f", 0.1, 0),
    ("image_sampler.subdivision_jitter", "i", 1, 0),
    ("image_sampler.subdivision_show_samples", "i", 0, None),
    ("image_sampler.subdivision_edges", "i", 1, 0),
    ("image_sampler.reserved1", "i", 0, 0),
    ("image_sampler.subdivision_normals", "i", 0, 0),
    ("image_sampler.subdivision_normals_threshold", "f", 0.1, 0),
    ("image_sampler.reserved2", "i", 0, 0),
    ("image_sampler.reserved3", "f", 0, 0),
    ("camera_type", "i", 0, 0),
    ("dof.on", "i", 0, 0),
    ("dof.subdivs", "i", 6, 0),
    ("dof.center_bias", "f", 0, 0),
    ("dof.sides_on", "i", 0, 0),
    ("dof.sides_num", "i", 5, 0),
    ("dof.anisotropy", "f", 0, 0),
    ("moblur.on", "i", 0, 0),
    ("moblur.geom_samples", "i", 2, 0),
    ("moblur.reserved1", "i", 0, 0),
    ("moblur.reserved2", "i", 6, 0),
    ("moblur.subdivs", "i", 6, 0),
    ("moblur.reserved3", "f", 0, 0),
    ("moblur.reserved4", "i", 0, 0),
    ("moblur.reserved5", "i", 0, 0),
    ("moblur.reserved6", "i", 0, 0),
    ("moblur.reserved7", "f", 0, 0),
    ("moblur.low_samples", "i", 1, 0),
    ("moblur.duration", "f", 1.0, 0),
    ("moblur.interval_center", "f", 0.5, 0),
    ("moblur.reserved8", "i", 0, 0),
    ("moblur.bias", "f", 0, 0),
    ("gi.on", "i", 0, 0),
    ("gi.refract_caustics", "i", 1, 0),
    ("gi.reflect_caustics", "i", 0, 0),
    ("gi.saturation", "f", 1.0, 0),
    ("gi.contrast", "f", 1.0, 0),
    ("gi.contrast_base", "f", 0.5, 0),
    ("gi.primary_engine", "u", 0, 0),
    ("gi.primary_multiplier", "f", 1.0, 0),
    ("gi.secondary_engine", "u", 2, 0),
    ("gi.secondary_multiplier", "f", 1.0, 0),
    ("gi.dmcgi_subdivs", "i", 8, 0),
    ("gi.dmcgi_depth", "i", 3, 0),
    ("gi.save_maps_per_frame", "i", 0, 0),
    ("irradiance_map.min_rate", "i", -3, 0),
    ("irradiance_map.max_rate", "i", 0, 0),
    ("irradiance_map.subdivs", "i", 50, 0),
    ("irradiance_map.interp_samples", "i", 20, 0),
    ("irradiance_map.calc_interp_samples", "i", 15, 0),
    ("irradiance_map.color_threshold", "f", 0.3, 0),
    ("irradiance_map.normal_threshold", "f", 0.1, 0),
    ("irradiance_map.distance_threshold", "f", 0.1, 0),
    ("irradiance_map.show_samples", "i", 0, 0),
    ("irradiance_map.interpolation_mode", "i", 1, 0),
    ("irradiance_map.mode", "u", 0, 0),
    ("irradiance_map.dont_delete", "i", 1, 0),
    ("irradiance_map.randomize_samples", "i", 1, 0),
    ("irradiance_map.show_calc_phase", "i", 1, 0),
    ("irradiance_map.show_direct_light", "i", 0, 0),
    ("irradiance_map.multipass", "i", 1, 0),
    ("irradiance_map.auto_save", "i", 0, 0),
    ("irradiance_map.file", "t", "", 0),
    ("irradiance_map.lookup_mode", "i", 3, 0),
    ("irradiance_map.check_sample_visibility", "i", 0, 0),
    ("irradiance_map.reserved1", "i", 0, 0),
    ("irradiance_map.auto_save_file", "t", "", 0),
    ("irradiance_map.detail_enhancement", "i", 0, 5),
    ("irradiance_map.detail_radius", "f", 60.0, 5),
    ("irradiance_map.detail_subdivs_mult", "f", 0.3, 5),
    ("irradiance_map.detail_scale", "u", 0, 5),
    ("irradiance_map.interp_frames", "i", 2, None),
    ("irradiance_map.multiple_views", "i", 0, None),
    ("photon_map.bounces", "i", 10, 0),
    ("photon_map.search_distance", "f", 20.0, 0),
    ("photon_map.max_photons", "i", 30, 0),
    ("photon_map.prefilter", "i", 0, 0),
    ("photon_map.prefilter_samples", "i", 10, 0),
    ("photon_map.mode", "u", 0, 0),
    ("photon_map.multiplier", "f", 1.0, 0),
    ("photon_map.auto_search_distance", "i", 1, 0),
    ("photon_map.convex_hull_estimate", "i", 0, 0),
    ("photon_map.dont_delete", "i", 1, 0),
    ("photon_map.auto_save", "i", 0, 0),
    ("photon_map.file", "t", "", 0),
    ("photon_map.retrace_corners", "f", 0, 0),
    ("photon_map.retrace_bounces", "i", 10, 0),
    ("photon_map.store_direct_light", "i", 1, 0),
    ("photon_map.max_density", "f", 0, 0),
    ("photon_map.auto_save_file", "t", "", 0),
    ("photon_map.show_calc_phase", "i", 0, None),
    ("light_cache.subdivs", "u", 1000, 0),
    ("light_cache.sample_size", "f", 0.02, 0),
    ("light_cache.filter_type", "u", 1, 0),
    ("light_cache.filter_size", "f", 0.06, 0),
    ("light_cache.depth", "i", 100, 0),
    ("light_cache.show_calc_phase", "i", 1, 0),
    ("light_cache.store_direct_light", "i", 1, 0),
    ("light_cache.world_scale", "u", 0, 0),
    ("light_cache.mode", "u", 0, 0),
    ("light_cache.file", "t", "", 0),
    ("light_cache.dont_delete", "i", 1, 0),
    ("light_cache.auto_save", "i", 0, 0),
    ("light_cache.auto_save_file", "t", "", 0),
    ("light_cache.filter_samples", "i", 5, 0),
    ("light_cache.prefilter", "i", 0, 0),
    ("light_cache.prefilter_samples", "i", 10, 0),
    ("light_cache.use_for_glossy_rays", "i", 0, 0),
    ("light_cache.num_passes", "i", 8, 0),
    ("light_cache.adaptive_sampling", "i", 0, 0),
    ("light_cache.adaptive_dirs_only", "i", 0, None),
    ("light_cache.min_paths_per_sample", "i", 16, None),
    ("light_cache.multiple_views", "i", 0, None),
    ("caustics.on", "i", 0, 0),
    ("caustics.search_distance", "f", 1e18, 0),
    ("caustics.max_photons", "i", 50, 0),
    ("caustics.multiplier", "f", 1.0, 0),
    ("caustics.max_density", "f", 0, 0),
    ("caustics.mode", "u", 0, 0),
    ("caustics.dont_delete", "i", 1, 0),
    ("caustics.auto_save", "i", 0, 0),
    ("caustics.file", "t", "", 0),
    ("caustics.auto_save_file", "t", "", 0),
    ("caustics.show_calc_phase", "i", 0, None),
    ("raycaster.maxLevels", "i", 60, 0),
    ("raycaster.minLeafSize", "f", 0, 0),
    ("raycaster.faceLevelCoef", "f", 2.0, 0),
    ("raycaster.dynMemLimit", "u", 400, 0),
    ("raycaster.optLevel", "i", 0, None),
    ("regions.xc", "i", 48, 0),
    ("regions.yc", "i", 48, 0),
    ("regions.xymeans", "i", 0, 0),
    ("regions.seqtype", "i", 4, 0),
    ("regions.reverse", "i", 0, 0),
    ("reserved_a", "u", 0, 0),
    ("dmc_sampler.time_dependent", "i", 1, 0),
    ("dmc_sampler.reserved1", "f", 1.0, 0),
    ("dmc_sampler.adaptive_amount", "f", 0.85, 0),
    ("dmc_sampler.adaptive_threshold", "f", 0.01, 0),
    ("dmc_sampler.adaptive_min_samples", "i", 8, 0),
    ("dmc_sampler.subdivs_mult", "f", 1.0, 0),
    ("dmc_sampler.path_sampler_type", "i", 2, 2),
    ("color_mapping.type", "i", 0, 0),
    ("color_mapping.affect_background", "i", 1, 0),
    ("color_mapping.clamp_output", "i", 0, 0),
    ("color_mapping.subpixel_mapping", "i", 0, 3),
    ("color_mapping.gamma", "f", 1.0, 4),
    ("color_mapping.adaptation_only", "i", 0, None),
    ("color_mapping.clamp_level", "f", 1.0, None),
    ("color_mapping.linearWorkflow", "i", 0, None),
    ("options.geom_displacement", "i", 1, 0),
    ("options.geom_doHidden", "i", 1, None),
    ("options.light_doLights", "i", 1, 0),
    ("options.light_doShadows", "i", 1, 0),
    ("options.light_doDefaultLights", "i", 1, 0),
    ("options.light_onlyGI", "i", 0, 0),
    ("options.light_doHiddenLights", "i", 1, 0),
    ("options.mtl_reflectionRefraction", "i", 1, 0),
    ("options.mtl_limitDepth", "i", 0, 0),
    ("options.mtl_maxDepth", "i", 2, 0),
    ("options.mtl_doMaps", "i", 1, 0),
    ("options.mtl_filterMaps", "i", 1, 0),
    ("options.mtl_filterMapsForSecondaryRays", "i", 0, None),
    ("options.mtl_transpMaxLevels", "i", 50, 0),
    ("options.mtl_transpCutoff", "f", 0.001, 0),
    ("options.mtl_glossy", "i", 1, 0),
    ("options.gi_dontRenderImage", "i", 0, 0),
    ("options.mtl_override_on", "i", 0, 0),
    ("options.ray_bias", "f", 0, 0),
    ("options.reserved1", "i", 1, 0),
    ("options.misc_lowThreadPriority", "i", 0, 0),
    ("options.geom_backfaceCull", "i", 0, None),
    ("displacement.override_on", "i", 1, 0),
    ("displacement.edgeLength", "f", 4.0, 0),
    ("displacement.viewDependent", "i", 1, 0),
    ("displacement.maxSubdivs", "i", 256, 0),
    ("displacement.tightBounds", "i", 1, 0),
    ("displacement.amount", "f", 1.0, 0),
    ("displacement.relative", "i", 0, 0),
    ("reserved_b", "i", 0, 0),
    ("reserved_c", "i", 16, 0),
]
PARAMS_DEFAULTS = {name: default for name, _, default, _ in PARAMS}
DETAIL_FLAG = "irradiance_map.detail_enhancement"
# The settings' own values of a few render parameters.
ALL_PARAMS_OVERRIDES = {
    "image_sampler.filter_on": 1, "image_sampler.type": 2, "light_cache.file": "", "light_cache.auto_save_file": "",
    "light_cache.adaptive_sampling": 0, "options.mtl_limitDepth": 1, "options.mtl_maxDepth": 2,
    "caustics.search_distance": 20.0, "dmc_sampler.adaptive_threshold": 0.01}

FRAME = [
    ("t", "d", 0.0), ("frameStart", "d", 0.0), ("frameEnd", "d", 1.0), ("currentFrame", "i", 0),
    ("worldToCam", "T", IDENTITY), ("camToWorld", "T", IDENTITY), ("fov", "f", 0.0), ("nearRange", "f", 0.0),
    ("farRange", "f", 0.0), ("focal_dist", "f", 200.0), ("aperture", "f", 0.1), ("dof_rotation", "f", 0.0),
    ("clippingPlanes", "i", 0), ("clipNear", "f", 0.0), ("clipFar", "f", 0.0), ("projType", "i", 0),
    ("zoomFractor", "f", 1.0), ("infiniteProj", "i", 0), ("height", "f", 400.0), ("auto_fit", "i", 1),
    ("dist", "f", 2.0), ("curve", "f", 1.0), ("orthoAdjustToScene", "i", 0), ("ambient", "c", BLACK),
    ("background", "c", BLACK), ("globalLightLevel", "c", BLACK), ("lumoGIBackground", "c", BLACK),
    ("lumoRRBackground", "c", BLACK), ("lumoRefractBackground", "c", BLACK), ("rgn_left", "f", 0.0),
    ("rgn_width", "f", 0.0), ("rgn_top", "f", 0.0), ("rgn_height", "f", 0.0), ("img_width", "i", 0),
    ("img_height", "i", 0), ("bmp_width", "i", 0), ("bmp_height", "i", 0), ("r_left", "i", 0), ("r_width", "i", 0),
    ("r_top", "i", 0), ("r_height", "i", 0), ("devAspect", "f", 1.0), ("fieldMask", "i", 3), ("fieldOrder", "i", 0),
    ("firstField", "i", 0), ("dark_mult", "f", 1.0), ("bright_mult", "f", 1.0)]
# The FrameData asset's parameters, in order.
FRAME_ASSET = ["t", "frameStart", "frameEnd", "currentFrame", "worldToCam", "camToWorld", "fov", "nearRange",
               "farRange", "clippingPlanes", "clipNear", "clipFar", "projType", "zoomFractor", "infiniteProj",
               "orthoAdjustToScene", "ambient", "background", "globalLightLevel", "lumoGIBackground",
               "lumoRRBackground", "lumoRefractBackground", "devAspect", "fieldMask", "fieldOrder", "firstField"]

STAMP_TEXT = "Lumo Core %lumocore | Render Time %rendertime |"
STAMP = [("reserved_int1", "i", 0), ("text", "t", STAMP_TEXT), ("reserved_int2", "i", 0),
         ("reserved_int3", "i", 0), ("reserved_block", "b", bytes(60))]
STAMP_ORDER = ["reserved_int1", "reserved_int2", "reserved_int3", "text", "reserved_block"]


def keyed(value, interpolate=1):
    return (interpolate, [(0.0, value)])


CAMERA = [
    ("type", "i", 0), ("film_width", "f", 36.0), ("focal_length", "ar", keyed(40.0)), ("zoom_factor", "f", 1.0),
    ("distortion", "f", 0.0), ("f_number", "f", 8.0), ("lens_shift", "f", 0.0), ("shutter_speed", "f", 30.0),
    ("shutter_angle", "f", 180.0), ("shutter_offset", "f", 0.0), ("latency", "f", 0.0), ("ISO", "f", 200.0),
    ("specify_focus", "i", 0), ("focus_distance", "ar", keyed(200.0)), ("targeted", "i", 0),
    ("target_distance", "f", 200.0), ("dof_display_threshold", "f", 0.0), ("exposure", "i", 1),
    ("white_balance", "c", (1.0, 1.0, 1.0)), ("vignetting", "i", 1), ("blades_enable", "i", 0),
    ("blades_num", "i", 5), ("blades_rotation", "f", 0.0), ("center_bias", "f", 0.0), ("anisotropy", "f", 0.0),
    ("use_dof", "i", 0), ("use_moblur", "i", 0), ("subdivs", "i", 6)]

VIEW_FOV = f32(f32(math.pi / 180.0) * 45.0)
VIEW = [("transform", "at", [(0.0, IDENTITY)]), ("first_region", "R", (-1, -1, -1, -1)),
        ("second_region", "R", (-1, -1, -1, -1)), ("fov", "ar", keyed(VIEW_FOV)), ("second_real", "ar", keyed(1.0)),
        ("third_real", "ar", keyed(1.0)), ("img_width", "i", 320), ("img_height", "i", 240),
        ("animated_flag", "ai", keyed(0, 0))]
VIEW_ORDER = ["first_region", "second_region", "img_width", "img_height", "fov", "second_real", "third_real",
              "animated_flag", "transform"]

# The all-settings record's members in declaration order: (member, type,
# default); P, F, S and C are the sub-records, x a texture child, n the
# channel ids.
ALL = [
    ("params", "P", None), ("frame_data", "F", None), ("stamp_info", "S", None), ("bg_color", "c", BLACK),
    ("gi_color", "c", (0.8, 229 / 255, 1.0)), ("reflect_color", "c", BLACK), ("refract_color", "c", BLACK),
    ("reserved_color", "c", (0.5, 0.5, 0.5)), ("bg_tex", "x", None), ("gi_tex", "x", None),
    ("reflect_tex", "x", None), ("refract_tex", "x", None), ("channel_ids", "n", [126, 125]), ("use_gi", "i", 0),
    ("use_bg", "i", 0), ("use_reflect", "i", 0), ("use_refract", "i", 0), ("filter_type", "i", 5),
    ("img_height", "i", 600), ("img_width", "i", 800), ("override_fov", "i", 0), ("override_viewport", "i", 0),
    ("reserved_int1", "i", 0), ("reserved_int2", "i", 0), ("img_rawFile", "i", 0), ("save_render", "i", 0),
    ("reserved_int3", "i", 1), ("override_focal_dist", "i", 1), ("reserved_int4", "i", 1),
    ("reserved_int5", "i", 0), ("reserved_int6", "i", 1), ("reserved_int7", "i", 0), ("reserved_text", "w", ""),
    ("reserved_float1", "f", 0.0), ("reserved_float2", "f", 0.0), ("fov", "f", 45.0), ("gi_color_mult", "f", 1.0),
    ("bg_color_mult", "f", 1.0), ("reflect_color_mult", "f", 1.0), ("refract_color_mult", "f", 1.0),
    ("gi_tex_mult", "f", 1.0), ("bg_tex_mult", "f", 1.0), ("reflect_tex_mult", "f", 1.0),
    ("refract_tex_mult", "f", 1.0), ("filter_size", "f", 1.5), ("reserved_float3", "f", 1.333),
    ("img_pixelAspect", "f", 1.0), ("zdepth_black", "f", 0.0), ("zdepth_white", "f", 1000.0),
    ("zdepth_clamp", "i", 1), ("camera", "C", None), ("camera_on", "i", 0), ("override_focal_length", "i", 0),
    ("gamma_correct_rgb", "i", 0), ("gamma_correct_ldr_textures", "i", 0), ("input_gamma", "f", 2.2),
    ("reserved_int8", "i", 1), ("do_animation", "i", 0), ("frame_rate", "i", 0), ("frames_per_second", "f", 30.0),
    ("reserved_int9", "i", 0), ("specify_film_width", "i", 0)] + [
    (name, "w", "") for name in ("img_file", "lmimg_file", "im_file", "im_auto_save_file", "lc_file",
                                 "lc_auto_save_file", "pm_file", "pm_auto_save_file", "caustics_file",
                                 "caustics_auto_save_file")]
ALL_TYPES = {name: typ for name, typ, _ in ALL}

# The record's rows: the first minor that holds them and their members.
ALL_ROWS = [
    (0, ["params"]), (0, ["frame_data"]), (0, ["stamp_info"]), (5, ["camera"]), (0, ["bg_tex"]), (0, ["gi_tex"]),
    (0, ["bg_color", "gi_color"]),
    (0, ["use_gi", "use_bg", "filter_type", "img_height", "img_width", "override_fov", "override_viewport",
         "reserved_int2", "reserved_int1", "img_rawFile", "save_render"]),
    (2, ["override_focal_dist"]), (3, ["reserved_int4"]), (5, ["camera_on"]), (6, ["override_focal_length"]),
    (0, ["fov", "gi_color_mult", "bg_color_mult", "gi_tex_mult", "bg_tex_mult", "filter_size", "img_pixelAspect",
         "reserved_float3"]),
    (4, ["zdepth_black", "zdepth_white"]), (4, ["zdepth_clamp"]), (0, ["channel_ids"]),
    (0, ["img_file", "lmimg_file", "im_file", "im_auto_save_file", "lc_file", "lc_auto_save_file", "pm_file",
         "pm_auto_save_file", "caustics_file", "caustics_auto_save_file"]),
    (1, ["reserved_color"]), (1, ["reserved_int3"]), (7, ["gamma_correct_rgb", "gamma_correct_ldr_textures"]),
    (8, ["do_animation", "frame_rate"]), (8, ["frames_per_second"]), (9, ["reflect_color", "refract_color"]),
    (9, ["reflect_color_mult", "refract_color_mult", "reflect_tex_mult", "refract_tex_mult"]),
    (9, ["use_reflect", "use_refract"]), (9, ["reflect_tex"]), (9, ["refract_tex"]), (16, ["reserved_int5"]),
    (17, ["reserved_float1", "reserved_float2"]), (18, ["input_gamma"]), (19, ["reserved_int8"]),
    (20, ["reserved_int6", "reserved_int7"]), (20, ["reserved_text"]), (22, ["reserved_int9"]),
    (23, ["specify_film_width"])]
READABLE_MINORS = list(range(0, 10)) + list(range(16, 24))


# Encoding.

def version(major, minor):
    return struct.pack("<HH", major, minor)


def text(value):
    data = value.encode("utf-8")
    return struct.pack("<I", len(data)) + data


def keys_record(value, fmt):
    interpolate, keys = value
    out = version(0, 1) + struct.pack("<IIB", len(keys), 8, interpolate)
    return out + b"".join(struct.pack("<d" + fmt, t, v) for t, v in keys)


def encode(typ, value):
    if typ in ("i", "u", "f", "d"):
        return struct.pack("<" + typ.replace("u", "I"), value)
    if typ == "c":
        return struct.pack("<3f", *value)
    if typ == "T":
        return struct.pack("<12f", *value)
    if typ == "R":
        return struct.pack("<4i", *value)
    if typ in ("t", "w"):
        return text(value)
    if typ == "b":
        return struct.pack("<I", len(value)) + value
    if typ == "ar":
        return keys_record(value, "f")
    if typ == "ai":
        return keys_record(value, "i")
    if typ == "at":
        return (version(0, 1) + struct.pack("<II", len(value), 8)
                + b"".join(struct.pack("<d12f", t, *m) for t, m in value))
    if typ == "x":
        return b"\x00" if value is None else b"\x01" + value
    if typ == "n":
        return struct.pack("<I", len(value)) + b"".join(struct.pack("<i", v) for v in value)
    raise ValueError(typ)


def acolor(r, g, b, a):
    return struct.pack("<i", 5) + version(0, 1) + struct.pack("<4f", r, g, b, a)


BLEND_DEFAULT = struct.pack("<i", 10) + version(0, 2) + b"\x00\x00" + struct.pack("<f", 0.5)
FRESNEL_DEFAULT = (struct.pack("<i", 1) + version(0, 2) + struct.pack("<3f", 1, 1, 1) + struct.pack("<3f", *(
    [65 / 255] * 3)) + struct.pack("<2f", 1.55, 1.55) + struct.pack("<4f", 1, 1, 1, 1) + bytes(4))


def invert(child):
    return struct.pack("<i", 9) + version(0, 1) + child + b"\x00"


# Reading.

class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def unpack(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values

    def version(self):
        return self.unpack("HH")

    def text(self):
        (n,) = self.unpack("I")
        self.pos += n
        return self.data[self.pos - n:self.pos].decode("utf-8")

    def keys(self, fmt):
        assert self.version() == (0, 1)
        count, size, interpolate = self.unpack("IIB")
        assert size == 8
        return (interpolate, [self.unpack("d" + fmt) for _ in range(count)])

    def texture(self):
        start = self.pos
        (kind,) = self.unpack("i")
        if kind == 5:
            self.unpack("HH4f")
        elif kind == 10:
            self.version()
            for _ in range(2):
                if self.slot() is not None:
                    self.unpack("f")
            self.unpack("f")
        elif kind == 1:
            self.unpack("HH12f")
            for _ in range(4):
                self.slot()
        elif kind == 9:
            self.version()
            self.texture()
            self.unpack("B")
        else:
            raise ValueError(kind)
        return self.data[start:self.pos]

    def slot(self):
        (present,) = self.unpack("B")
        return self.texture() if present else None

    def read(self, typ):
        if typ in ("i", "u", "f", "d"):
            return self.unpack(typ.replace("u", "I"))[0]
        if typ == "c":
            return self.unpack("3f")
        if typ == "T":
            return self.unpack("12f")
        if typ == "R":
            return self.unpack("4i")
        if typ in ("t", "w"):
            return self.text()
        if typ == "b":
            (n,) = self.unpack("I")
            self.pos += n
            return self.data[self.pos - n:self.pos]
        if typ == "ar":
            return self.keys("f")
        if typ == "ai":
            return self.keys("i")
        if typ == "at":
            assert self.version() == (0, 1)
            count, size = self.unpack("II")
            assert size == 8
            return [(lambda k: (k[0], k[1:]))(self.unpack("d12f")) for _ in range(count)]
        if typ == "x":
            return self.slot()
        if typ == "n":
            (n,) = self.unpack("I")
            return list(self.unpack("%di" % n))
        if typ == "P":
            return read_params(self)
        if typ == "F":
            return read_plain(self, FRAME, (0, 1))
        if typ == "S":
            return read_stamp(self)
        if typ == "C":
            return read_camera(self)
        raise ValueError(typ)


def read_plain(r, layout, want, order=None):
    assert r.version() == want
    types = {name: typ for name, typ, _ in layout}
    return {name: r.read(types[name]) for name in (order or [name for name, _, _ in layout])}


def read_params(r):
    major, minor = r.version()
    assert major == 0
    values = {}
    for name, typ, _, since in PARAMS:
        if name == DETAIL_FLAG and minor < 5:
            r.read("f")
        elif since is not None and since <= minor:
            values[name] = r.read(typ)
    return values


def read_stamp(r):
    return read_plain(r, STAMP, (0, 2), STAMP_ORDER)


def read_camera(r):
    return read_plain(r, CAMERA, (0, 2))


def read_view(r):
    return read_plain(r, VIEW, (0, 3), VIEW_ORDER)


def read_all(r):
    major, minor = r.version()
    assert (major, minor) == (1, 23)
    values = {}
    for since, names in ALL_ROWS:
        for name in names:
            values[name] = r.read(ALL_TYPES[name])
    return values


def read_whole(kind, data):
    r = Reader(data)
    values = {"view": read_view, "camera": read_camera, "frame": lambda r: read_plain(r, FRAME, (0, 1)),
              "params": read_params, "stamp": read_stamp, "all": read_all}[kind](r)
    assert r.pos == len(data)
    return values


# Building records of any minor.

def stored_params(values):
    return {name: values[name] for name, _, _, since in PARAMS if since is not None}


def build_params(values, minor=5, dropped=77.5):
    out = version(0, minor)
    for name, typ, _, since in PARAMS:
        if name == DETAIL_FLAG and minor < 5:
            out += struct.pack("<f", dropped)
        elif since is not None and since <= minor:
            out += encode(typ, values[name])
    return out


def build_plain(layout, values, ver, order=None):
    types = {name: typ for name, typ, _ in layout}
    return version(*ver) + b"".join(encode(types[n], values[n]) for n in (order or [n for n, _, _ in layout]))


def defaults(layout):
    return {name: default for name, _, default in layout}


def all_defaults():
    values = defaults(ALL)
    values["params"] = stored_params(dict(PARAMS_DEFAULTS, **ALL_PARAMS_OVERRIDES))
    values["frame_data"] = defaults(FRAME)
    values["stamp_info"] = defaults(STAMP)
    values["camera"] = defaults(CAMERA)
    return values


def build_all(values, minor=23, major=1):
    out = version(major, minor)
    for since, names in ALL_ROWS:
        if since > minor:
            continue
        for name in names:
            typ, value = ALL_TYPES[name], values[name]
            if typ == "P":
                out += build_params(value)
            elif typ == "F":
                out += build_plain(FRAME, value, (0, 1))
            elif typ == "S":
                out += build_plain(STAMP, value, (0, 2), STAMP_ORDER)
            elif typ == "C":
                out += build_plain(CAMERA, value, (0, 2))
            else:
                out += encode(typ, value)
    return out


def built_default(kind):
    return {"view": lambda: build_plain(VIEW, defaults(VIEW), (0, 3), VIEW_ORDER),
            "camera": lambda: build_plain(CAMERA, defaults(CAMERA), (0, 2)),
            "frame": lambda: build_plain(FRAME, defaults(FRAME), (0, 1)),
            "params": lambda: build_params(PARAMS_DEFAULTS),
            "stamp": lambda: build_plain(STAMP, defaults(STAMP), (0, 2), STAMP_ORDER),
            "all": lambda: build_all(all_defaults())}[kind]()


# The values settings_filler.h gives, member by member in declaration order.

class Sequence:
    def __init__(self):
        self.k = 0

    def step(self):
        self.k += 1
        return self.k

    def next(self, typ):
        if typ == "f":
            return 0.25 * self.step() + 0.5
        if typ == "i":
            return 1000 + self.step()
        if typ == "u":
            return 2000 + self.step()
        if typ == "d":
            return 0.125 * self.step() + 3000
        if typ == "t":
            return "text%d \u00e9\u20ac" % self.step()
        if typ == "w":
            return "wide%d \u00e9\u20ac" % self.step()
        if typ == "b":
            k = self.step()
            return bytes((k + i) % 256 for i in range(60))
        if typ == "c":
            return tuple(self.next("f") for _ in range(3))
        if typ == "T":
            return tuple(self.next("f") for _ in range(12))
        if typ == "R":
            return tuple(self.next("i") for _ in range(4))
        if typ in ("ar", "ai"):
            first, second = self.next(typ[1].replace("r", "f")), self.next(typ[1].replace("r", "f"))
            return (1 if typ == "ar" else 0, [(0.0, first), (2.5, second)])
        if typ == "at":
            first, second = self.next("T"), self.next("T")
            return [(0.0, first), (2.5, second)]
        raise ValueError(typ)

    def fill(self, layout):
        return {entry[0]: self.next(entry[1]) for entry in layout}


FILLED_TEXTURES = {"bg_tex": acolor(0.125, 0.25, 0.375, 0.5), "gi_tex": BLEND_DEFAULT, "reflect_tex": FRESNEL_DEFAULT,
                   "refract_tex": invert(acolor(0.75, 0.5, 0.25, 1.0))}


def filled(kind):
    seq = Sequence()
    if kind == "view":
        return seq.fill(VIEW)
    if kind == "camera":
        return seq.fill(CAMERA)
    if kind == "frame":
        return seq.fill(FRAME)
    if kind == "params":
        return stored_params(seq.fill(PARAMS))
    if kind == "stamp":
        return seq.fill(STAMP)
    values = {}
    for name, typ, _ in ALL:
        if typ == "P":
            values[name] = stored_params(seq.fill(PARAMS))
            values[name]["dmc_sampler.path_sampler_type"] = 2
        elif typ == "F":
            values[name] = seq.fill(FRAME)
        elif typ == "S":
            values[name] = seq.fill(STAMP)
        elif typ == "C":
            values[name] = seq.fill(CAMERA)
        elif typ == "x":
            values[name] = FILLED_TEXTURES[name]
        elif typ == "n":
            values[name] = [132, 100, 117]
        else:
            values[name] = seq.next(typ)
    return values


def rounded(value):
    """Floats as the record stores them (single precision where it does)."""
    if isinstance(value, float):
        return f32(value)
    if isinstance(value, (tuple, list)):
        return type(value)(rounded(v) for v in value)
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    return value


def same(got, want, where=""):
    """Compares read values with expected ones; doubles are kept exact by
    comparing the double fields before rounding."""
    assert rounded(got) == rounded(want), where


KINDS = ["view", "camera", "frame", "params", "stamp", "all"]


def records(out):
    return [(line.split()[0] == "1", bytes.fromhex(line.split()[1])) for line in out.splitlines()]


@pytest.mark.parametrize("kind", KINDS)
def test_new_records_hold_the_table_defaults(settings_probe, kind):
    assert bytes.fromhex(settings_probe("default", kind).strip()) == built_default(kind)


@pytest.mark.parametrize("kind", KINDS)
def test_filled_records_hold_every_member_at_its_place(settings_probe, kind):
    got = read_whole(kind, bytes.fromhex(settings_probe("filled", kind).strip()))
    want = filled(kind)
    for name in want:
        same(got[name], want[name], name)
    assert set(got) == set(want)


def test_frame_data_is_340_bytes_and_unpacks_in_table_order(settings_probe):
    data = bytes.fromhex(settings_probe("filled", "frame").strip())
    fmt = "<HH" + "".join({"d": "d", "i": "i", "f": "f", "c": "3f", "T": "12f"}[t] for _, t, _ in FRAME)
    assert struct.calcsize(fmt) == len(data) == 340
    flat = list(struct.unpack(fmt, data))
    assert flat[:2] == [0, 1]
    flat = flat[2:]
    for name, value in filled("frame").items():
        width = len(value) if isinstance(value, tuple) else 1
        got, flat = flat[:width], flat[width:]
        assert got == list(rounded(value) if width > 1 else [rounded(value)]), name
    assert not flat


@pytest.mark.parametrize("kind", ["view", "camera", "frame", "stamp", "all"])
def test_a_record_read_back_is_equal_and_writes_the_same_bytes(settings_probe, kind):
    read, equal, identical, _ = settings_probe("roundtrip", kind).split()
    assert (read, equal, identical) == ("1", "1", "1")


@pytest.mark.parametrize("minor", [1, 2, 3, 4, 5])
def test_params_of_each_minor_read_their_fields_and_default_the_rest(settings_probe, minor):
    values = stored_params(Sequence().fill(PARAMS))
    ok, back = records(settings_probe("read", "params", build_params(values, minor)))[0]
    assert ok
    got = read_whole("params", back)
    for name, _, default, since in PARAMS:
        if since is None:
            continue
        if name == "dmc_sampler.path_sampler_type":
            assert got[name] == 2
        elif since <= minor:
            same(got[name], values[name], name)
        else:
            same(got[name], default, name)
    if minor == 1:
        assert (got["dmc_sampler.path_sampler_type"], got["color_mapping.subpixel_mapping"]) == (2, 0)
        same([got["color_mapping.gamma"], got[DETAIL_FLAG], got["irradiance_map.detail_radius"],
              got["irradiance_map.detail_subdivs_mult"], got["irradiance_map.detail_scale"]], [1.0, 0, 60.0, 0.3, 0])
        assert got["photon_map.bounces"] == values["photon_map.bounces"]


@pytest.mark.parametrize("stored", [0, 1, 7])
def test_any_stored_path_sampler_type_reads_as_2(settings_probe, stored):
    values = dict(PARAMS_DEFAULTS, **{"dmc_sampler.path_sampler_type": stored})
    ok, back = records(settings_probe("read", "params", build_params(values)))[0]
    assert ok and read_whole("params", back)["dmc_sampler.path_sampler_type"] == 2


@pytest.mark.parametrize("ver", [(0, 0), (0, 6), (1, 5), (1, 1)])
def test_params_of_other_versions_are_refused_with_the_defaults(settings_probe, ver):
    data = version(*ver) + build_params(PARAMS_DEFAULTS)[4:]
    ok, back = records(settings_probe("read", "params", data))[0]
    assert not ok and back == built_default("params")


def test_empty_texts_read_back_empty(settings_probe):
    stamp = dict(defaults(STAMP), text="")
    ok, back = records(settings_probe("read", "stamp", build_plain(STAMP, stamp, (0, 2), STAMP_ORDER)))[0]
    assert ok and read_whole("stamp", back)["text"] == ""
    values = dict(PARAMS_DEFAULTS, **{"irradiance_map.file": "", "photon_map.file": "map \u00e9.vrmap"})
    ok, back = records(settings_probe("read", "params", build_params(values)))[0]
    got = read_whole("params", back)
    assert ok and (got["irradiance_map.file"], got["photon_map.file"]) == ("", "map \u00e9.vrmap")


def test_older_all_settings_minors_read_their_rows_and_default_the_rest(settings_probe):
    for minor in READABLE_MINORS:
        seq = Sequence()
        values = all_defaults()
        present = [n for since, names in ALL_ROWS if since <= minor for n in names]
        for name in present:
            if ALL_TYPES[name] in ("i", "f", "c", "w"):
                values[name] = seq.next(ALL_TYPES[name])
        values["bg_tex"] = acolor(0.5, 0.25, 0.125, 1.0)
        values["channel_ids"] = [101]
        ok, back = records(settings_probe("read", "all", build_all(values, minor)))[0]
        assert ok, minor
        got = read_whole("all", back)
        want = all_defaults()
        for name in present:
            want[name] = values[name]
        want["channel_ids"] = [101] if minor >= 21 else [126, 125, 101]
        for name in want:
            same(got[name], want[name], "minor %d %s" % (minor, name))


@pytest.mark.parametrize("minor, stored, want", [
    (0, [8], [126, 125, 123]),
    (1, [8], [126, 125]),
    (20, [126, 125], [126, 125, 126, 125]),
    (21, [126, 125], [126, 125]),
    (20, [99, 100, 132, 133, -1], [126, 125, 100, 132]),
    (23, [99, 100, 132, 133, -1], [100, 132]),
    (23, [], []),
])
def test_channel_ids_by_minor(settings_probe, minor, stored, want):
    values = dict(all_defaults(), channel_ids=stored)
    ok, back = records(settings_probe("read", "all", build_all(values, minor)))[0]
    assert ok and read_whole("all", back)["channel_ids"] == want


@pytest.mark.parametrize("major, minor", [(1, m) for m in range(10, 16)] + [(1, 24), (0, 23), (2, 23), (0, 0)])
def test_other_all_settings_versions_are_refused_with_the_defaults(settings_probe, major, minor):
    ok, back = records(settings_probe("read", "all", build_all(all_defaults(), minor, major)))[0]
    assert not ok and back == built_default("all")


@pytest.mark.parametrize("kind", [13, -1, 100])
def test_a_background_texture_of_no_known_kind_is_refused(settings_probe, kind):
    values = dict(all_defaults(), bg_tex=struct.pack("<i", kind) + version(0, 1))
    ok, _ = records(settings_probe("read", "all", build_all(values)))[0]
    assert not ok


def test_a_channel_count_beyond_the_data_fails_at_once(settings_probe):
    data = build_all(all_defaults())
    at = data.index(encode("n", [126, 125]) + text("") * 10)
    hostile = data[:at] + struct.pack("<I", 0x7FFFFFFF)
    out = settings_probe("read", "all", hostile, limit_memory=True)
    assert records(out)[0][0] is False


def test_a_long_file_name_is_cut_to_2047_characters(settings_probe):
    name = "\u00e9" + "n" * 4998 + "\u20ac"
    values = dict(all_defaults(), img_file=name)
    ok, back = records(settings_probe("read", "all", build_all(values)))[0]
    assert ok and read_whole("all", back)["img_file"] == name[:2047]


def params_of(asset):
    return {p.get("name"): p for p in asset.iter("parameter")}


def documents(settings_probe, kind):
    fresh, full = settings_probe("xml", kind).split("----\n")
    return ET.fromstring(fresh), ET.fromstring(full)


def test_render_view_asset_holds_the_image_size_only(settings_probe):
    fresh, full = documents(settings_probe, "view")
    for root, (width, height) in ((fresh, (320, 240)), (full, (filled("view")["img_width"],
                                                               filled("view")["img_height"]))):
        (asset,) = root.findall("Asset")
        assert (asset.get("url"), asset.get("type")) == ("/S/RenderView", "settings")
        plugin = asset.find("plugin/lumoplugin")
        assert (plugin.get("name"), plugin.get("type")) == ("RenderView", "settings")
        assert [(p.get("name"), p.get("type"), p.findtext("value")) for p in asset.iter("parameter")] == [
            ("img_width", "integer", str(width)), ("img_height", "integer", str(height))]


def test_frame_data_asset_writes_its_parameters_in_order(settings_probe):
    _, full = documents(settings_probe, "frame")
    (asset,) = full.findall("Asset")
    assert asset.get("url") == "/S/FrameData" and asset.find("plugin/lumoplugin").get("name") == "FrameData"
    found = params_of(asset)
    assert [p.get("name") for p in asset.iter("parameter")] == FRAME_ASSET
    types = {name: typ for name, typ, _ in FRAME}
    values = filled("frame")
    # Numbers as the classic locale prints a float, six significant digits.
    def shown(v):
        return "%g" % f32(v)

    for name in FRAME_ASSET:
        p, typ, want = found[name], types[name], values[name]
        if typ in ("d", "f"):
            assert p.get("type") == "float" and p.findtext("value") == shown(want), name
        elif typ == "i":
            assert p.get("type") == "integer" and p.findtext("value") == str(want), name
        elif typ == "c":
            assert p.get("type") == "color", name
            assert [p.findtext("value/" + c) for c in "rgb"] == [shown(v) for v in want], name
        else:
            got = [x.text for v in p.iter("vector") for x in v]
            assert p.get("type") == "transform" and got == [shown(v) for v in want], name


# The settings document. Per asset, in document order: its parameters in
# order as (name, type, value, notes). The value names the field written:
# params.*, frame_data.* and camera.* are fields of the sub-records, the
# others the record's own; notes: "user" (isUserData), "label=..." and the
# ways a value is written other than as stored.
SETTINGS_DOCUMENT = [
    ("SettingsImageSampler", [
        ("type", "integer", "params.image_sampler.type", ""),
        ("fixed_subdivs", "integer", "params.image_sampler.fixed_subdivs", ""),
        ("dmc_minSubdivs", "integer", "params.image_sampler.dmc_minSubdivs", ""),
        ("dmc_maxSubdivs", "integer", "params.image_sampler.dmc_maxSubdivs", ""),
        ("dmc_threshold", "float", "params.image_sampler.dmc_threshold", ""),
        ("subdivision_minRate", "integer", "params.image_sampler.subdivision_minRate", ""),
        ("subdivision_maxRate", "integer", "params.image_sampler.subdivision_maxRate", ""),
        ("subdivision_jitter", "bool", "params.image_sampler.subdivision_jitter", ""),
        ("subdivision_threshold", "float", "params.image_sampler.subdivision_threshold", ""),
        ("subdivision_edges", "bool", "params.image_sampler.subdivision_edges", ""),
        ("subdivision_normals", "bool", "params.image_sampler.subdivision_normals", ""),
        ("subdivision_normals_threshold", "float", "params.image_sampler.subdivision_normals_threshold", ""),
        ("subdivision_show_samples", "bool", "params.image_sampler.subdivision_show_samples", "")]),
    ("SettingsImageFilter", [
        ("on", "bool", "params.image_sampler.filter_on", ""),
        ("type", "integer", "filter_type", "exchanged"),
        ("size", "float", "filter_size", "")]),
    ("SettingsCamera", [
        ("type", "integer", "params.camera_type", ""),
        ("height", "float", "frame_data.height", ""),
        ("dist", "float", "frame_data.dist", ""),
        ("fov", "float", "fov", ""),
        ("auto_fit", "bool", "frame_data.auto_fit", ""),
        ("curve", "float", "frame_data.curve", ""),
        ("override_fov", "bool", "override_fov", "user")]),
    ("SettingsCameraDof", [
        ("override_focal_dist", "bool", "override_focal_dist", "user inverted"),
        ("on", "bool", "params.dof.on", ""),
        ("aperture", "float", "frame_data.aperture", ""),
        ("center_bias", "float", "params.dof.center_bias", ""),
        ("focal_dist", "float", "frame_data.focal_dist", ""),
        ("sides_on", "bool", "params.dof.sides_on", ""),
        ("sides_num", "integer", "params.dof.sides_num", ""),
        ("rotation", "float", "frame_data.dof_rotation", ""),
        ("anisotropy", "float", "params.dof.anisotropy", ""),
        ("subdivs", "integer", "params.dof.subdivs", "")]),
    ("SettingsMotionBlur", [
        ("on", "bool", "params.moblur.on", ""),
        ("geom_samples", "integer", "params.moblur.geom_samples", ""),
        ("low_samples", "integer", "params.moblur.low_samples", ""),
        ("duration", "float", "params.moblur.duration", ""),
        ("subdivs", "integer", "params.moblur.subdivs", ""),
        ("bias", "float", "params.moblur.bias", ""),
        ("interval_center", "float", "params.moblur.interval_center", "")]),
    ("SettingsGI", [
        ("on", "bool", "params.gi.on", ""),
        ("refract_caustics", "bool", "params.gi.refract_caustics", ""),
        ("reflect_caustics", "bool", "params.gi.reflect_caustics", ""),
        ("saturation", "float", "params.gi.saturation", ""),
        ("contrast", "float", "params.gi.contrast", ""),
        ("contrast_base", "float", "params.gi.contrast_base", ""),
        ("primary_engine", "integer", "params.gi.primary_engine", ""),
        ("primary_multiplier", "float", "params.gi.primary_multiplier", ""),
        ("secondary_engine", "integer", "params.gi.secondary_engine", ""),
        ("secondary_multiplier", "float", "params.gi.secondary_multiplier", ""),
        ("save_maps_per_frame", "bool", "params.gi.save_maps_per_frame", "")]),
    ("SettingsIrradianceMap", [
        ("min_rate", "integer", "params.irradiance_map.min_rate", ""),
        ("max_rate", "integer", "params.irradiance_map.max_rate", ""),
        ("subdivs", "integer", "params.irradiance_map.subdivs", ""),
        ("interp_samples", "integer", "params.irradiance_map.interp_samples", ""),
        ("calc_interp_samples", "integer", "params.irradiance_map.calc_interp_samples", ""),
        ("interp_frames", "integer", "params.irradiance_map.interp_frames", ""),
        ("color_threshold", "float", "params.irradiance_map.color_threshold", ""),
        ("normal_threshold", "float", "params.irradiance_map.normal_threshold", ""),
        ("distance_threshold", "float", "params.irradiance_map.distance_threshold", ""),
        ("detail_enhancement", "bool", "params.irradiance_map.detail_enhancement", ""),
        ("detail_radius", "float", "params.irradiance_map.detail_radius", ""),
        ("detail_subdivs_mult", "float", "params.irradiance_map.detail_subdivs_mult", ""),
        ("detail_scale", "integer", "params.irradiance_map.detail_scale", ""),
        ("randomize_samples", "bool", "params.irradiance_map.randomize_samples", ""),
        ("interpolation_mode", "integer", "params.irradiance_map.interpolation_mode", ""),
        ("lookup_mode", "integer", "params.irradiance_map.lookup_mode", ""),
        ("mode", "integer", "params.irradiance_map.mode", ""),
        ("dont_delete", "bool", "params.irradiance_map.dont_delete", ""),
        ("file", "string", "im_file", ""),
        ("show_samples", "bool", "params.irradiance_map.show_samples", ""),
        ("show_calc_phase", "bool", "params.irradiance_map.show_calc_phase", ""),
        ("show_direct_light", "bool", "params.irradiance_map.show_direct_light", ""),
        ("multiple_views", "bool", "params.irradiance_map.multiple_views", ""),
        ("multipass", "bool", "params.irradiance_map.multipass", ""),
        ("check_sample_visibility", "bool", "params.irradiance_map.check_sample_visibility", ""),
        ("auto_save", "bool", "params.irradiance_map.auto_save", ""),
        ("auto_save_file", "string", "im_auto_save_file", "")]),
    ("SettingsPhotonMap", [
        ("bounces", "integer", "params.photon_map.bounces", ""),
        ("max_photons", "integer", "params.photon_map.max_photons", ""),
        ("prefilter", "bool", "params.photon_map.prefilter", ""),
        ("prefilter_samples", "integer", "params.photon_map.prefilter_samples", ""),
        ("mode", "integer", "params.photon_map.mode", ""),
        ("file", "string", "pm_file", ""),
        ("auto_search_distance", "bool", "params.photon_map.auto_search_distance", ""),
        ("search_distance", "float", "params.photon_map.search_distance", ""),
        ("convex_hull_estimate", "bool", "params.photon_map.convex_hull_estimate", ""),
        ("dont_delete", "bool", "params.photon_map.dont_delete", ""),
        ("auto_save", "bool", "params.photon_map.auto_save", ""),
        ("auto_save_file", "string", "pm_auto_save_file", ""),
        ("store_direct_light", "bool", "params.photon_map.store_direct_light", ""),
        ("multiplier", "float", "params.photon_map.multiplier", ""),
        ("max_density", "float", "params.photon_map.max_density", ""),
        ("retrace_corners", "float", "params.photon_map.retrace_corners", ""),
        ("retrace_bounces", "integer", "params.photon_map.retrace_bounces", ""),
        ("show_calc_phase", "bool", "params.photon_map.show_calc_phase", ""),
        ("search_distance_toggle", "bool", "params.photon_map.auto_search_distance", "user")]),
    ("SettingsLightCache", [
        ("subdivs", "integer", "params.light_cache.subdivs", ""),
        ("sample_size", "float", "params.light_cache.sample_size", ""),
        ("filter_type", "integer", "params.light_cache.filter_type", ""),
        ("filter_samples", "integer", "params.light_cache.filter_samples", ""),
        ("filter_size", "float", "params.light_cache.filter_size", ""),
        ("prefilter", "bool", "params.light_cache.prefilter", ""),
        ("prefilter_samples", "integer", "params.light_cache.prefilter_samples", ""),
        ("depth", "integer", "params.light_cache.depth", ""),
        ("show_calc_phase", "bool", "params.light_cache.show_calc_phase", ""),
        ("store_direct_light", "bool", "params.light_cache.store_direct_light", ""),
        ("world_scale", "integer", "params.light_cache.world_scale", ""),
        ("mode", "integer", "params.light_cache.mode", ""),
        ("file", "string", "lc_file", ""),
        ("dont_delete", "bool", "params.light_cache.dont_delete", ""),
        ("auto_save", "bool", "params.light_cache.auto_save", ""),
        ("auto_save_file", "string", "lc_auto_save_file", ""),
        ("num_passes", "integer", "params.light_cache.num_passes", ""),
        ("use_for_glossy_rays", "bool", "params.light_cache.use_for_glossy_rays", ""),
        ("adaptive_sampling", "bool", "params.light_cache.adaptive_sampling", ""),
        ("multiple_views", "bool", "params.light_cache.multiple_views", ""),
        ("min_paths_per_sample", "integer", "params.light_cache.min_paths_per_sample", ""),
        ("adaptive_dirs_only", "bool", "params.light_cache.adaptive_dirs_only", "")]),
    ("SettingsCaustics", [
        ("on", "bool", "params.caustics.on", ""),
        ("max_photons", "integer", "params.caustics.max_photons", ""),
        ("search_distance", "float", "params.caustics.search_distance", ""),
        ("max_density", "float", "params.caustics.max_density", ""),
        ("multiplier", "float", "params.caustics.multiplier", ""),
        ("mode", "integer", "params.caustics.mode", ""),
        ("file", "string", "caustics_file", ""),
        ("dont_delete", "bool", "params.caustics.dont_delete", ""),
        ("auto_save", "bool", "params.caustics.auto_save", ""),
        ("auto_save_file", "string", "caustics_auto_save_file", ""),
        ("show_calc_phase", "bool", "params.caustics.show_calc_phase", "")]),
    ("SettingsRaycaster", [
        ("maxLevels", "integer", "params.raycaster.maxLevels", ""),
        ("minLeafSize", "float", "params.raycaster.minLeafSize", ""),
        ("faceLevelCoef", "float", "params.raycaster.faceLevelCoef", ""),
        ("dynMemLimit", "integer", "params.raycaster.dynMemLimit", ""),
        ("optLevel", "integer", "params.raycaster.optLevel", "")]),
    ("SettingsRegionsGenerator", [
        ("xc", "integer", "params.regions.xc", ""),
        ("yc", "integer", "params.regions.yc", ""),
        ("xymeans", "integer", "params.regions.xymeans", ""),
        ("seqtype", "integer", "params.regions.seqtype", ""),
        ("reverse", "integer", "params.regions.reverse", "")]),
    ("SettingsDMCGI", [
        ("subdivs", "integer", "params.gi.dmcgi_subdivs", ""),
        ("depth", "integer", "params.gi.dmcgi_depth", "")]),
    ("SettingsDMCSampler", [
        ("time_dependent", "bool", "params.dmc_sampler.time_dependent", ""),
        ("adaptive_amount", "float", "params.dmc_sampler.adaptive_amount", ""),
        ("adaptive_threshold", "float", "params.dmc_sampler.adaptive_threshold", ""),
        ("adaptive_min_samples", "integer", "params.dmc_sampler.adaptive_min_samples", ""),
        ("subdivs_mult", "float", "params.dmc_sampler.subdivs_mult", ""),
        ("path_sampler_type", "integer", "params.dmc_sampler.path_sampler_type", "")]),
    ("SettingsColorMapping", [
        ("gamma_correct_rgb", "bool", "gamma_correct_rgb", "user"),
        ("gamma_correct_ldr_textures", "bool", "gamma_correct_ldr_textures", "user"),
        ("input_gamma", "float", "input_gamma", "user"),
        ("type", "integer", "params.color_mapping.type", ""),
        ("affect_background", "bool", "params.color_mapping.affect_background", ""),
        ("dark_mult", "float", "frame_data.dark_mult", ""),
        ("bright_mult", "float", "frame_data.bright_mult", ""),
        ("gamma", "float", "params.color_mapping.gamma", ""),
        ("subpixel_mapping", "bool", "params.color_mapping.subpixel_mapping", ""),
        ("clamp_output", "bool", "params.color_mapping.clamp_output", ""),
        ("clamp_level", "float", "params.color_mapping.clamp_level", ""),
        ("adaptation_only", "bool", "params.color_mapping.adaptation_only", ""),
        ("linearWorkflow", "bool", "params.color_mapping.linearWorkflow", "")]),
    ("SettingsRenderChannels", [
        ("zdepth_clamp", "bool", "zdepth_clamp", ""),
        ("zdepth_black", "float", "zdepth_black", ""),
        ("zdepth_white", "float", "zdepth_white", ""),
        ("channel_names", "list", "channel_ids", "label=VFB Channels")]),
    ("SettingsOptions", [
        ("geom_displacement", "bool", "params.options.geom_displacement", ""),
        ("geom_doHidden", "bool", "params.options.geom_doHidden", ""),
        ("light_doLights", "bool", "params.options.light_doLights", ""),
        ("light_doDefaultLights", "bool", "params.options.light_doDefaultLights", ""),
        ("light_doHiddenLights", "bool", "params.options.light_doHiddenLights", ""),
        ("light_doShadows", "bool", "params.options.light_doShadows", ""),
        ("light_onlyGI", "bool", "params.options.light_onlyGI", ""),
        ("gi_dontRenderImage", "bool", "params.options.gi_dontRenderImage", ""),
        ("mtl_reflectionRefraction", "bool", "params.options.mtl_reflectionRefraction", ""),
        ("mtl_limitDepth", "bool", "params.options.mtl_limitDepth", ""),
        ("mtl_maxDepth", "integer", "params.options.mtl_maxDepth", ""),
        ("mtl_doMaps", "bool", "params.options.mtl_doMaps", ""),
        ("mtl_filterMaps", "bool", "params.options.mtl_filterMaps", ""),
        ("mtl_filterMapsForSecondaryRays", "bool", "params.options.mtl_filterMapsForSecondaryRays", ""),
        ("mtl_transpMaxLevels", "integer", "params.options.mtl_transpMaxLevels", ""),
        ("mtl_transpCutoff", "float", "params.options.mtl_transpCutoff", ""),
        ("mtl_override_on", "bool", "params.options.mtl_override_on", ""),
        ("mtl_glossy", "bool", "params.options.mtl_glossy", ""),
        ("geom_backfaceCull", "bool", "params.options.geom_backfaceCull", ""),
        ("ray_bias", "float", "params.options.ray_bias", ""),
        ("misc_lowThreadPriority", "bool", "params.options.misc_lowThreadPriority", "")]),
    ("SettingsDefaultDisplacement", [
        ("override_on", "bool", "params.displacement.override_on", ""),
        ("edgeLength", "float", "params.displacement.edgeLength", ""),
        ("viewDependent", "bool", "params.displacement.viewDependent", ""),
        ("maxSubdivs", "integer", "params.displacement.maxSubdivs", ""),
        ("tightBounds", "bool", "params.displacement.tightBounds", ""),
        ("amount", "float", "params.displacement.amount", ""),
        ("relative", "bool", "params.displacement.relative", "")]),
    ("SettingsEnvironment", [
        ("use_bg", "bool", "use_bg", ""),
        ("bg_color", "color", "bg_color", ""),
        ("bg_tex", "plugin", "bg_tex", ""),
        ("bg_mult", "float", "bg", "multiplier"),
        ("use_gi", "bool", "use_gi", ""),
        ("gi_color", "color", "gi_color", ""),
        ("gi_tex", "plugin", "gi_tex", ""),
        ("gi_mult", "float", "gi", "multiplier"),
        ("use_reflect", "bool", "use_reflect", ""),
        ("reflect_color", "color", "reflect_color", ""),
        ("reflect_tex", "plugin", "reflect_tex", ""),
        ("reflect_mult", "float", "reflect", "multiplier"),
        ("use_refract", "bool", "use_refract", ""),
        ("refract_color", "color", "refract_color", ""),
        ("refract_tex", "plugin", "refract_tex", ""),
        ("refract_mult", "float", "refract", "multiplier")]),
    ("SettingsOutput", [
        ("img_width", "integer", "img_width", ""),
        ("img_height", "integer", "img_height", ""),
        ("img_pixelAspect", "float", "img_pixelAspect", ""),
        ("img_file", "string", "img_file", ""),
        ("img_rawFile", "bool", "img_rawFile", ""),
        ("frames_per_second", "float", "frames_per_second", ""),
        ("rgn_left", "float", "frame_data.rgn_left", ""),
        ("rgn_width", "float", "frame_data.rgn_width", ""),
        ("rgn_top", "float", "frame_data.rgn_top", ""),
        ("rgn_height", "float", "frame_data.rgn_height", ""),
        ("bmp_width", "integer", "frame_data.bmp_width", ""),
        ("bmp_height", "integer", "frame_data.bmp_height", ""),
        ("r_left", "integer", "frame_data.r_left", ""),
        ("r_width", "integer", "frame_data.r_width", ""),
        ("r_top", "integer", "frame_data.r_top", ""),
        ("r_height", "integer", "frame_data.r_height", ""),
        ("lmimg_file", "string", "lmimg_file", "user label=LMImage Output File"),
        ("override_viewport", "bool", "override_viewport", "user label=Override Viewport"),
        ("do_animation", "bool", "do_animation", "user"),
        ("save_render", "bool", "save_render", "user"),
        ("frame_rate", "integer", "frame_rate", "user")]),
    ("CameraPhysical", [
        ("on", "bool", "camera_on", ""),
        ("type", "integer", "camera.type", ""),
        ("film_width", "float", "camera.film_width", ""),
        ("focal_length", "float", "camera.focal_length", "at time 0"),
        ("zoom_factor", "float", "camera.zoom_factor", ""),
        ("distortion", "float", "camera.distortion", ""),
        ("f_number", "float", "camera.f_number", ""),
        ("lens_shift", "float", "camera.lens_shift", ""),
        ("shutter_speed", "float", "camera.shutter_speed", ""),
        ("shutter_angle", "float", "camera.shutter_angle", ""),
        ("shutter_offset", "float", "camera.shutter_offset", ""),
        ("latency", "float", "camera.latency", ""),
        ("ISO", "float", "camera.ISO", ""),
        ("specify_focus", "bool", "camera.specify_focus", ""),
        ("focus_distance", "float", "camera.focus_distance", "at time 0"),
        ("targeted", "bool", "camera.targeted", ""),
        ("target_distance", "float", "camera.target_distance", ""),
        ("dof_display_threshold", "float", "camera.dof_display_threshold", ""),
        ("exposure", "bool", "camera.exposure", ""),
        ("white_balance", "color", "camera.white_balance", ""),
        ("vignetting", "bool", "camera.vignetting", ""),
        ("blades_enable", "bool", "camera.blades_enable", ""),
        ("blades_num", "integer", "camera.blades_num", ""),
        ("blades_rotation", "float", "camera.blades_rotation", ""),
        ("center_bias", "float", "camera.center_bias", ""),
        ("anisotropy", "float", "camera.anisotropy", ""),
        ("use_dof", "bool", "camera.use_dof", ""),
        ("use_moblur", "bool", "camera.use_moblur", ""),
        ("subdivs", "integer", "camera.subdivs", ""),
        ("specify_film_width", "bool", "specify_film_width", "user"),
        ("override_focal_length", "bool", "override_focal_length", "user")]),
]

CHANNEL_NAMES = dict(enumerate([
    "Atmosphere", "Diffuse", "Reflection", "Refraction", "Self-illumination", "Shadow", "Specular", "Lighting",
    "GI", "Caustics", "Raw GI", "Raw Light", "Raw Shadow", "Velocity", "RenderID", "Material ID", "Node ID",
    "ZDepth", "Reflection Filter", "Raw Reflection", "Refraction Filter", "Raw Refraction", "Real Color", "Normals",
    "Background", "Alpha", "RGB color", "Wire Color", "Matte Shadow", "Total Light", "Raw Total Light",
    "Bump Normal", "Sample Rate", "SSS2"], start=100))


def label_of(notes):
    return notes.split("label=")[1] if "label=" in notes else None


def all_values(values):
    """The record's values by field path, the members of the render
    parameters no record stores at their defaults."""
    out = {k: v for k, v in values.items() if k not in ("params", "frame_data", "stamp_info", "camera")}
    out.update({"params." + k: v for k, v in dict(PARAMS_DEFAULTS, **values["params"]).items()})
    out.update({"frame_data." + k: v for k, v in values["frame_data"].items()})
    out.update({"camera." + k: v for k, v in values["camera"].items()})
    return out


def shown(value):
    return "%g" % f32(value)


def expected_value(typ, source, notes, values):
    """The value text the document holds for a parameter, worked out from
    the field's value; None for a parameter without value."""
    if "multiplier" in notes:
        slot = source
        source = slot + ("_tex_mult" if values[slot + "_tex"] is not None else "_color_mult")
    value = values[source]
    if "at time 0" in notes:
        value = [v for t, v in value[1] if t == 0.0][0]
    if "exchanged" in notes:
        value = {1: 2, 2: 1}.get(value, value)
    if "inverted" in notes:
        value = 0 if value else 1
    if typ == "integer":
        return str(value)
    if typ == "float":
        return shown(value)
    if typ == "bool":
        return "1" if value else "0"
    if typ == "string":
        return value
    if typ == "color":
        return [shown(c) for c in value]
    if typ == "list":
        return [CHANNEL_NAMES.get(i, "") for i in value]
    if typ == "plugin":
        return None if value is None else "texture"
    raise ValueError(typ)


def value_of(parameter, typ):
    if typ == "color":
        return [parameter.findtext("value/" + c) for c in "rgb"]
    if typ == "list":
        return [e.text or "" for e in parameter.findall("value/list/entry")]
    value = parameter.find("value")
    return None if value is None else (value.text or "")


def settings_assets(root):
    """The document's inner Assets elements as (plug-in type, settings
    Asset, assets written before it)."""
    out = []
    for group in root.findall("Assets"):
        assets = group.findall("Asset")
        own = assets[-1]
        out.append((own.find("plugin/lumoplugin").get("name"), own, assets[:-1]))
    return out


def check_document(root, values, where=""):
    """The document holds the table's assets and parameters, each with the
    value its field gives."""
    values = all_values(values)
    found = settings_assets(root)
    assert [name for name, _, _ in found] == [name for name, _ in SETTINGS_DOCUMENT], where
    for (plugin, params), (_, asset, before) in zip(SETTINGS_DOCUMENT, found):
        url = "/" + plugin
        assert (asset.get("url"), asset.get("type"), asset.get("layout")) == (url, "settings", ""), where
        assert asset.find("plugin/lumoplugin").get("type") == "settings", where
        got = asset.findall("plugin/lumoplugin/parameters/parameter")
        assert [(p.get("name"), p.get("type")) for p in got] == [(n, t) for n, t, _, _ in params], plugin
        for p, (name, typ, source, notes) in zip(got, params):
            what = "%s %s %s" % (where, plugin, name)
            assert p.get("label") == (label_of(notes) or name), what
            assert p.get("isUserData") == ("1" if "user" in notes else None), what
            assert p.get("listType") == ("string" if typ == "list" else "none"), what
            want = expected_value(typ, source, notes, values)
            if want == "texture":
                texture_urls = [a.get("url") for a in before]
                assert value_of(p, typ).startswith(url + "/" + name.replace("_tex", "_texture") + "/"), what
                assert value_of(p, typ) in texture_urls, what
            else:
                assert value_of(p, typ) == want, what
        if plugin != "SettingsEnvironment":
            assert not before, plugin


@pytest.fixture
def settings_tool(probe_runner):
    """The probe's document and options-file commands: (exit status, stdout)."""
    run = probe_runner((0, 1))
    return lambda *args, records=(): run(args, records)


def settings_document(settings_tool, which):
    status, text = settings_tool("document", which)
    assert status == 0
    return text


def read_documents(settings_tool, *values):
    """The settings documents of records built from values, each read by the
    record's own reader first."""
    records = [build_all(v) for v in values]
    status, text = settings_tool("documents", records=records)
    parts = text.split("----\n")
    assert status == 0 and parts[-1] == "" and len(parts) == len(records) + 1
    roots = []
    for part in parts[:-1]:
        ok, document = part.split("\n", 1)
        assert ok == "1"
        roots.append(ET.fromstring(document))
    return roots


def asset_params(root, plugin):
    (asset,) = [a for name, a, _ in settings_assets(root) if name == plugin]
    return params_of(asset)


def xpath_of(path):
    def xpath(expression):
        done = subprocess.run(["xmllint", "--xpath", expression, str(path)], capture_output=True, timeout=60)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        return done.stdout.decode().strip()

    return xpath


def test_settings_document_of_new_settings(settings_tool, tmp_path):
    text = settings_document(settings_tool, "new")
    check_document(ET.fromstring(text), all_defaults())
    path = tmp_path / "settings.xml"
    path.write_text(text, encoding="utf-8")
    xpath = xpath_of(path)

    def param(asset, name):
        return xpath('string(//Asset[@url="/%s"]//parameter[@name="%s"]/value)' % (asset, name))

    assert xpath("count(/Assets/Assets)") == "21"
    assert xpath("string((/Assets/Assets/Asset)[1]/@url)") == "/SettingsImageSampler"
    assert xpath("string((/Assets/Assets/Asset)[last()]/@url)") == "/CameraPhysical"
    assert xpath("count(//parameter)") == "261"
    assert xpath('count(//parameter[@isUserData="1"])') == "13"
    assert xpath('count(//Asset[@type!="settings"]) + count(//lumoplugin[@type!="settings"])') == "0"
    assert [param("SettingsImageFilter", n) for n in ("on", "type", "size")] == ["1", "5", "1.5"]
    assert param("SettingsCameraDof", "override_focal_dist") == "0"
    assert [param("CameraPhysical", n) for n in ("focal_length", "focus_distance")] == ["40", "200"]
    for asset in ("SettingsLightCache", "SettingsPhotonMap"):
        types = [xpath('string(//Asset[@url="/%s"]//parameter[@name="%s"]/@type)' % (asset, n))
                 for n in ("prefilter", "prefilter_samples")]
        assert types == ["bool", "integer"]
        assert [param(asset, "prefilter"), param(asset, "prefilter_samples")] == ["0", "10"]
    # The deterministic GI follows the bucket order, not the caustics.
    assert [xpath("string((/Assets/Assets/Asset)[%d]/@url)" % i) for i in (10, 11, 12, 13, 14)] == [
        "/SettingsCaustics", "/SettingsRaycaster", "/SettingsRegionsGenerator", "/SettingsDMCGI",
        "/SettingsDMCSampler"]
    # No texture: each environment slot's multiplier is its colour's.
    env = asset_params(ET.fromstring(text), "SettingsEnvironment")
    assert all(env[s + "_tex"].find("value") is None for s in ("bg", "gi", "reflect", "refract"))


def test_settings_document_gives_each_parameter_its_fields_value(settings_tool):
    root = ET.fromstring(settings_document(settings_tool, "filled"))
    check_document(root, filled("all"))
    # The filled textures write their assets before the environment's, slot
    # by slot, each after the assets of what it holds.
    (before,) = [b for name, _, b in settings_assets(root) if name == "SettingsEnvironment"]
    assert [a.get("url") for a in before if a.get("url").count("/") == 3] == [
        "/SettingsEnvironment/bg_texture/TexAColor", "/SettingsEnvironment/gi_texture/TexBlend",
        "/SettingsEnvironment/reflect_texture/TexFresnel", "/SettingsEnvironment/refract_texture/TexInvert"]
    assert [a.get("url") for a in before][-2:] == [
        "/SettingsEnvironment/refract_texture/TexInvert/base_texture/TexAColor",
        "/SettingsEnvironment/refract_texture/TexInvert"]


def test_settings_document_environment_texture(settings_tool):
    root = ET.fromstring(settings_document(settings_tool, "environment"))
    check_document(root, dict(all_defaults(), bg_tex="bitmap", bg_tex_mult=2.5, img_file="a&b<c>.png"))
    (before,) = [b for name, _, b in settings_assets(root) if name == "SettingsEnvironment"]
    urls = [a.get("url") for a in before]
    texture = "/SettingsEnvironment/bg_texture/TexBitmap"
    assert len(urls) >= 3 and urls[-1] == texture and all(u.startswith(texture + "/") for u in urls[:-1])
    env = asset_params(root, "SettingsEnvironment")
    assert env["bg_tex"].findtext("value") == texture and env["bg_mult"].findtext("value") == "2.5"
    assert all(env[n].find("value") is None for n in ("gi_tex", "reflect_tex", "refract_tex"))
    assert [e.text for e in root.iter("entry")] == ["RGB color", "Alpha"]
    assert asset_params(root, "SettingsOutput")["img_file"].findtext("value") == "a&b<c>.png"


def test_stored_values_that_are_written_otherwise(settings_tool):
    """The exchanged filter kinds, the inverted focal-distance override, any
    non-zero flag as 1, and the render parameters' own file texts, which
    never reach the document."""
    filters = [0, 1, 2, 3, 5, -1]
    cases = [dict(all_defaults(), filter_type=f) for f in filters]
    cases += [dict(all_defaults(), override_focal_dist=v) for v in (1, 0, 7)]
    flags = dict(all_defaults(), use_bg=7, camera_on=-1, zdepth_clamp=0)
    flags["params"] = dict(flags["params"], **{"gi.on": 7, "dof.sides_on": -1})
    flags["camera"] = dict(flags["camera"], vignetting=-5)
    texts = {"irradiance_map.file": "params-im", "irradiance_map.auto_save_file": "params-im-auto",
             "photon_map.file": "params-pm", "photon_map.auto_save_file": "params-pm-auto",
             "light_cache.file": "params-lc", "light_cache.auto_save_file": "params-lc-auto",
             "caustics.file": "params-caustics", "caustics.auto_save_file": "params-caustics-auto"}
    files = dict(all_defaults(), im_file="own-im", pm_auto_save_file="own-pm-auto")
    files["params"] = dict(files["params"], **texts)
    roots = read_documents(settings_tool, *cases, flags, files)
    got = [asset_params(r, "SettingsImageFilter")["type"].findtext("value") for r in roots[:len(filters)]]
    assert got == ["0", "2", "1", "3", "5", "-1"]
    got = [asset_params(r, "SettingsCameraDof")["override_focal_dist"].findtext("value")
           for r in roots[len(filters):len(cases)]]
    assert got == ["0", "1", "0"]
    check_document(roots[-2], flags)
    assert [asset_params(roots[-2], a)[n].findtext("value") for a, n in (
        ("SettingsEnvironment", "use_bg"), ("CameraPhysical", "on"), ("SettingsRenderChannels", "zdepth_clamp"),
        ("SettingsGI", "on"), ("SettingsCameraDof", "sides_on"), ("CameraPhysical", "vignetting"))] == [
        "1", "1", "0", "1", "1", "1"]
    check_document(roots[-1], files)
    text = ET.tostring(roots[-1], encoding="unicode")
    assert "own-im" in text and "own-pm-auto" in text and "params-" not in text


def test_a_changed_auto_search_distance_changes_both_of_its_parameters(settings_tool):
    for stored in (0, 1):
        values = dict(all_defaults())
        values["params"] = dict(values["params"], **{"photon_map.auto_search_distance": stored})
        params = asset_params(read_documents(settings_tool, values)[0], "SettingsPhotonMap")
        assert [params[n].findtext("value") for n in ("auto_search_distance", "search_distance_toggle")] == [
            str(stored)] * 2


# Options files.

def test_options_files_hold_the_record_in_whole_blocks(settings_tool, tmp_path):
    plain, long_names = tmp_path / "plain.kelopt", tmp_path / "long.kelopt"
    assert settings_tool("kelopt-write", "new", plain)[0] == 0
    assert settings_tool("kelopt-write", "long", long_names)[0] == 0
    data = plain.read_bytes()
    assert len(data) == 4096 and data[:4] == bytes([0x01, 0x00, 0x17, 0x00])
    record = build_all(all_defaults())
    assert data[:len(record)] == record and data[len(record):] == bytes(4096 - len(record))
    assert len(long_names.read_bytes()) == 8192
    for path in (plain, long_names):
        status, text = settings_tool("kelopt-xml", path)
        assert status == 0 and text.startswith("<Assets>\n") and text.endswith("</Assets>\n")
        xml = tmp_path / "document.xml"
        xml.write_text(text, encoding="utf-8")
        done = subprocess.run(["xmllint", "--noout", str(xml)], capture_output=True, timeout=60)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        assert xpath_of(xml)("count(/Assets/Assets)") == "21"
    check_document(ET.fromstring(settings_tool("kelopt-xml", plain)[1]), all_defaults())
    root = ET.fromstring(settings_tool("kelopt-xml", long_names)[1])
    assert asset_params(root, "SettingsOutput")["img_file"].findtext("value") == "n" * 2047


@pytest.mark.parametrize("content, want", [
    ("<?xml version='1.0' encoding='utf-8'?>\n<Assets>\u00e9\u20ac</Assets>\n".encode(), None),
    (b"\xef\xbb\xbf \r\n\t<a/>", None),
    (b"", ""),
    (version(1, 12) + bytes(4092), ""),
    (b"not xml at all", ""),
    (b"\x00<a/>", ""),
])
def test_options_file_xml_of_other_files(settings_tool, tmp_path, content, want):
    path = tmp_path / "other.kelopt"
    path.write_bytes(content)
    status, text = settings_tool("kelopt-xml", path)
    assert status == 0 and text == (content.decode("utf-8") if want is None else want)
    assert settings_tool("kelopt-xml", tmp_path / "missing.kelopt") == (0, "")
