// BaseLight: the base of the light records. The base's XML side writes
// nothing and has the empty plug-in type; every light is in category "light".
#pragma once

#include <memory>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class BaseLight : public TormakSerializable, public TormakXMLSerializable {
public:
  virtual int GetKind() const = 0;
  virtual std::shared_ptr<BaseLight> Clone() const = 0;
  virtual bool IsEqual(const std::shared_ptr<BaseLight> &other) const = 0;
  virtual void Reset() = 0;

  void WriteXML(XMLAssetWriter &, std::wstring) override {}
  std::string GetPluginType() const override { return std::string(); }
  std::string GetCategory() const override { return "light"; }

  bool IsSameKind(const std::shared_ptr<BaseLight> &other) const { return other && other->GetKind() == GetKind(); }
};

} // namespace TmkLumoCore
