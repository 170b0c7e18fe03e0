// The colour-texture bases: LumoTexture (a plug-in answering EXT_TEXTURE) and
// CommonTexture (the common colour adjustments with their parameter table,
// the per-thread cache and the transparency, alpha and intensity outputs).
#pragma once

#include <cstdint>

#include "lumo/lumo_plugin.h"
#include "plugins/sdk/params.h"
#include "plugins/textures/base/perlin_noise.h"
#include "plugins/textures/base/shade_cache.h"
#include "utils/math/math.h"
#include "utils/params/texture_interfaces.h"
#include "plugins/sdk/render_threads.h"

namespace LUtils {
class LumoRenderer;
}

namespace LumoTextures {

using LUtils::AColor;
using LUtils::LumoContext;
using LUtils::LumoPluginDesc;
using LUtils::LumoRenderer;
using LUtils::PluginBase;
using LUtils::PluginInterface;
using LUtils::TextureFloatInterface;
using LUtils::TextureInterface;
using LUtils::TextureVectorInterface;

// The CommonTexture option of a texture that holds the shared noise.
constexpr int optionNoise = 4;

// The plug-in base of a colour texture: EXT_TEXTURE gives its TextureInterface
// part, EXT_LUMO_PLUGIN its LumoPluginInterface part.
class LumoTexture : public LUtils::LumoPlugin, public TextureInterface {
public:
  explicit LumoTexture(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override;
  Vector getTexColorBumpGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }
};

// The outputs read the owner's adjusted, cached colour; they belong to no
// plug-in of their own (getPlugin is null).
class CommonTransparencyTex : public TextureInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
  TextureInterface *owner = nullptr;
};

class CommonAlphaTex : public TextureFloatInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  TextureInterface *owner = nullptr;
};

class CommonIntensTex : public TextureFloatInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
  TextureInterface *owner = nullptr;
};

struct TexShadeCacheEntry {
  uint32_t stamp = 0;
  AColor color;
};

// The base of most colour textures. A subclass gives the raw colour, its
// bounds and its bump gradient; getTexColor adjusts and caches it. Evaluation
// runs on every render thread at once and writes only the calling thread's
// cache table; the life-cycle hooks run on the core's thread alone.
class CommonTexture : public LumoTexture {
public:
  // options: optionNoise or 0.
  CommonTexture(LumoPluginDesc *desc, int options);
  // The adjustments, then the outputs "color", "out_transparency",
  // "out_alpha" and "out_intensity"; every colour texture's table starts so.
  static void params(LumoSDK::Params<CommonTexture> p);
  // Also gives back a noise still held when the texture goes away in the
  // middle of a render.
  ~CommonTexture() override;

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;

  // The held noise's tables, or null.
  const PerlinNoise *getPerlinNoise() const { return noise; }
  // One octave of the held noise with block at (x, y, z); 0 while the
  // texture holds no noise (outside a render).
  double perlin(const NoiseParams &block, double x, double y, double z) const {
    return noise ? noise->noise(block, x, y, z) : 0.0;
  }
  const ShadeCache<TexShadeCacheEntry> &shadeCache() const { return cache; }
  int getOptions() const { return options; }

  CommonTransparencyTex outTransparency;
  CommonAlphaTex outAlpha;
  CommonIntensTex outIntensity;

protected:
  // The raw colour; clears uvwValid when rc has no valid texture coordinates.
  virtual AColor evalColor(const LumoContext &rc, bool &uvwValid) = 0;
  virtual void evalColorBounds(AColor &min, AColor &max) = 0;
  // Gradient of the raw colour's intensity.
  virtual Vector evalBumpGradient(const LumoContext &rc, bool &uvwValid) = 0;

  TextureInterface *colorMult;
  TextureInterface *colorOffset;
  TextureFloatInterface *alphaMult;
  TextureFloatInterface *alphaOffset;
  int alphaFromIntensity;
  int invert;
  int invertAlpha;
  TextureInterface *nouvwColor;
  int compatibilityWith;

private:
  void adjustMaxOrder(const LumoContext &rc, AColor &c) const;
  void applyInvert(AColor &c) const;
  void applyAlphaFromIntensity(AColor &c) const;
  void applyMultipliers(const LumoContext &rc, AColor &c) const;
  void allocateCache(LumoRenderer *renderer);
  void dropNoise();

  ShadeCache<TexShadeCacheEntry> cache;
  int options;
  NoiseInterface *noise = nullptr;
  // The renderer the noise was taken from, to give it back there.
  LumoRenderer *noiseRenderer = nullptr;
};

using LUtils::renderThreadCount;
// The time of the renderer's current frame; 0 without frame data.
double frameTime(LumoRenderer *renderer);

// The per-channel range of a blend of two textures: lower the minimum of
// their lower bounds, upper the maximum of their upper bounds; an unset
// texture stands as its constant fallback.
void blendBounds(TextureInterface *a, const AColor &aFallback, TextureInterface *b, const AColor &bFallback,
                 AColor &min, AColor &max);

inline float intensity(const AColor &c) { return (c.color.r + c.color.g + c.color.b) / 3.0f; }

// Clears an input member that holds only its parameter's default: for a
// texture whose algorithm has a rule of its own for an unset input. Called
// at frameBegin, after the members are cached.
template <class I> void dropDefaultInput(const LUtils::LumoPluginInterface &plugin, const char *name, I *&input) {
  LUtils::LumoParameterList *list = plugin.getParameterList();
  if (!list || !list->getParameter(name)) input = nullptr;
}

} // namespace LumoTextures
