// SDFaceList: the faces of a tree node while the tree is built, as a structure
// of arrays: the six bounds of each entry's box (the face's own box, or the
// box of its part inside the node once an ancestor's split cut it) and the
// face.
#pragma once

#include <cstdint>

#include "plugins/rtengine/RTEngine/tree/sd_box.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree_fwd.h"

namespace LUtils {
inline namespace RTEngineTree {

// Used by one build thread at a time. Arrays hold capacity + kSpare entries
// (readers may take sixteen entries at a time past the count), 64-byte
// aligned.
class SDFaceList {
public:
  static constexpr int kSpare = 15;

  SDFaceList() = default;
  ~SDFaceList() { freeMem(); }
  SDFaceList(const SDFaceList &) = delete;
  SDFaceList &operator=(const SDFaceList &) = delete;

  // Room for n entries. Growing reallocates every array and keeps nothing;
  // when memory runs out, everything is freed and the list is empty: false.
  bool reserve(int n);
  void freeMem();

  void set(int i, const SDBox &box, SDFace *face) {
    for (int a = 0; a < 3; ++a) {
      minB[a][i] = box.min[a];
      maxB[a][i] = box.max[a];
    }
    faces[i] = face;
  }
  SDBox box(int i) const {
    SDBox b;
    for (int a = 0; a < 3; ++a) {
      b.min[a] = minB[a][i];
      b.max[a] = maxB[a][i];
    }
    return b;
  }
  // Bytes of the arrays.
  uint64_t memoryUsage() const;
  // Caps the bytes all build lists of the process may hold together (below
  // 0: no cap), so that running out of build memory can be shown; the bytes
  // they hold now.
  static void setBudget(int64_t bytes);
  static int64_t heldBytes();

  float *minB[3] = {nullptr, nullptr, nullptr};
  float *maxB[3] = {nullptr, nullptr, nullptr};
  SDFace **faces = nullptr;
  int count = 0;
  int capacity = 0;
};

} // namespace RTEngineTree
} // namespace LUtils
