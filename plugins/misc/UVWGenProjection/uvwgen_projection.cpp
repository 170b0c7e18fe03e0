// UVWGenProjection: uvw by a projection of the shading point (planar,
// spherical, cylindrical, ball, cubic, triplanar) or through a camera that
// camera plug-ins describe in records of this generator's own; the matrix
// returned is the exact derivative of uvw by the world point.
#include <cmath>

#include "lumo/bitmap_buffer_interface.h"
#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/misc/base/camera_samplers.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/referenced_surface.h"
#include "plugins/settings/base/setup_for_projection.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "utils/messages/progress_callback.h"

namespace {

using namespace LumoTextures;
using LUtils::Matrix;

// The float value of pi widened to double, not the double pi, so that it equals the u_angle
// default exactly.
constexpr double kProjPi = 3.1415927f;
// Kept apart from the enum; type 7 has no case and is treated like none.
constexpr int kPerspective = 8;

enum ProjectionType { none = 0, planar = 1, spherical = 2, cylindrical = 3, ball = 4, cubic = 5, triplanar = 6 };

// Three independent scale factors, used where each output coordinate follows one input axis.
Matrix diagonal(float a, float b, float c) {
  return Matrix(Vector(a, 0.0f, 0.0f), Vector(0.0f, b, 0.0f), Vector(0.0f, 0.0f, c));
}

// A matrix from its rows (the gradients of u, v and w).
Matrix fromRows(const Vector &u, const Vector &v, const Vector &w) {
  return Matrix(Vector(u.x, v.x, w.x), Vector(u.y, v.y, w.y), Vector(u.z, v.z, w.z));
}

Vector vec(double x, double y, double z) { return Vector(float(x), float(y), float(z)); }

// The local transform of each projection: uvw of the projection-space point
// p and its derivative. Points where a projection has no derivative (its
// centre, its axis) get the zero matrix and a fixed uvw.
Transform sphericalMap(const Vector &p, float uAngle, float vAngle) {
  const double x = p.x, y = p.y, z = p.z;
  const double r2 = x * x + y * y + z * z, rho2 = x * x + z * z;
  Transform t(Matrix(0), Vector(0.5f, 0.5f, 0.0f));
  // Written as a negation so that a NaN point also takes the fixed result.
  if (!(r2 > 0.0)) return t;
  const double r = std::sqrt(r2), rho = std::sqrt(rho2);
  // Rounded to float first, so that an azimuth of pi equals a u_angle of pi exactly and the seam
  // falls on u = 1 without overshoot.
  const double a = double(float(std::atan2(x, z)));
  const double q = std::fmax(-1.0, std::fmin(1.0, y / r));
  t.offs = vec(a / (2.0 * uAngle) + 0.5, (0.5 - std::acos(q) / kProjPi) * kProjPi / (2.0 * vAngle) + 0.5, r);
  const Vector dw = vec(x / r, y / r, z / r);
  // On the y axis the azimuth is undefined and the rows of u and v would divide by zero; the row
  // of w is still well defined and is kept.
  if (!(rho > 0.0)) {
    t.m = fromRows(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f), dw);
    return t;
  }
  const double ku = 1.0 / (2.0 * uAngle * rho2), kv = 1.0 / (2.0 * vAngle * r2);
  // The rows are the gradients of azimuth, elevation and distance, the first two scaled like u and
  // v. At (0, 0, 1) with the default angles u changes by 1 / (2 pi) per unit of x and v by 1 / pi
  // per unit of y.
  t.m = fromRows(vec(z * ku, 0.0, -x * ku), vec(-x * y / rho * kv, rho * kv, -z * y / rho * kv), dw);
  return t;
}

Transform cylindricalMap(const Vector &p, float uAngle) {
  const double x = p.x, y = p.y, z = p.z;
  const double rho2 = x * x + z * z, w = std::sqrt(x * x + y * y);
  const double a = double(float(std::atan2(x, z)));
  // u_angle is the whole width here, not half of it as in sphericalMap: with the default pi an
  // azimuth of pi/2 gives u = 1. v takes y from -1..1 to 0..1.
  Transform t(Matrix(0), vec(a / uAngle + 0.5, 0.5 * y + 0.5, w));
  const Vector du = rho2 > 0.0 ? vec(z / (rho2 * uAngle), 0.0, -x / (rho2 * uAngle)) : Vector(0.0f, 0.0f, 0.0f);
  const Vector dw = w > 0.0 ? vec(x / w, y / w, 0.0) : Vector(0.0f, 0.0f, 0.0f);
  t.m = fromRows(du, Vector(0.0f, 0.5f, 0.0f), dw);
  return t;
}

// The angle from +z sets the distance from the centre, up to 0.5 at -z, and the direction of (x,
// y) sets where around it the point lies: (1, 0, 0) has a = 0.5 and lands at u = 0.75, v = 0.5.
Transform ballMap(const Vector &p) {
  const double x = p.x, y = p.y, z = p.z;
  const double r2 = x * x + y * y + z * z, rho2 = x * x + y * y;
  Transform t(Matrix(0), Vector(0.5f, 0.5f, 0.0f));
  if (!(r2 > 0.0) || !(rho2 > 0.0)) return t;
  const double r = std::sqrt(r2), rho = std::sqrt(rho2);
  const double a = std::acos(std::fmax(-1.0, std::fmin(1.0, z / r))) / kProjPi;
  const double cx = x / rho, cy = y / rho;
  t.offs = vec(0.5 + 0.5 * a * cx, 0.5 + 0.5 * a * cy, 0.0);
  const double k = 1.0 / (kProjPi * rho * r2);
  const double dax = z * x * k, day = z * y * k, daz = -rho / (kProjPi * r2);
  const double rho3 = rho2 * rho;
  // Product rule on a * cx and a * cy: the first term moves the point outwards, the second turns
  // it around the centre. w is constant, so its row stays zero.
  const Vector du = vec(0.5 * (dax * cx + a * y * y / rho3), 0.5 * (day * cx - a * x * y / rho3), 0.5 * daz * cx);
  const Vector dv = vec(0.5 * (dax * cy - a * x * y / rho3), 0.5 * (day * cy + a * x * x / rho3), 0.5 * daz * cy);
  t.m = fromRows(du, dv, Vector(0.0f, 0.0f, 0.0f));
  return t;
}

// The axis of the largest component; every tie goes to z.
int dominantAxis(const Vector &v) {
  const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  if (ax > ay && ax > az) return 0;
  if (ay > ax && ay > az) return 1;
  return 2;
}

Transform cubicMap(const Vector &p) {
  const int face = dominantAxis(p);
  const float c[3] = {p.x, p.y, p.z};
  const float fc = c[face];
  Transform t(Matrix(0), Vector(0.5f, 0.5f, 0.0f));
  // The lines below divide by this component, so a zero one takes the fixed result.
  if (fc == 0.0f) return t;
  const float s = fc > 0.0f ? 1.0f : -1.0f;
  // The two in-plane axes of each face, in (u, v) order.
  const int axes[3][2] = {{2, 1}, {0, 2}, {0, 1}};
  const int iu = axes[face][0], iv = axes[face][1];
  // s has the sign of fc, so k is 1 / (2 |fc|) on either side. For p = (2, 1, 0) the face is x, k
  // = 0.25, u = 0.5, v = 0.75 and w = 2.236; on the opposite face w is negative.
  const float k = s / (2.0f * fc);
  const float r = p.length();
  t.offs = Vector(0.5f + c[iu] * k, 0.5f + c[iv] * k, s * r);
  float du[3] = {0.0f, 0.0f, 0.0f}, dv[3] = {0.0f, 0.0f, 0.0f};
  du[iu] = k;
  // k itself depends on fc, with derivative -k / fc, which is why moving along the face axis also
  // shifts u and v.
  du[face] = -c[iu] * k / fc;
  dv[iv] = k;
  dv[face] = -c[iv] * k / fc;
  const Vector dw = r > 0.0f ? p * (s / r) : Vector(0.0f, 0.0f, 0.0f);
  t.m = fromRows(Vector(du[0], du[1], du[2]), Vector(dv[0], dv[1], dv[2]), dw);
  return t;
}

// The normal picks the plane, not the point. With the normal mostly along x, the point (4, 0.2,
// -1) gives u = 0, v = 0.6 and w = 2; w has no 0.5 offset.
Transform triplanarMap(const Vector &p, const Vector &normal) {
  const int axis = dominantAxis(normal);
  const float c[3] = {p.x, p.y, p.z};
  // u, v and w read these axes of the point.
  const int axes[3][3] = {{2, 1, 0}, {0, 2, 1}, {0, 1, 2}};
  const int *a = axes[axis];
  Transform t(Matrix(0), Vector(0.5f * c[a[0]] + 0.5f, 0.5f * c[a[1]] + 0.5f, 0.5f * c[a[2]]));
  // f is indexed by column, then row: the column is the axis that is read, the row the coordinate
  // it feeds.
  for (int row = 0; row < 3; row++) t.m.f[a[row]][row] = 0.5f;
  return t;
}

// Gives null for an absent plug-in as well as for one that answers with another interface. The
// identifier is checked before the cast because the cast itself checks nothing.
LUtils::LumoSetupForProjectionInterface *projectionSetup(LUtils::PluginBase *plugin) {
  LUtils::PluginInterface *i = plugin ? plugin->newInterface(LUtils::EXT_LUMO_SETUP_FOR_PROJECTION) : nullptr;
  return i && i->getInterfaceID() == LUtils::EXT_LUMO_SETUP_FOR_PROJECTION
             ? static_cast<LUtils::LumoSetupForProjectionInterface *>(i)
             : nullptr;
}

// In perspective mode the calls build on each other: renderBegin fills projSequence, frameBegin
// fills projFrame and makes the sampler from both, shading reads them, and frameEnd deletes the
// sampler. The other types need only the parameters, and every query goes through computeUVW.
class UVWGenProjection : public LumoUVWGen {
public:
  explicit UVWGenProjection(LumoPluginDesc *desc) : LumoUVWGen(desc) {}
  // Covers a generator destroyed between frameBegin and frameEnd.
  ~UVWGenProjection() override { dropSampler(); }

  static void params(LumoSDK::Params<UVWGenProjection> p) {
    using P = UVWGenProjection;
    p.add("uvw_transform", &P::uvwTransform, Transform(1));
    p.add("tex_transform", &P::texTransform, Transform(1));
    p.add("type", &P::type, 1,
          "Mapping type (0 - none; 1 - planar; 2 - spherical; 3 - cylindrical; 4 - ball; 5 - cubic; 6 - "
          "triplanar; 8 - perspective");
    p.add("u_angle", &P::uAngle, 3.1415927f);
    p.add("v_angle", &P::vAngle, 1.5707964f);
    p.add("camera_settings", &P::cameraSettings, LUtils::EXT_RENDER_SETTINGS);
    p.add("camera_view", &P::cameraView, LUtils::EXT_RENDER_VIEW);
    p.add("fitfill", &P::fitfill, 0, "0 - Fit fill; 1 - Horizontal; 2 - Vertical;");
    p.add("bitmap", &P::bitmap, LUtils::EXT_BITMAP_BUFFER,
          "If we are projecting a bitmap, this is the bitmap's buffer, we need it to implement vertical/horizontal "
          "fit");
  }

  void renderBegin(LumoRenderer *renderer) override {
    // Comes first, because type and the plug-in parameters are read right below.
    if (paramList) paramList->cacheParams(0.0);
    bitmapBuffer = nullptr;
    if (type != kPerspective) return;
    // Camera settings and view write into the same record. When one is missing the other is still
    // set up, but frameBegin then makes no sampler.
    if (LUtils::LumoSetupForProjectionInterface *s = projectionSetup(cameraSettings)) s->setupSequence(&projSequence);
    else warnMissing(renderer, "camera_settings");
    if (LUtils::LumoSetupForProjectionInterface *s = projectionSetup(cameraView)) s->setupSequence(&projSequence);
    else warnMissing(renderer, "camera_view");
    LUtils::PluginInterface *b = bitmap ? bitmap->newInterface(LUtils::EXT_BITMAP_BUFFER) : nullptr;
    bitmapBuffer = b && b->getInterfaceID() == LUtils::EXT_BITMAP_BUFFER
                       ? static_cast<LUtils::BitmapBufferInterface *>(b)
                       : nullptr;
  }

  void renderEnd(LumoRenderer *) override {}

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    if (type != kPerspective) return;
    // A frame begun again without its end: the earlier sampler goes, so it
    // neither leaks nor becomes the new one's inner camera.
    dropSampler();
    LUtils::LumoFrameData *fdata = renderer ? renderer->getFrameData() : nullptr;
    LUtils::LumoSetupForProjectionInterface *settings = projectionSetup(cameraSettings);
    LUtils::LumoSetupForProjectionInterface *view = projectionSetup(cameraView);
    if (settings && view && fdata) {
      settings->setupFrame(&projFrame);
      view->setupFrame(&projFrame);
      // Must follow both setupFrame calls, which fill the record that supplies the projection
      // type.
      LumoMisc::CameraSampler *sampler =
          LumoMisc::createCameraSampler(projSequence.params.camera_type, projFrame.projType, projSequence.camera);
      if (sampler) {
        // The size and aspect come from the image being rendered. They are written after the
        // plug-ins have filled the record, so that they win, and before setupCamera receives it.
        projFrame.img_width = fdata->img_width;
        projFrame.img_height = fdata->img_height;
        projFrame.devAspect = fdata->devAspect;
        sampler->setupCamera(renderer, &projSequence, &projFrame);
        // One pointer for ownership and one for use; dropSampler clears both together.
        ownedSampler = sampler;
        projSequence.camera = sampler;
      }
    }
    if (bitmapBuffer && fdata) {
      int bw = 0, bh = 0;
      bitmapBuffer->getBitmapSize(bw, bh);
      // A 1000 by 500 bitmap in an 800 by 600 image has rb = 2 and ri = 1.333, hence horizontalFit
      // = 1.5 and verticalFit = 0.667.
      const float rb = bh ? float(bw) / float(bh) : 0.0f;
      const float ri = fdata->img_height ? float(fdata->img_width) / float(fdata->img_height) : 0.0f;
      // A bitmap or an image without a size has no fit: the ratios stay 1.
      horizontalFit = rb > 0.0f && ri > 0.0f ? rb / ri : 1.0f;
      verticalFit = rb > 0.0f && ri > 0.0f ? ri / rb : 1.0f;
    }
  }

  void frameEnd(LumoRenderer *) override { dropSampler(); }

  Vector getUVW(const LumoContext &rc, bool &valid) override {
    valid = true;
    return computeUVW(rc).offs;
  }
  // The matrix already contains both transforms, so the hit point differentials need no further
  // one.
  Vector getUVWFootprint(const LumoContext &rc, bool &valid) override {
    valid = true;
    const Matrix m = computeUVW(rc).m;
    return footprintExtent(m * rc.hitDiff[0], m * rc.hitDiff[1]);
  }
  Transform getUVWTransform(const LumoContext &rc, bool &valid) override {
    valid = true;
    return computeUVW(rc);
  }

private:
  // May be called repeatedly: deleting null does nothing. The camera pointer in the record refers
  // to the same object and would dangle if it were kept.
  void dropSampler() {
    delete ownedSampler;
    ownedSampler = nullptr;
    projSequence.camera = nullptr;
  }

  void warnMissing(LumoRenderer *renderer, const char *parameter) {
    LUtils::LumoSequenceData *sdata = renderer ? renderer->getSequenceData() : nullptr;
    if (!sdata || !sdata->progress) return;
    const char *name = getName();
    sdata->progress->msgWarning(
        "UVWGenProjection %s is in perspective mode and is missing or has an incorrect %s parameter ! Using screen "
        "mapping.\n",
        name ? name : "(unnamed)", parameter);
  }

  Transform perspectiveMap(const LumoContext &rc, const Vector &p) const {
    // The sample's own image position is the starting value, so without a camera the result is a
    // screen mapping, as the warning announces.
    float pos[2] = {rc.imageX, rc.imageY};
    if (projSequence.camera) projSequence.camera->mapScreenPoint(p, pos);
    LUtils::LumoFrameData *fdata = rc.renderer ? rc.renderer->getFrameData() : nullptr;
    // No frame size: one pixel, so that the coordinates stay finite.
    const float w = fdata && fdata->img_width > 0 ? float(fdata->img_width) : 1.0f;
    const float h = fdata && fdata->img_height > 0 ? float(fdata->img_height) : 1.0f;
    const float iw = 1.0f / w, ih = 1.0f / h;
    float su = pos[0] * iw, sv = pos[1] * ih, du = iw, dv = ih;
    if (bitmapBuffer && fitfill == 1) {
      // Scaling about 0.5 keeps the centre in place: with a fit of 1.5, sv = 0.25 becomes 0.125.
      // The derivative takes the same factor, or the matrix would not match the coordinates.
      dv *= horizontalFit;
      sv = (sv - 0.5f) * horizontalFit + 0.5f;
    } else if (bitmapBuffer && fitfill == 2) {
      du *= verticalFit;
      su = (su - 0.5f) * verticalFit + 0.5f;
    }
    // The inverse splits a world offset into steps along the two image axes and along the ray. The
    // minus sign matches 1 - sv below, so dv stays positive.
    const Matrix a(rc.hitDiff[0], -rc.hitDiff[1], LUtils::normalize(rc.rawDirection));
    Matrix inv;
    a.invert(inv);
    return Transform(diagonal(du, dv, float(rc.hitDistance)) * inv, Vector(su, 1.0f - sv, 0.0f));
  }

  Transform computeUVW(const LumoContext &rc) const {
    Vector point = rc.hitPoint;
    LUtils::referencePoint(rc, point);
    // From here on the point is in projection space. uvw_transform acts before the projection,
    // tex_transform on its result.
    const Vector p = uvwTransform.transformPoint(point);
    Transform local(Matrix(0), Vector(0.0f, 0.0f, 0.0f));
    switch (type) {
    case planar: local = Transform(diagonal(0.5f, 0.5f, 0.5f), p * 0.5f + Vector(0.5f, 0.5f, 0.5f)); break;
    case spherical: local = sphericalMap(p, uAngle, vAngle); break;
    case cylindrical: local = cylindricalMap(p, uAngle); break;
    case ball: local = ballMap(p); break;
    case cubic: local = cubicMap(p); break;
    // The normal is a direction, so only the matrix of the transform applies to it.
    case triplanar: local = triplanarMap(p, uvwTransform.m * rc.normal); break;
    case kPerspective: local = perspectiveMap(rc, p); break;
    // Type none and unlisted numbers keep the zero matrix, so each point gets just the offset of
    // tex_transform.
    default: break;
    }
    // Chain rule: the matrices multiply in the order the steps are applied, from right to left,
    // while the offset passes through the whole tex_transform.
    return Transform(texTransform.m * local.m * uvwTransform.m, texTransform.transformPoint(local.offs));
  }

  Transform uvwTransform;
  Transform texTransform;
  int type;
  float uAngle, vAngle;
  LUtils::PluginBase *cameraSettings;
  LUtils::PluginBase *cameraView;
  LumoMisc::CameraSampler *ownedSampler = nullptr;
  int fitfill;
  LUtils::PluginBase *bitmap;
  LUtils::BitmapBufferInterface *bitmapBuffer = nullptr;
  float horizontalFit = 1.0f, verticalFit = 1.0f;
  LUtils::LumoSequenceData projSequence;
  LUtils::LumoFrameData projFrame;
};

struct UVWGenProjectionDesc : LumoSDK::TypeDesc<UVWGenProjection> {
  UVWGenProjectionDesc() : TypeDesc("UVWGenProjection", 2007020102, {LUtils::EXT_UVWGEN, LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("UVWGenProjection", "UVWGen plugin for Lumo corresponding to Maya's Projection Utility",
                    UVWGenProjectionDesc);
