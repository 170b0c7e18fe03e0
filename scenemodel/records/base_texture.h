// BaseTexture: the base of the texture records (kind codes in
// records/kind_codes.h). Held by shared pointers; children (UVW generator,
// bitmap, input textures) are shared pointers too.
#pragma once

#include <memory>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class BaseTexture : public TormakSerializable, public TormakXMLSerializable {
public:
  virtual void Reset() = 0;
  virtual int GetKind() const = 0;
  // A deep copy: the textures and generators it refers to are cloned too.
  virtual std::shared_ptr<BaseTexture> Clone() const = 0;
  // Structural equality; false for an empty pointer or another kind.
  virtual bool IsEqual(const std::shared_ptr<BaseTexture> &other) const = 0;

  std::string GetCategory() const override { return "texture"; }

  bool IsSameKind(const std::shared_ptr<BaseTexture> &other) const { return other && other->GetKind() == GetKind(); }
};

} // namespace TmkLumoCore
