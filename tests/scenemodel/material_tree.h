// A material tree that holds every material kind, for the material tests and
// the material probe: a multi-material whose sub-materials are an angle
// blend over the kinds that write assets, a reference to a material of the
// scene collection, and the kinds that store themselves only.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "scenemodel/brdfs/brdf_factory.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/materials/material_2sided.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_angle_blend.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_instance.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_multi.h"
#include "scenemodel/materials/material_object_exclusion.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/material_single_brdf.h"
#include "scenemodel/materials/material_skp2sided.h"
#include "scenemodel/materials/material_toon.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/textures/texture_tree.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace materialtree {

using namespace TmkLumoCore;

// The uuid under which the tree's reference finds its collection material.
inline const wchar_t *const kCollectedUuid = L"0f0e0d0c-0b0a-4009-8807-060504030201";

template <class M> std::shared_ptr<M> Named(const std::wstring &name) {
  auto m = std::make_shared<M>();
  m->name = name;
  return m;
}

inline std::shared_ptr<MaterialLayeredBRDF> Layered(const std::wstring &name, std::initializer_list<int> kinds) {
  auto m = Named<MaterialLayeredBRDF>(name);
  for (int kind : kinds) m->layers.push_back(CreateBRDF(kind));
  return m;
}

inline std::shared_ptr<BaseTexture> Noise() {
  auto n = std::make_shared<NoiseTexture>();
  n->uvwgen = CreateUVWGen(UVWKind::Channel);
  return n;
}

struct Tree {
  std::shared_ptr<MaterialMulti> root;
  std::shared_ptr<MaterialAngleBlend> blend;
  std::shared_ptr<MaterialLayeredBRDF> layered;
  std::shared_ptr<MaterialBump> bump;
};

// Adds the collection material the reference finds (the collection should
// not hold its name yet) and builds the tree.
inline Tree Build() {
  auto collected = Layered(L"Collected", {BRDFKind::Glass});
  collected->uuid = kCollectedUuid;
  SceneMaterials::GetInstance()->AddMaterial(collected);

  Tree t;
  // A name the XML must escape, and a layer that carries a bitmap texture.
  t.layered = Layered(L"A&B <1>", {BRDFKind::Diffuse, BRDFKind::Phong});
  std::static_pointer_cast<Diffuse_BRDF>(t.layered->layers[0])->color_tex =
      CreateBitmapTextureForFile(L"C:\\maps\\wood grain.png");
  auto sides = Named<Material2Sided>(L"Sides");
  sides->front = t.layered;
  auto back = Named<MaterialSkp2Sided>(L"Back");
  back->front = Layered(L"Inside", {BRDFKind::Light});
  sides->back = back;
  sides->translucency_tex = CreateTexture(TextureKind::Checker);
  sides->translucency = LUtils::Color(0.25f, 0.5f, 0.75f);
  t.bump = Named<MaterialBump>(L"Bump");
  t.bump->base_mtl = sides;
  t.bump->bump_tex = Noise();
  t.bump->bump_tex_mult = 0.5f;
  auto toon = Named<MaterialToon>(L"Toon");
  toon->base_mtl = t.bump;
  toon->width_tex = std::make_shared<AColorTexture>(LUtils::AColor(0.1f, 0.2f, 0.3f, 1.0f));
  toon->line_units = 2.0f;

  auto under = Layered(L"Under", {BRDFKind::Mirror});
  auto alpha = Named<MaterialAlphaContribution>(L"Alpha");
  alpha->base_mtl = under;
  alpha->alpha_tex = CreateBitmapTextureForFile(L"alpha.png");
  alpha->alpha = 0.5f;
  auto exclude = Named<MaterialObjectExclusion>(L"Exclude");
  exclude->base_mtl = alpha;
  exclude->objects = {L"T\u00fcr", L"a&b"};
  exclude->mode = 5;

  t.blend = Named<MaterialAngleBlend>(L"Blend");
  t.blend->mtl_one = toon;
  t.blend->mtl_two = exclude;
  t.blend->start_angle = 30.0f;

  auto reference = Named<MaterialReference>(L"Ref");
  reference->ref_uuid = kCollectedUuid;
  auto env = Named<MaterialOverrideEnvironment>(L"Env");
  env->base_mtl = Layered(L"Lit", {BRDFKind::Blinn});
  env->bg_tex = Noise();
  env->override_bg = true;
  auto displaced = Named<MaterialDisplaced>(L"Disp");
  displaced->base_mtl = env;
  displaced->displace_tex = Noise();
  displaced->displace_max_subdivs = 64;
  auto single = Named<MaterialSingleBRDF>(L"One");
  single->brdf = CreateBRDF(BRDFKind::Glass);
  auto linked = Named<MaterialLinked>(L"Link");
  linked->id.id_kind = 0;
  linked->id.SetText(L"Host");
  linked->linked_material = single;
  auto instance = std::make_shared<MaterialInstance>(t.blend);

  t.root = Named<MaterialMulti>(L"Root");
  t.root->materials = {t.blend, reference, displaced, linked, instance};
  return t;
}

} // namespace materialtree
