// SkpMaterialEditor: scene materials onto host materials and back.
#include "bindings/ruby_scenexml/skp_material_editor.h"

#include <algorithm>
#include <vector>

#include "bindings/ruby_scenexml/host_classes.h"
#include "bindings/ruby_scenexml/host_material_value.h"
#include "bindings/ruby_scenexml/ruby_bytes.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_object_exclusion.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/material_tree_queries.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/paths/path_functions.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/blend_texture.h"

namespace TmkLumoCore {

namespace {

// Keeps scene materials and the host's materials in step. Towards the host, StoreOnHostMaterial
// writes a material's serialized record, kind and name as attributes, and EvaluateMaterial shows
// its first diffuse layer as host colour, image and opacity. Towards the scene,
// UpdateFromHostMaterial picks a diffuse layer and SetBasicLumoMaterial copies the host's look
// into it. The stored name attribute ties the two sides together: FindHostMaterialFor searches by
// it, and deletion and the refresh of referring materials depend on that search. The cached key
// Strings and the refreshing flag are shared by all calls.
VALUE materialKey = Qnil, materialTypeKey = Qnil, materialNameKey = Qnil;

// The first request for one of the keys registers all three variables, before any of them holds a
// String, so the collector knows each address exactly once.
RubyValueHolder KeyString(VALUE &global, const wchar_t *text, const char *trace) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    for (VALUE *key : {&materialKey, &materialTypeKey, &materialNameKey}) rb_gc_register_address(key);
  }
  return CachedString(global, text, trace);
}

// Limits the refresh of dependent materials to one level.
bool refreshing = false;

std::shared_ptr<MaterialLayeredBRDF> LayeredMaterialOf(const std::shared_ptr<BaseMaterial> &material) {
  const auto found = FindMaterialsOfKind(material, MaterialKind::LayeredBRDF);
  return found.empty() ? nullptr : std::static_pointer_cast<MaterialLayeredBRDF>(found.front());
}

// No layered material and no diffuse layer both give an empty vector, so callers need only one
// test.
std::vector<std::shared_ptr<Base_BRDF>> DiffuseLayersOf(const std::shared_ptr<BaseMaterial> &material) {
  const auto layered = LayeredMaterialOf(material);
  return layered ? layered->FindBRDFsOfKind(BRDFKind::Diffuse) : std::vector<std::shared_ptr<Base_BRDF>>();
}

// The pointer is borrowed from the material's tree; the caller must hold the material for as long
// as it uses the result.
const MaterialReference *FirstReferenceIn(const std::shared_ptr<BaseMaterial> &material) {
  const auto found = FindMaterialsOfKind(material, MaterialKind::Reference);
  return found.empty() ? nullptr : static_cast<const MaterialReference *>(found.front().get());
}

// The class must match exactly, so nil and instances of subclasses are refused.
bool IsHostMaterial(VALUE host) { return RTEST(host) && IsRubyClassExactly(host, hostClasses.material); }

void CallHostModule(const char *method, VALUE host) {
  RubyValueHolder ignored;
  CallRubyMethod(ignored, hostClasses.hostModule, rb_intern(method), {host});
}

void SetHostColor(const RubyValueHolder &host, const LUtils::Color &color) {
  RubyValueHolder rgb, ignored;
  if (ColorToRubyHolder(color, rgb)) CallRubyMethod(ignored, host.Get(), rubyIds.colorSet, {rgb.Get()});
}

// The bitmap and the constant colour of a blend of those two, in either
// order, as this editor and the host's basic materials make them.
bool SplitImageOverColor(const std::shared_ptr<BaseTexture> &texture, std::shared_ptr<BaseTexture> &bitmap,
                         const AColorTexture *&color) {
  if (!texture || texture->GetKind() != TextureKind::Blend) return false;
  const auto &blend = static_cast<const BlendTexture &>(*texture);
  // Both halves must exist, because the loop below dereferences them without a test.
  if (!blend.color_a || !blend.color_b) return false;
  const std::pair<std::shared_ptr<BaseTexture>, std::shared_ptr<BaseTexture>> orders[] = {
      {blend.color_a, blend.color_b}, {blend.color_b, blend.color_a}};
  // With the constant in color_a and the image in color_b, the first pair fails and the swapped
  // pair matches.
  for (const auto &[image, constant] : orders)
    if (image->GetKind() == TextureKind::Bitmap && constant->GetKind() == TextureKind::AColor) {
      bitmap = image;
      // A borrowed pointer: the blend still owns the colour, so the caller must keep the blend
      // alive while using it.
      color = static_cast<const AColorTexture *>(constant.get());
      return true;
    }
  return false;
}

// The host material's image and colour from a blend texture of a diffuse layer.
void ApplyBlend(const std::shared_ptr<BaseTexture> &blend, const Diffuse_BRDF &layer, const RubyValueHolder &host) {
  std::shared_ptr<BaseTexture> bitmap;
  const AColorTexture *color = nullptr;
  // A blend of other textures has no single image to show, so the host's image is removed and the
  // layer's own colour is used.
  if (!SplitImageOverColor(blend, bitmap, color)) {
    SkpMaterialEditor::SetHostMaterialTexture(host, Qnil);
    SetHostColor(host, layer.color);
    return;
  }
  RubyValueHolder file;
  TextureFileToRubyHolder(bitmap, file);
  SkpMaterialEditor::SetHostMaterialTexture(host, file.Get());
  // For an image over a colour, the blend's constant is what the host shows; the layer's own
  // colour is not consulted.
  SetHostColor(host, color->color.color);
}

// Where a wrapper of these kinds holds its base material; null for others.
std::shared_ptr<BaseMaterial> *BaseMaterialSlot(BaseMaterial &wrapper) {
  switch (wrapper.GetKind()) {
  case MaterialKind::Bump: return &static_cast<MaterialBump &>(wrapper).base_mtl;
  case MaterialKind::OverrideEnvironment: return &static_cast<MaterialOverrideEnvironment &>(wrapper).base_mtl;
  case MaterialKind::Displaced: return &static_cast<MaterialDisplaced &>(wrapper).base_mtl;
  case MaterialKind::ObjectExclusion: return &static_cast<MaterialObjectExclusion &>(wrapper).base_mtl;
  case MaterialKind::AlphaContribution: return &static_cast<MaterialAlphaContribution &>(wrapper).base_mtl;
  default: return nullptr;
  }
}

// EvaluateMaterial returns early for a linked material or one without a diffuse layer; the host
// module is called afterwards in those cases as well.
void EvaluateWithHost(SkpMaterialEditor &editor, const std::shared_ptr<BaseMaterial> &material) {
  const RubyValueHolder host = SkpMaterialEditor::FindHostMaterialFor(material);
  editor.EvaluateMaterial(material, host);
  CallHostModule("evaluate_material", host.Get());
}

} // namespace

SkpMaterialEditor &SkpMaterialEditor::GetInstance() {
  // Made on first use and never deleted, so no destructor runs while the process shuts down.
  static SkpMaterialEditor *editor = new SkpMaterialEditor();
  return *editor;
}

RubyValueHolder SkpMaterialEditor::MaterialKey() {
  // Attributes are looked up by this text, so records already stored in models would no longer be
  // found under a changed one.
  return KeyString(materialKey, L"lumo_material", "[SkpMaterialEditor::MaterialKey]- About to go boom...\n");
}

RubyValueHolder SkpMaterialEditor::MaterialTypeKey() {
  return KeyString(materialTypeKey, L"lumo_material_type",
                   "[SkpMaterialEditor::MaterialTypeKey]- About to go boom...\n");
}

RubyValueHolder SkpMaterialEditor::MaterialNameKey() {
  return KeyString(materialNameKey, L"lumo_material_name",
                   "[SkpMaterialEditor::MaterialNameKey]- About to go boom...\n");
}

// Linked materials and those without a diffuse layer leave the host material as it is. Of several
// diffuse layers only the first is shown, since the host material has one colour and one image.
void SkpMaterialEditor::EvaluateMaterial(const std::shared_ptr<BaseMaterial> &material, const RubyValueHolder &host) {
  if (!material || !FindMaterialsOfKind(material, MaterialKind::Linked).empty()) return;
  const auto diffuse = DiffuseLayersOf(material);
  if (diffuse.empty()) return;
  // The host properties are set before the host module is called, so its method meets the new
  // look.
  SyncDiffuseToHostMaterial(diffuse.front(), host);
  CallHostModule("evaluate_material", host.Get());
  // If B refers to A and C refers to B, evaluating A refreshes B through EvaluateWithHost, but B's
  // own evaluation stops here and C is not reached.
  if (refreshing) return;
  refreshing = true;
  RefreshDependentMaterials(material, false, true);
  refreshing = false;
}

void SkpMaterialEditor::RefreshDependentMaterials(const std::shared_ptr<BaseMaterial> &material, bool referenced,
                                                  bool referrers) {
  const auto collection = SceneMaterials::GetInstance();
  if (referenced) {
    // Follows only the first reference in the tree, and does nothing when its uuid is not in the
    // collection.
    if (const MaterialReference *reference = FirstReferenceIn(material))
      if (const auto target = collection->FindByUuid(reference->ref_uuid)) EvaluateWithHost(*this, target);
  }
  if (!referrers || !material) return;
  // An empty uuid names no material.
  const std::wstring uuid = collection->UuidOfName(material->name);
  // Without this return, an empty uuid would match every reference whose own ref_uuid is empty.
  if (uuid.empty()) return;
  std::vector<std::wstring> names;
  collection->GetMaterialNames(names);
  for (const std::wstring &name : names) {
    // This shared pointer keeps the tree alive while the borrowed reference into it is read.
    const auto other = collection->FindByName(name);
    const MaterialReference *reference = FirstReferenceIn(other);
    if (reference && CompareNoCase(reference->ref_uuid, uuid) == 0) EvaluateWithHost(*this, other);
  }
}

void SkpMaterialEditor::SyncDiffuseToHostMaterial(const std::shared_ptr<Base_BRDF> &layer,
                                                  const RubyValueHolder &host) {
  // Guards the cast below; a missing layer or one of another kind changes nothing on the host.
  if (!layer || layer->GetKind() != BRDFKind::Diffuse) return;
  const auto &diffuse = static_cast<const Diffuse_BRDF &>(*layer);
  const auto &texture = diffuse.color_tex;
  if (!texture) {
    SetHostMaterialTexture(host, Qnil);
    SetHostColor(host, diffuse.color);
  } else if (texture->GetKind() == TextureKind::Blend) {
    ApplyBlend(texture, diffuse, host);
  } else {
    RubyValueHolder file;
    // A texture that is no bitmap yields nil, so the host loses its image and shows the layer's
    // colour instead. With a file name, the host's colour is left alone.
    TextureFileToRubyHolder(texture, file);
    SetHostMaterialTexture(host, file.Get());
    if (!RTEST(file.Get())) SetHostColor(host, diffuse.color);
  }
  double opacity = 0.0;
  // Averages the opacity of the three channels, each held at 0 or above. Transparency 1.5, 0.25,
  // 0.25 adds 0, 0.75 and 0.75, giving 1.5 / 3 = 0.5.
  for (int i = 0; i < 3; ++i) opacity += std::max(0.0, 1.0 - double(diffuse.transparency[i]));
  RubyValueHolder ignored;
  CallRubyMethod(ignored, host.Get(), rubyIds.alphaSet, {rb_float_new(opacity / 3.0)});
}

void SkpMaterialEditor::SetHostMaterialTexture(const RubyValueHolder &host, VALUE file) {
  if (!IsHostMaterial(host.Get())) return;
  // The file is either nil or false, meaning no image, or exactly a String; other values leave the
  // texture untouched.
  if (RTEST(file) && !IsRubyClassExactly(file, rb_cString)) return;
  RubyValueHolder current;
  CallRubyMethod(current, host.Get(), rb_intern("texture"), {});
  if (RTEST(current.Get()) && RTEST(file)) {
    RubyValueHolder currentFile;
    CallRubyMethod(currentFile, current.Get(), rb_intern("filename"), {});
    std::wstring shown, wanted;
    // When both names agree apart from letter case, the host keeps its present texture object and
    // nothing is assigned. If either name cannot be read, the assignment below goes ahead.
    if (RubyStringToWide(currentFile.Get(), shown) && RubyStringToWide(file, wanted) &&
        CompareNoCase(FileNameOfPath(shown), FileNameOfPath(wanted)) == 0)
      return;
  }
  RubyValueHolder ignored;
  // A nil file removes the host's texture.
  CallRubyMethod(ignored, host.Get(), rubyIds.textureSet, {file});
}

// Changes the given layer in place, so every material sharing that layer sees the result. Each
// failure before the first assignment leaves the layer as it was.
void SkpMaterialEditor::SetBasicLumoMaterial(const std::shared_ptr<Base_BRDF> &layer, const RubyValueHolder &host) {
  if (!layer || layer->GetKind() != BRDFKind::Diffuse || !IsHostMaterial(host.Get())) return;
  RubyValueHolder converted;
  CallRubyMethod(converted, hostClasses.hostModule, rb_intern("convert_material"), {host.Get()});
  if (!RTEST(converted.Get())) {
    RubyWarning(
        "[SkpMaterialEditor::SetBasicLumoMaterial] - failed to convert sketchup material to our representation\n");
    return;
  }
  // The pointer refers to data of the converted Ruby object; its holder must stay in scope until
  // the type has been read below.
  const MaterialValue *value = MaterialValueOf(converted.Get());
  std::shared_ptr<BaseMaterial> basic[2];
  if (!value || !MaterialFromRubyValue(converted.Get(), basic, 0)) return;
  const auto basicDiffuse = DiffuseLayersOf(basic[0]);
  if (basicDiffuse.empty()) return;
  const auto &from = static_cast<const Diffuse_BRDF &>(*basicDiffuse.front());
  auto &to = static_cast<Diffuse_BRDF &>(*layer);
  to.transparency = from.transparency;
  if (value->type != MaterialValue::PlainColor) {
    // Shares the texture with the converted material instead of copying it, and leaves the layer's
    // plain colour unchanged.
    to.color_tex = from.color_tex;
    return;
  }
  to.color = from.color;
  // A plain colour replaces the image a host material gave the layer
  // before; textures of other kinds are the user's own and stay.
  std::shared_ptr<BaseTexture> bitmap;
  const AColorTexture *color = nullptr;
  const auto &tex = to.color_tex;
  // SplitImageOverColor serves only as a test here and its outputs go unused. A bitmap alone or a
  // bitmap blended with a constant colour is dropped; a blend of two other textures stays.
  if (tex && (tex->GetKind() == TextureKind::Bitmap || SplitImageOverColor(tex, bitmap, color))) to.color_tex.reset();
}

void SkpMaterialEditor::UpdateFromHostMaterial(const std::shared_ptr<BaseMaterial> &material,
                                               const RubyValueHolder &host) {
  if (!material || !IsRubyClassExactly(host.Get(), hostClasses.material)) return;
  const auto diffuse = DiffuseLayersOf(material);
  if (diffuse.empty()) return;
  // The first diffuse layer with flag_b set receives the host's look; when none has it, the first
  // diffuse layer does.
  const auto marked = std::find_if(diffuse.begin(), diffuse.end(), [](const auto &l) { return l->flag_b; });
  SetBasicLumoMaterial(marked != diffuse.end() ? *marked : diffuse.front(), host);
}

// The material is looked up in the collection by name, so it must have been added there first.
// UpgradeLinkedMaterial passes false for evaluate because it reads the host's look back
// afterwards; evaluating would overwrite that look first.
bool SkpMaterialEditor::StoreOnHostMaterial(const RubyValueHolder &host, const std::wstring &name, bool evaluate) {
  if (!RTEST(host.Get())) return false;
  const auto material = SceneMaterials::GetInstance()->FindByName(name);
  if (!material) return false;
  QuickArchive archive(1);
  if (!material->Serialize(archive)) return false;
  const RubyValueHolder bytes(ArchiveToRubyArray(archive)), kind(INT2NUM(material->GetKind()));
  RubyValueHolder text;
  // All values are ready before the first attribute is written, so a failed serialization or
  // conversion leaves the host material untouched.
  if (!RTEST(bytes.Get()) || !WideToRubyHolder(material->name, text)) return false;
  const RubyValueHolder dictionary = GuidValue();
  bool stored = SetAttribute(host, dictionary, MaterialNameKey(), text, true);
  // The call stands left of the &&, so each attribute is still attempted after an earlier one
  // failed, while the result is true only if all three succeeded.
  stored = SetAttribute(host, dictionary, MaterialTypeKey(), kind, true) && stored;
  stored = SetAttribute(host, dictionary, MaterialKey(), bytes, true) && stored;
  if (evaluate && stored) EvaluateMaterial(material, host);
  return stored;
}

bool SkpMaterialEditor::ClearHostMaterialKeys(const RubyValueHolder &host) {
  if (!RTEST(host.Get())) return false;
  const RubyValueHolder dictionary = GuidValue();
  // The first deletion that answers nil or false ends the loop, and the keys after it stay. The
  // record goes first.
  for (const RubyValueHolder &key : {MaterialKey(), MaterialNameKey(), MaterialTypeKey()})
    if (!RTEST(DeleteAttribute(host, dictionary, key).Get())) return false;
  return true;
}

bool SkpMaterialEditor::DeleteMaterial(const std::wstring &name) {
  const auto collection = SceneMaterials::GetInstance();
  const auto material = collection->FindByName(name);
  if (!material) return false;
  const RubyValueHolder host = FindHostMaterialFor(material);
  // False does not mean that nothing happened: a material without a host material has already left
  // the collection at this point.
  if (!collection->RemoveMaterial(name) || !RTEST(host.Get())) return false;
  // Once the name key is gone, FindHostMaterialFor no longer matches this host material, whatever
  // the host module then does with it.
  ClearHostMaterialKeys(host);
  CallHostModule("hack_delete_skp_material", host.Get());
  return true;
}

// Matches the name stored as an attribute, not the host material's own name, so one renamed in the
// host is still found. The first match wins, letter case is ignored, and nil means none.
RubyValueHolder SkpMaterialEditor::FindHostMaterialFor(const std::shared_ptr<BaseMaterial> &material) {
  if (!material) return RubyValueHolder();
  const RubyValueHolder list = HostMaterialList(), dictionary = GuidValue(), key = MaterialNameKey();
  for (long i = 0; i < RARRAY_LEN(list.Get()); ++i) {
    const RubyValueHolder host(rb_ary_entry(list.Get(), i));
    RubyValueHolder stored;
    std::wstring name;
    if (GetAttribute(host, dictionary, key, stored) && IsRubyClassExactly(stored.Get(), rb_cString) &&
        RubyStringToWide(stored.Get(), name) && CompareNoCase(name, material->name) == 0)
      return host;
  }
  return RubyValueHolder();
}

// Without an active model the result is nil, which callers must expect.
RubyValueHolder SkpMaterialEditor::HostMaterials() {
  RubyValueHolder model, materials;
  CallRubyMethod(model, hostClasses.sketchup, rubyIds.activeModel, {});
  if (RTEST(model.Get())) CallRubyMethod(materials, model.Get(), rubyIds.materials, {});
  return materials;
}

// Copies the host's collection into an Array. Without a model, or when the count cannot be read,
// the Array is empty but never nil, so callers can take its length directly.
RubyValueHolder SkpMaterialEditor::HostMaterialList() {
  RubyValueHolder list(rb_ary_new());
  const RubyValueHolder materials = HostMaterials();
  RubyValueHolder count;
  CallRubyMethod(count, materials.Get(), rubyIds.count, {});
  long n = 0;
  if (!RTEST(count.Get()) || !RubyNumberToLong(count.Get(), n)) return list;
  for (long i = 0; i < n; ++i) {
    RubyValueHolder element;
    CallRubyMethod(element, materials.Get(), rubyIds.index, {LONG2NUM(i)});
    // An element that could not be fetched is pushed as nil, so positions still agree with the
    // host's indexes.
    rb_ary_push(list.Get(), element.Get());
  }
  return list;
}

// Only creates the host material, nil on failure; it carries no record until StoreOnHostMaterial
// is called for it.
RubyValueHolder SkpMaterialEditor::AddHostMaterial(const std::wstring &name) {
  RubyValueHolder text, added;
  if (!WideToRubyHolder(name, text)) return added;
  CallRubyMethod(added, HostMaterials().Get(), rubyIds.add, {text.Get()});
  return added;
}

// Works on the given tree itself, not on a copy. A material without a link comes back unchanged;
// null means more than one link, a link with no material behind it at the top, or a parent whose
// slot is not known.
std::shared_ptr<BaseMaterial> SkpMaterialEditor::UnwrapLinkedMaterial(const std::shared_ptr<BaseMaterial> &material) {
  if (!material) return material;
  const auto linked = FindMaterialsOfKind(material, MaterialKind::Linked);
  if (linked.empty()) return material;
  if (linked.size() > 1) return nullptr;
  const auto layered = FindMaterialsOfKind(material, MaterialKind::LayeredBRDF);
  if (layered.size() == 1)
    for (const auto &layer : static_cast<MaterialLayeredBRDF &>(*layered.front()).layers) layer->flag_b = false;
  // The vector still owns the linked material, so this reference stays valid while the parent's
  // slot is overwritten below.
  const auto &link = static_cast<const MaterialLinked &>(*linked.front());
  // When the link is the whole material, the inner one replaces it and takes over its name.
  if (linked.front() == material) {
    if (link.linked_material) link.linked_material->name = link.name;
    return link.linked_material;
  }
  const auto wrapper = FindParentMaterial(linked.front(), material);
  // A link further down is cut out of the tree: a bump over a link to X becomes a bump over X, and
  // the bump is returned.
  std::shared_ptr<BaseMaterial> *slot = wrapper ? BaseMaterialSlot(*wrapper) : nullptr;
  if (!slot) return nullptr;
  *slot = link.linked_material;
  return material;
}

} // namespace TmkLumoCore
