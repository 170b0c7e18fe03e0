// PyLumo: keyframed values, the keyframed parameters and the interpolating
// interface, whose key-frame operations a Python subclass may reimplement.
#include "frontend/anim/animated_params.h"
#include "python/pylumo.h"
#include "python/pylumo_override.h"

namespace pylumo {

using namespace LUtils;

namespace {

// The interface's own operations have no body: without a Python
// reimplementation a value has no keys.
class NoKeys : public MyInterpolatingInterface {
public:
  // Declaring the constructor below suppresses the implicit default one, so it is asked for
  // explicitly.
  NoKeys() = default;
  // Interpolating's copying constructor passes its source to Base; there is nothing to copy from
  // an interface, so the argument is ignored.
  explicit NoKeys(const MyInterpolatingInterface &) {}
  int getNumKeyFrames() override { return 0; }
  double getKeyFrameTime(int) override { return 0.0; }
};

// Native callers of the key-frame operations reach the reimplementation of
// a Python subclass of Registered, else Base's body.
template <class Registered, class Base = Registered> class Interpolating : public Base {
public:
  using Base::Base;
  // Inherited constructors leave out the base's copy constructor, so copying from a plain
  // Registered must be spelled out here; the init_alias forms taking a const Param & rely on it.
  explicit Interpolating(const Registered &other) : Base(other) {}

  int getNumKeyFrames() override {
    int n = 0;
    // The qualified Base call skips virtual dispatch; an unqualified one would come straight back
    // here and recurse without end.
    return overrideResult(&n, self(), "getNumKeyFrames") ? n : Base::getNumKeyFrames();
  }
  double getKeyFrameTime(int i) override {
    double t = 0.0;
    // The index goes to Python as given, with no range check at this level.
    return overrideResult(&t, self(), "getKeyFrameTime", i) ? t : Base::getKeyFrameTime(i);
  }

private:
  // Converts the adapter to the class registered with Python, which is the type the override
  // lookup is handed.
  const Registered *self() const { return this; }
};

int isIncremental(MyInterpolatingInterface &i) { return i.isIncremental() ? 1 : 0; }

template <class V> void bindValue(LUtilsClass &lutils, const char *name) {
  py::class_<V>(lutils, name)
      .def(py::init<bool>(), py::arg("interpolate").noconvert())
      .def("GetValue", &V::GetValue)
      .def("SetValue", &V::SetValue);
}

// The parameter over values V and its Def form, each with Python's bases.
template <class V, class Def, class... DefBases>
py::class_<Def, Interpolating<Def>, BaseAnimatedParamInterface<V>, DefBases...>
bindParams(LUtilsClass &lutils, const char *param, const char *def) {
  using Param = BaseAnimatedParamInterface<V>;
  // Registered before Def, because pybind11 needs a base class known before a class derived from
  // it. init_alias builds the Interpolating adapter even when Python does not subclass the
  // parameter.
  py::class_<Param, Interpolating<Param>, LumoPluginParameter, MyInterpolatingInterface>(lutils, param)
      .def(py::init_alias<const char *, const V &>())
      .def(py::init_alias<const Param &>());
  py::class_<Def, Interpolating<Def>, Param, DefBases...> d(lutils, def);
  d.def(py::init_alias<const char *, const V &>());
  // Returned so that a caller can chain further methods, as the transform case in bindAnimated
  // does.
  return d;
}

} // namespace

void bindAnimated(py::module_ &, LUtilsClass &lutils) {
  bindValue<AnimatedFloat>(lutils, "AnimatedFloat");
  bindValue<AnimatedInteger>(lutils, "AnimatedInteger");
  bindValue<AnimatedTransform>(lutils, "AnimatedTransform");

  using PyInterpolating = Interpolating<MyInterpolatingInterface, NoKeys>;
  // Has to precede the bindParams calls, since every parameter class names this interface as a
  // base.
  py::class_<MyInterpolatingInterface, PyInterpolating, PluginInterface> interpolating(lutils,
                                                                                       "MyInterpolatingInterface");
  initAbstract<PyInterpolating>(interpolating);
  interpolating.def("getInterfaceID", &MyInterpolatingInterface::getInterfaceID)
      .def("getInterfaceName", &MyInterpolatingInterface::getInterfaceName)
      .def("getPlugin", &MyInterpolatingInterface::getPlugin, py::return_value_policy::reference)
      .def("getNumKeyFrames", &MyInterpolatingInterface::getNumKeyFrames)
      .def("getKeyFrameTime", &MyInterpolatingInterface::getKeyFrameTime)
      .def("isIncremental", &isIncremental);

  bindParams<AnimatedFloat, DefAnimatedFloatParam>(lutils, "AnimatedFloatParam", "DefAnimatedFloatParam");
  bindParams<AnimatedInteger, DefAnimatedIntParam>(lutils, "AnimatedIntParam", "DefAnimatedIntParam");
  bindParams<AnimatedTransform, DefAnimatedTransformParam, TextureTransformInterface>(lutils, "AnimatedTransformParam",
                                                                                      "DefAnimatedTransformParam")
      .def("getTexTransform", &texTransform);
}

} // namespace pylumo
