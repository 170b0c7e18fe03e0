"""Python subclasses answering native callers: global light managers in a
render (their evaluations on the render threads, errors printed and read
as black, the objects lent for one call), the interpolating interface and
the keyframed parameters."""

import pathlib
import threading

import pytest

import PyLumo
from conftest import run_loop_until
from Tormak import lumorender

LUtils = PyLumo.LUtils
SCENE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "scene.xml"
EXT_INTERPOLATING = 0xBABADED00001


def rgb(c):
    return (c.r, c.g, c.b)


class ChoosingRenderer(PyLumo.BasicLumoRenderer):
    """A renderer whose renders use the light manager it was given."""

    def __init__(self, manager):
        PyLumo.BasicLumoRenderer.__init__(self)
        self.manager = manager

    def get_global_light_manager(self):
        return self.manager


def render_example(app, plugin_mask, manager, size=(16, 12)):
    """Renders the example scene, small, with the manager; returns when the
    render has finished."""
    r = ChoosingRenderer(manager)
    r.setup_vfb(0)
    archive = lumorender.LumoArchiveRenderer()
    assert r.load_library(plugin_mask)
    archive.lumo_renderer = r
    archive.setupDRRenderFromArchive(str(SCENE))
    output = archive.find("SettingsOutput")
    keep = [LUtils.DefIntParam("img_width", size[0]), LUtils.DefIntParam("img_height", size[1])]
    for p in keep:
        assert output.setParameter(p) == 1
    done = []
    r.set_render_finished_callback(lambda: done.append(True))
    r.render()
    assert run_loop_until(app, lambda: done)
    return r


class Watching(LUtils.DefaultGlobalLightManager):
    """Records the threads and hooks the core calls it with; asks its own
    evalDiffuse through the native call (the core asks it only where GI is
    on) and reads the parameters' textures at the lent context."""

    def __init__(self, textures):
        LUtils.DefaultGlobalLightManager.__init__(self)
        self.threads = {"evalLight": set(), "evalDiffuse": set(), "isGatheringPoint": set(),
                        "getRayContribution": set()}
        self.hooks = []
        self.textures = textures
        self.read = []
        self.answers = set()
        self.contributions = set()
        self.context = self.renderer = None
        self.lock = threading.Lock()

    def seen(self, name):
        with self.lock:
            self.threads[name].add(threading.get_ident())

    def evalLight(self, rc, brdf):
        self.seen("evalLight")
        answer = rgb(LUtils.DefaultGlobalLightManager.evalDiffuse(self, rc))
        contribution = rgb(LUtils.DefaultGlobalLightManager.getRayContribution(self, rc))
        with self.lock:
            self.answers.add(answer)
            self.contributions.add(contribution)
            if not self.read:
                self.read = [read(rc) for read in self.textures]
                self.context = rc
        # Inside the reimplementation the class's own operation is the
        # core's body.
        return LUtils.DefaultGlobalLightManager.evalLight(self, rc, brdf)

    def evalDiffuse(self, rc):
        self.seen("evalDiffuse")
        base = rgb(LUtils.DefaultGlobalLightManager.evalDiffuse(self, rc))
        return LUtils.Color(0.25, 0.5, 0.75 + base[2])

    def isGatheringPoint(self, rc):
        self.seen("isGatheringPoint")
        return LUtils.DefaultGlobalLightManager.isGatheringPoint(self, rc)

    def getRayContribution(self, rc):
        self.seen("getRayContribution")
        return LUtils.Color(0.5, 0.5, 0.5)

    def hook(self, name, renderer):
        self.hooks.append((name, isinstance(renderer, LUtils.LumoRenderer)))
        # The core's bodies (frameBegin collects the lights).
        getattr(LUtils.DefaultGlobalLightManager, name)(self, renderer)
        self.renderer = renderer

    def renderBegin(self, renderer):
        self.hook("renderBegin", renderer)

    def frameBegin(self, renderer):
        self.hook("frameBegin", renderer)

    def imageBegin(self, renderer):
        self.hook("imageBegin", renderer)

    def imageEnd(self, renderer):
        self.hook("imageEnd", renderer)

    def frameEnd(self, renderer):
        self.hook("frameEnd", renderer)

    def renderEnd(self, renderer):
        self.hook("renderEnd", renderer)


def test_a_subclass_installed_in_a_render_answers_the_render_threads(app, plugin_mask):
    animated = LUtils.AnimatedTransform(True)
    animated.SetValue(LUtils.Transform(LUtils.Matrix(2), LUtils.Vector(1, 2, 3)), 0.0)
    params = [LUtils.DefRealParam("f", 0.75), LUtils.DefColorParam("c", LUtils.Color(0.5, 0.25, 1)),
              LUtils.DefIntParam("i", 7), LUtils.DefAnimatedTransformParam("t", animated)]
    manager = Watching([
        lambda rc: params[0].getTexFloat(rc),
        lambda rc: rgb(params[1].getTexColor(rc).color),
        lambda rc: params[2].getTexInt(rc),
        lambda rc: params[3].getTexTransform(rc).offs.z,
    ])
    render_example(app, plugin_mask, manager)
    for name, threads in manager.threads.items():
        assert threads and threading.get_ident() not in threads, name
    assert manager.answers == {(0.25, 0.5, 0.75)} and manager.contributions == {(0.5, 0.5, 0.5)}
    # One frame of one image, each hook given the renderer.
    assert manager.hooks == [(name, True) for name in
                             ("renderBegin", "frameBegin", "imageBegin", "imageEnd", "frameEnd", "renderEnd")]
    assert manager.read == [0.75, (0.5, 0.25, 1.0), 7, 3.0]
    # What was lent for a call refuses use once the call has returned.
    for use in (lambda: LUtils.DefaultGlobalLightManager.frameBegin(manager, manager.renderer),
                lambda: LUtils.DefaultGlobalLightManager.evalDiffuse(manager, manager.context),
                lambda: params[0].getTexFloat(manager.context)):
        with pytest.raises(RuntimeError):
            use()


class Raising(LUtils.LumoGlobalLightManager):
    """evalDiffuse raises; evalLight asks it through the native call, so the
    answer the render threads get is seen."""

    def __init__(self):
        LUtils.LumoGlobalLightManager.__init__(self)
        self.answers = []

    def evalDiffuse(self, rc):
        raise ArithmeticError("no diffuse light here")

    def evalLight(self, rc, brdf):
        if len(self.answers) < 4:
            self.answers.append(rgb(LUtils.LumoGlobalLightManager.evalDiffuse(self, rc)))
        return LUtils.Color(1, 1, 1)

    def isGatheringPoint(self, rc):
        return "not a number"


def test_a_raising_or_unconvertible_reimplementation_reads_zero_and_is_printed(app, plugin_mask, capfd):
    manager = Raising()
    render_example(app, plugin_mask, manager, (8, 6))
    err = capfd.readouterr().err
    assert manager.answers and set(manager.answers) == {(0.0, 0.0, 0.0)}
    assert "ArithmeticError: no diffuse light here" in err
    assert "TypeError" in err and "isGatheringPoint" in err


def test_the_renderers_own_manager(app):
    r = PyLumo.BasicLumoRenderer()
    m = r.get_global_light_manager()
    assert type(m) is LUtils.DefaultGlobalLightManager and isinstance(m, PyLumo.Plugin)
    del r  # the handle keeps the renderer
    for info in (m.getIrradianceMapInfo, m.getGlobalPhotonMapInfo, m.getCausticsPhotonMapInfo, m.getLightCacheInfo):
        assert info() == (0, 0)
    assert m.resetIrradianceMap() == 1
    m.resetPhotonMaps()
    m.resetLightCache()
    assert (m.saveIrradianceMap(0, "/nonexistent/x"), m.saveGlobalPhotonMap("x"), m.saveCausticsPhotonMap("x"),
            m.saveLightCache("x")) == (0, 0, 0, 0)
    m.frameBegin(None)
    m.frameEnd(None)


def three_keys(kind=LUtils.AnimatedFloat, interpolate=True):
    a = kind(interpolate)
    for t, v in ((0.5, 1), (0.0, 2), (1.25, 4)):
        a.SetValue(v, t)
    return a


@pytest.mark.parametrize("cls", [LUtils.AnimatedFloatParam, LUtils.DefAnimatedFloatParam])
def test_an_animated_parameter_answers_its_keys(cls):
    p = cls("keys", three_keys())
    assert p.getName() == "keys"
    assert p.getNumKeyFrames() == 3
    assert [p.getKeyFrameTime(i) for i in range(3)] == [0.0, 0.5, 1.25]
    assert p.getKeyFrameTime(3) == -1.0 and p.isIncremental() == 1
    assert cls("held", three_keys(interpolate=False)).isIncremental() == 0


def test_keyed_values_and_their_parameters():
    a = three_keys()
    assert a.GetValue(0.25) == 1.5 and a.GetValue(2.0) == 4
    i = three_keys(LUtils.AnimatedInteger, False)
    p = LUtils.DefAnimatedIntParam("i", i)
    assert p.getInt(0, 0.75) == 1 and p.getInt(0, 1.25) == 4
    f = LUtils.DefAnimatedFloatParam("f", a)
    a.SetValue(100, 3.0)  # the parameter keeps its own copy
    assert f.getNumKeyFrames() == 3 and f.getFloat(0, 0.25) == 1.5
    copy = LUtils.AnimatedFloatParam(LUtils.AnimatedFloatParam("f", a))
    assert copy.getNumKeyFrames() == 4 and copy.getName() == "f"
    # The Def forms are their own interpolating interface.
    assert f.newInterface(EXT_INTERPOLATING).getNumKeyFrames() == 3
    assert LUtils.AnimatedFloatParam("plain", a).newInterface(EXT_INTERPOLATING) is None


class Keys(LUtils.MyInterpolatingInterface):
    def __init__(self, answer):
        LUtils.MyInterpolatingInterface.__init__(self)
        self.answer = answer

    def getNumKeyFrames(self):
        return self.answer()

    def getKeyFrameTime(self, i):
        return 0.5 * i


class Shifted(LUtils.DefAnimatedFloatParam):
    def getKeyFrameTime(self, i):
        # The native body through the base class, then moved.
        return LUtils.DefAnimatedFloatParam.getKeyFrameTime(self, i) + 10


def native_count(o):
    """The key count as a native caller gets it (the interface's own
    operation, called from outside the reimplementation)."""
    return LUtils.MyInterpolatingInterface.getNumKeyFrames(o)


def test_the_interpolating_interface_reaches_python(capfd):
    assert native_count(Keys(lambda: 5)) == 5
    assert LUtils.MyInterpolatingInterface.getKeyFrameTime(Keys(lambda: 5), 3) == 1.5
    assert native_count(type("NoKeys", (LUtils.MyInterpolatingInterface,), {})()) == 0
    s = Shifted("s", three_keys())
    assert LUtils.MyInterpolatingInterface.getKeyFrameTime(s, 1) == 10.5
    assert native_count(s) == 3
    for answer, error in ((lambda: 1 / 0, "ZeroDivisionError"), (lambda: "three", "TypeError")):
        assert native_count(Keys(answer)) == 0
        assert error in capfd.readouterr().err


def test_system_exit_in_a_reimplementation_does_not_end_the_process(capfd):
    def leave():
        raise SystemExit(3)

    assert native_count(Keys(leave)) == 0
    assert "SystemExit" in capfd.readouterr().err


class Helped(LUtils.DefaultGlobalLightManager):
    """Reimplementations that reach the class's own operation through a
    helper, not from the reimplementation itself."""

    def __init__(self):
        LUtils.DefaultGlobalLightManager.__init__(self)
        self.calls = []

    def body(self, name, *args):
        return getattr(LUtils.DefaultGlobalLightManager, name)(self, *args)

    def frameEnd(self, renderer):
        self.calls.append("frameEnd")
        self.body("frameEnd", renderer)


class HelpedKeys(LUtils.MyInterpolatingInterface):
    def count(self):
        return LUtils.MyInterpolatingInterface.getNumKeyFrames(self)

    def getNumKeyFrames(self):
        return self.count() + 1


def test_the_own_operation_from_a_helper_runs_the_native_body(capfd):
    m = Helped()
    LUtils.DefaultGlobalLightManager.frameEnd(m, None)
    assert m.calls == ["frameEnd"]
    # The interface's own body has no keys; the reimplementation adds one.
    assert native_count(HelpedKeys()) == 1
    assert "RecursionError" not in capfd.readouterr().err
