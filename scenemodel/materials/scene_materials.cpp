// SceneMaterials: the process-wide instance, entering, renaming and finding
// materials, unique names, the record and the default material.
#include "scenemodel/materials/scene_materials.h"

#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/materials/material_factory.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/material_tree_queries.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/text/uuid.h"

namespace TmkLumoCore {

namespace {

// The least stored material: its kind code and its version word.
constexpr uint32_t kLeastCollectedMaterialBytes = 8;
// The least uuid pair: two length words.
constexpr uint32_t kLeastUuidPairBytes = 8;

// Reads a count and that many materials (kind code and record), handing each
// to enter; false at the first that does not read or that enter refuses.
template <class Enter> bool ReadCollectedMaterials(QuickArchive &a, Enter enter) {
  uint32_t n = 0;
  if (!a.ReadCount(n, kLeastCollectedMaterialBytes)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    std::shared_ptr<BaseMaterial> material;
    // enter sees only materials that read. Those entered before a failure stay in the collection,
    // and Deserialize undoes them through CollectionSetAside.
    if (!ReadBareChild(a, material, CreateMaterial) || !enter(material)) return false;
  }
  return true;
}

// The name map in the record: the count, then each material's kind code and
// record in name order. Read, each material goes in under its own name; of
// two with one name the first stays.
struct CollectedMaterialsKind {
  using Member = SceneMaterials::NameMap;
  static constexpr bool kHasDefault = false, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, const Member &materials) {
    a.WriteLength(static_cast<uint32_t>(materials.size()));
    for (const auto &entry : materials)
      if (!WriteBareChild(a, entry.second)) return false;
    return true;
  }
  static bool Read(QuickArchive &a, Member &materials) {
    return ReadCollectedMaterials(a, [&materials](const std::shared_ptr<BaseMaterial> &m) {
      // The result of emplace is ignored on purpose of the format: a repeated name does not end
      // the read, whereas in minor 1 AddMaterial refuses it and the whole read fails.
      materials.emplace(m->name, m);
      return true;
    });
  }
};

// The uuid map in the record: the count, then each uuid and name in uuid
// order. Of two equal uuids the first stays.
struct CollectedUuidsKind {
  using Member = SceneMaterials::UuidMap;
  static constexpr bool kHasDefault = false, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, const Member &uuids) {
    a.WriteLength(static_cast<uint32_t>(uuids.size()));
    for (const auto &entry : uuids) {
      a.WriteWString(entry.first);
      a.WriteWString(entry.second);
    }
    return true;
  }
  static bool Read(QuickArchive &a, Member &uuids) {
    // The string reads are judged by the archive's overrun counter, not by a result of their own.
    // The count at the start is kept, since only overruns from here on matter. A pair cut short
    // may still enter the map, but the final comparison then fails the read.
    const uint64_t overruns = a.OverrunCount();
    uint32_t n = 0;
    if (!a.ReadCount(n, kLeastUuidPairBytes)) return false;
    for (uint32_t i = 0; i < n && a.OverrunCount() == overruns; ++i) {
      std::wstring uuid, name;
      a.ReadWString(uuid);
      a.ReadWString(name);
      uuids.emplace(uuid, name);
    }
    return a.OverrunCount() == overruns;
  }
};

// Holds both maps of a collection aside while a record is read into the
// emptied collection, and puts them back unless the read is kept.
class CollectionSetAside {
public:
  // The kept maps start empty, so the swap both saves the old contents and empties the collection
  // without copying a material pointer.
  CollectionSetAside(SceneMaterials::NameMap &names, SceneMaterials::UuidMap &uuids) : names_(names), uuids_(uuids) {
    names_.swap(keptNames_);
    uuids_.swap(keptUuids_);
  }
  // This runs on every way out of the reading function, so a return without Keep restores both
  // maps together and drops what was read.
  ~CollectionSetAside() {
    if (keep_) return;
    names_.swap(keptNames_);
    uuids_.swap(keptUuids_);
  }
  CollectionSetAside(const CollectionSetAside &) = delete;
  CollectionSetAside &operator=(const CollectionSetAside &) = delete;
  void Keep() { keep_ = true; }

private:
  // The ampersand binds to the first name only: names_ refers to the collection's map, while
  // keptNames_ is a map of this object's own. The same holds for the uuid pair below.
  SceneMaterials::NameMap &names_, keptNames_;
  SceneMaterials::UuidMap &uuids_, keptUuids_;
  bool keep_ = false;
};

// A layered material with one diffuse layer named "Diffuse", made once and
// kept for the process.
const std::shared_ptr<MaterialLayeredBRDF> &DefaultMaterialPrototype() {
  // The function-local static runs the lambda on the first call only. Callers clone the result and
  // leave the prototype itself unchanged, since every later default material starts from it.
  static const std::shared_ptr<MaterialLayeredBRDF> prototype = [] {
    Diffuse_BRDF diffuse;
    diffuse.name = L"Diffuse";
    MaterialLayeredBRDF layered;
    layered.layers.push_back(std::make_shared<Diffuse_BRDF>(diffuse));
    layered.name = L"Default_Lumo_Material_Actual";
    return std::make_shared<MaterialLayeredBRDF>(layered);
  }();
  return prototype;
}

} // namespace

// The table is defined in this file because its two kinds live in the unnamed namespace above and
// cannot be named from the header.
template <class V> void SceneMaterials::fields(V &v) {
  v(CollectedMaterialsKind{}, byName_);
  v(CollectedUuidsKind{}, nameByUuid_, Since(2));
}

bool NoCaseLess::operator()(const std::wstring &a, const std::wstring &b) const { return CompareNoCase(a, b) < 0; }

// Kept here rather than in the header, so that every library that links the
// scene model keeps its own collection.
std::shared_ptr<SceneMaterials> SceneMaterials::GetInstance() {
  static const std::shared_ptr<SceneMaterials> instance = std::make_shared<SceneMaterials>();
  return instance;
}

bool SceneMaterials::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool SceneMaterials::Deserialize(QuickArchive &a) {
  // This must come before any reading, as it empties the maps that the readers fill.
  CollectionSetAside before(byName_, nameByUuid_);
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 2);
  bool ok = false;
  if (minor == 1) ok = ReadMinor1(a);
  else if (minor == 2) ok = ReadFields(a, *this, 2);
  // Passed has the last word even when the fields read well. Keep comes only after it, so any
  // other minor or a failed check leaves the old contents in place.
  if (!check.Passed(ok)) return false;
  before.Keep();
  return true;
}

bool SceneMaterials::ReadMinor1(QuickArchive &a) {
  // With no uuid map in this minor, AddMaterial rebuilds it from each material's own uuid, or a
  // new one. It returns false for an empty or repeated name, which ends the read.
  return ReadCollectedMaterials(a, [this](const std::shared_ptr<BaseMaterial> &m) { return AddMaterial(m); });
}

void SceneMaterials::WriteXML(XMLAssetWriter &writer) {
  for (const auto &entry : byName_)
    if (entry.second) entry.second->WriteXML(writer, L"");
}

bool SceneMaterials::AddMaterial(const std::shared_ptr<BaseMaterial> &material) {
  if (!material || material->name.empty()) return false;
  // The name is settled first, so a refused material leaves the uuid map untouched.
  if (!byName_.emplace(material->name, material).second) return false;
  const std::wstring uuid = material->uuid.empty() ? NewUuidString() : material->uuid;
  // A uuid already mapped does not make the call fail. If A and B both carry uuid U, both names
  // are entered but U still leads to A; the maps then hold two entries and one, and Count gives
  // -1.
  nameByUuid_.emplace(uuid, material->name);
  return true;
}

void SceneMaterials::AddDefaultMaterial() {
  std::shared_ptr<BaseMaterial> material = DefaultMaterialPrototype()->CloneWithUniqueName();
  // The clone's unique name is replaced by the fixed default name. If that name is taken,
  // AddMaterial refuses the clone and it is released on return.
  material->name = DefaultMaterialName();
  AddMaterial(material);
}

bool SceneMaterials::RenameMaterial(const std::wstring &oldName, const std::shared_ptr<BaseMaterial> &material) {
  if (!material) return false;
  // The caller sets the new name on the material first and passes the old one here, which is still
  // the key in the map.
  const std::wstring newName = material->name;
  const bool otherName = CompareNoCase(oldName, newName) != 0;
  if (otherName && byName_.count(newName)) return false;
  auto old = byName_.find(oldName);
  if (old == byName_.end()) return false;
  // The old entry goes before the new one is added: for "Wood" to "wood" both are one key, so
  // emplace would otherwise be refused and the old spelling would stay. Both tests that can fail
  // come before this, so a refusal changes nothing.
  byName_.erase(old);
  const bool inserted = byName_.emplace(newName, material).second;
  if (inserted && otherName) {
    // Renaming "Wood" to "Oak" turns the pair (U, Wood) into (U, Oak), so references that hold U
    // still find the material.
    auto uuid = FindUuidEntryByName(oldName);
    if (uuid != nameByUuid_.end()) uuid->second = newName;
  }
  return inserted;
}

bool SceneMaterials::RemoveMaterial(const std::wstring &name) {
  auto entry = byName_.find(name);
  if (entry == byName_.end()) return false;
  byName_.erase(entry);
  auto uuid = FindUuidEntryByName(name);
  if (uuid != nameByUuid_.end()) nameByUuid_.erase(uuid);
  return true;
}

void SceneMaterials::Clear() {
  byName_.clear();
  nameByUuid_.clear();
}

std::shared_ptr<BaseMaterial> SceneMaterials::FindByName(const std::wstring &name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::shared_ptr<BaseMaterial> SceneMaterials::FindByUuid(const std::wstring &uuid) const {
  auto it = nameByUuid_.find(uuid);
  // The lookup takes two steps, uuid to name and name to material, so a uuid whose name is no
  // longer entered gives an empty pointer.
  return it == nameByUuid_.end() ? nullptr : FindByName(it->second);
}

bool SceneMaterials::IsNameAvailable(const std::wstring &name) const { return byName_.count(name) == 0; }

std::wstring SceneMaterials::UuidOfName(const std::wstring &name) const {
  auto it = FindUuidEntryByName(name);
  return it == nameByUuid_.end() ? std::wstring() : it->first;
}

SceneMaterials::UuidMap::iterator SceneMaterials::FindUuidEntryByName(const std::wstring &name) {
  auto it = nameByUuid_.begin();
  while (it != nameByUuid_.end() && CompareNoCase(it->second, name) != 0) ++it;
  return it;
}

SceneMaterials::UuidMap::const_iterator SceneMaterials::FindUuidEntryByName(const std::wstring &name) const {
  // The cast is sound because the other overload only reads the map, and its iterator becomes a
  // const one on return.
  return const_cast<SceneMaterials *>(this)->FindUuidEntryByName(name);
}

void SceneMaterials::GetMaterialNames(std::vector<std::wstring> &names) const {
  names.clear();
  for (const auto &entry : byName_) names.push_back(entry.first);
}

int SceneMaterials::Count() const {
  return byName_.size() == nameByUuid_.size() ? static_cast<int>(byName_.size()) : -1;
}

std::shared_ptr<BaseMaterial> SceneMaterials::CloneByName(const std::wstring &name) const {
  const std::shared_ptr<BaseMaterial> material = FindByName(name);
  return material ? material->CloneWithUniqueName() : nullptr;
}

std::shared_ptr<MaterialReference> SceneMaterials::MakeReference(const std::wstring &name) const {
  auto reference = std::make_shared<MaterialReference>();
  // Only the uuid is set here, so the target is looked up when the reference is resolved, and a
  // later RenameMaterial does not break it.
  reference->ref_uuid = UuidOfName(name);
  return reference;
}

std::vector<std::shared_ptr<BaseMaterial>> SceneMaterials::FindReferencesTo(const std::wstring &uuid) {
  const std::shared_ptr<SceneMaterials> scene = GetInstance();
  std::vector<std::wstring> names;
  scene->GetMaterialNames(names);
  std::vector<std::shared_ptr<BaseMaterial>> found;
  // Each reference is taken whole and not followed, so references inside its target are found when
  // the walk reaches the target's own name.
  for (const std::wstring &name : names)
    for (const auto &m : FindMaterialsOfKind(scene->FindByName(name), MaterialKind::Reference)) {
      const auto *reference = dynamic_cast<const MaterialReference *>(m.get());
      if (reference && CompareNoCase(reference->ref_uuid, uuid) == 0) found.push_back(m);
    }
  return found;
}

bool SceneMaterials::ValidateName(const std::wstring &name, std::wstring &message) const {
  if (!IsNameAvailable(name)) {
    message = L"The name, \"" + name + L"\", is already in use";
    return false;
  }
  if (name.empty()) {
    message = L"A name must have at least one character";
    return false;
  }
  message.clear();
  return true;
}

std::wstring SceneMaterials::MakeUniqueName(const std::wstring &wanted) const {
  // With "Wood" and "Wood1" present, "Wood12" is cut to "Wood", then "Wood" and "Wood1" are
  // refused and "Wood2" is the result.
  const std::wstring base = StripTrailingDigits(wanted);
  std::wstring candidate = base;
  for (unsigned long n = 1; !IsNameAvailable(candidate); ++n) candidate = base + std::to_wstring(n);
  return SanitizeName(candidate);
}

std::wstring SceneMaterials::StripTrailingDigits(const std::wstring &name) {
  // end stays one past the last character kept, and the test against 0 ends the loop for an empty
  // name or one of digits only.
  size_t end = name.size();
  while (end > 0 && IsDigitChar(name[end - 1])) --end;
  return name.substr(0, end);
}

std::wstring SceneMaterials::SanitizeName(const std::wstring &name) {
  std::wstring out = name;
  for (wchar_t &c : out)
    if (c == L' ') c = L'_';
  // The empty test guards the access to the first character. "1 red" becomes "1_red" above and
  // "a1_red" here.
  if (!out.empty() && IsDigitChar(out[0])) out.insert(out.begin(), L'a');
  return out;
}

void SceneMaterials::Dump(std::wostream &out) const {
  // The key stands beside the material's own name, so a name changed without RenameMaterial shows
  // up as two different words on a line.
  for (const auto &entry : byName_) out << entry.first << L" " << MaterialName(entry.second) << std::endl;
  out << L"Beginning UUIDs" << std::endl;
  for (const auto &entry : nameByUuid_) out << entry.first << L" " << entry.second << std::endl;
}

} // namespace TmkLumoCore
