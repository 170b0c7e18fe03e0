"""Reads the example scene XML (xml.etree) and traces its camera rays against
the analytic plane and sphere the scene describes: which object a pixel's
ray meets, in the image's own pixel convention (pixel centre at x + 0.5,
a pinhole looking down -z of the camera transform, horizontal field of view)."""

import math
import xml.etree.ElementTree as ET


def _num(e, tag):
    return float(e.find(tag).text)


def _vec(e):
    return tuple(_num(e, t) for t in "xyz")


def read_scene(path):
    """{instance id: (type, {param: element})} of the file."""
    out = {}
    for p in ET.parse(path).getroot().findall("Plugin"):
        out[p.get("instanceid")] = (p.get("type"), {q.get("name"): q for q in p.findall("Param")})
    return out


def scalar(param):
    return param.find("value").text.strip()


def transform(param):
    v = [_vec(e) for e in param.find("value").findall("vector")]
    return v[:3], v[3]


def color(param):
    value = param.find("value")
    return tuple(_num(value, t) for t in "rgb")


class SceneModel(object):
    def __init__(self, path):
        plugins = read_scene(path)
        by_type = {}
        for iid, (t, params) in plugins.items():
            by_type.setdefault(t, []).append((iid, params))
        out = by_type["SettingsOutput"][0][1]
        self.width, self.height = int(scalar(out["img_width"])), int(scalar(out["img_height"]))
        self.background = color(by_type["SettingsEnvironment"][0][1]["bg_color"])
        cam = by_type["RenderView"][0][1]
        self.cam_m, self.cam_o = transform(cam["transform"])
        self.fov = float(scalar(cam["fov"]))
        light = by_type["LightOmni"][0][1]
        self.light = transform(light["transform"])[1]
        self.sphere = self.plane = None
        for _, node in by_type["Node"]:
            geom = plugins[scalar(node["geometry"])]
            centre = transform(node["transform"])[1]
            if geom[0] == "GeomSphere":
                self.sphere = (centre, float(scalar(geom[1]["radius"])))
            elif geom[0] == "GeomPlane":
                self.plane = (centre, float(scalar(geom[1]["a"])), float(scalar(geom[1]["b"])))

    # The sums are written out term by term (the same order as sum()'s, so
    # the same values): the pixel checks classify every pixel's corners.
    def ray(self, x, y):
        half = math.tan(self.fov * 0.5)
        s = 2.0 * half / self.width
        c0, c1, c2 = (x - 0.5 * self.width) * s, (0.5 * self.height - y) * s, -1.0
        m0, m1, m2 = self.cam_m[0], self.cam_m[1], self.cam_m[2]
        d = (m0[0] * c0 + m1[0] * c1 + m2[0] * c2, m0[1] * c0 + m1[1] * c1 + m2[1] * c2,
             m0[2] * c0 + m1[2] * c1 + m2[2] * c2)
        return self.cam_o, d

    def hit_sphere(self, o, d):
        (c, r) = self.sphere
        oc = (o[0] - c[0], o[1] - c[1], o[2] - c[2])
        a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2]
        b = 2 * (oc[0] * d[0] + oc[1] * d[1] + oc[2] * d[2])
        k = (oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2]) - r * r
        disc = b * b - 4 * a * k
        if disc < 0:
            return None
        t = (-b - math.sqrt(disc)) / (2 * a)
        return t if t > 0 else None

    def hit_plane(self, o, d):
        (c, a, b) = self.plane
        if abs(d[2]) < 1e-12:
            return None
        t = (c[2] - o[2]) / d[2]
        if t <= 0:
            return None
        p = (o[0] + t * d[0], o[1] + t * d[1])
        if abs(p[0] - c[0]) <= a / 2 and abs(p[1] - c[1]) <= b / 2:
            return t
        return None

    def classify(self, x, y):
        """'sphere', 'plane' or 'none' for the ray through (x, y)."""
        o, d = self.ray(x, y)
        ts, tp = self.hit_sphere(o, d), self.hit_plane(o, d)
        if ts is not None and (tp is None or ts < tp):
            return "sphere"
        return "plane" if tp is not None else "none"

    def pixel_class(self, px, py):
        """The class every ray of the pixel (its corners and centre) shares,
        or None on an edge."""
        kinds = {self.classify(px + fx, py + fy) for fx, fy in ((0.02, 0.02), (0.98, 0.02), (0.02, 0.98),
                                                                  (0.98, 0.98), (0.5, 0.5))}
        return kinds.pop() if len(kinds) == 1 else None

    def lit_side(self, px, py):
        """Whether the sphere point under the pixel centre faces the light."""
        o, d = self.ray(px + 0.5, py + 0.5)
        t = self.hit_sphere(o, d)
        p = [o[i] + t * d[i] for i in range(3)]
        c = self.sphere[0]
        n = [p[i] - c[i] for i in range(3)]
        l = [self.light[i] - p[i] for i in range(3)]
        return sum(n[i] * l[i] for i in range(3)) > 0
