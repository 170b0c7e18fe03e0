// BmpTree: the parallel build of the rows, the blends and the two binary
// searches of a sample.
#include "plugins/lights/arealight/bmp_tree.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

// The loop.

void MultiThreadedFor::run(LUtils::ThreadManager *manager, int count, int threads) {
  // A negative count becomes an empty table, so no body runs.
  claimed.assign(size_t(std::max(0, count)), 0);
  int abortFlag = 0, progress = 0;
  if (!manager || threads <= 1) threadProc(&abortFlag, &progress, 0, 1);
  else manager->run(threads, this, nullptr, 0);
  claimed.clear();
}

// Every thread scans all indices from 0 and takes those still unclaimed. The lock covers only the
// test and the mark, so the bodies themselves run side by side.
void MultiThreadedFor::threadProc(int *, int *progress, int threadIndex, int) {
  const int count = int(claimed.size());
  for (int i = 0; i < count; ++i) {
    {
      LUtils::CriticalSectionLocker hold(&lock);
      if (claimed[size_t(i)]) continue;
      claimed[size_t(i)] = 1;
      if (progress) ++*progress;
    }
    body(i, threadIndex);
  }
}

class BmpRowLoop final : public MultiThreadedFor {
public:
  BmpRowLoop(BmpTree &tree, TexSampler &sampler) : tree(tree), sampler(sampler) {}
  void body(int index, int threadIndex) override { tree.fillRow(sampler, index, threadIndex); }

private:
  BmpTree &tree;
  TexSampler &sampler;
};

// The map.

void BmpTree::clear() {
  rows.clear();
  rows.shrink_to_fit();
  total = 0.0;
}

// Needs no lock: each index is claimed once, so a row has a single writer, and build has sized the
// row's arrays before the threads start.
void BmpTree::fillRow(TexSampler &sampler, int a, int thread) {
  Row &row = rows[size_t(a)];
  const float v = (float(a) + 0.5f) / float(height);
  double d = 0.0;
  for (int j = 0; j < width; ++j) {
    const Color c = sampler.sample((float(j) + 0.5f) / float(width), v, thread);
    row.colors[size_t(j)] = c;
    row.cdf[size_t(j)] = d;
    d += (double(c.r) + c.g + c.b) / 3.0;
  }
  row.cdf[size_t(width)] = d;
  row.rowTotal = d;
  const double x = adaptivity;
  // Mixes the row's running sum with a uniform one of the same total. Cells of value 1 and 3 give
  // sums 0, 1, 4; at adaptivity 0.5 the middle one becomes 0.5 * 1 + 0.5 * (1 * 4 / 2) = 1.5, so
  // the first cell's share rises from 1/4 to 3/8. The last entry is skipped because both parts
  // equal d there.
  for (int j = 0; j < width; ++j) row.cdf[size_t(j)] = row.cdf[size_t(j)] * x + (1.0 - x) * (j * d / width);
}

float BmpTree::build(TexSampler &sampler, int w, int h, float x, LUtils::ThreadManager *manager, int threads) {
  clear();
  // A resolution below 1 would leave no cell and no finite average.
  width = std::max(1, w);
  height = std::max(1, h);
  adaptivity = x;
  // The extra row closes the last interval, so the k + 1 reads in rowDensity and sample stay in
  // bounds.
  rows.resize(size_t(height) + 1);
  for (int k = 0; k < height; ++k) {
    rows[size_t(k)].cdf.assign(size_t(width) + 1, 0.0);
    rows[size_t(k)].colors.assign(size_t(width), Color(0.0f));
  }
  BmpRowLoop loop(*this, sampler);
  loop.run(manager, height, threads);
  total = 0.0;
  for (int k = 0; k < height; ++k) {
    rows[size_t(k)].cum = total;
    total += rows[size_t(k)].rowTotal;
  }
  rows[size_t(height)].cum = total;
  // A second pass, because the uniform part k * total / height needs the finished total.
  for (int k = 0; k < height; ++k)
    rows[size_t(k)].cum = (1.0 - x) * (k * total / height) + double(x) * rows[size_t(k)].cum;
  return float(total / (double(width) * height));
}

namespace {

// The index i in [0, n) with at(i) <= y < at(i + 1), or -1.
template <class At> int findInterval(int n, double y, At at) {
  // Intervals are half open, so one of zero width is passed over: y at its bound already satisfies
  // y >= at(mid + 1). With bounds 0, 1.5, 4 and y = 2 the search moves from 0 to 1 and returns 1.
  // A y below at(0) or from at(n) on gives -1.
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (y >= at(mid + 1)) lo = mid + 1;
    else if (at(mid) > y) hi = mid - 1;
    else return mid;
  }
  return -1;
}

} // namespace

// The row's share of the total times the row count, so 1 means as likely as under uniform
// sampling; with two rows a share of 3/8 gives 0.75.
double BmpTree::rowDensity(int k) const {
  if (!(total > 0.0)) return 1.0;
  return (rows[size_t(k) + 1].cum - rows[size_t(k)].cum) * height / total;
}

double BmpTree::cellDensity(const Row &row, int j) const {
  if (!(row.rowTotal > 0.0)) return 1.0;
  return (row.cdf[size_t(j) + 1] - row.cdf[size_t(j)]) * width / row.rowTotal;
}

BmpTree::Sample BmpTree::sample(float xu, float xv) const {
  if (rows.empty()) return {xu, xv, 1.0f, Color(0.0f)};
  // A black map: every point alike.
  if (!(total > 0.0)) {
    const int k = std::min(height - 1, std::max(0, int(xv * float(height))));
    const int j = std::min(width - 1, std::max(0, int(xu * float(width))));
    return {xu, xv, 1.0f, rows[size_t(k)].colors[size_t(j)]};
  }
  const double y = std::max(0.0, double(xv) * total);
  int k = height - 1;
  // A y that reaches total lies outside the half-open intervals, so it keeps the last row instead
  // of getting -1 from the search.
  if (y < total) k = findInterval(height, y, [this](int i) { return rows[size_t(i)].cum; });
  if (k < 0) return {xu, xv, 1.0f, Color(0.0f)};
  const double dRow = rows[size_t(k) + 1].cum - rows[size_t(k)].cum;
  const float v = float((k + (dRow > 0.0 ? (y - rows[size_t(k)].cum) / dRow : 0.5)) / height);
  const double pRow = rowDensity(k);
  const Row &row = rows[size_t(k)];
  // A black row chosen under an adaptivity below 1: its cells alike.
  if (!(row.rowTotal > 0.0)) {
    const int j = std::min(width - 1, std::max(0, int(xu * float(width))));
    return {xu, v, float(1.0 / pRow), row.colors[size_t(j)]};
  }
  const double x = std::max(0.0, double(xu) * row.rowTotal);
  int j = width - 1;
  if (x < row.rowTotal) j = findInterval(width, x, [&row](int i) { return row.cdf[size_t(i)]; });
  if (j < 0) return {xu, v, float(1.0 / pRow), Color(0.0f)};
  const double dCell = row.cdf[size_t(j) + 1] - row.cdf[size_t(j)];
  // The remainder of x inside the chosen cell places the point, so one number picks both. With
  // sums 0, 1.5, 4 and xu = 0.5, x is 2, j is 1 and u = (1 + 0.5 / 2.5) / 2 = 0.6; the cell's
  // density is 2.5 * 2 / 4 = 1.25.
  const float u = float((j + (dCell > 0.0 ? (x - row.cdf[size_t(j)]) / dCell : 0.5)) / width);
  return {u, v, float(1.0 / (pRow * cellDensity(row, j))), row.colors[size_t(j)]};
}

float BmpTree::lookup(float u, float v, Color *color) const {
  if (rows.empty()) {
    if (color) *color = Color(0.0f);
    return 1.0f;
  }
  // The clamp puts u or v of exactly 1 in the last cell. The density is constant across a cell, so
  // only the indices matter.
  const int k = std::min(height - 1, std::max(0, int(std::floor(v * float(height)))));
  const int j = std::min(width - 1, std::max(0, int(std::floor(u * float(width)))));
  const Row &row = rows[size_t(k)];
  if (color) *color = row.colors[size_t(j)];
  return float(1.0 / (rowDensity(k) * cellDensity(row, j)));
}

} // namespace LumoTextures
