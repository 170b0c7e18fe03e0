"""The scene of compare_export as a POV-Ray 3.7 scene: both meshes as mesh2
(the same vertices, vertex normals and faces), the same pinhole camera, the
point light with inverse-square falloff and hard shadows, Lambert surfaces
without ambient light, no radiosity."""

import math

# Our omni light lights a Lambert surface of albedo a at distance d, at
# incidence angle t, to a I cos(t) / d^2, and so does POV-Ray's point light of
# colour I without fade. Its fade is 2 / (1 + (d / fade_distance)^fade_power):
# with a small fade distance 2 fade_distance^2 / d^2, to a part in 10^6 over
# the scene, which the colour makes up for.
FADE_DISTANCE = 0.001


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def _unit_across(v, f):
    """v without its part along the unit vector f, made unit: the camera's
    float axes are perpendicular only to float precision, which POV-Ray warns
    of."""
    d = _dot(v, f)
    w = [x - d * y for x, y in zip(v, f)]
    n = math.sqrt(_dot(w, w))
    return [x / n for x in w]


def _vec(v):
    return "<%.9g,%.9g,%.9g>" % tuple(v)


def _triples(values, fmt):
    return ",\n".join(fmt % tuple(values[i:i + 3]) for i in range(0, len(values), 3))


def _mesh2(mesh, position, color):
    return "\n".join([
        "mesh2 {",
        "  vertex_vectors { %d,\n%s }" % (mesh.vertex_count, _triples(mesh.vertices, "<%.9g,%.9g,%.9g>")),
        "  normal_vectors { %d,\n%s }" % (mesh.vertex_count, _triples(mesh.normals, "<%.9g,%.9g,%.9g>")),
        "  face_indices { %d,\n%s }" % (mesh.face_count, _triples(mesh.faces, "<%d,%d,%d>")),
        "  texture { pigment { rgb %s } finish { ambient 0 emission 0 diffuse 1 specular 0 phong 0 } }" % _vec(color),
        "  translate %s" % _vec(position),
        "}",
    ])


def write(scene, path):
    cam = scene["camera"]
    width, height = scene["width"], scene["height"]
    # POV-Ray's perspective camera sends a pixel's ray along
    # direction + x right + y up, x and y across [-1/2, 1/2] of the image.
    span = 2.0 * math.tan(cam["fov"] / 2.0)
    forward = [-c for c in cam["backward"]]
    n = math.sqrt(_dot(forward, forward))
    forward = [c / n for c in forward]
    right = _unit_across(cam["right"], forward)
    up = _unit_across(_unit_across(cam["up"], forward), right)
    right = [c * span for c in right]
    up = [c * span * height / width for c in up]
    light = scene["light"]
    k = light["intensity"] / (2.0 * FADE_DISTANCE ** 2)
    parts = [
        "#version 3.7;",
        "global_settings { assumed_gamma 1.0 ambient_light rgb 0 max_trace_level 1 }",
        "camera { perspective location %s direction %s right %s up %s }" %
        (_vec(cam["position"]), _vec(forward), _vec(right), _vec(up)),
        "background { rgb %s }" % _vec(scene["background"]),
        "light_source { %s color rgb <%.9g,%.9g,%.9g> fade_distance %g fade_power %g }" %
        (_vec(light["position"]), k, k, k, FADE_DISTANCE, light["decay"]),
    ]
    for name in ("floor", "ball"):
        obj = scene[name]
        parts.append(_mesh2(obj["mesh"], obj["position"], obj["color"]))
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")
