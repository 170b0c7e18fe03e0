"""Renders the scene of compare_export with Cycles, run inside Blender:

    blender -b --factory-startup --debug-cycles -P cycles_render.py -- SCENE_DIR THREADS RUNS OUT.png

One camera ray a pixel (one sample, a box filter), no bounces (the hit and
one shadow ray to the point light), the world seen by camera rays only (not
sampled as a light), no denoising, so that it traces the rays the other
renderers trace. Each of RUNS renders prints Cycles' own "Render time
(without synchronization)" on the log (--debug-cycles); compare.py reads it.
"""

import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blender_scene  # noqa: E402
import scene_data  # noqa: E402

# Cycles' point light of power P lights a Lambert surface of albedo a at
# distance d, at incidence angle t, to a radiance of a P cos(t) / (4 pi^2 d^2);
# ours gives a I cos(t) / d^2.
POWER_PER_INTENSITY = 4.0 * math.pi ** 2


def diffuse_material(name, color):
    material = bpy.data.materials.new(name + "_material")
    material.use_nodes = True
    nodes = material.node_tree.nodes
    nodes.clear()
    diffuse = nodes.new("ShaderNodeBsdfDiffuse")
    diffuse.inputs["Color"].default_value = list(color) + [1.0]
    diffuse.inputs["Roughness"].default_value = 0.0
    output = nodes.new("ShaderNodeOutputMaterial")
    material.node_tree.links.new(diffuse.outputs["BSDF"], output.inputs["Surface"])
    return material


def build(scene_dir, threads):
    data = scene_data.load(scene_dir)
    scene = blender_scene.empty_scene(data["width"], data["height"], threads, 1)
    c = scene.cycles
    c.max_bounces = 0
    c.diffuse_bounces = c.glossy_bounces = c.transmission_bounces = 0
    c.volume_bounces = c.transparent_max_bounces = 0
    c.caustics_reflective = c.caustics_refractive = False
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGB"
    scene.render.image_settings.color_depth = "8"

    world = bpy.data.worlds.new("world")
    world.use_nodes = True
    background = world.node_tree.nodes["Background"]
    background.inputs["Color"].default_value = list(data["background"]) + [1.0]
    background.inputs["Strength"].default_value = 1.0
    # Seen by camera rays only: neither sampled as a light nor lighting the
    # surfaces through the continuation ray that Cycles traces from each hit
    # even at no bounces (to find emitters in MIS; it cannot be switched off).
    world.cycles.sampling_method = "NONE"
    world.cycles_visibility.diffuse = False
    world.cycles_visibility.glossy = False
    world.cycles_visibility.transmission = False
    world.cycles_visibility.scatter = False
    scene.world = world

    blender_scene.add_camera(scene, data["camera"])

    light = data["light"]
    if light["decay"] != 2:
        raise SystemExit("cycles_render.py: Cycles' point light falls off as d^-2 only")
    lamp = bpy.data.lights.new("light", "POINT")
    lamp.energy = light["intensity"] * POWER_PER_INTENSITY
    lamp.shadow_soft_size = 0.0
    lamp.cycles.cast_shadow = True
    lamp_object = bpy.data.objects.new("light", lamp)
    lamp_object.location = light["position"]
    scene.collection.objects.link(lamp_object)

    for name in ("floor", "ball"):
        record = data[name]
        blender_scene.mesh_object(name, record["mesh"], diffuse_material(name, record["color"]), True,
                                  scene.collection, record["position"])
    return scene


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(args) != 4:
        raise SystemExit("usage: blender -b -P cycles_render.py -- SCENE_DIR THREADS RUNS OUT.png")
    scene_dir, threads, runs, out = args[0], int(args[1]), int(args[2]), args[3]
    scene = build(scene_dir, threads)
    scene.render.filepath = out
    for i in range(runs):
        print("cycles_render: run %d of %d, %d threads" % (i + 1, runs, threads), flush=True)
        bpy.ops.render.render(write_still=(i == runs - 1))


main()
