// The steps of a tree node's build: the leaf threshold, the choice of the
// split, the clipping of a face at a plane and the partition of a node's
// faces into its two children.
#pragma once

#include <cstdint>

#include "plugins/rtengine/RTEngine/tree/sd_box.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree_fwd.h"

namespace LUtils {
inline namespace RTEngineTree {

// The face count at or below which a node of this level becomes a leaf: it
// grows linearly to half the maximum level, quadratically beyond.
int leafThreshold(int level, int maxLevel, float leafFactor);

// The split of a node: axis 255 when none was found. L and R estimate the
// faces of each side (a face cut by the split counts on both); newLevel is
// level + 1 for a cut at the centre of the faces, level for a cut that only
// takes empty space away.
struct SDSplit {
  static constexpr int kNone = 255;
  int axis = kNone;
  float position = 0.0f;
  int newLevel = 0;
  int64_t left = 0;
  int64_t right = 0;
};

// Chooses between a cut at the centre of the face box and cuts just below or
// above the faces, by half-surface cost. The counts come from a sample of
// about one entry in floor(log10(count)) of list[start, start + count).
SDSplit findSplit(const SDBox &nodeBox, const SDBox &faceBox, int level, const SDFaceList &list, int start, int count);

// The boxes of the parts of a face at or below the plane and at or above it
// (a vertex on the plane is in both, a crossing point too).
void clipFace(const SDFace &face, int axis, float position, SDBox &below, SDBox &above);

// Faces list[start, start + count) split at the plane: the first child's
// entries are written into `left` from index 0 (left may be the list read,
// when start is 0), the second child's appended to `right`. An entry wholly
// at or below the plane goes left only, also when it lies in the plane;
// wholly at or above it, right; a straddling face goes to each side with the
// box of its part there. right must have room for count more entries.
struct SDPartition {
  int left = 0;
  int right = 0;
  SDBox leftBox;
  SDBox rightBox;
};
SDPartition partitionFaces(const SDFaceList &list, int start, int count, int axis, float position, SDFaceList &left,
                           SDFaceList &right);

} // namespace RTEngineTree
} // namespace LUtils
