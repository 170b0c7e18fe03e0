// TexRemap: an input value, colour or its hue, saturation and value passed
// through curves given as parallel lists. A plain plug-in with a colour
// part (out_color) and a float part (out_value).
#include <algorithm>
#include <cmath>
#include <string>

#include "plugins/textures/TexRemap/remap_curve.h"
#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;
using LUtils::Color;

// Selects the path of the colour output only; the float output runs input_value through the float
// curve whatever the type.
enum RemapType { remapValue = 0, remapColor = 1, remapHsv = 2 };
// The curves in the order they are rebuilt.
enum RemapCurveIndex { curveFloat, curveColor, curveRed, curveGreen, curveBlue, curveHue, curveSaturation, curveValue };
constexpr int remapCurveCount = 8;
// Relative and absolute widening of the scaled bounds, applied in scaledPair.
constexpr float remapRoundingMargin = 1e-6f;

// A curve's three list parameters.
struct CurveLists {
  LumoSDK::Animated<float> positions;
  LumoSDK::Animated<float> values;  // float curves
  LumoSDK::Param colors;            // the colour curve
  LumoSDK::Animated<int> types;
  // params registers either values or colors for a given curve, so the first one that has a
  // parameter is the list to read.
  LUtils::LumoPluginParameter *valueList() { return values.param.get() ? values.param.get() : colors.get(); }
};

// Declared ahead because the float part points back to its plug-in; the part's methods that use
// the pointer are defined after the class is complete.
class TexRemap;

// The float part (out_value): a part of its own so that the two outputs are
// two members of the instance.
struct RemapFloatPart : TextureFloatInterface {
  LUtils::PluginBase *getPlugin() override;
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }
  // Set by the TexRemap constructor and not owned. The methods dereference it without a check.
  TexRemap *owner = nullptr;
};

// frameBegin turns the parameter lists into curves; during rendering the getters only read them.
// Each evaluation goes the same way: input, norm to the curve's axis, curve, scale to the output
// range. The bounds methods follow that path with intervals, so a change to one side has to be
// repeated in the other.
class TexRemap : public LUtils::LumoPlugin, public TextureInterface {
public:
  explicit TexRemap(LumoPluginDesc *desc) : LumoPlugin(desc) { floatPart.owner = this; }
  static void params(LumoSDK::Params<TexRemap> p) {
    using T = TexRemap;
    p.add("type", &T::type, 0, "type of conversion: 0:RemapValue, 1:RemapColor, 2:RemapHSV.");
    p.add("input_value", &T::inputValue);
    p.add("input_color", &T::inputColor);
    p.add("input_min", &T::inputMin, 0.0f);
    p.add("input_max", &T::inputMax, 1.0f);
    p.add("output_min", &T::outputMin, 0.0f);
    p.add("output_max", &T::outputMax, 1.0f);
    curve(p.in(&T::floatLists), "float", "positions of the given float values", "the given float values",
          "interpolation types for the floats");
    p.in(&T::colorLists).add("color_positions", &CurveLists::positions, 0.0f, "the given float values");
    p.in(&T::colorLists).add("color_colors", &CurveLists::colors, LumoSDK::valueOf(LUtils::paramtype_texture),
                             "the given colors");
    p.in(&T::colorLists).add("color_types", &CurveLists::types, 0, "interpolation types for the colors");
    // Paired by index with members below; both arrays must keep the same order, or a channel's
    // rows would fill another channel's lists.
    const char *channels[] = {"red", "green", "blue", "hue", "saturation", "value"};
    CurveLists T::*members[] = {&T::redLists, &T::greenLists, &T::blueLists,
                                &T::hueLists, &T::saturationLists, &T::valueLists};
    for (int c = 0; c < 6; c++) {
      const std::string n = channels[c];
      const std::string positions = "positions of the given values for the " + n + " channel";
      const std::string values = "the given values for the " + n + " channel";
      const std::string types = "interpolation types for the " + n + " channel";
      curve(p.in(members[c]), n, positions, values, types);
    }
    p.add("alpha_from_intensity", &T::alphaFromIntensity, false,
          "If true, the resulting alpha is the color intensity; otherwise the alpha is taken from the colors");
    p.output("out_value", &T::floatPart, "the output color, depending on input_value and color params");
    p.output<TextureInterface>("out_color",
                               "the output value, depending on input_value/input_color and float params");
  }

  PluginBase *getPlugin() override { return this; }
  // Hands out two different objects: the plug-in itself for the colour and its member floatPart
  // for the float. Other ids go to the base class.
  PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_TEXTURE) return static_cast<TextureInterface *>(this);
    if (id == LUtils::EXT_TEXTURE_FLOAT) return &floatPart;
    return LumoPlugin::newInterface(id);
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPlugin::frameBegin(renderer);
    if (std::fabs(inputMin - inputMax) < 1e-6f) inputMax = inputMin + 1e-6f;
    const double t = frameTime(renderer);
    // lists and curves share the RemapCurveIndex order. Only the colour curve is built with colour
    // keys. All eight are rebuilt whatever the type, as the float output needs its curve in every
    // mode.
    for (int c = 0; c < remapCurveCount; c++)
      curves[c].build(lists[c]->positions.param.get(), lists[c]->valueList(), lists[c]->types.param.get(),
                      c == curveColor, t);
  }

  // An unset input_value reads as 0, which is still normalised and looked up, so the result is the
  // curve's value at that point and not simply 0.
  float valueAt(const LumoContext &rc) const { return scale(curves[curveFloat].evalFloat(rc, norm(inputOr(rc)))); }
  void valueBounds(float &min, float &max) const { scaledRange(curves[curveFloat], min, max); }

  // An unknown type leaves the opaque black set here, and the alpha option below still applies to
  // it.
  AColor getTexColor(const LumoContext &rc) override {
    AColor r(0.0f, 0.0f, 0.0f, 1.0f);
    switch (type) {
    case remapValue: {
      const AColor c = curves[curveColor].evalColor(rc, norm(inputOr(rc)));
      // In this mode the alpha comes from the colour curve and is scaled to the output range like
      // the other channels.
      r = AColor(scale(c.color.r), scale(c.color.g), scale(c.color.b), scale(c.alpha));
      break;
    }
    case remapColor: {
      const AColor c = inputColorAt(rc);
      // The three channels share one input range and one output range but have a curve each; the
      // alpha of the input is passed on untouched.
      const float red = scale(curves[curveRed].evalFloat(rc, norm(c.color.r)));
      const float green = scale(curves[curveGreen].evalFloat(rc, norm(c.color.g)));
      const float blue = scale(curves[curveBlue].evalFloat(rc, norm(c.color.b)));
      r = AColor(red, green, blue, c.alpha);
      break;
    }
    case remapHsv: {
      const AColor c = inputColorAt(rc), hsv = remapRgbToHsv(c);
      // Black arrives with hue -1/360. With the default input range that stays slightly below 0,
      // so a first key at 0 answers for it.
      const float h = scale(curves[curveHue].evalFloat(rc, norm(hsv.color.r)));
      const float s = scale(curves[curveSaturation].evalFloat(rc, norm(hsv.color.g)));
      const float v = scale(curves[curveValue].evalFloat(rc, norm(hsv.color.b)));
      // The curve results are scaled before the conversion back, so an output range other than 0
      // to 1 also changes the hue; hues beyond a full turn wrap in remapHsvToRgb.
      r = remapHsvToRgb(AColor(h, s, v, c.alpha));
      break;
    }
    default: break;
    }
    // Done last, so the intensity is that of the remapped colour and not of the input.
    if (alphaFromIntensity) r.alpha = intensity(r);
    return r;
  }

  void getTexColorBounds(AColor &min, AColor &max) override {
    min = max = AColor(0.0f, 0.0f, 0.0f, 1.0f);
    switch (type) {
    case remapValue: {
      // Inverted on purpose: the first value merged in replaces both ends. colorRange always
      // merges at least one, the empty curve's (0, 0, 0, 1) included.
      AColor lo(1e18f, 1e18f, 1e18f, 1e18f), hi(-1e18f, -1e18f, -1e18f, -1e18f);
      curves[curveColor].colorRange(lo, hi);
      for (int c = 0; c < 4; c++) scaledPair(channel(lo, c), channel(hi, c), channel(min, c), channel(max, c));
      break;
    }
    case remapColor:
      // Relies on curveRed, curveGreen and curveBlue being consecutive in the enum.
      for (int c = 0; c < 3; c++) scaledRange(curves[curveRed + c], min.color[c], max.color[c]);
      inputAlphaRange(min.alpha, max.alpha);
      break;
    case remapHsv: hsvBounds(min, max); break;
    default: break;
    }
    // Must follow the switch, since it overwrites the alpha with a value taken from the finished
    // colour channels, as getTexColor does.
    if (alphaFromIntensity) {
      min.alpha = intensity(min);
      max.alpha = intensity(max);
    }
  }
  Vector getTexColorBumpGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  // A float curve's rows: positions, values, types. Registration copies the
  // texts.
  static void curve(LumoSDK::Params<CurveLists> p, const std::string &name, const std::string &positionsHelp,
                    const std::string &valuesHelp, const std::string &typesHelp) {
    // The name is the prefix of the three rows: "red" gives red_positions, red_values and
    // red_types.
    p.add((name + "_positions").c_str(), &CurveLists::positions, 0.5f, positionsHelp.c_str());
    p.add((name + "_values").c_str(), &CurveLists::values, 0.0f, valuesHelp.c_str());
    p.add((name + "_types").c_str(), &CurveLists::types, 0, typesHelp.c_str());
  }

  float inputOr(const LumoContext &rc) const { return inputValue ? inputValue->getTexFloat(rc) : 0.0f; }
  // An unset input_color is opaque black, the same default inputAlphaRange starts from.
  AColor inputColorAt(const LumoContext &rc) const {
    return inputColor ? inputColor->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 1.0f);
  }
  // Not clamped; values outside the input range are caught by the end keys of the curve. With
  // input_min 0 and input_max 255, 51 becomes 0.2. A reversed range works too: from 1 to 0, 0.25
  // becomes 0.75.
  float norm(float a) const { return (a - inputMin) / (inputMax - inputMin); }
  // Maps 0 to output_min and 1 to output_max without clamping, so curve values above 1 go past the
  // end. With a range of 2 to 4, 0.25 gives 1.5 + 1 = 2.5.
  float scale(float e) const { return (1.0f - e) * outputMin + outputMax * e; }
  static float &channel(AColor &c, int i) { return i < 3 ? c.color[i] : c.alpha; }

  // Widened by a few units of rounding: interpolating and scaling in single
  // precision may step that far past the scaled ends.
  void scaledPair(float lo, float hi, float &min, float &max) const {
    // A reversed output range swaps the ends, hence the sorting below. With lo = 0, hi = 1 and an
    // output from 1 to 0, a is 1 and b is 0, so the bounds are 0 and 1 before widening.
    const float a = scale(lo), b = scale(hi);
    min = std::min(a, b);
    max = std::max(a, b);
    min -= remapRoundingMargin * (1.0f + std::fabs(min));
    max += remapRoundingMargin * (1.0f + std::fabs(max));
  }
  void scaledRange(const RemapCurve &curve, float &min, float &max) const {
    // Inverted start values, replaced by the first value floatRange merges; an empty curve merges
    // 0, so they do not survive.
    float lo = 1e18f, hi = -1e18f;
    curve.floatRange(lo, hi);
    scaledPair(lo, hi, min, max);
  }
  // The input's alpha passes through unscaled.
  void inputAlphaRange(float &min, float &max) const {
    AColor lo(0.0f, 0.0f, 0.0f, 1.0f), hi = lo;
    if (inputColor) inputColor->getTexColorBounds(lo, hi);
    // The result contains at least [0, 1] and grows only when the input's own bounds reach
    // further.
    min = std::min(0.0f, lo.alpha);
    max = std::max(1.0f, hi.alpha);
  }
  // Every channel of the hsv colour is v or v·(1 - s·x) with x in [0, 1].
  void hsvBounds(AColor &min, AColor &max) const {
    // The hue is left out because it only decides which channel receives which of the products.
    // With v in [0.5, 1] and s in [0, 0.5], s·x lies in [0, 0.5], 1 - s·x in [0.5, 1], and the
    // product in [0.25, 1].
    float v0, v1, s0, s1, a, b, lo, hi;
    scaledRange(curves[curveValue], v0, v1);
    scaledRange(curves[curveSaturation], s0, s1);
    productInterval(s0, s1, 0.0f, 1.0f, a, b);
    productInterval(v0, v1, 1.0f - b, 1.0f - a, lo, hi);
    // Joins in v itself, which one channel carries unchanged.
    lo = std::min(lo, v0);
    hi = std::max(hi, v1);
    min = AColor(lo, lo, lo, 0.0f);
    max = AColor(hi, hi, hi, 1.0f);
    // Replaces the 0 and 1 just stored as alpha, because the hsv path keeps the input's alpha.
    inputAlphaRange(min.alpha, max.alpha);
  }

  // The members down to the curve lists, and alphaFromIntensity, have no initialiser here; they
  // are the targets of the rows registered in params.
  int type;
  TextureFloatInterface *inputValue;
  TextureInterface *inputColor;
  float inputMin, inputMax, outputMin, outputMax;
  CurveLists floatLists, colorLists, redLists, greenLists, blueLists, hueLists, saturationLists, valueLists;
  // Must list the members in RemapCurveIndex order, since frameBegin uses one index for both lists
  // and curves.
  CurveLists *const lists[remapCurveCount] = {&floatLists, &colorLists,      &redLists,       &greenLists,
                                              &blueLists,  &hueLists,        &saturationLists, &valueLists};
  int alphaFromIntensity;
  // Written in frameBegin and only read by the getters, so they hold the keys of the last frame
  // begun.
  RemapCurve curves[remapCurveCount];
  RemapFloatPart floatPart;
};

LUtils::PluginBase *RemapFloatPart::getPlugin() { return owner; }
float RemapFloatPart::getTexFloat(const LumoContext &rc) { return owner->valueAt(rc); }
void RemapFloatPart::getTexFloatBounds(float &min, float &max) { owner->valueBounds(min, max); }

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexRemap, "TexRemap", 200704170, "Remap Texture plugin for Lumo");
