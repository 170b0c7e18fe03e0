// The material layouts: the flattened asset of a wrapper chain and the four
// layouts of the combining materials.
#include "scenemodel/materials/material_asset_layouts.h"

#include <any>
#include <sstream>

#include "scenemodel/materials/material_2sided.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_angle_blend.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_object_exclusion.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/material_skp2sided.h"
#include "scenemodel/materials/material_toon.h"
#include "scenemodel/materials/material_tree_queries.h"
#include "scenemodel/records/field_visitors.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

namespace {

// The first material of the kind in the tree, as its class; null when the
// tree holds none (or the first is of a foreign class).
template <class M> std::shared_ptr<M> FirstInTree(const std::shared_ptr<BaseMaterial> &material, int kind) {
  // Only the front entry counts: with two bump wrappers in one tree, the second one found adds
  // nothing to the asset.
  const std::vector<std::shared_ptr<BaseMaterial>> found = FindMaterialsOfKind(material, kind);
  // The empty test guards front(), which is undefined on an empty vector. The cast turns a
  // matching kind code on an object of another class into null, so callers need just one null
  // test.
  return found.empty() ? nullptr : std::dynamic_pointer_cast<M>(found.front());
}

// One asset's url and the slot urls of its textures under it.
class LayoutAsset {
public:
  // The url is fixed here from the material's name: a material named "Wood" gives "/Wood", and its
  // slot "bump_tex" gives "/Wood/bump_tex". The writer is kept by reference and must outlive this
  // object.
  LayoutAsset(XMLAssetWriter &writer, const BaseMaterial &material) : w(writer), url(L"/" + material.name) {}

  std::wstring Slot(const wchar_t *word) const { return url + L"/" + word; }
  // The texture's own asset at its slot, when there is a texture.
  void TextureAsset(const std::shared_ptr<BaseTexture> &texture, const wchar_t *word) const {
    // The word must be the same one later given to TextureParam for this texture, or the parameter
    // would name an asset that was never written.
    if (texture) texture->WriteXML(w, Slot(word));
  }
  // The parameter naming the slot's asset; without a value for no texture.
  void TextureParam(const char *name, const std::shared_ptr<BaseTexture> &texture, const wchar_t *word) const {
    // The any holds a shared_ptr even when that pointer is null, so the parameter is written
    // either way, unlike TextureAsset, which skips a null texture.
    w.WritePluginParam(name, std::any(texture), Slot(word));
  }
  // The parameter naming a sub-material's flattened asset, only for a
  // material a layout may refer to.
  void MaterialParam(const char *name, const std::shared_ptr<BaseMaterial> &material) const {
    // An unusable material drops the whole parameter, where TextureParam still writes one for a
    // null texture.
    if (IsUsableMaterial(material)) w.WritePluginParam(name, std::any(material), L"");
  }

  XMLAssetWriter &w;
  const std::wstring url;
};

// A layout over two sub-materials: their flattened assets, then the layout
// asset with a reference to each usable one, then its own values.
template <class Values>
void WritePairLayout(XMLAssetWriter &writer, const BaseMaterial &m, const char *layout, const char *firstName,
                     const std::shared_ptr<BaseMaterial> &first, const char *secondName,
                     const std::shared_ptr<BaseMaterial> &second, Values values) {
  // Both sub-material assets are finished before the layout's own asset opens, so they stand ahead
  // of the references to them and are not nested inside it. An empty sub-material writes nothing.
  WriteFlattenedMaterialAsset(writer, first);
  WriteFlattenedMaterialAsset(writer, second);
  const LayoutAsset a(writer, m);
  BeginOwnAsset(writer, a.url, m, layout);
  a.MaterialParam(firstName, first);
  a.MaterialParam(secondName, second);
  // Runs while the layout's asset is open, so whatever the callable writes becomes a parameter of
  // it. It has to use the same writer.
  values();
  EndOwnAsset(writer);
}

void WriteTwoSidedLayout(XMLAssetWriter &writer, const Material2Sided &m) {
  // Capturing by reference is fine because WritePairLayout calls the lambda before it returns and
  // does not keep it.
  WritePairLayout(writer, m, "TwoSidedMatLayout", "front", m.front, "back", m.back, [&] {
    writer.WriteColorParam("translucency", m.translucency);
    writer.WriteBoolParam("force_1sided", m.force_1sided);
  });
}

void WriteSkpTwoSidedLayout(XMLAssetWriter &writer, const MaterialSkp2Sided &m) {
  WritePairLayout(writer, m, "SkpTwoSidedMatLayout", "front", m.front, "back", m.back,
                  [&] { writer.WriteBoolParam("force_1sided", m.force_1sided); });
}

void WriteAngleBlendLayout(XMLAssetWriter &writer, const MaterialAngleBlend &m) {
  WritePairLayout(writer, m, "AngleBlendMatLayout", "mtl_one", m.mtl_one, "mtl_two", m.mtl_two, [&] {
    writer.WriteFloatParam("start_angle", m.start_angle);
    writer.WriteFloatParam("stop_angle", m.stop_angle);
  });
}

void WriteToonLayout(XMLAssetWriter &writer, const MaterialToon &m) {
  // The base material and the four texture assets all go out before BeginOwnAsset, as the
  // parameters below refer to them.
  WriteFlattenedMaterialAsset(writer, m.base_mtl);
  const LayoutAsset a(writer, m);
  a.TextureAsset(m.color_tex, L"color_tex");
  a.TextureAsset(m.distort_tex, L"distort_tex");
  a.TextureAsset(m.opacity_tex, L"opacity_tex");
  a.TextureAsset(m.width_tex, L"width_tex");
  BeginOwnAsset(writer, a.url, m, "ToonMatLayout");
  a.MaterialParam("base_mtl", m.base_mtl);
  // Parameter names and slot words differ here: "lineColorTex" points to the asset at "color_tex".
  // The slot word must match the TextureAsset call above; the parameter name is independent of it.
  a.TextureParam("lineColorTex", m.color_tex, L"color_tex");
  a.TextureParam("distortTex", m.distort_tex, L"distort_tex");
  a.TextureParam("opacityTex", m.opacity_tex, L"opacity_tex");
  a.TextureParam("lineWidthTex", m.width_tex, L"width_tex");
  writer.WriteColorParam("lineColor", m.color);
  writer.WriteFloatParam("lineColorTexMult", m.color_tex_mult);
  writer.WriteFloatParam("distort", m.distort);
  writer.WriteFloatParam("distortTexMult", m.distort_tex_mult);
  writer.WriteFloatParam("opacity", m.opacity);
  writer.WriteFloatParam("opacityTexMult", m.opacity_tex_mult);
  writer.WriteFloatParam("lineWidth", m.width);
  writer.WriteFloatParam("lineWidthTexMult", m.width_tex_mult);
  writer.WriteFloatParam("zThreshold", m.z_threshold);
  writer.WriteFloatParam("traceBias", m.trace_bias);
  writer.WriteFloatParam("normalThreshold", m.normal_threshold);
  writer.WriteFloatParam("silhouetteMult", m.silhouette_mult);
  writer.WriteBoolParam("doSecondary", m.do_secondary);
  writer.WriteBoolParam("divideByDist", m.divide_by_distance);
  writer.WriteBoolParam("doSilhouetteMult", m.do_silhouette_mult);
  EndOwnAsset(writer);
}

// The layout writer of a combining material; false for the kinds that take
// the flattened asset.
bool WriteLayout(XMLAssetWriter &writer, const BaseMaterial &m) {
  // The kind code picks the layout and the cast confirms the class. For these four kinds the
  // result is true even when the cast fails, so the caller then writes no flattened asset instead.
  switch (m.GetKind()) {
  case MaterialKind::TwoSided:
    if (const auto *s = dynamic_cast<const Material2Sided *>(&m)) WriteTwoSidedLayout(writer, *s);
    return true;
  case MaterialKind::Skp2Sided:
    if (const auto *s = dynamic_cast<const MaterialSkp2Sided *>(&m)) WriteSkpTwoSidedLayout(writer, *s);
    return true;
  case MaterialKind::AngleBlend:
    if (const auto *b = dynamic_cast<const MaterialAngleBlend *>(&m)) WriteAngleBlendLayout(writer, *b);
    return true;
  case MaterialKind::Toon:
    if (const auto *t = dynamic_cast<const MaterialToon *>(&m)) WriteToonLayout(writer, *t);
    return true;
  default: return false;
  }
}

} // namespace

bool IsUsableMaterial(const std::shared_ptr<BaseMaterial> &material) {
  // Must precede GetKind, which is called through the pointer.
  if (!material) return false;
  if (material->GetKind() != MaterialKind::Reference) return true;
  const auto *reference = dynamic_cast<const MaterialReference *>(material.get());
  // A reference kind on an object of another class counts as unusable, just like a reference with
  // an empty uuid.
  return reference && !reference->ref_uuid.empty();
}

void WriteFlattenedMaterialAsset(XMLAssetWriter &writer, const std::shared_ptr<BaseMaterial> &material) {
  if (!material) return;
  const auto layered = FirstInTree<MaterialLayeredBRDF>(material, MaterialKind::LayeredBRDF);
  // The layered material carries the asset. Without one, the function stops before writing
  // anything, so wrapper textures are not left behind without an owner.
  if (!layered) return;
  // Each wrapper kind is looked up separately from the outer material, so nesting does not turn
  // into nested assets: a bump around a displacement around a layered material yields one asset
  // with both groups of parameters.
  const auto bump = FirstInTree<MaterialBump>(material, MaterialKind::Bump);
  const auto displaced = FirstInTree<MaterialDisplaced>(material, MaterialKind::Displaced);
  const auto environment = FirstInTree<MaterialOverrideEnvironment>(material, MaterialKind::OverrideEnvironment);
  const auto exclusion = FirstInTree<MaterialObjectExclusion>(material, MaterialKind::ObjectExclusion);
  const auto alpha = FirstInTree<MaterialAlphaContribution>(material, MaterialKind::AlphaContribution);
  // The url comes from the outer material, not the layered one. A layout that refers to this
  // sub-material knows it by its outer name.
  const LayoutAsset a(writer, *material);

  // From here to the layer assets, children are written under the same conditions that guard their
  // parameters below. A texture added to one part needs its counterpart in the other.
  if (bump) a.TextureAsset(bump->bump_tex, L"bump_tex");
  if (displaced) a.TextureAsset(displaced->displace_tex, L"displace_tex");
  if (environment) {
    a.TextureAsset(environment->gi_tex, L"gi_tex");
    a.TextureAsset(environment->bg_tex, L"bg_tex");
    a.TextureAsset(environment->reflect_tex, L"reflect_tex");
    a.TextureAsset(environment->refract_tex, L"refract_tex");
  }
  if (alpha) a.TextureAsset(alpha->alpha_tex, L"alpha_tex");
  // Asset and Param must get the same url. With "/Wood" and layers "Base" and "Coat", the list
  // below names "/Wood/Base" and "/Wood/Coat". Both calls skip null layers, so the list and the
  // assets agree.
  LayerListKind::Asset(writer, layered->layers, a.url);

  BeginOwnAsset(writer, a.url, *layered, "deflmmat");
  writer.WriteIntParam("double_sided", layered->double_sided);
  LayerListKind::Param(writer, "brdfs", layered->layers, a.url);
  if (bump) {
    // The switch is written only when a bump wrapper was found; otherwise it is left out rather
    // than written as false. "displace_on" works the same way.
    writer.WriteBoolParam("bump_on", true);
    writer.WriteFloatParam("bump_tex_mult", bump->bump_tex_mult);
    a.TextureParam("bump_tex", bump->bump_tex, L"bump_tex");
  }
  if (displaced) {
    writer.WriteBoolParam("displace_on", true);
    writer.WriteFloatParam("displace_shift", displaced->displace_shift);
    writer.WriteFloatParam("displace_edge_length", displaced->displace_edge_length);
    writer.WriteFloatParam("displace_tex_mult", displaced->displace_tex_mult);
    writer.WriteIntParam("displace_max_subdivs", displaced->displace_max_subdivs);
    writer.WriteIntParam("displace_continuity", displaced->displace_continuity);
    // These switches are stored as integers and go out unchanged, so a stored 2 is written as 2,
    // not reduced to 1.
    writer.WriteIntParam("displace_view_dependent", displaced->displace_view_dependent);
    writer.WriteIntParam("displace_use_globals", displaced->displace_use_globals);
    a.TextureParam("displace_tex", displaced->displace_tex, L"displace_tex");
  }
  if (environment) {
    // There is no single switch for this group; the four override_ flags below carry the on or off
    // state of each part.
    a.TextureParam("gi_tex", environment->gi_tex, L"gi_tex");
    a.TextureParam("bg_tex", environment->bg_tex, L"bg_tex");
    a.TextureParam("reflect_tex", environment->reflect_tex, L"reflect_tex");
    a.TextureParam("refract_tex", environment->refract_tex, L"refract_tex");
    writer.WriteColorParam("gi_color", environment->gi_color);
    writer.WriteColorParam("bg_color", environment->bg_color);
    writer.WriteColorParam("reflect_color", environment->reflect_color);
    writer.WriteColorParam("refract_color", environment->refract_color);
    writer.WriteFloatParam("bg_tex_mult", environment->bg_tex_mult);
    writer.WriteFloatParam("gi_tex_mult", environment->gi_tex_mult);
    writer.WriteFloatParam("reflect_tex_mult", environment->reflect_tex_mult);
    writer.WriteFloatParam("refract_tex_mult", environment->refract_tex_mult);
    writer.WriteBoolParam("override_bg", environment->override_bg);
    writer.WriteBoolParam("override_gi", environment->override_gi);
    writer.WriteBoolParam("override_reflect", environment->override_reflect);
    writer.WriteBoolParam("override_refract", environment->override_refract);
  }
  if (exclusion) {
    // The mode is reduced to a yes or no: 0 gives false and any other value, such as 2, gives
    // true.
    writer.WriteBoolParam("ignore_objects", exclusion->mode != 0);
    writer.WriteBoolParam("short_circuit", exclusion->short_circuit);
  }
  if (alpha) {
    // Written whether or not there is a texture; the choice between the two is not made here.
    writer.WriteFloatParam("alpha", alpha->alpha);
    writer.WriteFloatParam("alpha_tex_mult", alpha->alpha_tex_mult);
    a.TextureParam("alpha_tex", alpha->alpha_tex, L"alpha_tex");
  }
  EndOwnAsset(writer);
}

void WriteMaterialAssets(XMLAssetWriter &writer, const std::shared_ptr<BaseMaterial> &material) {
  // The start and end calls stand outside the condition, so an empty material still yields a
  // complete Assets element.
  writer.WriteAssetsStart();
  // The null test protects the dereference. WriteLayout does its writing as part of the test, and
  // only a false result, meaning a kind without its own layout, leads to the flattened asset.
  if (material && !WriteLayout(writer, *material)) WriteFlattenedMaterialAsset(writer, material);
  writer.WriteAssetsEnd();
}

std::wstring MaterialToXmlText(const std::shared_ptr<BaseMaterial> &material) {
  std::wstringstream text;
  XMLAssetWriter writer(text);
  WriteMaterialAssets(writer, material);
  // Read only after WriteMaterialAssets has returned, when the closing Assets line has been
  // written. The text is returned as a copy, independent of the local stream.
  return text.str();
}

} // namespace TmkLumoCore
