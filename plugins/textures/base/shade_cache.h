// ShadeCache: one result per (render thread, ray depth), valid while its
// stamp equals the shading context's shade stamp. The texture, UVW and box
// caches all use it.
#pragma once

#include <cstdint>

#include "utils/containers/table.h"

namespace LumoTextures {

// Entry needs a uint32_t member `stamp` (0: empty). allocate, clear and free
// run on the core's thread while nothing evaluates; find and store run on
// render threads, each touching only its own thread's table.
template <class Entry> class ShadeCache {
public:
  static constexpr int growthStep = 30;

  ShadeCache() = default;
  ~ShadeCache() { free(); }
  ShadeCache(const ShadeCache &) = delete;
  ShadeCache &operator=(const ShadeCache &) = delete;

  // Frees any tables, then makes one empty table per render thread.
  void allocate(int threads) {
    free();
    if (threads < 1) threads = 1;
    tables = new LUtils::Table<Entry>[threads];
    for (int i = 0; i < threads; i++) tables[i].init(growthStep);
    numTables = threads;
  }
  void free() {
    delete[] tables;
    tables = nullptr;
    numTables = 0;
  }
  bool allocated() const { return tables != nullptr; }
  int threadCount() const { return numTables; }

  // Marks every entry of every table empty.
  void clear() {
    for (int i = 0; i < numTables; i++)
      for (int j = 0; j < tables[i].count(); j++) tables[i][j].stamp = 0;
  }

  // The entry stored for (thread, depth) under stamp, or null.
  const Entry *find(int thread, int depth, uint32_t stamp) const {
    if (!tables || thread < 0 || thread >= numTables || depth < 0) return nullptr;
    const LUtils::Table<Entry> &t = tables[thread];
    if (depth >= t.count()) return nullptr;
    const Entry *e = t.item(depth);
    return e->stamp == stamp ? e : nullptr;
  }

  // The slot for (thread, depth), the table grown to depth + 2 entries with
  // every entry gained empty; null when there is no table for the thread.
  Entry *slot(int thread, int depth) {
    if (!tables || thread < 0 || thread >= numTables || depth < 0) return nullptr;
    LUtils::Table<Entry> &t = tables[thread];
    if (t.count() <= depth) {
      const int old = t.count();
      t.setCount(depth + 2);
      for (int j = old; j < t.count(); j++) t[j].stamp = 0;
    }
    return t.item(depth);
  }

  const LUtils::Table<Entry> *table(int thread) const {
    return tables && thread >= 0 && thread < numTables ? &tables[thread] : nullptr;
  }

private:
  LUtils::Table<Entry> *tables = nullptr;
  int numTables = 0;
};

} // namespace LumoTextures
