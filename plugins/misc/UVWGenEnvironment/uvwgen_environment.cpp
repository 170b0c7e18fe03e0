// UVWGenEnvironment: the direction of the ray being shaded as uvw for
// environment textures, by one of nine named mappings, with per-axis wrap
// and crop; the screen mapping takes the sample's image position instead.
#include <cmath>
#include <cstring>

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "utils/messages/progress_callback.h"

namespace {

using namespace LumoTextures;
using LUtils::Matrix;

constexpr float kEnvPi = 3.1415927f;
// The index of "screen" in kMappingNames. The two must change together, because the sampling
// methods branch on this number.
constexpr int kScreenMapping = 4;
// A name's position here is its case number in mapDirection, so reordering the names without
// renumbering the cases changes what each one selects.
const char *const kMappingNames[] = {"angular",       "cubic",          "spherical",       "mirror_ball",    "screen",
                                     "max_spherical", "spherical_lumo", "max_cylindrical", "max_shrink_wrap"};
constexpr int kMappingCount = int(sizeof kMappingNames / sizeof kMappingNames[0]);

// Byte-for-byte: a name differing in letter case is not a mapping. No text
// at all is no name either.
int mappingIndex(const char *name) {
  if (!name) return -1;
  for (int i = 0; i < kMappingCount; i++)
    if (std::strcmp(name, kMappingNames[i]) == 0) return i;
  return -1;
}

float envAtan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
// Rounding can push a component of a normalised direction slightly past 1, where acos gives NaN,
// hence the clamp.
float envAcos(float c) { return std::acos(c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c)); }

// The polar angle from +z and the azimuth over pi measured from -y, the poles
// given fixed values so that nothing divides by a vanishing radius.
void maxAngles(float x, float y, float z, float &a, float &theta) {
  if (x * x + y * y < 1e-12f) {
    a = 0.0f;
    theta = z > 0.0f ? 0.0f : kEnvPi;
    return;
  }
  // The division leaves a in -1..1: the direction (1, 0, 0) has an azimuth of pi/2 and gives a =
  // 0.5.
  a = envAtan2(x, -y) / kEnvPi;
  theta = envAcos(z);
}

// Picks the cube face the direction points at, projects onto it and places the result in that
// face's cell of a cross three columns wide and four rows high.
Vector mapCubic(float x, float y, float z) {
  // The major axis; a zero direction has none and maps to the cross's centre cell.
  int axis = std::fabs(y) > std::fabs(x) ? 1 : 0;
  const float c[3] = {x, y, z};
  if (std::fabs(z) > std::fabs(c[axis])) axis = 2;
  const int face = 2 * axis + (c[axis] < 0.0f ? 1 : 0);
  struct Face {
    float sc, tc, ma;
    int column, row;
  };
  // Ordered +x, -x, +y, -y, +z, -z to match the face number. ma is the major component with its
  // sign removed, so sc / ma and tc / ma stay within -1..1.
  const Face faces[6] = {{-y, -z, x, 2, 1}, {y, -z, -x, 0, 1}, {x, -z, y, 1, 1},
                         {x, z, -y, 1, 3},  {x, y, z, 1, 0},   {x, -y, -z, 1, 2}};
  const Face &f = faces[face];
  if (f.ma == 0.0f) return Vector(0.5f, 0.625f, 0.0f);
  const float columnOffset[3] = {0.0f, 0.33333334f, 0.6666667f};
  // For +x itself sc and tc are 0, the column is 2 and the row 1: u = 1/6 + 2/3 = 0.833 and v = 1
  // - (1/8 + 1/4) = 0.625. Rows count down from the top while v counts up.
  const float u = std::fmax(0.0f, 0.5f * f.sc / f.ma + 0.5f) / 3.0f + columnOffset[f.column];
  const float v = 1.0f - (std::fmax(0.0f, 0.5f * f.tc / f.ma + 0.5f) / 4.0f + float(f.row) / 4.0f);
  return Vector(u, v, 0.0f);
}

// Split at pi/4, pi/2 and 3 pi/4 so that tan is taken of at most pi/4 and stays within 1. The
// pieces join: both neighbours give 0.25 at pi/4, 0.5 at pi/2 and 0.75 at 3 pi/4.
float cylinderV(float theta) {
  if (theta < 0.7853982f) return std::tan(theta) / 4.0f;
  if (theta < 1.5707964f) return 0.5f - std::tan(1.5707964f - theta) / 4.0f;
  if (theta < 2.3561945f) return 0.5f + std::tan(theta - 1.5707964f) / 4.0f;
  return 1.0f - std::tan(kEnvPi - theta) / 4.0f;
}

Vector mapDirection(int mapping, Vector d) {
  const float len = d.length();
  // Callers may pass a direction of any length, as getUVWFootprint does. One too short to
  // normalise goes on unchanged, so each case has to cope with a zero vector.
  if (len > 1e-12f) d = d / len;
  const float x = d.x, y = d.y, z = d.z;
  switch (mapping) {
  case 0: {
    const float s = std::sqrt(x * x + z * z);
    if (s < 1e-6f) return Vector(0.5f, 0.5f, 0.0f);
    // The constant is 1 / (2 pi), so the distance from the centre is the angle from +y in turns:
    // (1, 0, 0) is a quarter turn away and lands at u = 0.75, v = 0.5.
    const float k = envAcos(y) * 0.15915494f / s;
    return Vector(0.5f + x * k, 0.5f + z * k, 0.0f);
  }
  case 1: return mapCubic(x, y, z);
  case 2: {
    if (x * x + y * y < 1e-12f) return Vector(1.0f, 1.0f - (z > 0.0f ? 0.0f : 1.0f), 0.0f);
    float s = 0.5f * envAtan2(y, x) / kEnvPi;
    // atan2 gives -0.5..0.5 of a turn; the negative half moves up to 0.5..1 before u is reversed.
    // The direction (0, 1, 0) has s = 0.25 and so u = 0.75.
    if (s < 0.0f) s += 1.0f;
    return Vector(1.0f - s, 1.0f - envAcos(z) / kEnvPi, 0.0f);
  }
  case 3: {
    Vector n(-x, -1.0f - y, z);
    const float l = n.length();
    // For the direction -y this vector is zero; left undivided, it gives the centre of the image.
    if (l > 0.0f) n = n / l;
    return Vector(0.5f + 0.5f * n.x, 0.5f + 0.5f * n.z, 0.0f);
  }
  case 5:
  case 6: {
    if (x * x + y * y < 1e-12f) return Vector(0.5f, 1.0f - (z > 0.0f ? 0.0f : 1.0f), 0.0f);
    // The two mappings differ only in where the azimuth starts: for (0, -1, 0) mapping 5 measures
    // 0 and gives u = 0.5, mapping 6 measures -pi/2 and gives u = 0.25.
    const float a = mapping == 5 ? envAtan2(x, -y) : envAtan2(y, x);
    return Vector(0.5f + 0.5f * a / kEnvPi, 1.0f - envAcos(z) / kEnvPi, 0.0f);
  }
  case 7: {
    float a, theta;
    maxAngles(x, y, z, a, theta);
    return Vector(0.5f + 0.5f * a, 1.0f - cylinderV(theta), 0.0f);
  }
  case 8: {
    float a, theta;
    maxAngles(x, y, z, a, theta);
    // +z lands in the centre and -z on the circle of radius 0.5. The direction (0, -1, 0) has a =
    // 0 and theta = pi/2, so phi = pi, r = 0.25 and the result is u = 0.75, v = 0.5.
    const float phi = (a + 1.0f) * kEnvPi, r = theta / kEnvPi * 0.5f;
    return Vector(0.5f - r * std::cos(phi), 0.5f - r * std::sin(phi), 0.0f);
  }
  // An unknown mapping name, index -1, ends here with the same corner that screenUVW gives for an
  // image without a size.
  default: return Vector(0.0f, 1.0f, 0.0f);
  }
}

// The crop test comes before wrapping, since a wrapped value could no longer fail it. valid is
// only ever cleared here, so one axis cannot undo the rejection of another.
float wrapEnv(float value, int crop, int wrap, bool &valid) {
  if (crop && (value < 0.0f || value > 1.0f)) valid = false;
  if (wrap == 1) return value - std::floor(value);
  if (wrap == 2) {
    // Each unit of input holds one rise and one fall: 0.25 and 0.75 both give 0.5.
    const float t = 2.0f * (value - std::floor(value));
    return t > 1.0f ? 2.0f - t : t;
  }
  return value;
}

class UVWGenEnvironment : public LumoUVWGen {
public:
  explicit UVWGenEnvironment(LumoPluginDesc *desc) : LumoUVWGen(desc) {}
  static void params(LumoSDK::Params<UVWGenEnvironment> p) {
    using E = UVWGenEnvironment;
    p.add("uvw_matrix", &E::uvwMatrix, Matrix(1), "Transformation of the input directions");
    p.add("uvw_transform", &E::uvwTransform, Transform(1), "Transformation of the resulting UVW coordinates");
    p.add("mapping_type", &E::mappingType, "spherical",
          "One of \"angular\", \"cubic\", \"spherical\", \"mirror_ball\", \"screen\", \"max_spherical\", "
          "\"spherical_lumo\", \"max_cylindrical\" or \"max_shrink_wrap\"");
    p.add("wrap_u", &E::wrapU, 0, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
    p.add("wrap_v", &E::wrapV, 0, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
    p.add("wrap_w", &E::wrapW, 0, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
    p.add("crop_u", &E::cropU, 0, "1 to crop in the u-direction");
    p.add("crop_v", &E::cropV, 0, "1 to crop in the v-direction");
    p.add("crop_w", &E::cropW, 0, "1 to crop in the w-direction");
  }

  // Resolves the name once per frame so that sampling compares integers. An unknown name draws a
  // warning where there is a renderer with a progress callback; shading goes on either way.
  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    mapping = mappingIndex(mappingType);
    if (mapping >= 0 || !renderer) return;
    LUtils::LumoSequenceData *sdata = renderer->getSequenceData();
    if (sdata && sdata->progress)
      sdata->progress->msgWarning("[UVWGenEnvironment] Unknown mapping type \"%s\"\n",
                                  mappingType ? mappingType : "(null)");
  }

  // uvw_matrix turns the direction before the mapping and is ignored by the screen mapping.
  // uvw_transform acts on the result, so crop and wrap see the transformed coordinates.
  Vector getUVW(const LumoContext &rc, bool &valid) override {
    valid = true;
    Vector uvw = mapping == kScreenMapping ? screenUVW(rc) : mapDirection(mapping, uvwMatrix * rc.unitDirection);
    uvw = uvwTransform.transformPoint(uvw);
    uvw.x = wrapEnv(uvw.x, cropU, wrapU, valid);
    uvw.y = wrapEnv(uvw.y, cropV, wrapV, valid);
    uvw.z = wrapEnv(uvw.z, cropW, wrapW, valid);
    return uvw;
  }

  // The direction mappings give the identity here, so their coordinates must be taken from getUVW
  // and their extent from getUVWFootprint.
  Transform getUVWTransform(const LumoContext &rc, bool &valid) override {
    valid = true;
    if (mapping == kScreenMapping) return screenTransform(rc);
    return Transform(1);
  }

  Vector getUVWFootprint(const LumoContext &rc, bool &valid) override {
    valid = true;
    Vector a, b;
    if (mapping == kScreenMapping) {
      const Matrix m = screenTransform(rc).m;
      a = m * rc.hitDiff[0];
      b = -(m * rc.hitDiff[1]);
    } else {
      const Vector d = rc.unitDirection;
      const Vector *dd = static_cast<const Vector *>(rc.rayDifferentials);
      const Vector dx = dd ? dd[2] : Vector(0.0f, 0.0f, 0.0f), dy = dd ? dd[3] : Vector(0.0f, 0.0f, 0.0f);
      // Mapping the direction on both sides of the ray gives a difference over twice the
      // differential. Without ray differentials both steps are zero and so is the footprint.
      a = mapDirection(mapping, uvwMatrix * (d + dx)) - mapDirection(mapping, uvwMatrix * (d - dx));
      b = mapDirection(mapping, uvwMatrix * (d + dy)) - mapDirection(mapping, uvwMatrix * (d - dy));
    }
    // In the screen case the matrix already holds uvw_transform: it acts twice.
    return footprintExtent(uvwTransform.m * a, uvwTransform.m * b);
  }

private:
  static void imageSize(const LumoContext &rc, double &w, double &h) {
    LUtils::LumoFrameData *fdata = rc.renderer ? rc.renderer->getFrameData() : nullptr;
    w = fdata ? fdata->img_width : 0;
    h = fdata ? fdata->img_height : 0;
  }

  static Vector screenUVW(const LumoContext &rc) {
    double w, h;
    imageSize(rc, w, h);
    // An image without a size maps every sample to the corner.
    if (w <= 0.0 || h <= 0.0) return Vector(0.0f, 1.0f, 0.0f);
    // imageY grows downwards and v upwards: in a 640 by 480 image the position (160, 120) gives u
    // = 0.25, v = 0.75.
    return Vector(float(rc.imageX / w), float(1.0 - rc.imageY / h), 0.0f);
  }

  Transform screenTransform(const LumoContext &rc) const {
    double w, h;
    imageSize(rc, w, h);
    const Vector uvw = screenUVW(rc);
    // The columns are the steps of the hit point across the image and the ray direction, so the
    // inverse turns a world offset into pixels, which scale then turns into fractions of the
    // image. The second step is negated because v falls as imageY grows.
    const Matrix a(rc.hitDiff[0], -rc.hitDiff[1], rc.rawDirection);
    Matrix inv;
    a.invert(inv);
    const Matrix scale(Vector(w > 0.0 ? float(1.0 / w) : 0.0f, 0.0f, 0.0f),
                       Vector(0.0f, h > 0.0 ? float(1.0 / h) : 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f));
    return Transform(uvwTransform.m * scale * inv, uvwTransform.transformPoint(uvw));
  }

  Matrix uvwMatrix;
  Transform uvwTransform;
  char *mappingType;
  int mapping = -1;
  int wrapU, wrapV, wrapW;
  int cropU, cropV, cropW;
};

struct UVWGenEnvironmentDesc : LumoSDK::TypeDesc<UVWGenEnvironment> {
  UVWGenEnvironmentDesc() : TypeDesc("UVWGenEnvironment", 2004121202, {LUtils::EXT_UVWGEN, LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("UVWGenEnvironment", "Environment UVWGen plugin for Lumo", UVWGenEnvironmentDesc);
