"""What both Cycles scripts build the same way inside Blender: the empty
scene with its film (a one-pixel box filter, a fixed seed and thread count,
linear values), the camera from compare_export's record, and a mesh object
from a scene_data.Mesh."""

import bpy
from mathutils import Matrix


def empty_scene(width, height, threads, samples):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    c = scene.cycles
    c.device = "CPU"
    c.samples = samples
    c.use_adaptive_sampling = False
    c.use_denoising = False
    c.pixel_filter_type = "BOX"
    c.filter_width = 1.0
    c.seed = 0
    scene.render.threads_mode = "FIXED"
    scene.render.threads = threads
    scene.render.resolution_x = width
    scene.render.resolution_y = height
    scene.render.resolution_percentage = 100
    scene.render.film_transparent = False
    scene.render.use_compositing = scene.render.use_sequencer = False
    # Linear values into the file, as the other renderers write them.
    scene.view_settings.view_transform = "Raw"
    scene.view_settings.look = "None"
    return scene


def add_camera(scene, cam):
    """A pinhole of horizontal field of view cam["fov"] at cam["position"],
    its axes the record's right, up and backward (both look down their -z
    with y up)."""
    camera = bpy.data.cameras.new("camera")
    camera.lens_unit = "FOV"
    camera.sensor_fit = "HORIZONTAL"
    camera.angle = cam["fov"]
    camera.clip_start, camera.clip_end = 1e-3, 1e6
    camera_object = bpy.data.objects.new("camera", camera)
    r, u, b, p = cam["right"], cam["up"], cam["backward"], cam["position"]
    camera_object.matrix_world = Matrix(((r[0], u[0], b[0], p[0]), (r[1], u[1], b[1], p[1]),
                                         (r[2], u[2], b[2], p[2]), (0.0, 0.0, 0.0, 1.0)))
    scene.collection.objects.link(camera_object)
    scene.camera = camera_object


def mesh_object(name, m, material, smooth, collection, location=(0.0, 0.0, 0.0)):
    """An object of the triangles of m (a scene_data.Mesh) with material."""
    mesh = bpy.data.meshes.new(name)
    nv, nf = m.vertex_count, m.face_count
    mesh.vertices.add(nv)
    mesh.vertices.foreach_set("co", m.vertices)
    mesh.loops.add(3 * nf)
    mesh.loops.foreach_set("vertex_index", m.faces)
    mesh.polygons.add(nf)
    mesh.polygons.foreach_set("loop_start", range(0, 3 * nf, 3))
    mesh.polygons.foreach_set("loop_total", [3] * nf)
    mesh.polygons.foreach_set("use_smooth", [smooth] * nf)
    mesh.update()
    mesh.materials.append(material)
    obj = bpy.data.objects.new(name, mesh)
    obj.location = location
    collection.objects.link(obj)
    return obj
