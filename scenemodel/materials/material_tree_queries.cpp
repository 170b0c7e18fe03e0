// The material-tree queries and the walk path.
#include "scenemodel/materials/material_tree_queries.h"

#include <algorithm>

#include "scenemodel/materials/material_2sided.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_angle_blend.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_object_exclusion.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/material_skp2sided.h"
#include "scenemodel/materials/material_toon.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

namespace {

// The wrapper as its class; null for a foreign class that answers the code.
template <class Wrapper> const Wrapper *WrapperAs(const BaseMaterial &m) { return dynamic_cast<const Wrapper *>(&m); }

// The one-element list may hold an empty pointer when the wrapper has no base material;
// WrappedMaterials drops it afterwards.
template <class Wrapper> std::vector<std::shared_ptr<BaseMaterial>> BaseOf(const BaseMaterial &m) {
  const Wrapper *w = WrapperAs<Wrapper>(m);
  return w ? std::vector<std::shared_ptr<BaseMaterial>>{w->base_mtl} : std::vector<std::shared_ptr<BaseMaterial>>{};
}

template <class TwoSided> std::vector<std::shared_ptr<BaseMaterial>> SidesOf(const BaseMaterial &m) {
  const TwoSided *w = WrapperAs<TwoSided>(m);
  return w ? std::vector<std::shared_ptr<BaseMaterial>>{w->front, w->back}
           : std::vector<std::shared_ptr<BaseMaterial>>{};
}

// The kind code picks the class and the cast then confirms it, so a mismatch gives no children
// instead of a wrong member access. A new wrapper kind needs a case here, or both walks stop at
// it. References fall to the default, because their target is looked up and not held as a child.
std::vector<std::shared_ptr<BaseMaterial>> HeldBy(const BaseMaterial &m) {
  switch (m.GetKind()) {
  case MaterialKind::Bump: return BaseOf<MaterialBump>(m);
  case MaterialKind::OverrideEnvironment: return BaseOf<MaterialOverrideEnvironment>(m);
  case MaterialKind::Displaced: return BaseOf<MaterialDisplaced>(m);
  case MaterialKind::ObjectExclusion: return BaseOf<MaterialObjectExclusion>(m);
  case MaterialKind::AlphaContribution: return BaseOf<MaterialAlphaContribution>(m);
  case MaterialKind::Toon: return BaseOf<MaterialToon>(m);
  case MaterialKind::TwoSided: return SidesOf<Material2Sided>(m);
  case MaterialKind::Skp2Sided: return SidesOf<MaterialSkp2Sided>(m);
  case MaterialKind::Linked:
    if (const auto *l = WrapperAs<MaterialLinked>(m)) return {l->linked_material};
    return {};
  case MaterialKind::AngleBlend:
    if (const auto *b = WrapperAs<MaterialAngleBlend>(m)) return {b->mtl_one, b->mtl_two};
    return {};
  default: return {};
  }
}

void FindOfKind(const std::shared_ptr<BaseMaterial> &material, int kind, MaterialWalkPath &path,
                std::vector<std::shared_ptr<BaseMaterial>> &found) {
  if (!material) return;
  // The kind is tested before the path is entered, so a search for references collects them
  // without following them. A match reached through two branches is listed twice.
  if (material->GetKind() == kind) {
    found.push_back(material);
    return;
  }
  // The step must be a named local: it keeps the material on the path until this call returns,
  // through all the recursion below. For a bump over a reference back to the same bump, the path
  // is bump, reference, and the second visit to the bump is refused here.
  const MaterialWalkPath::Step step(path, *material);
  if (!step.Entered()) return;
  if (material->GetKind() == MaterialKind::Reference) {
    FindOfKind(ReferencedMaterial(*material, true), kind, path, found);
    return;
  }
  for (const auto &child : WrappedMaterials(*material)) FindOfKind(child, kind, path, found);
}

std::shared_ptr<BaseMaterial> ParentIn(const BaseMaterial *child, const std::shared_ptr<BaseMaterial> &root,
                                       MaterialWalkPath &path) {
  if (!root) return nullptr;
  const int kind = root->GetKind();
  // This comes before the children are compared, so a child held directly by a two-sided root also
  // has no parent here.
  if (kind == MaterialKind::TwoSided || kind == MaterialKind::Skp2Sided) return nullptr;
  const MaterialWalkPath::Step step(path, *root);
  if (!step.Entered()) return nullptr;
  for (const auto &held : WrappedMaterials(*root)) {
    // Objects are compared by address, not by name or uuid. Each held material is compared before
    // its own tree is searched, and the first holder met depth first wins.
    if (held.get() == child) return root;
    if (auto parent = ParentIn(child, held, path)) return parent;
  }
  return nullptr;
}

} // namespace

std::wstring MaterialName(const std::shared_ptr<BaseMaterial> &material) {
  return material ? material->name : std::wstring();
}

std::vector<std::shared_ptr<BaseMaterial>> WrappedMaterials(const BaseMaterial &material) {
  std::vector<std::shared_ptr<BaseMaterial>> held = HeldBy(material);
  // remove moves the non-empty pointers forward in their order and erase cuts the rest, so front
  // still precedes back.
  held.erase(std::remove(held.begin(), held.end(), nullptr), held.end());
  return held;
}

std::shared_ptr<BaseMaterial> ReferencedMaterial(const BaseMaterial &material, bool orHeld) {
  const auto *reference = WrapperAs<MaterialReference>(material);
  if (material.GetKind() != MaterialKind::Reference || !reference) return nullptr;
  // The collection is asked on each call, so the result follows what is entered under the uuid
  // now; the held material serves only when that lookup finds nothing.
  std::shared_ptr<BaseMaterial> target = SceneMaterials::GetInstance()->FindByUuid(reference->ref_uuid);
  if (!target && orHeld) target = reference->ref_material;
  return target;
}

std::vector<std::shared_ptr<BaseMaterial>> FindMaterialsOfKind(const std::shared_ptr<BaseMaterial> &material,
                                                               int kind) {
  std::vector<std::shared_ptr<BaseMaterial>> found;
  MaterialWalkPath path;
  FindOfKind(material, kind, path, found);
  return found;
}

std::shared_ptr<BaseMaterial> FindParentMaterial(const std::shared_ptr<BaseMaterial> &child,
                                                 const std::shared_ptr<BaseMaterial> &root) {
  if (!child) return nullptr;
  MaterialWalkPath path;
  return ParentIn(child.get(), root, path);
}

MaterialWalkPath::Step::Step(MaterialWalkPath &path, const BaseMaterial &material) : path_(path) {
  auto &inside = path_.inside_;
  // Only the materials now being walked are compared, not all those visited before. One material
  // shared by both halves of a blend is therefore walked in each half, while one that contains
  // itself is stopped.
  entered_ = std::find(inside.begin(), inside.end(), &material) == inside.end();
  if (entered_) inside.push_back(&material);
}

MaterialWalkPath::Step::~Step() {
  // Steps nest with the recursion, so the last entry is this step's own. A refused step added
  // nothing and must not remove the entry of an outer one.
  if (entered_) path_.inside_.pop_back();
}

} // namespace TmkLumoCore
