// BitmapImage: a loaded image in linear colour with its lookups: bilinear
// between pixel centres, trilinear over a mip-map pyramid, or a box average
// over a summed-area table, each tiled or clamped.
#pragma once

#include <vector>

#include "lumo/image_file.h"
#include "utils/math/color.h"

namespace LUtils {

// Built once on the loading thread, then only read (from any thread).
class BitmapImage {
public:
  enum Filter { filterNone = 0, filterMipMap = 1, filterSummedArea = 2 };

  // Takes the samples as value / maxValue, colour raised to gamma, alpha as
  // is, and builds what the filter needs.
  BitmapImage(const PngPixels &png, float gamma, int filter);
  // The same from an image file read as floats; colour at or below 0 (of a
  // float file) is kept as it is.
  BitmapImage(const ImageFileData &file, float gamma, int filter);

  int width() const { return width_; }
  int height() const { return height_; }
  int filter() const { return filter_; }
  // Pixel (x, y) from the upper left; (0, 0, 0, 0) outside.
  AColor pixel(int x, int y) const;
  AColor lookup(float u, float v, bool tile) const;
  // The footprint du x dv (uv units) scaled by blur; below one pixel the
  // plain lookup.
  AColor filtered(float u, float v, float du, float dv, float blur, bool tile) const;
  const AColor &minimum() const { return min_; }
  const AColor &maximum() const { return max_; }

private:
  struct Level {
    int w, h;
    std::vector<AColor> px;
  };
  // The pixels' bounds and what the filter needs, over level 0.
  void build();
  static AColor bilinear(const Level &level, double u, double v, bool tile);
  AColor mipLookup(double u, double v, double texels, bool tile) const;
  AColor boxAverage(double u, double v, double halfU, double halfV, bool tile) const;
  // Sum of the pixels left of column X and above row Y of the image repeated
  // without end, four components.
  void tiledSum(long long X, long long Y, double out[4]) const;

  int width_ = 0, height_ = 0, filter_ = filterNone;
  std::vector<Level> levels_; // level 0 is the image
  std::vector<double> table_; // (width + 1) x (height + 1) x 4 running sums
  AColor min_{0.0f, 0.0f, 0.0f, 0.0f}, max_{0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace LUtils
