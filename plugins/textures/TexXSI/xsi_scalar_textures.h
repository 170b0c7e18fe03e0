// The XSI scalar utilities, float textures of other textures: arithmetic of
// two inputs, a linear range remap, a displacement limit, the mean of a
// colour's channels and a pick among float textures by the hit's material id.
#pragma once

#include <vector>

#include "lumo/plugin_list.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/float_texture.h"

namespace LumoTextures {

// The shape of the float utilities: no bump gradient unless a type gives
// one. Members change only at frameBegin; evaluations read them on every
// render thread at once.
class XsiFloatTexture : public LumoFloatTexture {
public:
  explicit XsiFloatTexture(LumoPluginDesc *desc) : LumoFloatTexture(desc) {}
  Vector getTexFloatBumpGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }
};

class TexScalarMathBasic : public XsiFloatTexture {
public:
  explicit TexScalarMathBasic(LumoPluginDesc *desc) : XsiFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexScalarMathBasic> p);
  void frameBegin(LumoRenderer *renderer) override;

  using Operation = float (*)(float a, float b);
  // The operation of op, or null for an op without one.
  static Operation operation(int op);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  float limited(float r) const { return maxDisplacement != -1.0f && r > maxDisplacement ? maxDisplacement : r; }

  int op;
  TextureFloatInterface *input1, *input2;
  float maxDisplacement;
  Operation chosen = nullptr;
};

class TexInterpLinear : public XsiFloatTexture {
public:
  explicit TexInterpLinear(LumoPluginDesc *desc) : XsiFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexInterpLinear> p);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  TextureFloatInterface *input, *oldMin, *oldMax, *newMin, *newMax;
};

class TexDisplacacementRestrict : public XsiFloatTexture {
public:
  explicit TexDisplacacementRestrict(LumoPluginDesc *desc) : XsiFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexDisplacacementRestrict> p);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  TextureFloatInterface *inputTex;
  float maxDisplacement;
};

class TexColor2Scalar : public XsiFloatTexture {
public:
  explicit TexColor2Scalar(LumoPluginDesc *desc) : XsiFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexColor2Scalar> p);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  TextureInterface *color;
  TextureFloatInterface *mult;
  int useAlpha;
};

// The texture and id arrays are built at frameBegin, sized from the frame's
// `textures`, and freed at frameEnd.
class TexXSIMulti : public XsiFloatTexture {
public:
  explicit TexXSIMulti(LumoPluginDesc *desc) : XsiFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIMulti> p);
  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  bool isDisabled() const { return disabled; }

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;

private:
  // The entry for the hit's surface id, or -1 when none matches.
  int selected(const LumoContext &rc) const;

  LUtils::LumoPluginList textures;
  LumoSDK::Param idsList;
  std::vector<TextureFloatInterface *> inputs;
  std::vector<int> ids;
  bool disabled = true;
};

} // namespace LumoTextures
