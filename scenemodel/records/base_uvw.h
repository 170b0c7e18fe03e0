// BaseUVW: the base of the UVW generator records.
#pragma once

#include <memory>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class BaseUVW : public TormakSerializable, public TormakXMLSerializable {
public:
  virtual void Reset() = 0;
  virtual int GetKind() const = 0;
  // Recomputes the generator's matrices from its transform components.
  virtual void UpdateMatrices() = 0;
  virtual std::shared_ptr<BaseUVW> Clone() const = 0;
  virtual bool IsEqual(const std::shared_ptr<BaseUVW> &other) const = 0;

  std::string GetCategory() const override { return "uvw"; }

  bool IsSameKind(const std::shared_ptr<BaseUVW> &other) const { return other && other->GetKind() == GetKind(); }
};

} // namespace TmkLumoCore
