// DirtSampler: the hemisphere frame, one occlusion ray and the rules by
// which its hit counts.
#include "plugins/textures/TexDirt/dirt_sampler.h"

#include <cmath>
#include <cstdint>

#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/render_services.h"
#include "lumo/lumo_context.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/shade_data.h"
#include "plugins/textures/TexDirt/node_id_table.h"
#include "utils/math/fixed_frame.h"

namespace LumoTextures {

using LUtils::Color;
using LUtils::LumoContext;
using LUtils::Vector;

namespace {

constexpr float kDirtTwoPi = 6.2831855f;

// The render id the hit's shade data reports; false without one.
bool hitRenderId(const LUtils::IntersectionData &hit, int &id) {
  auto *data = static_cast<LUtils::PluginBase *>(hit.lumoShadeData);
  if (!data) return false;
  auto *ids = static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(LUtils::EXT_DEFAULT_LUMO_SHADE_DATA));
  if (!ids) return false;
  id = ids->getRenderID(0);
  return true;
}

} // namespace

void DirtSampler::setup(const Vector &normal, float r, float d, int same, float f, float sign, const Vector &o) {
  radius = r;
  distribution = d;
  sameObjectOnly = same;
  falloff = f;
  normalSign = sign;
  origin = o;
  n = normal;
  LUtils::fixedVectorFrame(n, u, v);
}

Vector DirtSampler::direction(float u1, float u2) const {
  // A distribution at or below −1 has no density; held at 1, cos θ stays a
  // cosine (u1 = 0 would give infinity) and such values sample the normal.
  const float cosT = std::fmin(1.0f, std::pow(u1, 1.0f / (distribution + 1.0f)));
  const float sinT = std::sqrt(std::fmax(0.0f, 1.0f - cosT * cosT));
  const float phi = kDirtTwoPi * u2;
  const Vector d = u * (sinT * std::cos(phi)) + v * (sinT * std::sin(phi)) + n * cosT;
  const float len = d.length();
  return len > 0.0f ? d / len : d;
}

bool DirtSampler::counts(const LumoContext &rc, const LumoContext &child) const {
  if (sameObjectOnly) {
    if (child.shadeInstance != rc.shadeInstance) return false;
  } else {
    int id = 0;
    if (!hitRenderId(child.hit, id) || affectNodes->lists(id)) return false;
  }
  int own = 0;
  return hitRenderId(rc.hit, own) && !renderNodes->lists(own);
}

void DirtSampler::sample(Color &out, LumoContext &rc, LumoContext *child, float u1, int extra) {
  (void)extra;
  out = Color(0.0f);
  if (!child) return;
  LUtils::DMCSampler *dmc = rc.sequenceData ? rc.sequenceData->dmcSampler : nullptr;
  const float u2 = dmc ? dmc->getNext(*child, 1) : 0.5f;
  const Vector d = direction(u1, u2);
  const Vector &g = rc.gnormal;
  const double side = double(d.x) * g.x + double(d.y) * g.y + double(d.z) * g.z;
  if (double(normalSign) * side < 0.0) return;
  LUtils::RayHit ray;
  ray.init(origin, d, 0.0, double(radius), float(rc.rayTime), rc.getRenderThreadIndex());
  if (!LUtils::findIntersection(*child, ray, rc.hit.hitTag)) return;
  // A hit that does not count still ends the ray: nothing behind it darkens.
  if (!counts(rc, *child)) return;
  float w = 1.0f;
  if (falloff > 1e-6f) w = std::pow(float(1.0 - child->hitDistance / double(radius)), falloff);
  out = Color(w, w, w);
}

} // namespace LumoTextures
