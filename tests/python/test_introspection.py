"""What PyLumo tells about itself: docstrings for the module, every class and
every function; reprs of the value types that evaluate back to equal values;
and each plug-in type's parameters as PyLumo lists them, against the table
the plug-in folder describes (tests/plugins/sdk/data/param_tables.txt, kept
current by its own test)."""
import inspect
import pathlib
import re
import struct

import pytest

import PyLumo

LUtils = PyLumo.LUtils
TABLES = pathlib.Path(__file__).resolve().parents[1] / "plugins" / "sdk" / "data" / "param_tables.txt"
WORDS = {0: "integer", 1: "float", 2: "double", 3: "boolean", 4: "vector", 5: "colour", 6: "colour with alpha",
         7: "matrix", 8: "transform", 9: "string", 10: "plug-in", 11: "colour texture", 12: "list",
         13: "float texture", 14: "integer texture", 15: "vector texture", 16: "matrix texture",
         17: "transform texture", 1000: "output: colour texture", 1001: "output: float texture",
         1002: "output: integer texture", 1003: "output: vector texture", 1004: "output: matrix texture",
         1005: "output: transform texture"}


def members(scope, prefix):
    for name in sorted(dir(scope)):
        if not name.startswith("_"):
            yield prefix + name, getattr(scope, name)


def described(doc):
    """The text of a docstring after pybind11's signature lines."""
    lines = [l for l in (doc or "").splitlines() if l.strip()]
    return [l for l in lines if not re.match(r"^(\d+\. )?\w+\(.*\)( -> .*)?$", l) and l != "Overloaded function."]


def test_the_module_and_every_class_and_function_say_what_they_are():
    assert "init_lumo" in PyLumo.__doc__
    undocumented = []
    for path, obj in list(members(PyLumo, "")) + list(members(LUtils, "LUtils.")):
        if inspect.isclass(obj):
            if not (obj.__doc__ or "").strip():
                undocumented.append(path)
        elif callable(obj) and not described(obj.__doc__):
            undocumented.append(path)
    assert not undocumented


def test_module_functions_name_their_arguments():
    for f in (PyLumo.init_lumo, PyLumo.createListParam, PyLumo.hex_to_list, PyLumo.BasicLumoRenderer.new_plugin):
        assert "arg0" not in f.__doc__, f.__doc__


@pytest.mark.parametrize("value,text", [
    (LUtils.Color(0.5, 0.5, 0.5), "Color(0.5, 0.5, 0.5)"),
    (LUtils.Color(1, 0.1, 0), "Color(1.0, 0.1, 0.0)"),
    (LUtils.AColor(0.25, 0.5, 1, 0.75), "AColor(0.25, 0.5, 1.0, 0.75)"),
    (LUtils.Vector(0, -7, 3.5), "Vector(0.0, -7.0, 3.5)"),
    (LUtils.Vector(1e-8, 3e38, -0.3), "Vector(1e-08, 3e+38, -0.3)"),
    (LUtils.Matrix(1), "Matrix(Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, 1.0))"),
    (LUtils.Transform(LUtils.Matrix(LUtils.Vector(2, 0, 0), LUtils.Vector(0, 2, 0), LUtils.Vector(0, 0, 2)),
                      LUtils.Vector(1, 2, 3)),
     "Transform(Matrix(Vector(2.0, 0.0, 0.0), Vector(0.0, 2.0, 0.0), Vector(0.0, 0.0, 2.0)), Vector(1.0, 2.0, 3.0))"),
])
def test_reprs_read_as_the_values(value, text):
    assert repr(value) == text
    back = eval(text, {name: getattr(LUtils, name) for name in ("Color", "AColor", "Vector", "Matrix", "Transform")})
    assert repr(back) == text
    # str keeps the system's own text.
    assert str(value).startswith("LUtils::")


@pytest.mark.parametrize("kind", [LUtils.Matrix, LUtils.Transform])
def test_an_int_makes_the_identity_or_zero(kind):
    # 1 is the identity; any other number zero, never elements left unset.
    assert repr(kind(1)).count("1.0") == 3
    for other in (0, 2, -1, 7):
        assert repr(kind(other)) == repr(kind(0)) and "1.0" not in repr(kind(other)), other


def f32(hexfloat):
    return struct.unpack("<f", struct.pack("<f", float.fromhex(hexfloat)))[0]


def table_of_types():
    """type name -> list of (name, code, count, output, help, hints, first exact default)."""
    types, current, param = {}, None, None
    for line in TABLES.read_text(encoding="utf-8").splitlines():
        m = re.match(r"type (\S+) id", line)
        if m:
            current = types.setdefault(m.group(1), [])
            continue
        m = re.match(r"  \d+ (\S+) type (\d+) count (-?\d+) interface \S+ output (\d)", line)
        if m:
            param = {"name": m.group(1), "code": int(m.group(2)), "count": int(m.group(3)),
                     "output": m.group(4) == "1", "help": None, "hints": None, "exact": None}
            current.append(param)
            continue
        m = re.match(r"    (help|hints) (null|\"(.*)\")$", line)
        if m:
            param[m.group(1)] = None if m.group(2) == "null" else m.group(3)
            continue
        m = re.match(r"    exact (.*)", line)
        if m and param["exact"] is None:
            param["exact"] = m.group(1).split()
    return types


def expected_default(p):
    """The first default element the table gives to the bit, for scalar kinds."""
    if p["exact"] is None or p["count"] >= 0:
        return None
    code, e = p["code"], p["exact"]
    if code == 0:
        return int(e[0])
    if code == 3:
        return e[0] != "0"
    if code in (1, 13):
        return f32(e[0])
    if code == 5:
        return tuple(f32(x) for x in e[:3])
    return None


def test_every_plugin_lists_its_parameters_as_its_type_registers_them(app, plugin_mask):
    renderer = PyLumo.BasicLumoRenderer()
    assert renderer.load_library(plugin_mask)
    for type_name, params in table_of_types().items():
        plugin = renderer.new_plugin(type_name, "probe " + type_name)
        assert plugin is not None, type_name
        infos = plugin.parameters()
        assert [i.name for i in infos] == [p["name"] for p in params], type_name
        for info, p in zip(infos, params):
            where = (type_name, p["name"])
            assert (info.type, info.count, info.output) == (WORDS[p["code"]], p["count"], p["output"]), where
            assert (info.help, info.hints) == (p["help"], p["hints"]), where
            want = expected_default(p)
            if want is None:
                continue
            got = info.default
            if isinstance(got, LUtils.Color):
                got = (got.r, got.g, got.b)
            assert got == want, where
            assert plugin.parameterInfo(p["name"]).default == info.default or isinstance(want, tuple), where
    renderer.clear()


def test_parameter_values_as_set_and_linked(app, plugin_mask):
    renderer = PyLumo.BasicLumoRenderer()
    assert renderer.load_library(plugin_mask)
    lamp = renderer.new_plugin("LightOmni", "lamp")
    assert repr(lamp) == "LumoPlugin(LightOmni, instance %d)" % lamp.getInstanceId()
    assert lamp.parameterValue("intensity") == 1.0
    assert lamp.setParameter(LUtils.DefRealParam("intensity", 40.0)) == 1
    assert lamp.parameterValue("intensity") == 40.0
    assert repr(lamp.parameterValue("color")) == "Color(1.0, 1.0, 1.0)"
    node = renderer.new_plugin("Node", "node")
    assert node.parameterValue("geometry") is None
    table = PyLumo.createListForType("plugin", 1)
    table[0] = lamp
    assert node.setParameter(PyLumo.createListParam("plugin", "lights", table)) == 1
    assert node.parameterValue("lights") == [lamp]
    info = node.parameterInfo("lights")
    assert (info.type, info.count, info.default) == ("plug-in", 0, None)
    assert repr(info) == "ParamInfo('lights', 'list of plug-in')"
    with pytest.raises(KeyError, match="LightOmni .instance \\d+., parameter intensty: no such parameter; "
                                       "did you mean intensity"):
        lamp.parameterValue("intensty")
    renderer.clear()
    with pytest.raises(RuntimeError):
        lamp.parameters()
