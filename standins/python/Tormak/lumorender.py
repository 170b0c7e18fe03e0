"""LumoArchiveRenderer: a BasicLumoRenderer loaded with the plug-in
libraries and filled from a scene XML file (the form export_plugman_as_xml
writes)."""

import sys
import xml.etree.ElementTree as ET

import PyLumo

LUtils = PyLumo.LUtils


def _text(element):
    # The writer puts one blank on each side of a value's text.
    t = element.text or ""
    if t.startswith(" "):
        t = t[1:]
    if t.endswith(" "):
        t = t[:-1]
    return t


def _float(element, tag):
    child = element.find(tag)
    return float(_text(child)) if child is not None else 0.0


def _vector(element):
    return LUtils.Vector(_float(element, "x"), _float(element, "y"), _float(element, "z"))


def _color(element):
    return LUtils.Color(_float(element, "r"), _float(element, "g"), _float(element, "b"))


def _acolor(element):
    return LUtils.AColor(_float(element, "r"), _float(element, "g"), _float(element, "b"), _float(element, "a"))


def _matrix(element):
    v = [_vector(e) for e in element.findall("vector")]
    if len(v) < 3:
        raise ValueError("a matrix needs three vectors")
    return LUtils.Matrix(v[0], v[1], v[2])


def _transform(element):
    v = [_vector(e) for e in element.findall("vector")]
    if len(v) < 4:
        raise ValueError("a transform needs four vectors")
    return LUtils.Transform(LUtils.Matrix(v[0], v[1], v[2]), v[3])


_SCALARS = {
    "paramtype_int": (lambda e: int(_text(e)), LUtils.DefIntParam, "integer"),
    "paramtype_bool": (lambda e: int(_text(e)), LUtils.DefBoolParam, "integer"),
    "paramtype_float": (lambda e: float(_text(e)), LUtils.DefRealParam, "float"),
    "paramtype_double": (lambda e: float(_text(e)), LUtils.DefDoubleParam, "float"),
    "paramtype_vector": (_vector, LUtils.DefVectorParam, "vector"),
    "paramtype_color": (_color, LUtils.DefColorParam, "color"),
    "paramtype_acolor": (_acolor, LUtils.DefAColorParam, "acolor"),
    "paramtype_matrix": (_matrix, LUtils.DefMatrixParam, "matrix"),
    "paramtype_transform": (_transform, LUtils.DefTransformParam, "transform"),
    "paramtype_string": (_text, LUtils.DefStringParam, "string"),
}

_REFERENCES = ("paramtype_object", "paramtype_texture", "paramtype_texture_float", "paramtype_texture_int",
               "paramtype_texture_vector", "paramtype_texture_matrix", "paramtype_texture_transform")


def _warn(text):
    sys.stderr.write("[LumoArchiveRenderer] %s\n" % text)


class LumoArchiveRenderer(object):
    _instance = None

    @classmethod
    def getInstance(cls):
        if cls._instance is None:
            cls._instance = cls()
        return cls._instance

    def __init__(self):
        self.lumo_renderer = None
        self.plugins = {}
        self.skipped = []

    def initRenderer(self, plugin_mask):
        """A new renderer with the libraries matching the mask loaded; raises
        when none loads."""
        renderer = PyLumo.BasicLumoRenderer()
        if not renderer.load_library(plugin_mask):
            raise RuntimeError("no plug-in library loaded from %s" % plugin_mask)
        self.lumo_renderer = renderer
        return True

    def setupDRRenderFromArchive(self, xml_path):
        """Builds the scene of the XML file into the renderer: every Plugin
        first, then every Param, references resolved by instance id. Types
        no library provides are skipped (listed in self.skipped)."""
        if self.lumo_renderer is None:
            raise RuntimeError("initRenderer first")
        root = ET.parse(xml_path).getroot()
        self.plugins = {}
        self.skipped = []
        elements = []
        for element in root.findall("Plugin"):
            type_name = element.get("type")
            instance = element.get("instanceid")
            plugin = self.lumo_renderer.new_plugin(type_name, "%s@%s" % (type_name, instance))
            if plugin is None:
                self.skipped.append(type_name)
                _warn("no plug-in type %s: left out" % type_name)
                continue
            self.plugins[instance] = plugin
            elements.append((plugin, element))
        for plugin, element in elements:
            for param in element.findall("Param"):
                value = self._parameter(param)
                if value is not None:
                    plugin.setParameter(value)
        self.lumo_renderer.set_current_xml_path(xml_path)
        return True

    def setParameter(self, type_name, name, value):
        """Sets a value on the first plug-in of the type; False when none."""
        for plugin in self.plugins.values():
            try:
                if plugin.getTypeName() == type_name:
                    return bool(plugin.setParameter(value(name) if callable(value) else value))
            except RuntimeError:
                return False
        return False

    def find(self, type_name):
        for plugin in self.plugins.values():
            if plugin.getTypeName() == type_name:
                return plugin
        return None

    def _reference(self, element):
        return self.plugins.get(_text(element).strip())

    def _parameter(self, param):
        name = param.get("name")
        kind = param.get("type")
        value = param.find("value")
        if value is None:
            return None
        entries = value.findall("entry")
        if kind in _REFERENCES:
            if entries:
                table = PyLumo.createListForType("plugin", len(entries))
                for i, e in enumerate(entries):
                    table[i] = self._reference(e)
                return PyLumo.createListParam("plugin", name, table)
            plugin = self._reference(value)
            return LUtils.DefPluginParam(name, plugin) if plugin is not None else None
        if kind not in _SCALARS:
            _warn("parameter %s of type %s left out" % (name, kind))
            return None
        read, scalar, list_type = _SCALARS[kind]
        if entries:
            table = PyLumo.createListForType(list_type, len(entries))
            for i, e in enumerate(entries):
                table[i] = read(e)
            return PyLumo.createListParam(list_type, name, table)
        return scalar(name, read(value))

    def cleanup(self):
        self.plugins = {}
        if self.lumo_renderer is not None:
            self.lumo_renderer.clear()
        return True
