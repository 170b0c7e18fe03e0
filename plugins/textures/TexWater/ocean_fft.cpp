/*
 * Transforms complex data in place, held as separate real and imaginary arrays. The
 * one-dimensional routine puts the elements in bit-reversed order, then merges blocks of 1, 2, 4
 * and so on until one block spans the array. The two-dimensional one checks the size once, before
 * touching any data, and runs the first over each column through a scratch copy and over each row
 * in place.
 */
#include "plugins/textures/TexWater/ocean_fft.h"

#include <cmath>
#include <utility>
#include <vector>

namespace LumoTextures {

namespace {

int log2Exact(int length) {
  if (length < 4) return -1;
  int bits = 0;
  while ((1 << bits) < length) bits++;
  return (1 << bits) == length ? bits : -1;
}

} // namespace

bool fft1D(int direction, int length, double *re, double *im) {
  const int bits = log2Exact(length);
  if (bits < 0) return false;
  // j is i with its bits reversed: for length 8, i = 1 pairs with j = 4 and i = 3 with j = 6.
  // Swapping only while i < j keeps a pair from being swapped back.
  for (int i = 0, j = 0; i < length; i++) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int bit = length >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
  }
  for (int m = 1; m < length; m <<= 1) {
    const double theta = direction * M_PI / m;
    const double s = std::sin(0.5 * theta);
    // alpha is cos(theta) - 1, written through the half angle so that small angles lose no digits.
    const double alpha = -2.0 * s * s, beta = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int k = 0; k < m; k++) {
      for (int i = k; i < length; i += 2 * m) {
        const int j = i + m;
        const double tr = wr * re[j] - wi * im[j], ti = wr * im[j] + wi * re[j];
        re[j] = re[i] - tr;
        im[j] = im[i] - ti;
        re[i] += tr;
        im[i] += ti;
      }
      // The update of wi needs the old wr, so it is saved first.
      const double t = wr;
      wr += t * alpha - wi * beta;
      wi += wi * alpha + t * beta;
    }
  }
  if (direction == 1)
    for (int i = 0; i < length; i++) {
      re[i] /= length;
      im[i] /= length;
    }
  return true;
}

bool fft2D(int direction, int n, double *re, double *im) {
  if (log2Exact(n) < 0) return false;
  std::vector<double> cr(n), ci(n);
  for (int col = 0; col < n; col++) {
    for (int row = 0; row < n; row++) {
      cr[row] = re[row * n + col];
      ci[row] = im[row * n + col];
    }
    fft1D(direction, n, cr.data(), ci.data());
    for (int row = 0; row < n; row++) {
      re[row * n + col] = cr[row];
      im[row * n + col] = ci[row];
    }
  }
  for (int row = 0; row < n; row++) fft1D(direction, n, re + row * n, im + row * n);
  return true;
}

} // namespace LumoTextures
