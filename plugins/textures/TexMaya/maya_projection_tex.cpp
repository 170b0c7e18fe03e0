// The projection texture's colour, bounds and missing-base warning.
#include "plugins/textures/TexMaya/maya_projection_tex.h"

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "utils/messages/progress_callback.h"

namespace LumoTextures {

namespace {

// Shared by evalColorUVW and colorBoundsUVW, so the last fallback and its reported range cannot
// drift apart.
const AColor projectionGrey(0.5f, 0.5f, 0.5f, 1.0f);

} // namespace

void MayaProjectionTex::params(LumoSDK::Params<MayaProjectionTex> p) {
  MappedTexture::params(p, optionWrap);
  p.add("base_texture", &MayaProjectionTex::baseTexture);
}

void MayaProjectionTex::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  // Without a renderer, sequence data or progress callback the warning is skipped silently;
  // evaluation still works through the fallbacks.
  if (baseTexture || !renderer) return;
  LUtils::LumoSequenceData *sd = renderer->getSequenceData();
  if (!sd || !sd->progress) return;
  // The name comes from the scene: an argument, never the format.
  const char *name = getName();
  sd->progress->msgWarning("MayaProjectionTex %s is missing its base texture parameter !", name ? name : "");
}

AColor MayaProjectionTex::evalColorUVW(const LumoContext &rc, const Vector &) {
  // The order base texture, nouvw colour, grey must stay the same as in colorBoundsUVW, or the
  // range would describe another texture than the one shown.
  if (baseTexture) return baseTexture->getTexColor(rc);
  return nouvwColor ? nouvwColor->getTexColor(rc) : projectionGrey;
}

// The footprint is dropped because the base texture is asked with the context alone, so the
// filtered and unfiltered colours are the same.
AColor MayaProjectionTex::evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) {
  return evalColorUVW(rc, uvw);
}

void MayaProjectionTex::colorBoundsUVW(AColor &min, AColor &max) {
  if (baseTexture) return baseTexture->getTexColorBounds(min, max);
  if (nouvwColor) return nouvwColor->getTexColorBounds(min, max);
  min = max = projectionGrey;
}

Vector MayaProjectionTex::gradientUVW(const LumoContext &, const Vector &, const Vector &) {
  return Vector(0.0f, 0.0f, 0.0f);
}

} // namespace LumoTextures
