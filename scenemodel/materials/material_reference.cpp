// MaterialReference: the record, resolved through the scene collection, and
// equality, both bounded where a collection material reaches itself.
#include "scenemodel/materials/material_reference.h"

#include <map>
#include <set>

namespace TmkLumoCore {

namespace {

using UuidSet = std::set<std::wstring, NoCaseLess>;

// The uuids whose materials a Serialize or an IsEqual is inside of. The
// scene model runs on one thread.
UuidSet &SerializingUuids() {
  static UuidSet uuids;
  return uuids;
}

UuidSet &ComparingUuids() {
  static UuidSet uuids;
  return uuids;
}

// The references whose Serialize is under way, each with whether it was met
// again inside the material it is storing.
std::map<const MaterialReference *, bool> &ReferencesUnderWay() {
  static std::map<const MaterialReference *, bool> references;
  return references;
}

// Marks a uuid as being worked through for the scope; First is false when
// an enclosing scope holds it already.
class UuidInProgress {
public:
  UuidInProgress(UuidSet &set, const std::wstring &uuid) : set_(set), uuid_(uuid) {
    first_ = set_.insert(uuid_).second;
  }
  ~UuidInProgress() {
    if (first_) set_.erase(uuid_);
  }
  UuidInProgress(const UuidInProgress &) = delete;
  UuidInProgress &operator=(const UuidInProgress &) = delete;
  bool First() const { return first_; }

private:
  UuidSet &set_;
  const std::wstring uuid_;
  bool first_;
};

} // namespace

MaterialReference &MaterialReference::operator=(const MaterialReference &other) {
  BaseMaterial::operator=(other);
  ref_uuid = other.ref_uuid;
  // The cache belonged to the uuid this reference held before.
  ref_material.reset();
  return *this;
}

void MaterialReference::Reset() {
  ResetBase();
  ResetFields(*this);
}

bool MaterialReference::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 2));
  if (!BaseMaterial::Serialize(a)) return false;
  a.WriteWString(ref_uuid);
  const UuidInProgress visit(SerializingUuids(), ref_uuid);
  auto &underWay = ReferencesUnderWay();
  if (!visit.First()) {
    // Inside the material its uuid names: stored, and kept, as none.
    if (auto self = underWay.find(this); self != underWay.end()) self->second = true;
    ref_material.reset();
    return WriteChildSlot(a, ref_material);
  }
  const std::shared_ptr<BaseMaterial> found = SceneMaterials::GetInstance()->FindByUuid(ref_uuid);
  underWay[this] = false;
  const bool ok = WriteChildSlot(a, found);
  // A material that holds this very reference is not kept in it: each would
  // keep the other alive.
  ref_material = underWay[this] ? nullptr : found;
  underWay.erase(this);
  return ok;
}

bool MaterialReference::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2, false); }

bool MaterialReference::IsEqual(const std::shared_ptr<BaseMaterial> &other) const {
  const MaterialReference *o = SameKindAs(*this, other);
  if (!o || CompareNoCase(ref_uuid, o->ref_uuid) != 0) return false;
  const UuidInProgress visit(ComparingUuids(), ref_uuid);
  if (!visit.First()) return true;
  const auto scene = SceneMaterials::GetInstance();
  const std::shared_ptr<BaseMaterial> mine = scene->FindByUuid(ref_uuid), theirs = scene->FindByUuid(o->ref_uuid);
  // One material under both uuids (the usual case) needs one comparison.
  if (mine == theirs) return !mine || mine->IsEqual(theirs);
  return ChildrenEqual(mine, theirs) && ChildrenEqual(theirs, mine);
}

} // namespace TmkLumoCore
