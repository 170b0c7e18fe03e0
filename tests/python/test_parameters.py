"""The parameter types, reference lists and plug-in objects from Python:
what the getters and setters give, the lists handed out as copies, reads
outside a list, the objects a parameter refers to kept alive, and the
plain plug-in manager with a host and a progress callback."""

import gc

import pytest

import PyLumo
from progress_lines import Lines

LUtils = PyLumo.LUtils
EXT_TEXTURE = 0x77780002
EXT_TEXTURE_INT = 0x7782F8EA
EXT_TEXTURE_FLOAT = 0x7782F8E5
EXT_SETTABLE_PARAM = 0xBABADED3


def rgb(c):
    return (c.r, c.g, c.b)


def int_list(values):
    t = PyLumo.createListForType("integer", len(values))
    for i, v in enumerate(values):
        t[i] = v
    return PyLumo.createListParam("integer", "ints", t)


def test_a_parameter_is_its_own_plugin_and_object():
    for p in (LUtils.DefIntParam("i", 2), LUtils.DefColorParam("c", LUtils.Color(1, 0, 0)),
              LUtils.DefRealParam("r", 0.5)):
        assert p.getPlugin() is p
        assert p.getObject(0, 0.0) is p and p.getObject(0, 0.0, "out") is p
    assert LUtils.DefVectorParam("v", LUtils.Vector(1, 2, 3)).getObject(0, 0.0) is None


def test_interfaces_by_id():
    i = LUtils.DefIntParam("i", 2)
    assert isinstance(i.newInterface(EXT_TEXTURE_INT), PyLumo.PluginInterface)
    assert isinstance(i.newInterface(EXT_SETTABLE_PARAM), PyLumo.PluginInterface)
    assert i.newInterface(EXT_TEXTURE_FLOAT) is None and i.newInterface(1 << 63) is None
    with pytest.raises(TypeError):
        i.newInterface(-1)
    # The real parameter is its own float texture.
    r = LUtils.DefRealParam("r", 0.5)
    assert r.newInterface(EXT_TEXTURE_FLOAT) is r
    assert r.getTexFloatBounds() == (0.5, 0.5)


def test_setters_and_texture_bounds():
    i = LUtils.DefIntParam("i", 2)
    i.setInt(5, 0, 0.0)
    assert (i.getInt(0, 0.0), i.getFloat(0, 0.0), i.getBool(0, 0.0)) == (5, 5.0, 1)
    # setBool stores the value as given; only getBool reads it as a flag.
    i.setBool(7, 0, 0.0)
    assert (i.getInt(0, 0.0), i.getBool(0, 0.0)) == (7, 1)
    i.setBool(0, 0, 0.0)
    assert (i.getInt(0, 0.0), i.getBool(0, 0.0)) == (0, 0)
    c = LUtils.DefColorParam("c", LUtils.Color(1, 0, 0))
    c.setColor(LUtils.Color(0.5, 0.25, 0), 0, 0.0)
    lo, hi = LUtils.AColor(), LUtils.AColor()
    c.getTexColorBounds(lo, hi)
    assert (rgb(lo.color), lo.alpha, rgb(hi.color)) == ((0.5, 0.25, 0), 1.0, (0.5, 0.25, 0))
    a = LUtils.DefAColorParam("a", LUtils.AColor(0, 0, 0, 0))
    a.setAColor(LUtils.AColor(0.25, 0.5, 1, 0.5), 0, 0.0)
    assert (rgb(a.getAColor(0, 0.0).color), a.getAColor(0, 0.0).alpha, rgb(a.getColor(0, 0.0))) == (
        (0.25, 0.5, 1), 0.5, (0.25, 0.5, 1))
    s = LUtils.DefStringParam("s", "one")
    s.setString("two", 0, 0.0)
    assert s.getString(0, 0.0) == "two"


def test_none_is_the_null_string():
    s = LUtils.DefStringParam("s", None)
    assert s.getString(0, 0.0) is None
    s.setString("text", 0, 0.0)
    assert s.getString(0, 0.0) == "text"
    s.setString(None, 0, 0.0)
    assert s.getString(0, 0.0) is None
    for bad in (1, 2.5, [1]):
        with pytest.raises(TypeError):
            LUtils.DefStringParam("s", bad)


def test_matrix_columns_are_views_of_the_matrix():
    m = LUtils.Matrix()
    m.f[1].x = 5.0
    m.f[2].set(7.0, 8.0, 9.0)
    assert [(c.x, c.y, c.z) for c in m.f] == [(1, 0, 0), (5, 1, 0), (7, 8, 9)]
    column = m.f[0]
    del m
    gc.collect()
    assert (column.x, column.y, column.z) == (1, 0, 0), "a column keeps its matrix alive"
    t = LUtils.Transform()
    t.m.f[0].y = 3.0
    assert t.m.f[0].y == 3.0
    with pytest.raises(TypeError):
        LUtils.Matrix().f[0] = LUtils.Vector(1, 2, 3)


def test_lists_are_handed_out_as_copies():
    p = int_list([4, 5, 6])
    copy = p.getIntList(0.0)
    assert isinstance(copy, LUtils.IntRefList) and [copy[i] for i in range(len(copy))] == [4, 5, 6]
    copy[0] = 9
    assert p.getInt(0, 0.0) == 4
    del p
    gc.collect()
    assert copy.size() == 3 and copy[0] == 9
    assert LUtils.DefIntParam("i", 1).getIntList(0.0).size() == 0


@pytest.mark.parametrize("index", [-1, 3, 1 << 30])
def test_reads_outside_a_list_give_zero(index):
    p = int_list([4, 5, 6])
    assert p.getInt(index, 0.0) == 0
    v = LUtils.DefVectorListParam("v")
    v.setCount(1)
    assert (v.getVector(index, 0.0).x, v.getVector(index, 0.0).z) == (0, 0)


def test_counts_cannot_be_negative():
    with pytest.raises(ValueError):
        LUtils.DefVectorListParam("v").setCount(-1)
    plugins = LUtils.DefPluginListParam("p")
    for call in (plugins.setCount, plugins.reserve):
        with pytest.raises(ValueError):
            call(-5)
    with pytest.raises(ValueError):
        LUtils.IntRefList(-1)


def test_a_reference_keeps_its_plugin_alive():
    p = LUtils.DefPluginParam("link", PyLumo.Plugin())
    gc.collect()
    target = p.getObject(0, 0.0)
    assert isinstance(target, PyLumo.Plugin)
    other = PyLumo.Plugin()
    p.setUserObject(other, 0, 0.0)
    assert p.getObject(0, 0.0) is other
    p.setUserObject(None, 0, 0.0)
    assert p.getObject(0, 0.0) is None


def test_the_plugin_list():
    lst = LUtils.DefPluginListParam("list")
    lst.addPlugin(PyLumo.PluginBase())
    lst += PyLumo.Plugin()
    lst.setPlugin(5, PyLumo.PluginBase(), "out")
    gc.collect()
    assert lst.getCount(0.0) == 3
    assert all(isinstance(lst.getObject(i, 0.0), PyLumo.PluginBase) for i in range(3))
    assert lst.getObject(3, 0.0) is None
    replacement = PyLumo.Plugin()
    lst.setUserObject(replacement, 1, 0.0)
    assert lst.getObject(1, 0.0) is replacement
    with pytest.raises(TypeError):
        lst.addPlugin(LUtils.Color(0, 0, 0))


def test_the_multi_material_list():
    m = LUtils.DefMtlMultiParam("materials")
    assert (m.getCount(0.0), m.getType(0, 0.0)) == (0, int(LUtils.paramtype_list))
    assert m.openList(0) == 1
    assert (m.getCount(0.0), m.getInt(0, 0.0), m.getObject(1, 0.0, "")) == (2, 0, None)
    m.closeList(0)
    assert m.getCount(0.0) == 0


def test_mapping_channels_are_copies():
    ch = LUtils.MapChannel()
    ch.idx = 3
    ch.verts.setCount(2)
    ch.verts[1] = LUtils.Vector(1, 2, 3)
    p = LUtils.MapChannelParam("uvw")
    p.addChannel(ch)
    got = p.getChannel(3)
    assert got.idx == 3 and got.verts[1].z == 3
    got.verts[1] = LUtils.Vector(0, 0, 0)
    assert p.getChannel(3).verts[1].z == 3
    assert p.getChannel(4) is None and p.getCount(0.0) == 1


def test_a_channel_takes_tables_of_its_own():
    ch = LUtils.MapChannel()
    verts = LUtils.VectorTable(2)
    verts[1] = LUtils.Vector(1, 2, 3)
    faces = LUtils.IntTable(3)
    for i in range(3):
        faces[i] = 2 - i
    ch.verts, ch.faces = verts, faces
    verts[1] = LUtils.Vector(0, 0, 0)
    assert (len(ch.verts), ch.verts[1].y, [ch.faces[i] for i in range(3)]) == (2, 2, [2, 1, 0])
    ch.faces[0] = 9  # the channel's own table, in place
    assert ch.faces[0] == 9 and faces[0] == 2
    with pytest.raises(TypeError):
        ch.verts = faces


def numbers(v):
    """The numbers of a table element."""
    if isinstance(v, (int, float)):
        return [v]
    if isinstance(v, LUtils.Color):
        return [v.r, v.g, v.b]
    if isinstance(v, LUtils.AColor):
        return numbers(v.color) + [v.alpha]
    if isinstance(v, LUtils.Vector):
        return [v.x, v.y, v.z]
    if isinstance(v, LUtils.Matrix):
        return [x for c in v.f for x in numbers(c)]
    return numbers(v.m) + numbers(v.offs)


def zeros(v):
    return not any(numbers(v))


@pytest.mark.parametrize("name,cls,value", [
    ("integer", LUtils.IntTable, 7), ("float", LUtils.FloatTable, 0.5),
    ("color", LUtils.ColorTable, LUtils.Color(1, 2, 3)), ("acolor", LUtils.AColorTable, LUtils.AColor(1, 2, 3, 4)),
    ("vector", LUtils.VectorTable, LUtils.Vector(1, 2, 3)), ("matrix", LUtils.MatrixTable, LUtils.Matrix(1)),
    ("transform", LUtils.TransformTable, LUtils.Transform(1))])
def test_new_elements_read_zero_not_old_memory(name, cls, value):
    # Memory just freed by a table of the same size, full of other values.
    n = 700
    old = cls(n)
    for i in range(n):
        old[i] = value
    del old
    gc.collect()
    for t in (cls(n), PyLumo.createListForType(name, n)):
        assert all(zeros(t[i]) for i in range(n))
    grown = cls(1)
    grown[0] = value
    grown.setCount(n)
    assert numbers(grown[0]) == numbers(value) and all(zeros(grown[i]) for i in range(1, n))
    v = LUtils.DefVectorListParam("v")
    v.setCount(n)
    assert all(zeros(v.getVector(i, 0.0)) for i in range(n))


@pytest.mark.parametrize("cls,value", [(LUtils.IntRefList, 7), (LUtils.FloatRefList, 0.5),
                                       (LUtils.ColorRefList, LUtils.Color(1, 2, 3)),
                                       (LUtils.VectorRefList, LUtils.Vector(1, 2, 3))])
def test_reference_lists(cls, value):
    a = cls(3)
    assert len(a) == a.size() == 3
    a[2] = value
    b = cls(a)  # another holder of the same array
    assert str(b[-1]) == str(value)
    b[0] = value
    assert str(a[0]) == str(value)
    a.freeMem()
    assert len(a) == 0 and str(b[2]) == str(value)
    for bad in (3, -4):
        with pytest.raises(IndexError):
            b[bad]
    with pytest.raises(IndexError):
        a[0] = value


def test_the_plain_manager_with_host_and_progress(plugin_mask):
    m = PyLumo.newDefaultPluginManager()
    assert isinstance(m, PyLumo.PluginBase)
    progress = Lines()
    # No result: the progress callback hears what was loaded.
    assert m.loadLibrary(plugin_mask, None, progress) is None
    assert any("Found plugin" in line for line in progress.lines)
    assert m.newPlugin("SettingsOutput", None, 0) is None
    assert m.newPlugin("NoSuchType", None, 0) is None
    m.deleteAll()
    assert m.unloadAll() == 1 and m.unloadAll(None) == 1
    PyLumo.deleteDefaultPluginManager(m)
    with pytest.raises(RuntimeError):
        m.deleteAll()


def test_a_renderer_plugin_and_its_interface(app, plugin_mask):
    r = PyLumo.AdvancedPluginManager()
    assert r.load_library(plugin_mask)
    out = r.new_plugin("SettingsOutput", "output")
    assert isinstance(out, LUtils.LumoPluginInterface) and isinstance(out, PyLumo.Plugin)
    assert out.setParameter(LUtils.DefIntParam("img_width", 8)) == 1
    assert PyLumo.getLumoPlugin(out) is out and PyLumo.getLumoPlugin(PyLumo.Plugin()) is None
    link = LUtils.DefPluginParam("link", out)
    assert isinstance(link.getObject(0, 0.0), PyLumo.PluginBase)
    r.clear()
    with pytest.raises(RuntimeError):
        out.setParameter(LUtils.DefIntParam("img_width", 8))
    with pytest.raises(RuntimeError):
        LUtils.DefPluginParam("late", out)
