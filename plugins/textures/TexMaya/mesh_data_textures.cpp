// Vertex colours interpolated over the hit triangle, the lists they come
// from, and a generator's uvw shown as a colour.
#include "plugins/textures/TexMaya/mesh_data_textures.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "utils/params/plugin_parameter.h"

namespace LumoTextures {

using LUtils::Color;
using LUtils::LumoPluginParameter;

namespace {

// Fills three lists from parameters at the start of a frame, then blends the entries of the hit
// triangle's corners by the hit's weights; a second texture turns a generator's uvw into a colour.
// frameBegin loads the lists through readList, the colour and bounds methods only read them, and
// frameEnd empties them, so evaluation belongs between those two calls. The getters arrive as
// member pointers, which lets one body serve colours, floats and integers.
template <class T> using ListGetter = LUtils::RefList<T> (LumoPluginParameter::*)(double);
template <class T> using ElementGetter = T (LumoPluginParameter::*)(int, double);

// The list p holds at time t, into field. A shared list is shared; a view
// into the parameter's storage is copied, so that nothing points into the
// scene's memory once the frame has started; an empty answer with a positive
// count is read element by element. Without memory the field stays empty.
template <class T>
void readList(LumoPluginParameter *p, double t, LUtils::RefList<T> &field, ListGetter<T> list, ElementGetter<T> get) {
  // A missing parameter returns before freeMem, so field keeps what it held; after frameEnd that
  // is an empty list.
  if (!p) return;
  LUtils::RefList<T> got = (p->*list)(t);
  field.freeMem();
  // A non-null counter marks a reference-counted list, so assigning it shares the storage instead
  // of copying.
  if (got.counter) {
    field = got;
    return;
  }
  // With data present the list's own count is used, because it describes the array being copied;
  // getCount serves only the element-by-element path.
  const int n = got.data_ ? got.count : p->getCount(t);
  if (n <= 0) return;
  try {
    T *out = field.allocate(n);
    for (int i = 0; i < n; i++) out[i] = got.data_ ? got.data_[i] : (p->*get)(i, t);
  } catch (const std::bad_alloc &) {
    field.freeMem();
  }
}

} // namespace

void TexMeshVertexColor::params(LumoSDK::Params<TexMeshVertexColor> p) {
  using T = TexMeshVertexColor;
  using LumoSDK::emptyList;
  p.add("colors", &T::colorsParam, emptyList(LUtils::paramtype_color));
  p.add("alphas", &T::alphasParam, emptyList(LUtils::paramtype_float));
  p.add("faces", &T::facesParam, emptyList(LUtils::paramtype_int));
}

void TexMeshVertexColor::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  const double t = frameTime(renderer);
  readList<Color>(colorsParam.get(), t, colors, &LumoPluginParameter::getColorList, &LumoPluginParameter::getColor);
  readList<float>(alphasParam.get(), t, alphas, &LumoPluginParameter::getFloatList, &LumoPluginParameter::getFloat);
  readList<int>(facesParam.get(), t, faces, &LumoPluginParameter::getIntList, &LumoPluginParameter::getInt);
}

// Once the lists are freed, the count accessors report 0 until the next frameBegin.
void TexMeshVertexColor::frameEnd(LumoRenderer *) {
  colors.freeMem();
  alphas.freeMem();
  faces.freeMem();
}

AColor TexMeshVertexColor::getTexColor(const LumoContext &rc) {
  // The product is formed in 64 bits because three times a large face index overflows an int:
  // 800,000,000 gives 2,400,000,000. A face index of -1 gives j from -3 to -1, which the range
  // test rejects.
  const int64_t base = 3 * int64_t(rc.hit.faceIndex);
  AColor r(0.0f, 0.0f, 0.0f, 0.0f);
  for (int k = 0; k < 3; k++) {
    const int64_t j = base + k;
    Color c(0.0f);
    float a = 1.0f;
    if (j >= 0 && j < faces.count && faces[int(j)] >= 0) {
      const int n = faces[int(j)];
      // Colour and alpha are tested separately since the lists may differ in length: with 4
      // colours and 10 alphas, index 5 gives black with alphas[5].
      if (n < colors.count) c = colors[n];
      if (n < alphas.count) a = alphas[n];
    }
    const float w = rc.hit.weights[k];
    // Alphas 1, 0.5 and 0 under weights 0.5, 0.25 and 0.25 add up to 0.625.
    r.color += c * w;
    r.alpha += a * w;
  }
  return r;
}

void TexMeshVertexColor::getTexColorBounds(AColor &min, AColor &max) {
  if (faces.count <= 0) {
    min = max = AColor(0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  // The range starts inverted so that the first corner replaces both ends.
  min = AColor(1e18f, 1e18f, 1e18f, 1e18f);
  max = AColor(-1e18f, -1e18f, -1e18f, -1e18f);
  for (int i = 0; i < faces.count; i++) {
    const int n = faces[i];
    // The fallbacks must match those in getTexColor. Weights that are not negative and sum to 1
    // cannot leave the range of the corner values.
    const AColor c(n >= 0 && n < colors.count ? colors[n] : Color(0.0f), n >= 0 && n < alphas.count ? alphas[n] : 1.0f);
    for (int ch = 0; ch < 3; ch++) {
      min.color[ch] = std::min(min.color[ch], c.color[ch]);
      max.color[ch] = std::max(max.color[ch], c.color[ch]);
    }
    min.alpha = std::min(min.alpha, c.alpha);
    max.alpha = std::max(max.alpha, c.alpha);
  }
}

void TexUVWGenToTexture::params(LumoSDK::Params<TexUVWGenToTexture> p) {
  p.add("input", &TexUVWGenToTexture::input, LUtils::EXT_UVWGEN);
}

void TexUVWGenToTexture::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  inputGen = input ? LUtils::asUVWGen(input->newInterface(LUtils::EXT_UVWGEN)) : nullptr;
}

AColor TexUVWGenToTexture::getTexColor(const LumoContext &rc) {
  if (inputGen) {
    // Starts true because the generator receives it by reference and may clear it.
    bool valid = true;
    const Vector uvw = inputGen->getUVW(rc, valid);
    if (valid) return AColor(uvw.x, uvw.y, uvw.z, 1.0f);
  }
  return AColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void TexUVWGenToTexture::getTexColorBounds(AColor &min, AColor &max) {
  // The uvw has no known limits, so the range is simply very wide.
  min = AColor(-1e18f, -1e18f, -1e18f, -1e18f);
  max = AColor(1e18f, 1e18f, 1e18f, 1e18f);
}

} // namespace LumoTextures
