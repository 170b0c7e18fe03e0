"""The Python surface of PyLumo against its catalogue: every type with its
bases, the constructor forms it takes and refuses and its methods; the
parameter-type enumeration; the str() texts, also under a decimal-comma
process locale; the argument rules and messages passed as text."""

import locale
import os
import pathlib
import sys

import pytest

import PyLumo
from progress_lines import Lines

LUtils = PyLumo.LUtils

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[0] / "utils" / "messages"))
# The locale test module reads its driver's path at import; only its
# comma-locale fixture is used here.
os.environ.setdefault("LUMO_LOCALE_DRIVER", "")
from test_c_locale import comma_locale  # noqa: E402,F401

# (type, kind, Python bases, constructor forms, methods).
CATALOGUE = [
    ('AdvancedPluginManager', 'class', '', '() or (copy)',
     'clear enum_libraries export_plugman_as_xml find_plugin generate_unique_url load_library new_plugin'),
    ('AdvancedPluginRenderer', 'class', 'AdvancedPluginManager', '()', 'export_to_lmscene'),
    ('BasicLumoRenderer', 'class', 'AdvancedPluginRenderer', '()',
     'cancel_render current_xml_path destroy_vfb get_global_light_manager is_render_finished '
     'redirect_to_hdc render set_current_xml_path set_progress_callback set_render_finished_callback '
     'setup_dr_client setup_vfb show_vfb stop_redirect use_lowThreadPriority'),
    ('BufferedUIProgressCallback', 'abstract', 'SimplifiedProgressCallback', '() or (copy)',
     'OnProgressTotalChanged OnProgressUpdate'),
    ('Plugin', 'class', 'PluginBase', '() or (copy)', ''),
    ('PluginBase', 'class', '', '() or (copy)', ''),
    ('PluginDesc', 'abstract', '', '', ''),
    ('PluginHost', 'abstract', '', '', ''),
    ('PluginInterface', 'abstract', '', '', ''),
    ('PluginLibDesc', 'abstract', '', '', ''),
    ('PluginManager', 'abstract', 'PluginBase', '', 'deleteAll loadLibrary newPlugin unloadAll'),
    ('PreviewOutputCollector', 'abstract', '', '() or (copy)',
     'clearPixel getAbort init setAbort setPixel updateImage updateRect'),
    ('PreviewRegionDoneCallback', 'class', 'LUtils::RegionDoneCallback', '() or (copy)', ''),
    ('PreviewRenderProgressCallback', 'class', 'LUtils::ProgressCallback', '() or (copy)',
     'CheckForAbort GetAbort GetDone SetAbort SetDone'),
    ('PreviewRenderer', 'class', 'AdvancedPluginRenderer', '()', 'init render'),
    ('PyQtProgressCallback', 'class', 'BufferedUIProgressCallback', '() or (copy)',
     'OnProgressTotalChanged OnProgressUpdate SetCallbackFunctions WriteLine'),
    ('SimplifiedProgressCallback', 'abstract', 'LUtils::ProgressCallback', '() or (copy)',
     'CheckForAbort ClearException DecMsgIndent DisableDump DoesMessageProcessing Done DumpMsg EnableDump '
     'GetAbort GetDone GetPause GetProgress GetTotal IncMsgIndent Init ProcessMessages SetAbort SetDone '
     'SetException SetMainTitle SetPause SetProgTitle SetProgress SetTotal WriteLine'),
    ('LUtils', 'namespace', '', '',
     'addVectors dotMatrix inverse length lengthSqr makeRotMatrixX makeRotMatrixY makeRotMatrixZ '
     'matrixIsEqual matrixNotEqual maxComponent maxRealComponent maxValue minComponent minValue mixed mul '
     'multiplyMatrixByMatrix multiplyMatrixByScalar multiplyMatrixByVector multiplyScalarByMatrix '
     'multiplyScalarByTransform multiplyTransformByScalar multiplyTransformByTransform '
     'multiplyTransformByVector multiplyVectorByMatrix multiplyVectorByScalar multiplyVectorByTransform '
     'negateMatrix negateTransform normalTransformMatrix normalize normalize0 pow_color rotate '
     'subtractVectors transformIsEqual transformNotEqual transpose vabs vectorIsEqual vectorNotEqual'),
    ('LUtils::AColor', 'class', '', '() or (float, float, float, float) or (copy)',
     'lengthSqr makeWhiteComplement makeZero set whiteComplement'),
    ('LUtils::AColorTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::AnimatedFloat', 'class', '', '(bool)', 'GetValue SetValue'),
    ('LUtils::AnimatedFloatParam', 'class', 'LUtils::LumoPluginParameter, LUtils::MyInterpolatingInterface',
     '(str, AnimatedFloat) or (copy)',
     'getKeyFrameTime getName getNumKeyFrames isIncremental'),
    ('LUtils::AnimatedIntParam', 'class', 'LUtils::LumoPluginParameter, LUtils::MyInterpolatingInterface',
     '(str, AnimatedInteger) or (copy)',
     'getKeyFrameTime getName getNumKeyFrames isIncremental'),
    ('LUtils::AnimatedInteger', 'class', '', '(bool)', 'GetValue SetValue'),
    ('LUtils::AnimatedTransform', 'class', '', '(bool)', 'GetValue SetValue'),
    ('LUtils::AnimatedTransformParam', 'class', 'LUtils::LumoPluginParameter, LUtils::MyInterpolatingInterface',
     '(str, AnimatedTransform) or (copy)',
     'getKeyFrameTime getName getNumKeyFrames isIncremental'),
    ('LUtils::BRDFSampler', 'abstract', '', '', ''),
    ('LUtils::Color', 'class', '', '() or (float, float, float) or (copy)',
     'clampMax clampMin clampMinMax contrast intensity isBlack isValid length lengthSqr makeIntColor '
     'makeValid makeWhite makeWhiteComplement makeZero maxComponentValue minComponentValue power saturate '
     'set whiteComplement'),
    ('LUtils::ColorRefList', 'class', '', '(copy) or (int)', 'freeMem size'),
    ('LUtils::ColorTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::DefAColorListParam', 'class', 'LUtils::DefParamBase', '(str)', 'getAColor getColor getPlugin getType'),
    ('LUtils::DefAColorParam', 'class', 'LUtils::DefParamBase', '(str, AColor)',
     'getAColor getColor getObject getPlugin getTexColor getTexColorBounds getType newInterface setAColor'),
    ('LUtils::DefAnimatedFloatParam', 'class', 'LUtils::AnimatedFloatParam', '(str, AnimatedFloat)', ''),
    ('LUtils::DefAnimatedIntParam', 'class', 'LUtils::AnimatedIntParam', '(str, AnimatedInteger)', ''),
    ('LUtils::DefAnimatedTransformParam', 'class', 'LUtils::AnimatedTransformParam, LUtils::TextureTransformInterface',
     '(str, AnimatedTransform)',
     'getObject getPlugin getTexTransform getTransform getType newInterface'),
    ('LUtils::DefColorListParam', 'class', 'LUtils::DefParamBase', '(str)',
     'getAColor getColor getColorList getPlugin getType'),
    ('LUtils::DefColorParam', 'class', 'LUtils::DefParamBase', '(str, Color)',
     'getAColor getColor getObject getPlugin getTexColor getTexColorBounds getType newInterface setColor'),
    ('LUtils::DefFloatListParam', 'class', 'LUtils::DefParamBase', '(str)',
     'getFloat getFloatList getPlugin getType'),
    ('LUtils::DefIntListParam', 'class', 'LUtils::DefParamBase', '(str)', 'getInt getIntList getPlugin getType'),
    ('LUtils::DefIntParam', 'class', 'LUtils::DefParamBase', '(str, int)',
     'getBool getFloat getInt getObject getPlugin getTexInt getType newInterface setBool setInt'),
    ('LUtils::DefMatrixListParam', 'class', 'LUtils::DefParamBase', '(str)', 'getMatrix getPlugin getType'),
    ('LUtils::DefMatrixParam', 'class', 'LUtils::DefParamBase', '(str, Matrix)', 'getMatrix getPlugin getType'),
    ('LUtils::DefMtlMultiParam', 'class', 'LUtils::DefParamBase', '(str)',
     'closeList getCount getInt getObject getPlugin getType openList'),
    ('LUtils::DefParamBase', 'class', 'LUtils::LumoPluginParameter', '(str)', 'getName'),
    ('LUtils::DefPluginListParam', 'class', 'LUtils::DefParamBase', '(str)',
     'addPlugin getCount getObject getPlugin getType newInterface reserve setCount setPlugin setUserObject'),
    ('LUtils::DefPluginParam', 'class', 'LUtils::DefParamBase', '(str, PluginBase?, [str])',
     'getObject getPlugin getType newInterface setUserObject'),
    ('LUtils::DefRealParam', 'class', 'LUtils::DefParamBase, LUtils::TextureFloatInterface', '(str, double)',
     'getBool getDouble getFloat getInt getObject getPlugin getTexFloat getTexFloatBounds getType '
     'newInterface'),
    ('LUtils::DefStringListParam', 'class', 'LUtils::LumoPluginParameter', '(str)',
     'addString getCount getName getPlugin getString getType'),
    ('LUtils::DefStringParam', 'class', 'LUtils::DefParamBase', '(str, str)',
     'getPlugin getString getType newInterface setString'),
    ('LUtils::DefTransformListParam', 'class', 'LUtils::DefParamBase', '(str)', 'getPlugin getTransform getType'),
    ('LUtils::DefTransformParam', 'class', 'LUtils::DefParamBase', '(str, Transform)',
     'getObject getPlugin getTransform getType newInterface'),
    ('LUtils::DefVectorListParam', 'class', 'LUtils::DefParamBase', '(str)',
     'getPlugin getType getVector getVectorList setCount'),
    ('LUtils::DefVectorParam', 'class', 'LUtils::DefParamBase', '(str, Vector)', 'getPlugin getType getVector'),
    ('LUtils::DefaultGlobalLightManager', 'class', 'LUtils::LumoGlobalLightManager', '() or (copy)',
     'evalDiffuse evalIndirect evalLight evalMatte frameBegin frameEnd getCausticsPhotonMapInfo '
     'getGlobalPhotonMapInfo getIrradianceMapInfo getLightCacheInfo getRayContribution imageBegin imageEnd '
     'isGatheringPoint renderBegin renderEnd resetIrradianceMap resetLightCache resetPhotonMaps '
     'saveCausticsPhotonMap saveGlobalPhotonMap saveIrradianceMap saveLightCache'),
    ('LUtils::FloatRefList', 'class', '', '(copy) or (int)', 'freeMem size'),
    ('LUtils::FloatTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::IntRefList', 'class', '', '(copy) or (int)', 'freeMem size'),
    ('LUtils::IntTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::MapChannel', 'class', '', '() or (copy)', ''),
    ('LUtils::MapChannelParam', 'class', 'LUtils::LumoPluginParameter', '(str)',
     'addChannel getChannel getCount getName getPlugin'),
    ('LUtils::MapChannelTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::Matrix', 'class', '', '() or (int) or (Vector, Vector, Vector) or (copy)',
     'addDiagonal addTranspose makeDiagonal makeDotProd makeIdentity makeInverse makeInverse0 '
     'makeOrthogonal makeOrthonormal makeTranspose makeZero rotate set setCol setRow'),
    ('LUtils::MatrixTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::MyInterpolatingInterface', 'abstract', 'PluginInterface', '() or (copy)',
     'getInterfaceID getInterfaceName getKeyFrameTime getNumKeyFrames getPlugin isIncremental'),
    ('LUtils::PluginTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::ProgressCallback', 'abstract', '', '', ''),
    ('LUtils::RegionDoneCallback', 'abstract', '', '', ''),
    ('LUtils::StringTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::TextureFloatInterface', 'class', '', '', ''),
    ('LUtils::TextureIntInterface', 'class', '', '', ''),
    ('LUtils::TextureInterface', 'class', '', '', ''),
    ('LUtils::TextureMatrixInterface', 'class', '', '', ''),
    ('LUtils::TextureTransformInterface', 'class', '', '', ''),
    ('LUtils::TextureVectorInterface', 'class', '', '', ''),
    ('LUtils::Transform', 'class', '', '() or (int) or (Matrix, Vector) or (copy)',
     'makeIdentity makeInverse makeZero transformVec'),
    ('LUtils::TransformTable', 'class', '', '(int)', 'setCount'),
    ('LUtils::LumoContext', 'class', '', '', ''),
    ('LUtils::LumoGlobalLightManager', 'abstract', 'Plugin', '() or (copy)',
     'evalDiffuse evalLight frameBegin frameEnd getRayContribution imageBegin imageEnd isGatheringPoint '
     'renderBegin renderEnd'),
    ('LUtils::LumoParameterList', 'class', '', '', ''),
    ('LUtils::LumoParameterListDesc', 'class', '', '', ''),
    ('LUtils::LumoPlugin', 'abstract', 'Plugin, LUtils::LumoPluginInterface', '', ''),
    ('LUtils::LumoPluginDesc', 'abstract', 'PluginDesc', '', ''),
    ('LUtils::LumoPluginHost', 'class', '', '', ''),
    ('LUtils::LumoPluginInterface', 'abstract', 'PluginInterface', '', 'setParameter'),
    ('LUtils::LumoPluginList', 'class', '', '', ''),
    ('LUtils::LumoPluginParameter', 'abstract', 'PluginBase', '', ''),
    ('LUtils::LumoRenderer', 'class', '', '', ''),
    ('LUtils::Vector', 'class', '', '() or (copy) or (float, float, float)',
     'getUnitVector getUnitVector0 length lengthSqr makeNormalized makeNormalized0 makeZero rotate set '
     'setSize'),
    ('LUtils::VectorRefList', 'class', '', '(copy) or (int)', 'freeMem size'),
    ('LUtils::VectorTable', 'class', '', '(int)', 'setCount'),
]

PARAMETER_TYPES = {
    "paramtype_int": 0, "paramtype_float": 1, "paramtype_double": 2, "paramtype_bool": 3, "paramtype_vector": 4,
    "paramtype_color": 5, "paramtype_acolor": 6, "paramtype_matrix": 7, "paramtype_transform": 8,
    "paramtype_string": 9, "paramtype_object": 10, "paramtype_texture": 11, "paramtype_list": 12,
    "paramtype_texture_float": 13, "paramtype_texture_int": 14, "paramtype_texture_vector": 15,
    "paramtype_texture_matrix": 16, "paramtype_texture_transform": 17, "paramtype_output_texture": 1000,
    "paramtype_output_texture_float": 1001, "paramtype_output_texture_int": 1002,
    "paramtype_output_texture_vector": 1003, "paramtype_output_texture_matrix": 1004,
    "paramtype_output_texture_transform": 1005, "paramtype_unspecified": 10000,
}


def python_type(name):
    o = PyLumo
    for part in name.split("::"):
        o = getattr(o, part)
    return o


def sample(kind):
    """A value of an argument kind of the catalogue."""
    values = {
        "int": lambda: 3, "float": lambda: 0.5, "double": lambda: 0.25, "bool": lambda: True, "str": lambda: "name",
        "PluginBase?": lambda: None, "Color": lambda: LUtils.Color(1, 0.5, 0),
        "AColor": lambda: LUtils.AColor(1, 0.5, 0, 1), "Vector": lambda: LUtils.Vector(1, 2, 3),
        "Matrix": lambda: LUtils.Matrix(1), "Transform": lambda: LUtils.Transform(1),
        "AnimatedFloat": lambda: LUtils.AnimatedFloat(True), "AnimatedInteger": lambda: LUtils.AnimatedInteger(False),
        "AnimatedTransform": lambda: LUtils.AnimatedTransform(True),
    }
    return values[kind]()


def argument_lists(form):
    """The argument lists a constructor form stands for (its optional
    trailing arguments left out and given)."""
    kinds = [k.strip() for k in form.strip("()").split(",") if k.strip()]
    required = [k for k in kinds if not k.startswith("[")]
    optional = [k.strip("[]") for k in kinds if k.startswith("[")]
    lists = [[sample(k) for k in required]]
    for i in range(len(optional)):
        lists.append(lists[0] + [sample(k) for k in optional[:i + 1]])
    return lists


def forms(row):
    return [f.strip() for f in row[3].split(" or ") if f.strip()]


def test_the_module_holds_every_type():
    assert len(CATALOGUE) + 1 == 91
    for name, kind, _, _, _ in CATALOGUE:
        assert isinstance(python_type(name), type), name
    assert isinstance(LUtils.LumoParameterType, type)


@pytest.mark.parametrize("row", CATALOGUE, ids=[r[0] for r in CATALOGUE])
def test_bases_and_methods(row):
    name, kind, bases, _, methods = row
    t = python_type(name)
    catalogue_bases = [python_type(b) for b in bases.split(", ") if b]
    assert all(b in t.__bases__ for b in catalogue_bases), (name, t.__bases__)
    assert all(b in t.__mro__ for b in catalogue_bases)
    missing = [m for m in methods.split() if not callable(getattr(t, m, None))]
    assert missing == [], name


@pytest.mark.parametrize("row", [r for r in CATALOGUE if r[1] != "namespace"], ids=lambda r: r[0])
def test_constructor_forms_taken_and_refused(app, row):
    t = python_type(row[0])
    if row[1] == "abstract":
        # Only a Python subclass of an abstract type can be made.
        with pytest.raises(TypeError):
            t()
        t = type("Sub" + t.__name__, (t,), {})
    made = None
    for form in forms(row):
        if form == "(copy)":
            continue
        for args in argument_lists(form):
            made = t(*args)
            assert isinstance(made, t), (row[0], form)
    if "(copy)" in forms(row):
        assert isinstance(t(made), t)
    if not forms(row):
        with pytest.raises(TypeError):
            t()
    for wrong in ((object(),), (object(),) * 5):
        with pytest.raises(TypeError):
            t(*wrong)


def test_the_enumeration():
    members = LUtils.LumoParameterType.__members__
    assert {k: int(v) for k, v in members.items()} == PARAMETER_TYPES
    for name, value in PARAMETER_TYPES.items():
        assert int(getattr(LUtils, name)) == value


STR_CASES = [
    (lambda: LUtils.Color(1, 0.5, 0), "LUtils::Color(1, 0.5, 0)"),
    (lambda: LUtils.Color(1.0 / 3.0, 1234567.0, -2.5e-7), "LUtils::Color(0.333333, 1.23457e+06, -2.5e-07)"),
    (lambda: LUtils.AColor(0.25, 1, 0, 0.5), "LUtils::AColor(0.25, 1, 0, 0.5) "),
    (lambda: LUtils.Vector(1.5, -2, 0), "LUtils::Vector(1.5, -2, 0) "),
    (lambda: LUtils.Matrix(1), "LUtils::Matrix([ 1, 0, 0 ], [ 0, 1, 0 ], [ 0, 0, 1 ] )"),
    (lambda: LUtils.Transform(LUtils.Matrix(1), LUtils.Vector(0.5, 2, -3)),
     "LUtils::Transform( LUtils::Matrix([ 1, 0, 0 ], [ 0, 1, 0 ], [ 0, 0, 1 ] ), LUtils::Vector( [ 0.5, 2, -3 ] ) ) "),
]


def test_str_texts():
    for make, text in STR_CASES:
        assert str(make()) == text


def test_str_texts_ignore_a_comma_locale(comma_locale):
    old = os.environ.get("LOCPATH")
    os.environ["LOCPATH"] = comma_locale["LOCPATH"]
    try:
        locale.setlocale(locale.LC_ALL, "comma")
        assert locale.localeconv()["decimal_point"] == ","
        for make, text in STR_CASES:
            assert str(make()) == text
    finally:
        locale.setlocale(locale.LC_ALL, "C")
        if old is None:
            del os.environ["LOCPATH"]
        else:
            os.environ["LOCPATH"] = old


def test_argument_rules(app):
    with pytest.raises(TypeError):
        LUtils.Color(1.0, 2.0)
    r = PyLumo.BasicLumoRenderer()
    for call in (r.show_vfb, r.use_lowThreadPriority):
        with pytest.raises(TypeError):
            call(1)
        call(False)
    with pytest.raises(TypeError):
        LUtils.AnimatedFloat(1)
    assert len(LUtils.IntTable(3)) == 3


def test_a_message_is_text_never_a_format():
    p = Lines()
    p.DumpMsg(0, 20000, "%n%s%x")
    p.DumpMsg(0, 20000, "%s and %d", "ignored", 3)
    # None is the null text: an empty line.
    p.DumpMsg(0, 20000, None)
    assert p.lines == ["%n%s%x", "%s and %d", ""]
    with pytest.raises(TypeError):
        p.DumpMsg(0, 20000, 5)


def test_none_is_the_null_path(app):
    r = PyLumo.BasicLumoRenderer()
    r.set_current_xml_path("/tmp/a.xml")
    r.set_current_xml_path(None)
    assert r.current_xml_path() == ""
    with pytest.raises(TypeError):
        r.set_current_xml_path(3)
