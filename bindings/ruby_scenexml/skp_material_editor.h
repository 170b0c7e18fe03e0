// SkpMaterialEditor: keeps the host model's materials in step with the scene
// material collection. A host material belongs to the scene material whose
// name its "lumo_material_name" key holds (in any letter case); it carries
// that material's record and kind code under "lumo_material" and
// "lumo_material_type", all in the settings dictionary.
//
// One process-wide instance, holding nothing; interpreter thread only. Host
// calls never raise (ruby_calls.h); the steps that need the host's classes
// (host_classes.h) do nothing while those are unregistered. Host materials
// change at once; nothing is rolled back when a later step fails.
#pragma once

#include <memory>
#include <string>

#include "bindings/ruby_scenexml/ruby_api.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"
#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/base_material.h"

namespace TmkLumoCore {

class SkpMaterialEditor {
public:
  static SkpMaterialEditor &GetInstance();
  virtual ~SkpMaterialEditor() = default;

  // Shows the material's main diffuse layer on the host material (colour or
  // image, and opacity), asks the host scripts to evaluate it, then once
  // (not again from inside) the materials that refer to this one. Nothing
  // for a tree that holds a linked material or no diffuse layer.
  virtual void EvaluateMaterial(const std::shared_ptr<BaseMaterial> &material, const RubyValueHolder &host);
  // Takes the host material's basic look, as the host scripts' convert_material
  // describes it, into a diffuse layer: its transparency, and its image or
  // its colour (dropping an image this editor set before).
  virtual void SetBasicLumoMaterial(const std::shared_ptr<Base_BRDF> &layer, const RubyValueHolder &host);
  // SetBasicLumoMaterial on the material's first diffuse layer that has
  // flag_b set, else its first diffuse layer.
  virtual void UpdateFromHostMaterial(const std::shared_ptr<BaseMaterial> &material, const RubyValueHolder &host);

  // "lumo_material", "lumo_material_type" and "lumo_material_name", made
  // once; nil (after a trace line) when the String cannot be made.
  static RubyValueHolder MaterialKey();
  static RubyValueHolder MaterialTypeKey();
  static RubyValueHolder MaterialNameKey();

  // Writes the named scene material's name, kind code and record (in that
  // order, each attempted) onto the host material; true when all three were
  // written. With evaluate, then EvaluateMaterial.
  bool StoreOnHostMaterial(const RubyValueHolder &host, const std::wstring &name, bool evaluate);
  // Deletes the three keys; false at the first that finds no dictionary.
  static bool ClearHostMaterialKeys(const RubyValueHolder &host);
  // Removes the scene material from the collection and, when a host material
  // belongs to it, clears its keys and has the host scripts delete it; true
  // only then.
  static bool DeleteMaterial(const std::wstring &name);
  // The first host material that belongs to the scene material; nil when none.
  static RubyValueHolder FindHostMaterialFor(const std::shared_ptr<BaseMaterial> &material);
  // The active model's materials collection, or nil.
  static RubyValueHolder HostMaterials();
  // Its materials by index, as a new Array (empty when there is none).
  static RubyValueHolder HostMaterialList();
  // A new host material of that name; nil without a materials collection.
  static RubyValueHolder AddHostMaterial(const std::wstring &name);
  // The material without its one linked material: the linked material's
  // inner material in its place (the material itself when that is the
  // linked one, then named as it was). Empty for a tree with two or more
  // linked materials or one held by a kind that cannot take another base.
  static std::shared_ptr<BaseMaterial> UnwrapLinkedMaterial(const std::shared_ptr<BaseMaterial> &material);
  // The diffuse layer's colour or image and its opacity onto the host material.
  static void SyncDiffuseToHostMaterial(const std::shared_ptr<Base_BRDF> &layer, const RubyValueHolder &host);
  // Sets the host material's texture to the image file (a String; nil
  // removes it) unless it already shows a file of that name and extension.
  static void SetHostMaterialTexture(const RubyValueHolder &host, VALUE file);
  // Evaluates the material the first reference in its tree names, and the
  // materials whose first reference names this one.
  void RefreshDependentMaterials(const std::shared_ptr<BaseMaterial> &material, bool referenced, bool referrers);
};

} // namespace TmkLumoCore
