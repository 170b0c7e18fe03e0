// TexSampler: the data of the point being shaded (points, normals, the view
// direction, times, the material id, the camera transform) as twelve texture
// outputs. Each output is a member object answering one texture interface;
// it belongs to no plug-in of its own (getPlugin is null), reads only the
// context it is given and the renderer's frame data, and writes nothing, so
// render threads call it at once.
#pragma once

#include "lumo/lumo_plugin.h"
#include "plugins/sdk/params.h"
#include "utils/math/math.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {
class LumoFrameData;
class LumoRenderer;
} // namespace LUtils

namespace LumoTextures {

using LUtils::LumoContext;
using LUtils::Transform;
using LUtils::Vector;

// The renderer whose frame data an output reads when the context names none;
// set at frame begin.
struct SamplerFrame {
  LUtils::LumoRenderer *renderer = nullptr;
  // The frame data of rc's renderer, else of the frame's; null without either.
  const LUtils::LumoFrameData *frameData(const LumoContext &rc) const;
};

// The bases of the outputs: no plug-in, and the frame to read.
struct SamplerVectorOutput : LUtils::TextureVectorInterface {
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const SamplerFrame *frame = nullptr;
};
struct SamplerFloatOutput : LUtils::TextureFloatInterface {
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const SamplerFrame *frame = nullptr;
};

// Points: unbounded (1e18 each way).
struct PointTex : SamplerVectorOutput {
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override;
};
struct PointCameraTex : PointTex {
  Vector getTexVector(const LumoContext &rc) override;
};
// Directions: within the unit cube. The camera-space normal is the world
// normal times the matrix of the world-to-camera transform, not
// renormalised, so a scaling camera gives other lengths than 1.
struct NormalTex : SamplerVectorOutput {
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override;
};
struct NormalCameraTex : NormalTex {
  Vector getTexVector(const LumoContext &rc) override;
};
struct GNormalTex : NormalTex {
  Vector getTexVector(const LumoContext &rc) override;
};
struct ViewTex : NormalTex {
  Vector getTexVector(const LumoContext &rc) override;
};

struct CamToWorldTex : LUtils::TextureTransformInterface {
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  Transform getTexTransform(const LumoContext &rc) override;
  const SamplerFrame *frame = nullptr;
};

struct FrameTimeTex : SamplerFloatOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
};
struct RayTimeTex : SamplerFloatOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
};
// |N . D|; its bounds stay -1 to 1.
struct FacingRatioTex : SamplerFloatOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
};
// Exactly 0 on a front face and 1 on a back face.
struct FlippedNormalTex : SamplerFloatOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
};

// The material id the hit surface's shade data gives (EXT_SURFACE_INFO), 0
// without either.
struct MtlIDTex : LUtils::TextureIntInterface {
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  int getTexInt(const LumoContext &rc) override;
};

// A plug-in of outputs only; it answers EXT_LUMO_PLUGIN and no texture
// interface of its own.
class TexSampler : public LUtils::LumoPlugin {
public:
  explicit TexSampler(LUtils::LumoPluginDesc *desc);
  static void params(LumoSDK::Params<TexSampler> p);
  LUtils::PluginBase *getPlugin() override { return this; }
  void frameBegin(LUtils::LumoRenderer *renderer) override;

  PointTex point;
  PointCameraTex pointCamera;
  NormalTex normal;
  NormalCameraTex normalCamera;
  GNormalTex gnormal;
  CamToWorldTex camToWorld;
  ViewTex viewDir;
  FrameTimeTex frameTimeOut;
  RayTimeTex rayTime;
  FacingRatioTex facingRatio;
  MtlIDTex materialId;
  FlippedNormalTex flippedNormal;

private:
  SamplerFrame frame;
};

} // namespace LumoTextures
