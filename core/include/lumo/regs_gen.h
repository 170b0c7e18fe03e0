// RegsGen: a bucket order generator. It cuts the region being rendered into
// buckets and hands them out in its order, or nearest to a point while the
// core's point provider is active. The settings plug-ins own the generators;
// the render loop drives the one installed in the sequence data from one
// thread at a time.
#pragma once

#include <cstring>
#include <new>

namespace LUtils {

// A bucket: right and bottom one past the last pixel.
struct RegsGenRegion {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width = 0, height = 0;
  unsigned char taken = 0;
  int key = 0;
};

// The core's point (in image pixels) that buckets are chosen near.
class RegsGenPointProvider {
public:
  virtual int isActive() = 0;
  virtual void getPoint(int *x, int *y) = 0;

protected:
  ~RegsGenPointProvider() = default;
};

// The operations keep this order (destructor first); generateOrder and
// getType are each order's own.
class RegsGen {
public:
  static constexpr long long kMaxBuckets = 1LL << 24;

  RegsGen() = default;
  RegsGen(const RegsGen &) = delete;
  RegsGen &operator=(const RegsGen &) = delete;
  virtual ~RegsGen() {
    delete[] regions;
    pointProvider = nullptr;
  }

  // means 0: sx, sy are the bucket size; 1: the numbers of columns and rows.
  // 0, or -1 (and no buckets) for another means, a non-positive bucket size,
  // a negative region or more than kMaxBuckets buckets.
  virtual int init(int rx0, int ry0, int w, int h, int sx, int sy, int means) {
    x0 = rx0, y0 = ry0, width = w, height = h;
    if (regions) {
      freeRegions();
      current = 0;
    }
    // A refused grid is an empty one, so no order reads a size it lacks.
    auto refuse = [this] {
      count = columns = rows = 0;
      return -1;
    };
    if (w < 0 || h < 0) return refuse();
    if (means == 0 && sx > 0 && sy > 0) {
      sizeX = sx, sizeY = sy;
      columns = w / sx + (w % sx ? 1 : 0);
      rows = h / sy + (h % sy ? 1 : 0);
    } else if (means == 1 && sx > 0 && sy > 0) {
      columns = sx, rows = sy;
      sizeX = w / sx, sizeY = h / sy;
    } else {
      return refuse();
    }
    // A grid beyond the cap, or one whose buckets cannot be had, is refused
    // like a bad size, so that the render falls back to its own order.
    const long long cells = (long long)columns * rows;
    if (cells > kMaxBuckets) return refuse();
    count = int(cells);
    regions = count > 0 ? new (std::nothrow) RegsGenRegion[size_t(count)] : nullptr;
    if (count > 0 && !regions) return refuse();
    return 0;
  }
  virtual int freeRegions() {
    if (!regions) return -1;
    delete[] regions;
    regions = nullptr;
    return 0;
  }
  virtual int getCurrent() { return current; }
  virtual int getName(char *buffer, int length) {
    if (buffer && length > 0) {
      std::strncpy(buffer, name(), size_t(length - 1));
      buffer[length - 1] = '\0';
    }
    return 0;
  }
  virtual int generateOrder() = 0;
  virtual int reset(int rev) {
    for (int i = 0; i < count && regions; ++i) regions[i].taken = 0;
    reverse = rev;
    current = rev ? count - 1 : 0;
    return 0;
  }
  virtual RegsGenRegion *getNextNearest(int *index) {
    int px = 0, py = 0;
    if (pointProvider) pointProvider->getPoint(&px, &py);
    float best = 1e10f;
    int found = -1;
    for (int i = count - 1; i >= 0 && regions; --i) {
      if (regions[i].taken) continue;
      const float dx = float(px) - (regions[i].left + regions[i].right) * 0.5f;
      const float dy = float(py) - (regions[i].top + regions[i].bottom) * 0.5f;
      const float d = dx * dx + dy * dy;
      if (d < best) best = d, found = i;
    }
    return take(found, index);
  }
  virtual RegsGenRegion *getNext(int *index) {
    if (pointProvider && pointProvider->isActive()) return getNextNearest(index);
    if (current < 0 || !regions) return take(-1, index);
    if (!reverse) {
      while (current < count && regions[current].taken) ++current;
      if (current >= count) return take(-1, index);
    } else {
      if (current >= count) return take(-1, index);
      while (current >= 0 && regions[current].taken) --current;
      if (current < 0) return take(-1, index);
    }
    return take(current, index);
  }
  virtual RegsGenRegion *findRegion(int key, int *index, int start) {
    for (int i = start + 1; i < count && regions; ++i)
      if (i >= 0 && regions[i].key == key) {
        if (index) *index = i;
        return &regions[i];
      }
    if (index) *index = -1;
    return nullptr;
  }
  virtual RegsGenRegion *getRegion(int i) { return regions && i >= 0 && i < count ? &regions[i] : nullptr; }
  virtual int getType() = 0;

  // The bucket of grid cell (c, r); the last column and row take the rest.
  RegsGenRegion cell(int c, int r) const {
    RegsGenRegion g;
    // In 64 bits: a bucket size near the int range must not wrap the sums.
    const long long left = (long long)c * sizeX, top = (long long)r * sizeY;
    const long long w = (left + sizeX > width || c == columns - 1) ? width - left : sizeX;
    const long long h = (top + sizeY > height || r == rows - 1) ? height - top : sizeY;
    g.left = int(x0 + left), g.top = int(y0 + top), g.right = int(x0 + left + w), g.bottom = int(y0 + top + h);
    g.width = int(w), g.height = int(h);
    return g;
  }

  RegsGenRegion *regions = nullptr;
  int current = -1;
  int count = 0;
  int x0 = 0, y0 = 0;
  int columns = 0, rows = 0;
  int sizeX = 0, sizeY = 0;
  int width = 0, height = 0;
  RegsGenPointProvider *pointProvider = nullptr;
  int reverse = 0;

protected:
  virtual const char *name() { return ""; }

private:
  RegsGenRegion *take(int i, int *index) {
    if (index) *index = i;
    if (i < 0) return nullptr;
    regions[i].taken = 1;
    return &regions[i];
  }
};

} // namespace LUtils
