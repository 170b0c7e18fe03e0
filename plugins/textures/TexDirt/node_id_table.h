// NodeIdTable: the render ids of a list of scene nodes, sorted once a frame
// so that a hit costs one binary search. Filled on one thread while nothing
// reads it; read from every render thread afterwards.
#pragma once

#include "utils/containers/table.h"

namespace LumoTextures {

class NodeIdTable {
public:
  // 0: the listed nodes are excluded (the only mode in use).
  enum Mode : int { exclusion = 0 };

  // Room for n ids, none held, exclusion mode.
  void reset(int n);
  void append(int id) { ids.append(id); }
  // Ascending as signed 32-bit integers; duplicates stay.
  void sort();
  // Whether the last id not above key equals it; an empty table lists nothing.
  bool lists(int key) const;
  int count() const { return ids.count(); }
  int operator[](int i) const { return ids[i]; }

  int mode = exclusion;

private:
  LUtils::Table<int> ids{100};
};

} // namespace LumoTextures
