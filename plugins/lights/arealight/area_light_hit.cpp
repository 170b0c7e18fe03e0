// Shading a ray that hits an area light's own surface: shadow rays (the
// light's own pass through it), back faces, invisibility, reflections and
// the emission weighted against the BRDF sample that found it.
#include <cmath>

#include "lumo/lumo_context.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/shade_data.h"
#include "plugins/lights/arealight/photo_area_light.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"

namespace LumoTextures {

namespace {

void writeResult(LumoContext &rc, const Color &c, const Color &t, const Color &a, const Color &t2) {
  rc.resultColor() = c;
  rc.resultTransparency() = t;
  rc.resultAlpha() = a;
  rc.resultAlphaTransparency() = t2;
}

// The ray goes on behind the light.
void passResult(LumoContext &rc) {
  const Color one(1.0f, 1.0f, 1.0f), zero(0.0f);
  writeResult(rc, zero, one, zero, one);
}

void opaqueResult(LumoContext &rc) {
  const Color one(1.0f, 1.0f, 1.0f), zero(0.0f);
  writeResult(rc, zero, zero, one, zero);
}

// A surface of colour c and transparency t.
void surfaceResult(LumoContext &rc, const Color &c, const Color &t) { writeResult(rc, c, t, oneMinusClamped(t), t); }

// Hidden: passed through while the ray may still pass surfaces, else opaque.
void hiddenResult(LumoContext &rc) {
  const LUtils::LumoSequenceData *sd = sequenceOf(rc);
  const int limit = sd ? sd->params.options.mtl_transpMaxLevels : 50;
  if (rc.rayLevel < limit) passResult(rc);
  else opaqueResult(rc);
}

bool secondGIOn(const LUtils::LumoSequenceData *sd) { return sd && sd->params.caustics.on; }

// Whether the light list of the surface the ray left excludes the light. A
// list of count 0 or more names the lights that shine there (0: none); no
// list, or a negative count, lets every light shine.
bool excludedByParent(const LumoContext &rc, LightInterface *self) {
  const LumoContext *p = rc.parent;
  if (!p || !p->hit.lumoShadeData) return false;
  auto *sd = static_cast<LumoSDK::LumoShadeData *>(p->hit.lumoShadeData);
  auto *ll = static_cast<LumoSDK::LightListInterface *>(sd->newInterface(LUtils::EXT_LIGHT_LIST));
  LUtils::Table<LightInterface *> *list = ll ? ll->getLightList() : nullptr;
  if (!list || list->count() < 0) return false;
  for (int i = 0; i < list->count(); ++i)
    if ((*list)[i] == self) return false;
  return true;
}

} // namespace

void PhotoAreaLight::shadeHit(LumoContext &rc) {
  const int flags = rc.rayFlags;
  if (flags & LumoContext::flagNoSampling) {
    passResult(rc);
    return;
  }
  const LUtils::LumoSequenceData *sd = sequenceOf(rc);
  Color c, t;
  if (flags & LumoContext::flagShadow) {
    if (castByThisLight(rc)) {
      if (lightPortal) {
        // What lies behind the portal comes back along the same ray.
        const Color white(1.0f, 1.0f, 1.0f);
        const Vector dir = rc.unitDirection;
        LumoContext *next = rc.newSampleContext(0, white, LumoContext::flagShadow | LumoContext::flagGI | 0x8000, &dir);
        Color got(0.0f);
        if (next) {
          next->rayFlags &= ~LumoContext::flagShadow;
          next->brdfDensity = getDirectionPdf(rc.rayOrigin, rc.unitDirection);
          LUtils::LumoRay ray;
          ray.origin = rc.rayOrigin;
          ray.direction = rc.rawDirection;
          next->rayTime = rc.rayTime;
          got = next->traceUnitRay(ray, rc.hitDistance, rc.farT, intersectionTag(rc));
          next->release();
        }
        const Color one(1.0f, 1.0f, 1.0f), zero(0.0f);
        writeResult(rc, got, zero, one, zero);
      } else {
        // The light's own shadow ray reached it: nothing between.
        passResult(rc);
      }
      return;
    }
    if (invisible || lightPortal) {
      passResult(rc);
      return;
    }
    getLightColor(c, rc, t);
    surfaceResult(rc, Color(0.0f), t);
    return;
  }

  if ((constructionFlags & hasDoubleSided) && dotf(axis, rc.unitDirection) > 0.0f) {
    if (!doubleSided || lightPortal) {
      if (lightPortal || invisible) {
        hiddenResult(rc);
      } else {
        getLightColor(c, rc, t);
        surfaceResult(rc, Color(0.0f), t);
      }
      return;
    }
  }

  int v;
  if (flags & LumoContext::flagGI) {
    v = ((flags & (LumoContext::flagReflection | LumoContext::flagRefraction)) && secondGIOn(sd)) ? 1 : 2;
  } else {
    v = (lightPortal || (sd && sd->params.options.light_hideLightSurfaces)) ? 0 : 2;
    if (invisible && !(flags & LumoContext::flagReflection)) v = 0;
  }
  if ((flags & LumoContext::flagGI) && !(shadeFlags & brdfEvalDiffuse)) v = 0;
  if (flags & LumoContext::flagReflection) {
    if (!affectReflections || excludedByParent(rc, static_cast<LightInterface *>(this))) {
      hiddenResult(rc);
      return;
    }
  }
  if (v == 0) {
    hiddenResult(rc);
    return;
  }
  if (v == 1) {
    opaqueResult(rc);
    return;
  }
  getLightColor(c, rc, t);
  const float pl = getDirectionPdf(rc.rayOrigin, rc.unitDirection);
  const float pb = rc.brdfDensity;
  const float w = pb * pb / (pl * pl + pb * pb);
  if (lightPortal) {
    const Color ww(w, w, w);
    writeResult(rc, Color(0.0f), ww, Color(std::fmax(0.0f, 1.0f - w)), ww);
  } else {
    surfaceResult(rc, c * w, t);
  }
  if (rc.channelWriter) rc.channelWriter->writeColor(104, rc.resultColor());
}

} // namespace LumoTextures
