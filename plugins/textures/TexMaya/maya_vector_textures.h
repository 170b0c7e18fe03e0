// Colours read as vectors: TexVectorToColor (a vector texture as a colour),
// TexVectorProduct (dot, cross, vector-matrix and point-matrix products) and
// TexDistanceBetween (the distance of two transformed points).
#pragma once

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/float_texture.h"

namespace LumoTextures {

using LUtils::TextureTransformInterface;

// Members change only at frameBegin; evaluation may run on every render
// thread at once. Each type's output is its own interface.
class TexVectorToColor : public LumoTexture {
public:
  explicit TexVectorToColor(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexVectorToColor> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  TextureVectorInterface *input;
};

// Operation codes of TexVectorProduct.
enum VectorOperation { vecNone = 0, vecDot = 1, vecCross = 2, vecMatrix = 3, vecPointMatrix = 4 };

// Unset inputs are (0, 0, 0), an unset transform the identity; an unknown
// operation gives (1, 0, 0). Vectors no longer than 1e-12 stay unnormalised.
class TexVectorProduct : public LumoTexture {
public:
  explicit TexVectorProduct(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexVectorProduct> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  int operation;
  TextureInterface *input1;
  TextureInterface *input2;
  TextureTransformInterface *transform;
  int normalize;
};

// Unset points are the origin, unset transforms the identity.
class TexDistanceBetween : public LumoFloatTexture {
public:
  explicit TexDistanceBetween(LumoPluginDesc *desc) : LumoFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexDistanceBetween> p);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  TextureInterface *point1;
  TextureInterface *point2;
  TextureTransformInterface *transform1;
  TextureTransformInterface *transform2;
};

} // namespace LumoTextures
