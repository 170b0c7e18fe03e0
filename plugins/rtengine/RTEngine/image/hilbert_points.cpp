// The Hilbert-curve generator and its process-wide cache.
#include "plugins/rtengine/RTEngine/image/hilbert_points.h"

#include <map>

namespace LUtils {

namespace {

// Sides up to 8192 (64 M points, 256 MB); a larger curve is not made.
constexpr int kMaxOrder = 13;

struct Curve {
  HilbertPoint cursor;
  std::vector<HilbertPoint> points;
};

// Turns of the curve's two mirrored kinds of step.
int turnR(int t) {
  static const int r[4] = {3, 2, 0, 1};
  return r[t];
}
int turnS(int t) {
  static const int s[4] = {2, 3, 1, 0};
  return s[t];
}

void step(Curve &c, int type, int level, int kind) {
  if (level == 0) return;
  --level;
  if (kind == 0) {
    // Moves at the innermost level arrive with level 0 and are not made.
    switch (type) {
    case 0: --c.cursor.x; break;
    case 1: ++c.cursor.x; break;
    case 2: --c.cursor.y; break;
    default: ++c.cursor.y; break;
    }
    c.points.push_back(c.cursor);
    return;
  }
  if (kind == 1) {
    const int d = turnR(type);
    step(c, d, level, 2);
    step(c, d, level, 0);
    const int e = turnS(d);
    step(c, e, level, 1);
    step(c, e, level, 0);
    step(c, e, level, 1);
    const int f = turnS(e);
    step(c, f, level, 0);
    step(c, f, level, 2);
    return;
  }
  const int d = turnS(type);
  step(c, d, level, 1);
  step(c, d, level, 0);
  const int e = turnR(d);
  step(c, e, level, 2);
  step(c, e, level, 0);
  step(c, e, level, 2);
  const int f = turnR(e);
  step(c, f, level, 0);
  step(c, f, level, 1);
}

void generate(Curve &c, int order) {
  c.points.clear();
  c.points.reserve(size_t(1) << (2 * order));
  c.cursor = HilbertPoint();
  c.points.push_back(c.cursor);
  step(c, 1, order + 1, 2);
}

std::map<uint32_t, Curve> &cache() {
  static std::map<uint32_t, Curve> curves;
  return curves;
}

} // namespace

const std::vector<HilbertPoint> &hilbertPoints(uint32_t size) {
  auto found = cache().find(size);
  if (found != cache().end()) return found->second.points;
  Curve &c = cache()[size];
  int order = 0;
  while (order <= kMaxOrder && (uint64_t(1) << order) < size) ++order;
  if (order <= kMaxOrder) generate(c, order);
  return c.points;
}

void eraseHilbertPoints(uint32_t size) { cache().erase(size); }

bool hilbertPointsCached(uint32_t size) { return cache().count(size) != 0; }

std::mutex &hilbertCacheLock() {
  static std::mutex lock;
  return lock;
}

} // namespace LUtils
