// TormakOptionsBase: the base of the render-settings records (the render
// parameters, the frame data, the frame-buffer stamp and the all-settings
// record). Holds no data.
#pragma once

#include <string>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

// Every settings record is a versioned record and an XML-writable object of
// the category "settings". Used on its owner's thread.
class TormakOptionsBase : public TormakSerializable, public TormakXMLSerializable {
public:
  // Every field back to its default.
  virtual void Reset() = 0;
  std::string GetCategory() const override { return "settings"; }
};

} // namespace TmkLumoCore
