// TextureVectorInterface (EXT_TEXTURE_VECTOR): a texture whose value is a
// vector, read by the core and by plug-ins at a shading point.
#pragma once

#include <cstdint>

#include "core/include/lumo/interface_ids.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoContext;

// Read from every render thread at once; implementations change nothing while
// they answer. The owner keeps the interface alive (it is a sub-object).
class TextureVectorInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_TEXTURE_VECTOR; }
  const char *getInterfaceName() override { return "EXT_TEXTURE_VECTOR"; }
  // The value at the point and time rc describes.
  virtual Vector getTexVector(const LumoContext &rc) = 0;
  // Lower and upper bound of every value getTexVector can give.
  virtual void getTexVectorBounds(Vector &min, Vector &max) = 0;
  // Gradient for bump mapping; zero unless the texture supplies one.
  virtual Vector getTexVectorBumpGradient(const LumoContext &) { return Vector(0.0f, 0.0f, 0.0f); }
};

} // namespace LUtils
