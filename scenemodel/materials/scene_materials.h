// SceneMaterials: the process-wide collection of the scene's materials, by
// name and by uuid, its record and its XML assets, and the unique names that
// new materials take.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "scenemodel/records/base_material.h"
#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class MaterialReference;

// Orders keys by CompareNoCase, so names and uuids that differ only in ASCII
// letter case are one key.
struct NoCaseLess {
  bool operator()(const std::wstring &a, const std::wstring &b) const;
};

// The collection maps each name to its material and each uuid to a name.
// One instance per copy of the scene model library (GetInstance), created on
// first use and released at process exit; no locks: it is used from the one
// thread that works on the scene model. Materials are shared with their
// other holders; copies of the collection share them too.
//
// Record 0.2: the version word, the material count, each material's kind
// code and record in name order, the uuid count and each (uuid, name) pair
// in uuid order. Minor 1 holds the materials only, which reading enters
// through AddMaterial. Reading empties the collection first (the materials
// read take their unique names from what has been read so far) and puts
// the collection back as it was when the record does not read whole.
class SceneMaterials : public TormakSerializable {
public:
  using NameMap = std::map<std::wstring, std::shared_ptr<BaseMaterial>, NoCaseLess>;
  using UuidMap = std::map<std::wstring, std::wstring, NoCaseLess>;

  static std::shared_ptr<SceneMaterials> GetInstance();

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  // Each material's own assets, in name order, under the empty url.
  virtual void WriteXML(XMLAssetWriter &writer);

  // Enters a material under its name; false for an empty pointer, an empty
  // name or a name already present (in any letter case). Maps the material's
  // uuid, or a new one when it has none, to the name (a uuid already mapped
  // keeps its entry); the material's own uuid field is left as it was.
  bool AddMaterial(const std::shared_ptr<BaseMaterial> &material);
  // Enters a copy of the default material (one diffuse layer) named
  // DefaultMaterialName() unless a material of that name is present.
  void AddDefaultMaterial();
  static std::wstring DefaultMaterialName() { return L"Default_Lumo_Material"; }
  std::shared_ptr<BaseMaterial> GetDefaultMaterial() const { return FindByName(DefaultMaterialName()); }

  // Moves the entry of oldName to the material's present name and points the
  // uuid of oldName at it. False, changing nothing, when oldName is absent,
  // the material is empty, or the new name differs from the old one other
  // than in letter case and is taken. A change of letter case alone leaves
  // the uuid entry's spelling as it was.
  bool RenameMaterial(const std::wstring &oldName, const std::shared_ptr<BaseMaterial> &material);
  // Removes the name's entry and the first uuid entry naming it; false when
  // the name is absent.
  bool RemoveMaterial(const std::wstring &name);
  void Clear();

  // Both maps as they stand, and putting them back whole: a reader of a
  // record that holds the collection's record among other parts keeps the
  // collection as it was when a later part fails.
  struct Contents {
    NameMap names;
    UuidMap uuids;
  };
  Contents Snapshot() const { return Contents{byName_, nameByUuid_}; }
  void Restore(Contents contents) {
    byName_.swap(contents.names);
    nameByUuid_.swap(contents.uuids);
  }

  // Lookups; empty when absent. The collection is not changed.
  std::shared_ptr<BaseMaterial> FindByName(const std::wstring &name) const;
  std::shared_ptr<BaseMaterial> FindByUuid(const std::wstring &uuid) const;
  bool IsNameAvailable(const std::wstring &name) const;
  // The first uuid, in uuid order, mapped to the name (in any letter case);
  // empty when there is none.
  std::wstring UuidOfName(const std::wstring &name) const;
  // The first uuid entry, in uuid order, naming the name (in any letter
  // case); Uuids().end() when there is none.
  UuidMap::iterator FindUuidEntryByName(const std::wstring &name);
  UuidMap::const_iterator FindUuidEntryByName(const std::wstring &name) const;
  // Replaces the vector's content by every name, in name order.
  void GetMaterialNames(std::vector<std::wstring> &names) const;
  // The number of materials; -1 when the two maps differ in size.
  int Count() const;
  const NameMap &Names() const { return byName_; }
  const UuidMap &Uuids() const { return nameByUuid_; }

  // A copy of the named material under a unique name, not entered; empty
  // when the name is absent.
  std::shared_ptr<BaseMaterial> CloneByName(const std::wstring &name) const;
  // A new reference to the named material (by its uuid; an empty uuid when
  // the name is absent).
  std::shared_ptr<MaterialReference> MakeReference(const std::wstring &name) const;
  // Every reference to the uuid (in any letter case) in the trees of the
  // process-wide collection's materials, by name order and then tree order;
  // a reference reached from several trees is listed once for each.
  static std::vector<std::shared_ptr<BaseMaterial>> FindReferencesTo(const std::wstring &uuid);

  // Whether a new material may take the name, and the reason when not; the
  // message is replaced in every case.
  bool ValidateName(const std::wstring &name, std::wstring &message) const;
  // The wanted name without its trailing digits, followed by the first of
  // "", 1, 2, ... that no material has, then sanitized. Reserves nothing:
  // two materials asking before either is added get the same name.
  std::wstring MakeUniqueName(const std::wstring &wanted) const;
  // The name without the run of ASCII digits at its end.
  static std::wstring StripTrailingDigits(const std::wstring &name);
  // Spaces become "_", and a leading digit gets an "a" in front.
  static std::wstring SanitizeName(const std::wstring &name);

  // Plain text: "key name" per material, "Beginning UUIDs", "uuid name" per
  // uuid entry, a line each.
  void Dump(std::wostream &out) const;

  // The record's table (scene_materials.cpp).
  template <class V> void fields(V &v);

private:
  bool ReadMinor1(QuickArchive &archive);

  NameMap byName_;
  UuidMap nameByUuid_;
};

} // namespace TmkLumoCore
