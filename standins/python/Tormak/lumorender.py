"""LumoArchiveRenderer: a BasicLumoRenderer loaded with the plug-in
libraries and filled from a scene XML file (the form export_plugman_as_xml
writes).

Loading checks the scene as it goes and goes on past what it finds: a file
that does not open or is not well-formed XML, a plug-in type no library
provides, a parameter the type does not have, a value of a type the
parameter does not take, a literal that does not read as its type, a
reference to an instance the scene does not have, a file a parameter names
that does not open, an output image the frame buffer cannot write, a number
outside a range that refuses it or a value that is not finite (the render
would use the default). Each finding is a SceneMessage ("scene.xml:12:
SettingsOutput (instance 1), parameter img_widht: no such parameter; did you
mean img_width?"), kept in errors, given to the renderer's progress callback
and, unless echo is off, written to standard error; the scene is built from
what could be read, as renderers of older exporters' scenes expect. A number
outside a range that clamps it is a warning (kept in warnings), the render
using the nearest bound; the ranges are the parameter tables' own."""

import os
import sys
import xml.parsers.expat

import PyLumo

LUtils = PyLumo.LUtils

# The progress callback's levels of an error and a warning (LUtils::MSG_ERROR,
# LUtils::MSG_WARNING).
MSG_ERROR, MSG_WARNING = 9998, 19998


class SceneMessage(object):
    """A finding about a scene: where it is and what it says. str() is the
    one-line message."""

    __slots__ = ("file", "line", "plugin_type", "instance", "parameter", "text", "suggestion")

    def __init__(self, file, line, text, plugin_type=None, instance=None, parameter=None, suggestion=None):
        self.file, self.line, self.text = file, line, text
        self.plugin_type, self.instance, self.parameter, self.suggestion = plugin_type, instance, parameter, suggestion

    def __str__(self):
        return LUtils.sceneMessage(self.text, file=self.file, line=self.line or 0, pluginType=self.plugin_type,
                                   instance=self.instance, parameter=self.parameter, suggestion=self.suggestion)

    def __repr__(self):
        return "SceneMessage(%r)" % str(self)


class SceneError(Exception):
    """A literal or element that cannot be read; the loader turns it into a
    SceneMessage at the element's line."""

    def __init__(self, text, line=None):
        Exception.__init__(self, text)
        self.text, self.line = text, line


class _Node(object):
    """An element of the scene file with the line it starts on."""

    __slots__ = ("tag", "attrib", "children", "parts", "line")

    def __init__(self, tag, attrib, line):
        self.tag, self.attrib, self.line = tag, attrib, line
        self.children, self.parts = [], []

    @property
    def text(self):
        return "".join(self.parts)

    def get(self, name, default=None):
        return self.attrib.get(name, default)

    def find(self, tag):
        for c in self.children:
            if c.tag == tag:
                return c
        return None

    def findall(self, tag):
        return [c for c in self.children if c.tag == tag]


def _parse(path):
    """The root _Node of the file; raises OSError when it cannot be read and
    SceneError (with the line and column) when it is not well-formed."""
    parser = xml.parsers.expat.ParserCreate()
    stack, roots = [], []

    def start(tag, attrib):
        node = _Node(tag, attrib, parser.CurrentLineNumber)
        (stack[-1].children if stack else roots).append(node)
        stack.append(node)

    def end(tag):
        stack.pop()

    def data(text):
        if stack:
            stack[-1].parts.append(text)

    parser.StartElementHandler, parser.EndElementHandler, parser.CharacterDataHandler = start, end, data
    with open(path, "rb") as f:
        try:
            parser.ParseFile(f)
        except xml.parsers.expat.ExpatError as e:
            raise SceneError("malformed XML at column %d: %s" % (e.offset + 1, xml.parsers.expat.ErrorString(e.code)),
                             e.lineno)
    return roots[0]


def _text(element):
    # The writer puts one blank on each side of a value's text.
    t = element.text or ""
    if t.startswith(" "):
        t = t[1:]
    if t.endswith(" "):
        t = t[:-1]
    return t


def _number(element, read, what):
    text = _text(element).strip()
    try:
        return read(text)
    except ValueError:
        raise SceneError("\"%s\" does not read as %s" % (text, what), element.line)


def _integer(element):
    return _number(element, int, "an integer")


def _real(element):
    return _number(element, float, "a number")


def _part(element, tag):
    child = element.find(tag)
    if child is None:
        raise SceneError("<%s> has no <%s>" % (element.tag, tag), element.line)
    return _real(child)


def _vector(element):
    return LUtils.Vector(_part(element, "x"), _part(element, "y"), _part(element, "z"))


def _color(element):
    return LUtils.Color(_part(element, "r"), _part(element, "g"), _part(element, "b"))


def _acolor(element):
    return LUtils.AColor(_part(element, "r"), _part(element, "g"), _part(element, "b"), _part(element, "a"))


def _vectors(element, n, what):
    v = [_vector(e) for e in element.findall("vector")]
    if len(v) < n:
        raise SceneError("%s needs %d vectors, it has %d" % (what, n, len(v)), element.line)
    return v


def _matrix(element):
    v = _vectors(element, 3, "a matrix")
    return LUtils.Matrix(v[0], v[1], v[2])


def _transform(element):
    v = _vectors(element, 4, "a transform")
    return LUtils.Transform(LUtils.Matrix(v[0], v[1], v[2]), v[3])


_SCALARS = {
    "paramtype_int": (_integer, LUtils.DefIntParam, "integer"),
    "paramtype_bool": (_integer, LUtils.DefBoolParam, "integer"),
    "paramtype_float": (_real, LUtils.DefRealParam, "float"),
    "paramtype_double": (_real, LUtils.DefDoubleParam, "float"),
    "paramtype_vector": (_vector, LUtils.DefVectorParam, "vector"),
    "paramtype_color": (_color, LUtils.DefColorParam, "color"),
    "paramtype_acolor": (_acolor, LUtils.DefAColorParam, "acolor"),
    "paramtype_matrix": (_matrix, LUtils.DefMatrixParam, "matrix"),
    "paramtype_transform": (_transform, LUtils.DefTransformParam, "transform"),
    "paramtype_string": (_text, LUtils.DefStringParam, "string"),
}

# The Python value of a single value of these kinds.
_PLAIN = {
    "paramtype_int": lambda p: p.getInt(0, 0.0),
    "paramtype_bool": lambda p: p.getInt(0, 0.0),
    "paramtype_float": lambda p: p.getFloat(0, 0.0),
    "paramtype_double": lambda p: p.getDouble(0, 0.0),
    "paramtype_string": lambda p: p.getString(),
}

_REFERENCES = ("paramtype_object", "paramtype_texture", "paramtype_texture_float", "paramtype_texture_int",
               "paramtype_texture_vector", "paramtype_texture_matrix", "paramtype_texture_transform")


def _looked_for(path, scene_folder):
    """Where a file a scene names is looked for, in order: the name as it
    is (from the scene's folder when relative), then its last part in the
    scene's folder. Backslashes of another system's paths count as '/'."""
    name = path.replace("\\", "/")
    places = [name if os.path.isabs(name) else os.path.normpath(os.path.join(scene_folder, name))]
    beside = os.path.join(scene_folder, name.rsplit("/", 1)[-1])
    if beside not in places:
        places.append(beside)
    return places


def _opens(path):
    try:
        with open(path, "rb"):
            return True
    except (OSError, ValueError):
        return False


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
        self._places = {}
        self.skipped = []
        self.errors = []
        self.warnings = []
        # The single values the scene's SettingsOutput was given, by name.
        self.output_values = {}
        # Findings are also written to standard error.
        self.echo = True
        # Whether the scene's output image is written here (a render slave
        # sends its image back instead, and says so).
        self.writes_output = True
        self._types = None
        self._output = None

    def initRenderer(self, plugin_mask):
        """A new renderer with the libraries matching the mask loaded; raises
        when none loads."""
        renderer = PyLumo.BasicLumoRenderer()
        if not renderer.load_library(plugin_mask):
            raise RuntimeError("no plug-in library loaded from %s" % plugin_mask)
        self.lumo_renderer = renderer
        self._types = None
        return True

    def scenePlaces(self):
        """Where each plug-in of the last load stands in the scene: a list of
        (type, instance id, file, line of its Plugin element, {parameter:
        line}, names render messages give it: its plug-in name and its id in
        the plug-in manager)."""
        places = []
        for instance, (type_name, line, parameters) in self._places.items():
            plugin = self.plugins[instance]
            names = [plugin.getName(), str(plugin.getInstanceId())]
            places.append((type_name, instance, self._path, line, dict(parameters), names))
        return places

    def getErrors(self):
        """The findings of the last load, in the order they were made."""
        return list(self.errors)

    def getWarnings(self):
        """The warnings of the last load (values the render clamps), in the
        order they were made."""
        return list(self.warnings)

    def setupDRRenderFromArchive(self, xml_path, check_output=True):
        """Builds the scene of the XML file into the renderer: every Plugin
        first, then every Param, references resolved by instance id. What
        cannot be read is reported and left out (a type no library provides
        is listed in self.skipped); True when the scene had no error. With
        check_output the output image is checked as well (checkOutput)."""
        if self.lumo_renderer is None:
            raise RuntimeError("initRenderer first")
        self.plugins = {}
        self.skipped = []
        self.errors = []
        self.warnings = []
        self.output_values = {}
        self._output = None
        self._declared = set()
        self._places = {}
        self._path = xml_path
        self._folder = os.path.dirname(os.path.abspath(xml_path))
        try:
            root = _parse(xml_path)
        except OSError as e:
            self.report(None, "cannot open the scene: %s" % (e.strerror or e))
            return False
        except SceneError as e:
            self.report(e.line, e.text)
            return False
        if root.tag != "Scene":
            self.report(root.line, "not a scene: the root element is <%s>, not <Scene>" % root.tag)
            return False
        elements = []
        lines = {}
        for element in root.findall("Plugin"):
            plugin = self._plugin(element, lines)
            if plugin is not None:
                elements.append((plugin, element))
        for plugin, element in elements:
            for param in element.findall("Param"):
                self._set(plugin, element, param)
        self.lumo_renderer.set_current_xml_path(xml_path)
        if check_output and self.writes_output:
            self.checkOutput()
        return not self.errors

    def checkOutput(self, path=None):
        """Reports an output image that cannot be written: a format the frame
        buffer does not save, a folder that is not there or not writable.
        The image is path when given, else the one the scene's SettingsOutput
        names (img_dir and img_file). True when it can be written or none is
        named."""
        plugin, element = self._output or (None, None)
        given = path is not None
        if not given:
            if plugin is None:
                return True
            name, folder = self.output_values.get("img_file", ""), self.output_values.get("img_dir", "")
            if not name:
                return True
            path = name if os.path.isabs(name) or not folder else os.path.join(folder, name)
        problem = PyLumo.BasicLumoRenderer.output_file_problem(path)
        if problem is None:
            return True
        problem = "cannot write the image \"%s\": %s" % (path, problem)
        if given:
            # The caller's name, not the scene's: no place in the scene.
            self.report(None, problem, file=False)
        else:
            self.report(self._output_lines.get("img_file", element.line), problem, "SettingsOutput",
                        element.get("instanceid"), "img_file")
        return False

    def report(self, line, text, plugin_type=None, instance=None, parameter=None, suggestion=None, file=True):
        """Adds a finding about the scene being loaded (line 0 or None: the
        file as a whole; file False: not about the file) and passes it on."""
        message = SceneMessage(self._path if file else None, line, text, plugin_type, instance, parameter, suggestion)
        self.errors.append(message)
        self._tell(MSG_ERROR, message)

    def warn(self, line, text, plugin_type=None, instance=None, parameter=None):
        """Adds a warning about the scene being loaded and passes it on."""
        message = SceneMessage(self._path, line, text, plugin_type, instance, parameter)
        self.warnings.append(message)
        self._tell(MSG_WARNING, message)

    def _tell(self, level, message):
        text = str(message)
        try:
            self.lumo_renderer.report_message(level, text)
        except Exception:
            pass
        if self.echo:
            sys.stderr.write(("warning: " if level == MSG_WARNING else "") + text + "\n")

    def _known_types(self):
        if self._types is None:
            self._types = self.lumo_renderer.plugin_type_names()
        return self._types

    def _plugin(self, element, lines):
        type_name = element.get("type")
        instance = element.get("instanceid")
        if not type_name:
            self.report(element.line, "a Plugin element without a type", instance=instance)
            return None
        if not instance:
            self.report(element.line, "a Plugin element without an instanceid", type_name)
            return None
        if instance in lines:
            self.report(element.line, "instance id %s is taken by the plug-in at line %d" % (instance, lines[instance]),
                         type_name, instance)
            return None
        lines[instance] = element.line
        self._declared.add(instance)
        name = "%s@%s" % (type_name, instance)
        plugin = self.lumo_renderer.new_plugin(type_name, name)
        if plugin is None:
            self.skipped.append(type_name)
            self.report(element.line, "no such plug-in type", type_name, instance, None,
                         LUtils.closestName(type_name, self._known_types()))
            return None
        # The name its own messages give ("node \"Node@9\""), which
        # lumo-render shows at the element's line.
        plugin.setName(name)
        self.plugins[instance] = plugin
        self._places[instance] = (type_name, element.line, {})
        if type_name == "SettingsOutput" and self._output is None:
            self._output = (plugin, element)
            self.output_values, self._output_lines = {}, {}
        return plugin

    def _set(self, plugin, element, param):
        type_name, instance = element.get("type"), element.get("instanceid")
        name, kind = param.get("name"), param.get("type")

        def report(text, suggestion=None, line=None):
            self.report(line or param.line, text, type_name, instance, name, suggestion)

        if not name:
            report("a Param element without a name")
            return
        self._places[instance][2][name] = param.line
        declared = plugin.parameterTypeName(name)
        if declared is None:
            report("no such parameter", LUtils.closestName(name, plugin.parameterNames()))
            return
        try:
            value = self._parameter(param, kind)
        except SceneError as e:
            report(e.text, line=e.line)
            return
        if value is None:
            return
        try:
            taken = plugin.setParameter(value)
        except TypeError:
            report("a %s value, where the parameter is %s" % (kind, declared))
            return
        if not taken:
            report("the value is refused")
            return
        finding = plugin.parameterValueFinding(name, True)
        if finding is not None:
            verdict, text = finding
            line = (param.find("value") or param).line
            if verdict == "clamped":
                self.warn(line, text, type_name, instance, name)
            else:
                report(text, line=line)
        single = value.getCount() < 0
        if single and self._output is not None and self._output[0] is plugin and kind in _PLAIN:
            self.output_values[name] = _PLAIN[kind](value)
            self._output_lines[name] = param.line
        if single and kind == "paramtype_string":
            self._check_file(plugin, element, param, name, value.getString())

    def _check_file(self, plugin, element, param, name, text):
        if text and plugin.parameterIsInputFile(name):
            places = _looked_for(text, self._folder)
            found = [p for p in places if _opens(p)]
            if not found:
                self.report(param.find("value").line, "cannot open \"%s\" (looked for %s)"
                            % (text, ", ".join(places)), element.get("type"), element.get("instanceid"), name)
            elif found[0] != text:
                # Rendering reads the file where it was found, whatever the
                # working folder.
                plugin.setParameter(LUtils.DefStringParam(name, found[0]))

    def setParameter(self, type_name, name, value):
        """Sets a value on the first plug-in of the type; False when none."""
        for plugin in self.plugins.values():
            try:
                if plugin.getTypeName() == type_name:
                    return bool(plugin.setParameter(value(name) if callable(value) else value))
            except (RuntimeError, TypeError):
                return False
        return False

    def find(self, type_name):
        for plugin in self.plugins.values():
            if plugin.getTypeName() == type_name:
                return plugin
        return None

    def _reference(self, element):
        text = _text(element).strip()
        plugin = self.plugins.get(text)
        # An instance of a type no library provides was reported as such.
        if plugin is None and text and text not in self._declared:
            raise SceneError("no instance %s in the scene" % text, element.line)
        return plugin

    def _parameter(self, param, kind):
        """The parameter object of a Param element, or None for one without a
        value; raises SceneError for what cannot be read."""
        name = param.get("name")
        value = param.find("value")
        if value is None:
            nested = param.find("list")
            return self._nested(name, nested) if nested is not None else None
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
            raise SceneError("unknown value type \"%s\"" % kind)
        read, scalar, list_type = _SCALARS[kind]
        if entries:
            table = PyLumo.createListForType(list_type, len(entries))
            for i, e in enumerate(entries):
                table[i] = read(e)
            return PyLumo.createListParam(list_type, name, table)
        return scalar(name, read(value))

    def _nested(self, name, nested):
        """A nested list as the writer makes it: rows of values (a NURBS
        surface's control points or weights, each row a <value> of entries),
        or mapping channels (per channel a list of its number, its vertices
        and its faces)."""
        rows = nested.findall("value")
        if rows and len(rows) == len(nested.children):
            return self._rows(name, rows)
        channels = nested.findall("list")
        table = PyLumo.createListForType("mapChannel", len(channels))
        for i, channel in enumerate(channels):
            parts = channel.findall("value")
            if len(parts) != 3 or len(channel.children) != 3:
                raise SceneError("a nested list that is no mapping channel", channel.line)
            number, verts, faces = parts
            ch = LUtils.MapChannel()
            ch.idx = _integer(number)
            v = [_vector(e) for e in verts.findall("entry")]
            f = [_integer(e) for e in faces.findall("entry")]
            ch.verts.setCount(len(v))
            for k, vector in enumerate(v):
                ch.verts[k] = vector
            ch.faces.setCount(len(f))
            for k, face in enumerate(f):
                ch.faces[k] = face
            table[i] = ch
        return PyLumo.createListParam("mapChannel", name, table)

    def _rows(self, name, rows):
        """Rows of vectors (entries of <x> <y> <z>), colours (<r> <g> <b>)
        or numbers, all of one kind."""
        entries = [row.findall("entry") for row in rows]
        first = next((e[0] for e in entries if e), None)
        if first is not None and first.find("x") is not None:
            kind, read = "vector", _vector
        elif first is not None and first.find("r") is not None:
            kind, read = "color", _color
        else:
            kind, read = "float", _real
        return PyLumo.createRowsParam(kind, name, [[read(e) for e in row] for row in entries])

    def cleanup(self):
        self.plugins = {}
        if self.lumo_renderer is not None:
            self.lumo_renderer.clear()
        return True
