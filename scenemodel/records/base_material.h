// BaseMaterial: the base of the material records. Holds the material's name
// (by which the scene collection and asset urls find it) and its uuid (empty
// until the scene collection assigns one). Copies carry the name, never the
// uuid. The base's XML side writes nothing; every material is in category
// "material".
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class BaseMaterial : public TormakSerializable, public TormakXMLSerializable {
public:
  BaseMaterial() = default;
  BaseMaterial(const BaseMaterial &other) : TormakSerializable(other), TormakXMLSerializable(other), name(other.name) {}
  BaseMaterial &operator=(const BaseMaterial &other) {
    name = other.name;
    return *this;
  }

  virtual int GetKind() const = 0;
  virtual void Reset() = 0;
  virtual std::shared_ptr<BaseMaterial> CloneWithUniqueName() const = 0;
  virtual std::shared_ptr<BaseMaterial> Clone() const = 0;
  virtual bool IsEqual(const std::shared_ptr<BaseMaterial> &other) const = 0;

  void WriteXML(XMLAssetWriter &, std::wstring) override {}
  std::string GetPluginType() const override { return std::string(); }
  std::string GetCategory() const override { return "material"; }

  std::wstring name;
  std::wstring uuid;
};

} // namespace TmkLumoCore
