// Queries over material trees: the materials of one kind in a tree, the
// wrapper that holds a material, the children a wrapper holds, and the walk
// path that keeps every walk finite.
//
// A material is a tree of wrappers (bump, two-sided, blend, override,
// reference and the like) over layered materials. A reference names its
// target by uuid, found in the scene material collection, so a tree can
// reach itself again through one. Every walk here keeps the materials it is
// inside of and enters none of them a second time: it ends on any tree, and
// a tree that reaches itself gives what it would give without the edge that
// closes the loop. Trees are read, never changed; scene model thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scenemodel/records/base_material.h"

namespace TmkLumoCore {

// Its name; empty for an empty pointer.
std::wstring MaterialName(const std::shared_ptr<BaseMaterial> &material);

// The materials of that kind code in the tree, depth first, first child
// before second. A material of the kind is taken whole (its own children
// are not searched); a reference is followed to the collection's material
// under its uuid, else to the material it holds; a multi-material's
// sub-materials and an instance's target are not searched.
std::vector<std::shared_ptr<BaseMaterial>> FindMaterialsOfKind(const std::shared_ptr<BaseMaterial> &material, int kind);

// The wrapper in root's tree that directly holds child (the same object),
// searching through the one-child wrappers and both materials of angle
// blends; the two-sided materials and references are not searched. Empty
// when there is none.
std::shared_ptr<BaseMaterial> FindParentMaterial(const std::shared_ptr<BaseMaterial> &child,
                                                 const std::shared_ptr<BaseMaterial> &root);

// The child materials a wrapper holds, in walk order, empty ones left out:
// the base material of bump, override-environment, displaced,
// object-exclusion, alpha-contribution and toon materials; the linked
// material; front then back of both two-sided kinds; first then second of
// an angle blend. None for any other kind.
std::vector<std::shared_ptr<BaseMaterial>> WrappedMaterials(const BaseMaterial &material);

// What a reference stands for: the collection's material under its uuid,
// else (with orHeld) the material it holds. Empty for other kinds.
std::shared_ptr<BaseMaterial> ReferencedMaterial(const BaseMaterial &material, bool orHeld);

// The materials a walk is inside of, from its root down.
class MaterialWalkPath {
public:
  // Puts the material on the path for the step's lifetime; Entered is false,
  // and the path unchanged, when it is on the path already.
  class Step {
  public:
    Step(MaterialWalkPath &path, const BaseMaterial &material);
    ~Step();
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;
    bool Entered() const { return entered_; }

  private:
    MaterialWalkPath &path_;
    bool entered_;
  };

private:
  std::vector<const BaseMaterial *> inside_;
};

} // namespace TmkLumoCore
