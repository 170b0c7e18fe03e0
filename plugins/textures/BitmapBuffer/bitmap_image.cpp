// BitmapImage: conversion from file samples, the mip-map pyramid, the
// summed-area table and the lookups over them.
#include "plugins/textures/BitmapBuffer/bitmap_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace LUtils {

namespace {

// The remainder takes the sign of i, so a negative one is moved up by a period: with n = 4, -1
// becomes 3.
int wrap(long long i, int n) {
  long long r = i % n;
  return int(r < 0 ? r + n : r);
}

// Needs n >= 1; for n = 0 the result would be -1 or 0, neither a valid index. The lookups turn
// empty images away first.
int clampIndex(long long i, int n) { return int(i < 0 ? 0 : (i >= n ? n - 1 : i)); }

// Division that rounds down for a positive b, where / rounds towards zero: -1 by 4 gives -1, not
// 0. tiledSum relies on this to get remainders that are never negative.
long long floorDiv(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

AColor lerp(const AColor &a, const AColor &b, float t) {
  return AColor(a.color.r + (b.color.r - a.color.r) * t, a.color.g + (b.color.g - a.color.g) * t,
                a.color.b + (b.color.b - a.color.b) * t, a.alpha + (b.alpha - a.alpha) * t);
}

// A uv coordinate brought near the unit interval: one period for tiling,
// else just past the clamped border.
double reduce(double u, bool tile) {
  if (tile) return u - std::floor(u);
  // The limits lie a whole image beyond either border, so bilinear still lands on the edge texel,
  // while a huge u can no longer overflow the conversion to an integer index.
  return std::min(2.0, std::max(-1.0, u));
}

} // namespace

BitmapImage::BitmapImage(const PngPixels &png, float gamma, int filter)
    : width_(png.width), height_(png.height), filter_(filter) {
  Level base{width_, height_, std::vector<AColor>(size_t(width_) * size_t(height_))};
  const float top = float(png.maxValue);
  const bool plain = gamma == 1.0f;
  for (size_t i = 0; i < base.px.size(); ++i) {
    const uint16_t *s = &png.samples[4 * i];
    float c[3];
    for (int k = 0; k < 3; ++k) {
      const float v = float(s[k]) / top;
      c[k] = plain ? v : std::pow(v, gamma);
    }
    base.px[i] = AColor(c[0], c[1], c[2], float(s[3]) / top);
  }
  levels_.push_back(std::move(base));
  // build reads levels_[0], so the base level must be stored first.
  build();
}

BitmapImage::BitmapImage(const ImageFileData &file, float gamma, int filter)
    : width_(file.width), height_(file.height), filter_(filter) {
  Level base{width_, height_, std::vector<AColor>(size_t(width_) * size_t(height_))};
  const bool plain = gamma == 1.0f;
  for (size_t i = 0; i < base.px.size(); ++i) {
    const float *s = &file.rgba[4 * i];
    float c[3];
    // Zero, negative and NaN samples pass unchanged, since pow of a negative base with a
    // fractional exponent is NaN. Values above 1 are kept and raised like the rest.
    for (int k = 0; k < 3; ++k) c[k] = plain || !(s[k] > 0.0f) ? s[k] : std::pow(s[k], gamma);
    base.px[i] = AColor(c[0], c[1], c[2], s[3]);
  }
  levels_.push_back(std::move(base));
  build();
}

void BitmapImage::build() {
  if (const std::vector<AColor> &px = levels_[0].px; !px.empty()) {
    // Starting from a real pixel instead of 0 keeps the bounds right for images that are wholly
    // negative or wholly above 0.
    min_ = max_ = px[0];
    for (const AColor &p : px) {
      min_ = AColor(std::min(min_.color.r, p.color.r), std::min(min_.color.g, p.color.g),
                    std::min(min_.color.b, p.color.b), std::min(min_.alpha, p.alpha));
      max_ = AColor(std::max(max_.color.r, p.color.r), std::max(max_.color.g, p.color.g),
                    std::max(max_.color.b, p.color.b), std::max(max_.alpha, p.alpha));
    }
  }

  if (filter_ == filterMipMap) {
    // Each level halves the one above (rounding down, at least one pixel),
    // a pixel averaging the block of the level above that it covers, so an
    // odd row or column is not dropped.
    while (levels_.back().w > 1 || levels_.back().h > 1) {
      // src refers into levels_, and the push_back that ends this pass may move the levels, so src
      // must not be used after it.
      const Level &src = levels_.back();
      Level dst{std::max(1, src.w / 2), std::max(1, src.h / 2), {}};
      dst.px.resize(size_t(dst.w) * size_t(dst.h));
      for (int y = 0; y < dst.h; ++y) {
        // The start rounds down and the end rounds up, so neighbouring blocks may overlap: 5 rows
        // into 2 gives rows 0-2 and 2-4, with row 2 in both. The products are taken in 64 bits so
        // that large images don't overflow.
        const int y0 = int(int64_t(y) * src.h / dst.h), y1 = int((int64_t(y + 1) * src.h + dst.h - 1) / dst.h);
        for (int x = 0; x < dst.w; ++x) {
          const int x0 = int(int64_t(x) * src.w / dst.w), x1 = int((int64_t(x + 1) * src.w + dst.w - 1) / dst.w);
          double sum[4] = {0, 0, 0, 0};
          for (int j = y0; j < y1; ++j)
            for (int i = x0; i < x1; ++i) {
              const AColor &p = src.px[size_t(j) * src.w + i];
              sum[0] += p.color.r, sum[1] += p.color.g, sum[2] += p.color.b, sum[3] += p.alpha;
            }
          const double n = double(x1 - x0) * double(y1 - y0);
          dst.px[size_t(y) * dst.w + x] =
              AColor(float(sum[0] / n), float(sum[1] / n), float(sum[2] / n), float(sum[3] / n));
        }
      }
      levels_.push_back(std::move(dst));
    }
  } else if (filter_ == filterSummedArea && width_ > 0 && height_ > 0) {
    // One extra row and column of zeros: entry (x, y) holds the sum of the pixels in columns below
    // x and rows below y, so sums at the top and left borders need no special case.
    const size_t stride = size_t(width_) + 1;
    table_.assign(stride * (size_t(height_) + 1) * 4, 0.0);
    const std::vector<AColor> &px = levels_[0].px;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const AColor &p = px[size_t(y) * width_ + x];
        const double v[4] = {p.color.r, p.color.g, p.color.b, p.alpha};
        double *t = &table_[((size_t(y) + 1) * stride + size_t(x) + 1) * 4];
        const double *up = &table_[(size_t(y) * stride + size_t(x) + 1) * 4];
        const double *left = &table_[((size_t(y) + 1) * stride + size_t(x)) * 4];
        const double *diag = &table_[(size_t(y) * stride + size_t(x)) * 4];
        // The sums above and to the left both contain the diagonal one, hence the subtraction. The
        // row-by-row order has all three ready.
        for (int k = 0; k < 4; ++k) t[k] = v[k] + up[k] + left[k] - diag[k];
      }
  }
}

// Rows count from the top. Outside the image the result is transparent black, with no tiling or
// clamping.
AColor BitmapImage::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  return levels_[0].px[size_t(y) * width_ + x];
}

// Blends the four texels around (u, v); needs finite coordinates and a level with pixels. v runs
// upwards, so v = 1 is the top border. With a width of 4, u = 0.5 gives x = 1.5: an equal mix of
// columns 1 and 2.
AColor BitmapImage::bilinear(const Level &level, double u, double v, bool tile) {
  // Texel space: pixel centres at whole numbers, rows from the top.
  const double x = u * level.w - 0.5, y = (1.0 - v) * level.h - 0.5;
  // floor, not a cast, because x reaches -0.5 at the left border: the pair is then -1 and 0, which
  // wraps or clamps correctly.
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const float fx = float(x - fx0), fy = float(y - fy0);
  const long long x0 = (long long)fx0, y0 = (long long)fy0;
  auto at = [&](long long i, long long j) -> const AColor & {
    const int xi = tile ? wrap(i, level.w) : clampIndex(i, level.w);
    const int yj = tile ? wrap(j, level.h) : clampIndex(j, level.h);
    return level.px[size_t(yj) * level.w + xi];
  };
  // With a zero fraction the neighbour is left out altogether; an infinite neighbour times 0 would
  // turn the result into NaN.
  const AColor top = fx == 0.0f ? at(x0, y0) : lerp(at(x0, y0), at(x0 + 1, y0), fx);
  if (fy == 0.0f) return top;
  const AColor bottom = fx == 0.0f ? at(x0, y0 + 1) : lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx);
  return lerp(top, bottom, fy);
}

AColor BitmapImage::lookup(float u, float v, bool tile) const {
  // A NaN or infinite coordinate has no valid integer index, so it gives transparent black, as an
  // empty image does.
  if (width_ <= 0 || height_ <= 0 || !std::isfinite(u) || !std::isfinite(v)) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  return bilinear(levels_[0], reduce(u, tile), reduce(v, tile), tile);
}

// Needs texels > 1, which filtered checks, so that lod is not negative. A footprint of 6 texels
// gives lod 2.585: levels 2 and 3 blended with t = 0.585. Beyond the last level lod stops there
// and t is 0.
AColor BitmapImage::mipLookup(double u, double v, double texels, bool tile) const {
  const double lod = std::min(std::log2(texels), double(levels_.size() - 1));
  const int l0 = int(std::floor(lod));
  const float t = float(lod - l0);
  const AColor a = bilinear(levels_[size_t(l0)], u, v, tile);
  if (t == 0.0f || size_t(l0) + 1 >= levels_.size()) return a;
  return lerp(a, bilinear(levels_[size_t(l0) + 1], u, v, tile), t);
}

// The sum over columns below X and rows below Y of the endlessly repeated image, built from whole
// tiles, the two partial strips and the corner. Negative positions work too: with width 4, X = -1
// splits into qx = -1 and rx = 3, which amounts to minus the last column.
void BitmapImage::tiledSum(long long X, long long Y, double out[4]) const {
  const long long qx = floorDiv(X, width_), qy = floorDiv(Y, height_);
  const size_t rx = size_t(X - qx * width_), ry = size_t(Y - qy * height_);
  const size_t stride = size_t(width_) + 1;
  auto S = [&](size_t x, size_t y, int k) { return table_[(y * stride + x) * 4 + size_t(k)]; };
  for (int k = 0; k < 4; ++k)
    out[k] = double(qx) * double(qy) * S(size_t(width_), size_t(height_), k) + double(qx) * S(size_t(width_), ry, k) +
             double(qy) * S(rx, size_t(height_), k) + S(rx, ry, k);
}

AColor BitmapImage::boxAverage(double u, double v, double halfU, double halfV, bool tile) const {
  const double cx = u * width_, cy = (1.0 - v) * height_;
  // Both ends are inclusive: width 8, u = 0.5 and halfU = 1.5 give columns 2 to 5, four pixels.
  // The box thus holds at least one pixel and n is never 0.
  long long x0 = (long long)std::floor(cx - halfU), x1 = (long long)std::floor(cx + halfU);
  long long y0 = (long long)std::floor(cy - halfV), y1 = (long long)std::floor(cy + halfV);
  if (!tile) {
    // A box wholly outside shrinks to the edge column or row: -3 to -1 becomes 0 to 0.
    x0 = clampIndex(x0, width_), x1 = clampIndex(x1, width_);
    y0 = clampIndex(y0, height_), y1 = clampIndex(y1, height_);
  }
  double a[4], b[4], c[4], d[4];
  // The box is the sum up to its far corner, less the parts to its left and above, plus the corner
  // both of those removed.
  tiledSum(x1 + 1, y1 + 1, a);
  tiledSum(x0, y1 + 1, b);
  tiledSum(x1 + 1, y0, c);
  tiledSum(x0, y0, d);
  const double n = double(x1 - x0 + 1) * double(y1 - y0 + 1);
  return AColor(float((a[0] - b[0] - c[0] + d[0]) / n), float((a[1] - b[1] - c[1] + d[1]) / n),
                float((a[2] - b[2] - c[2] + d[2]) / n), float((a[3] - b[3] - c[3] + d[3]) / n));
}

AColor BitmapImage::filtered(float u, float v, float du, float dv, float blur, bool tile) const {
  if (width_ <= 0 || height_ <= 0 || !std::isfinite(u) || !std::isfinite(v)) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  const double ru = reduce(u, tile), rv = reduce(v, tile);
  // The sign of blur is ignored. A blur that is not finite counts as 0, which makes the footprint
  // 0 and leads to the bilinear lookup.
  const double s = std::isfinite(blur) ? std::fabs(double(blur)) : 0.0;
  // Footprints beyond a few periods add nothing but cost.
  const double fu = std::isfinite(du) ? std::min(std::fabs(double(du)) * s, 4.0) * width_ : 0.0;
  const double fv = std::isfinite(dv) ? std::min(std::fabs(double(dv)) * s, 4.0) * height_ : 0.0;
  // The mip-map lookup uses the larger side for both directions, while the box keeps the two
  // apart. For example du = 0.05, blur 0.15 and width 1024 give 7.68 texels.
  const double texels = std::max(fu, fv);
  if (filter_ == filterMipMap && texels > 1.0) return mipLookup(ru, rv, texels, tile);
  if (filter_ == filterSummedArea && texels > 1.0 && !table_.empty())
    return boxAverage(ru, rv, fu * 0.5, fv * 0.5, tile);
  // Also taken when a filter is set but the footprint is at most one texel.
  return bilinear(levels_[0], ru, rv, tile);
}

} // namespace LUtils
