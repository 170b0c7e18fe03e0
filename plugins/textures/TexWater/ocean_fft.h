// The radix-2 transforms of the ocean height field, on separate real and
// imaginary arrays: X[n] = sum over k of x[k] (cos + i dir sin)(2 pi k n / L),
// divided by L for the direction +1 only.
#pragma once

namespace LumoTextures {

// A length that is not a power of two of at least 4 leaves the arrays as
// they are and gives false.
bool fft1D(int direction, int length, double *re, double *im);
// Every column of the n x n grid (index row * n + column), then every row.
bool fft2D(int direction, int n, double *re, double *im);

} // namespace LumoTextures
