// Light-texture presampling: a texture evaluated on a grid of cells over the
// unit square becomes BmpTree, a distribution of rows and of cells within a
// row, blended with the uniform one by the adaptivity, from which lights
// draw (u, v) with their inverse density. The rows are filled on the render's
// worker threads (MultiThreadedFor), each by one thread in cell order, so the
// map does not depend on the thread count. After build, sample and lookup
// only read and may run on every thread at once.
#pragma once

#include <vector>

#include "utils/math/math.h"
#include "utils/threads/locks.h"
#include "utils/threads/thread_manager.h"

namespace LumoTextures {

using LUtils::Color;

// Evaluates the light's texture at the centre (u, v) of a cell on the given
// worker thread.
class TexSampler {
public:
  virtual ~TexSampler() = default;
  virtual Color sample(float u, float v, int thread) = 0;
};

// Runs body(i) once for every i in [0, count) on the manager's threads; each
// index is claimed under the loop's lock by the first thread to reach it.
class MultiThreadedFor : public LUtils::MultiThreaded {
public:
  // Without a manager, or with one thread, the loop runs on the caller.
  void run(LUtils::ThreadManager *manager, int count, int threads);
  void threadProc(int *abortFlag, int *progress, int threadIndex, int numThreads) override;
  virtual void body(int index, int threadIndex) = 0;

protected:
  ~MultiThreadedFor() = default;

private:
  LUtils::CriticalSection lock;
  std::vector<char> claimed;
};

class BmpTree {
public:
  struct Row {
    double rowTotal = 0.0;
    std::vector<double> cdf; // width + 1: the blended sums before each cell, then rowTotal
    double cum = 0.0;        // the blended sum of the rows before this one
    std::vector<Color> colors;
  };
  struct Sample {
    float u, v;
    float inverseDensity; // relative to the uniform density 1 on the square
    Color color;
  };

  // Evaluates w × h cells (each side at least 1) through the sampler on
  // `threads` threads of the manager; the map's average cell value.
  float build(TexSampler &sampler, int w, int h, float adaptivity, LUtils::ThreadManager *manager, int threads);
  // A point for the two uniform numbers. A map or row whose values sum to 0
  // is sampled uniformly (inverse density 1 for a map, the row's own for a row).
  Sample sample(float xu, float xv) const;
  // The inverse density at (u, v) (clamped to the border cells) and the cell's colour.
  float lookup(float u, float v, Color *color = nullptr) const;
  void clear();

  bool empty() const { return rows.empty(); }
  int width = 0, height = 0;
  double total = 0.0;
  float adaptivity = 1.0f;
  std::vector<Row> rows; // height + 1: the last carries only cum = total

private:
  friend class BmpRowLoop;
  void fillRow(TexSampler &sampler, int a, int thread);
  double rowDensity(int k) const;
  double cellDensity(const Row &row, int j) const;
};

} // namespace LumoTextures
