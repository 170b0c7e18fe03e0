"""Renders the GI room of compare_export with Cycles, run inside Blender:

    blender -b --factory-startup --debug-cycles -P cycles_room.py -- SCENE_DIR THREADS SAMPLES OUT.pfm [BOUNCES]

Path tracing with SAMPLES samples a pixel, as many diffuse bounces as ours
takes (BOUNCES, default the room's) and glossy and transmission bounces without a practical limit (ours
follows mirror, glossy and glass rays to its ray depth), caustics on, no
clamping, no glossy filter, no light threshold, no adaptive sampling, no
denoising, a one-pixel box filter; the linear image goes to OUT.pfm (float
RGB, bottom row first, as render_bench writes ours). Cycles' own "Render time
(without synchronization)" is on the log (--debug-cycles); compare.py reads it.
"""

import array
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blender_scene  # noqa: E402
import scene_data  # noqa: E402

# Our rectangle light of colour c and intensity I has the radiance c I (a
# white Lambert floor under it reflects I times its form factor). A Cycles
# area light of power P and area A has the radiance P / (4 A): measured so,
# a 1 x 0.8 light of 1 W at 2 m over a white floor, direct light only, gave
# the floor 0.018626, 0.3125 W^-1 times the form factor 0.059606 (to the
# digits shown). So P = 4 A I.
POWER_PER_RADIANCE_AREA = 4.0


def glossy_roughness(exponent):
    """The roughness input of Cycles' Ashikhmin-Shirley glossy lobe for our
    Blinn exponent e: Cycles squares the input to alpha and takes the
    exponent 2 / alpha^2 - 2, the same half-vector lobe cos^e, with the
    same density; the two differ only where the light lies lower than the
    view (a factor cos_l / max(cos_l, cos_v)), which the narrow lobe rarely
    meets."""
    return (2.0 / (exponent + 2.0)) ** 0.25


def material(name, m):
    mat = bpy.data.materials.new(name + "_material")
    mat.use_nodes = True
    nodes = mat.node_tree.nodes
    nodes.clear()
    out = nodes.new("ShaderNodeOutputMaterial")
    connect = mat.node_tree.links.new
    if m["type"] in ("diffuse", "checker"):
        bsdf = nodes.new("ShaderNodeBsdfDiffuse")
        bsdf.inputs["Roughness"].default_value = 0.0
        if m["type"] == "diffuse":
            bsdf.inputs["Color"].default_value = list(m["color"]) + [1.0]
        else:
            # Cycles' checker gives its first colour where floor(x) and
            # floor(y) differ in parity (at z in [0, 1)); ours is white where
            # they agree.
            coords = nodes.new("ShaderNodeTexCoord")
            checker = nodes.new("ShaderNodeTexChecker")
            checker.inputs["Scale"].default_value = float(m["cells_per_metre"])
            checker.inputs["Color1"].default_value = list(m["black"]) + [1.0]
            checker.inputs["Color2"].default_value = list(m["white"]) + [1.0]
            connect(coords.outputs["Object"], checker.inputs["Vector"])
            connect(checker.outputs["Color"], bsdf.inputs["Color"])
    elif m["type"] == "glossy":
        bsdf = nodes.new("ShaderNodeBsdfGlossy")
        bsdf.distribution = "ASHIKHMIN_SHIRLEY"
        bsdf.inputs["Color"].default_value = list(m["color"]) + [1.0]
        bsdf.inputs["Roughness"].default_value = glossy_roughness(m["blinn_exponent"])
    elif m["type"] == "glass":
        # Our clear glass refracts all the light it passes, without a Fresnel
        # reflection: Cycles' refraction lobe, not its glass.
        bsdf = nodes.new("ShaderNodeBsdfRefraction")
        bsdf.distribution = "SHARP"
        bsdf.inputs["Color"].default_value = [1.0, 1.0, 1.0, 1.0]
        bsdf.inputs["IOR"].default_value = m["ior"]
    else:
        raise SystemExit("cycles_room.py: no material type " + m["type"])
    connect(bsdf.outputs["BSDF"], out.inputs["Surface"])
    return mat


def build(scene_dir, threads, samples, bounces=None):
    room = scene_data.load_room(scene_dir)
    if bounces is not None:
        room["diffuse_bounces"] = bounces
    scene = blender_scene.empty_scene(room["width"], room["height"], threads, samples)
    c = scene.cycles
    c.diffuse_bounces = room["diffuse_bounces"]
    c.glossy_bounces = c.transmission_bounces = 64
    c.max_bounces = 64 + room["diffuse_bounces"]
    c.volume_bounces = 0
    c.transparent_max_bounces = 8
    c.caustics_reflective = c.caustics_refractive = True
    c.blur_glossy = 0.0
    c.sample_clamp_direct = c.sample_clamp_indirect = 0.0
    c.light_sampling_threshold = 0.0
    scene.render.image_settings.file_format = "OPEN_EXR"
    scene.render.image_settings.color_depth = "32"
    scene.render.image_settings.color_mode = "RGB"

    world = bpy.data.worlds.new("world")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.0
    scene.world = world

    blender_scene.add_camera(scene, room["camera"])

    light = room["light"]
    lamp = bpy.data.lights.new("light", "AREA")
    lamp.shape = "RECTANGLE"
    lamp.size, lamp.size_y = 2.0 * light["half_u"], 2.0 * light["half_v"]
    lamp.color = light["color"]
    lamp.energy = POWER_PER_RADIANCE_AREA * light["intensity"] * lamp.size * lamp.size_y
    lamp.cycles.cast_shadow = True
    lamp.cycles.use_multiple_importance_sampling = True
    lamp_object = bpy.data.objects.new("light", lamp)
    # Both emit along their local -z from the same rectangle. Ours is a
    # surface too, black on its back and taking the paths that reach it;
    # Cycles' lamp lets them pass on to the ceiling behind it (0.5 to 1% of
    # the image's light after four bounces, measured against a one-sided mesh
    # emitter).
    lamp_object.location = light["centre"]
    scene.collection.objects.link(lamp_object)

    for o in room["objects"]:
        # The balls smooth (vertex normals), the walls flat, as ours shades them.
        smooth = o["material"]["type"] in ("glossy", "glass")
        blender_scene.mesh_object(o["name"], o["mesh"], material(o["name"], o["material"]), smooth, scene.collection)
    return scene


def write_pfm(exr, path):
    image = bpy.data.images.load(exr)
    w, h = image.size
    rgba = array.array("f", [0.0]) * (w * h * 4)
    image.pixels.foreach_get(rgba)
    rgb = array.array("f", (rgba[i] for i in range(len(rgba)) if i % 4 != 3))
    if sys.byteorder != "little":
        rgb.byteswap()
    with open(path, "wb") as f:
        f.write(b"PF\n%d %d\n-1.0\n" % (w, h))
        rgb.tofile(f)


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(args) not in (4, 5):
        raise SystemExit("usage: blender -b -P cycles_room.py -- SCENE_DIR THREADS SAMPLES OUT.pfm [BOUNCES]")
    scene_dir, threads, samples, out = args[0], int(args[1]), int(args[2]), args[3]
    scene = build(scene_dir, threads, samples, int(args[4]) if len(args) == 5 else None)
    exr = os.path.splitext(out)[0] + ".exr"
    scene.render.filepath = exr
    bpy.ops.render.render(write_still=True)
    write_pfm(exr, out)


main()
