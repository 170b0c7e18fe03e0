// BaseCamera: the base of the camera records (kind 0, the physical camera).
// Holds no data; the concrete class supplies every operation.
#pragma once

#include <memory>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

class BaseCamera : public TormakSerializable, public TormakXMLSerializable {
public:
  virtual int GetKind() const = 0;
  virtual std::shared_ptr<BaseCamera> Clone() const = 0;
  virtual void Reset() = 0;
};

} // namespace TmkLumoCore
