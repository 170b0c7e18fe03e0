// BaseMaterial: the base of the material records. Holds the material's name
// (by which the scene collection and asset urls find it) and its uuid (empty
// until the scene collection assigns one). Copies carry the name, never the
// uuid. A new material takes a unique default name from the scene material
// collection (materials/scene_materials.h), which does not reserve it. The
// base's XML side writes nothing; every material is in category "material".
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/record_fields.h"
#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class BaseMaterial : public TormakSerializable, public TormakXMLSerializable {
public:
  BaseMaterial() { ResetBase(); }
  BaseMaterial(const BaseMaterial &other) : TormakSerializable(other), TormakXMLSerializable(other), name(other.name) {}
  BaseMaterial &operator=(const BaseMaterial &other) {
    name = other.name;
    return *this;
  }

  // The base record 0.2: version word, name, uuid (0.1 held the name only).
  // Reading gives an empty stored name a unique default name. Kinds call
  // these explicitly inside their own records.
  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;

  virtual int GetKind() const = 0;
  virtual void Reset() = 0;
  virtual std::shared_ptr<BaseMaterial> CloneWithUniqueName() const = 0;
  virtual std::shared_ptr<BaseMaterial> Clone() const = 0;
  virtual bool IsEqual(const std::shared_ptr<BaseMaterial> &other) const = 0;

  void WriteXML(XMLAssetWriter &, std::wstring) override {}
  std::string GetPluginType() const override { return std::string(); }
  std::string GetCategory() const override { return "material"; }

  // The base part of every kind's IsEqual: other is present and of this kind.
  // Names and uuids are never compared.
  bool IsSameKind(const std::shared_ptr<BaseMaterial> &other) const { return other && other->GetKind() == GetKind(); }

  std::wstring name;
  std::wstring uuid;

  // The base record 0.2.
  template <class V> void fields(V &v) {
    v(Field::Text, name, L"");
    v(Field::Text, uuid, L"", Since(2));
  }

protected:
  // The base part of Reset: a unique "DefaultMaterial" name, no uuid.
  void ResetBase();
};

} // namespace TmkLumoCore
