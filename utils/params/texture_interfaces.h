// The value-texture interfaces: a value that can stand wherever a colour,
// integer, float or transform texture is expected.
#pragma once

#include <cstdint>

#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// The renderer core's shading context: the point being shaded, its time,
// the renderer and the ray. Defined by the core.
class LumoContext;

constexpr uint64_t EXT_TEXTURE = 0x77780002;
constexpr uint64_t EXT_TEXTURE_INT = 0x7782F8EA;
constexpr uint64_t EXT_TEXTURE_FLOAT = 0x7782F8E5;
constexpr uint64_t EXT_TEXTURE_TRANSFORM = 0x7782F8E9;

// A consumer takes a parameter's object (getObject) and asks it with
// newInterface for the interface of the type it needs; null means the
// object cannot serve as such a texture. All operations are called from
// render threads at the same time and must not change the texture. The
// interface belongs to the object that handed it out (getPlugin).

// Colour texture.
class TextureInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_TEXTURE; }
  const char *getInterfaceName() override { return "EXT_TEXTURE"; }

  // The colour at the point and time of rc.
  virtual AColor getTexColor(const LumoContext &rc) = 0;
  // Bounds of every colour getTexColor can give.
  virtual void getTexColorBounds(AColor &min, AColor &max) = 0;
  // Gradient for bump mapping; zero when the texture supplies none.
  virtual Vector getTexColorBumpGradient(const LumoContext &) { return Vector(0.0f, 0.0f, 0.0f); }
};

// Integer texture.
class TextureIntInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_TEXTURE_INT; }
  const char *getInterfaceName() override { return "EXT_TEXTURE_INT"; }

  virtual int getTexInt(const LumoContext &rc) = 0;
};

// Float texture.
class TextureFloatInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_TEXTURE_FLOAT; }
  const char *getInterfaceName() override { return "EXT_TEXTURE_FLOAT"; }

  virtual float getTexFloat(const LumoContext &rc) = 0;
  // Writes a lower and an upper bound of every value getTexFloat can give.
  virtual void getTexFloatBounds(float &min, float &max) = 0;
  // Gradient for bump mapping; zero when the texture supplies none.
  virtual Vector getTexFloatBumpGradient(const LumoContext &) { return Vector(0.0f, 0.0f, 0.0f); }
};

// Transform texture.
class TextureTransformInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_TEXTURE_TRANSFORM; }
  const char *getInterfaceName() override { return "EXT_TEXTURE_TRANSFORM"; }

  virtual Transform getTexTransform(const LumoContext &rc) = 0;
};

} // namespace LUtils
