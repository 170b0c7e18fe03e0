"""Lists of rows (GeomStaticNURBS's control points and weights) from a scene
file: the loader reads them, the plug-in holds them row by row, and the
exporter writes them back as it read them."""

import os
import xml.etree.ElementTree as ET

import pytest

import PyLumo
from Tormak import lumorender

LUtils = PyLumo.LUtils
MASK = os.path.join(os.environ["LUMO_PLUGIN_DIR"], "lumo_*.so")

NET = [[(0.0, 0.0, 0.0), (1.0, 0.0, 0.5), (2.0, 0.0, 0.0)],
       [(0.0, 1.0, 0.25), (1.0, 1.0, 1.0), (2.0, 1.0, 0.25)]]
WEIGHTS = [[1.0, 0.5, 1.0], [1.0, 2.0, 1.0]]


def rows_xml(name, rows, entry):
    body = "".join("<value>%s</value>" % "".join("<entry>%s</entry>" % entry(e) for e in row) for row in rows)
    return '<Param name="%s" type="paramtype_list"><list type="paramtype_list">%s</list></Param>' % (name, body)


def scene(path):
    vec = lambda p: "<x>%g</x><y>%g</y><z>%g</z>" % p
    path.write_text('<Scene><Plugin type="GeomStaticNURBS" instanceid="1">%s%s'
                    '<Param name="uDegree" type="paramtype_int"><value> 1 </value></Param>'
                    '<Param name="vDegree" type="paramtype_int"><value> 2 </value></Param>'
                    '</Plugin></Scene>' % (rows_xml("cvs", NET, vec), rows_xml("weights", WEIGHTS, lambda w: " %g " % w)))
    return path


@pytest.fixture(scope="module", autouse=True)
def started():
    assert PyLumo.init_lumo("tests")


def as_tuples(rows):
    return [[(v.x, v.y, v.z) for v in row] for row in rows]


def test_rows_load_into_the_plugin_and_export_as_read(tmp_path):
    a = lumorender.LumoArchiveRenderer()
    a.echo = False
    a.initRenderer(MASK)
    assert a.setupDRRenderFromArchive(str(scene(tmp_path / "net.xml"))), a.errors
    surface = a.find("GeomStaticNURBS")
    assert as_tuples(surface.parameterValue("cvs")) == NET
    assert surface.parameterValue("weights") == WEIGHTS
    out = tmp_path / "out.xml"
    assert a.lumo_renderer.export_plugman_as_xml(str(out))
    params = {p.get("name"): p for p in ET.parse(out).getroot().iter("Param")}
    for name, rows in (("cvs", NET), ("weights", WEIGHTS)):
        written = params[name].find("list").findall("value")
        assert len(written) == len(rows)
        for value, row in zip(written, rows):
            assert len(value.findall("entry")) == len(row)
    a.cleanup()


@pytest.mark.parametrize("kind,rows", [
    ("integer", [[1, 2], [3]]),
    ("float", [[0.5], [], [1.5, 2.5]]),
    ("vector", [[LUtils.Vector(1, 2, 3)]]),
    ("color", [[LUtils.Color(0.5, 0.25, 1)], []]),
])
def test_rows_of_each_kind(kind, rows):
    assert PyLumo.createRowsParam(kind, "rows", rows).rowCount() == len(rows)


def test_a_kind_of_row_that_is_none_is_refused():
    with pytest.raises(ValueError):
        PyLumo.createRowsParam("matrix", "rows", [[LUtils.Matrix(1)]])
    with pytest.raises(TypeError):
        PyLumo.createRowsParam("vector", "rows", [[1.0]])
