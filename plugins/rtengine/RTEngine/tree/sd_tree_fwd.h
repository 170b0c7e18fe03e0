// Forward declarations of the engine's triangle tree. Its names live in an
// inline namespace of their own: the voxel meshes have a tree of the same
// names, and a program that links both keeps them apart.
#pragma once

namespace LUtils {
inline namespace RTEngineTree {
struct SDFace;
struct SDFaceRecord;
class SDFaceList;
struct SDThreadContext;
class SDTree;
struct SDTreeNode;
} // namespace RTEngineTree
} // namespace LUtils
