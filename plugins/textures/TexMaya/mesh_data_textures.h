// Textures that read what the core knows of the hit: TexMeshVertexColor
// (per-vertex colours and alphas over the hit triangle, from list
// parameters) and TexUVWGenToTexture (a generator's uvw as a colour).
#pragma once

#include "plugins/textures/base/common_texture.h"
#include "utils/containers/ref_list.h"

namespace LumoTextures {

// faces holds three indices into colors and alphas per triangle. The lists
// are this texture's own copies or shared references, taken at frameBegin
// and dropped at frameEnd; render threads only read them. Every index, the
// hit's face index included, is checked against the list it reads: a corner
// that falls outside is black with alpha 1.
class TexMeshVertexColor : public LumoTexture {
public:
  explicit TexMeshVertexColor(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexMeshVertexColor> p);

  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

  int colorCount() const { return colors.count; }
  int alphaCount() const { return alphas.count; }
  int faceCount() const { return faces.count; }

private:
  LumoSDK::Param colorsParam;
  LumoSDK::Param alphasParam;
  LumoSDK::Param facesParam;
  LUtils::ColorRefList colors;
  LUtils::FloatRefList alphas;
  LUtils::IntRefList faces;
};

// (0, 0, 0, 1) without a generator or where it maps nothing.
class TexUVWGenToTexture : public LumoTexture {
public:
  explicit TexUVWGenToTexture(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexUVWGenToTexture> p);

  void frameBegin(LumoRenderer *renderer) override;
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  PluginBase *input;
  LUtils::UVWGenInterface *inputGen = nullptr;
};

} // namespace LumoTextures
