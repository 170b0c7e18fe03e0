// TexVectorOp: two vector textures, each scaled by a float texture, combined
// into a dot and a cross product, a sum, a difference, the scaled vectors and
// the components of the first. The plug-in itself is no texture: it answers
// EXT_LUMO_PLUGIN only.
#pragma once

#include "lumo/lumo_plugin.h"
#include "plugins/sdk/params.h"
#include "plugins/textures/TexSampler/operator_inputs.h"

namespace LumoTextures {

// The inputs as the last frame begin cached them; null while unset (a zero
// vector, a multiplier of 1).
struct VectorOpInputs {
  TextureVectorInterface *vectorA = nullptr;
  TextureVectorInterface *vectorB = nullptr;
  TextureFloatInterface *multA = nullptr;
  TextureFloatInterface *multB = nullptr;
};

// One scaled vector, v * m.
struct ScaledVector {
  TextureVectorInterface *VectorOpInputs::*vector;
  TextureFloatInterface *VectorOpInputs::*mult;
};

using VectorOpVector = OperatorOutput<TextureVectorInterface, VectorOpInputs>;
using VectorOpFloat = OperatorOutput<TextureFloatInterface, VectorOpInputs>;

// result_a and result_b.
struct MulTex : VectorOpVector {
  explicit MulTex(ScaledVector s) : side(s) {}
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override;
  Vector getTexVectorBumpGradient(const LumoContext &rc) override;
  ScaledVector side;
};
struct AddTex : VectorOpVector {
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override;
  Vector getTexVectorBumpGradient(const LumoContext &rc) override;
};
struct SubTex : VectorOpVector {
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override;
  Vector getTexVectorBumpGradient(const LumoContext &rc) override;
};
// The products are formed in double; their bounds take each component's
// range apart, so they hold every value of the input ranges.
struct DotProdTex : VectorOpFloat {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
};
struct CrossProdTex : VectorOpVector {
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override;
};
// One component of the first scaled vector (0 x, 1 y, 2 z).
struct ComponentTex : VectorOpFloat {
  explicit ComponentTex(int i) : axis(i) {}
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
  int axis;
};

class TexVectorOp : public LUtils::LumoPlugin {
public:
  explicit TexVectorOp(LUtils::LumoPluginDesc *desc);
  static void params(LumoSDK::Params<TexVectorOp> p);
  LUtils::PluginBase *getPlugin() override { return this; }

  VectorOpInputs inputs;
  DotProdTex dotProduct;
  CrossProdTex crossProduct;
  AddTex sum;
  SubTex difference;
  MulTex resultA{{&VectorOpInputs::vectorA, &VectorOpInputs::multA}};
  MulTex resultB{{&VectorOpInputs::vectorB, &VectorOpInputs::multB}};
  ComponentTex x{0}, y{1}, z{2};
};

} // namespace LumoTextures
