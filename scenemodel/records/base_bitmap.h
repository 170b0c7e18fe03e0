// BaseBitmap: the base of the bitmap records (kind 0, the bitmap buffer).
#pragma once

#include <memory>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class BaseBitmap : public TormakSerializable, public TormakXMLSerializable {
public:
  virtual void Reset() = 0;
  virtual int GetKind() const = 0;
  virtual std::shared_ptr<BaseBitmap> Clone() const = 0;
  virtual bool IsEqual(const std::shared_ptr<BaseBitmap> &other) const = 0;

  std::string GetCategory() const override { return "bitmap"; }

  bool IsSameKind(const std::shared_ptr<BaseBitmap> &other) const { return other && other->GetKind() == GetKind(); }
};

} // namespace TmkLumoCore
