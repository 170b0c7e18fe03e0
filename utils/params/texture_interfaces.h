// The texture interfaces: a value that can stand wherever a colour, integer,
// float, vector or transform texture is expected, and the UVW generators that
// map a shading point to texture space.
#pragma once

#include <cstdint>
#include <cstring>

#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// The renderer core's shading context: the point being shaded, its time,
// the renderer and the ray. Defined by the core.
class LumoContext;

constexpr uint64_t EXT_TEXTURE = 0x77780002;
constexpr uint64_t EXT_TEXTURE_INT = 0x7782F8EA;
constexpr uint64_t EXT_TEXTURE_FLOAT = 0x7782F8E5;
constexpr uint64_t EXT_TEXTURE_VECTOR = 0x7782F8E6;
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

// Vector texture, read by the core and by plug-ins. The owner keeps the
// interface alive (it is a sub-object).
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

// Maps a shading context to uvw coordinates. A result transform T means
// uvw(P) = T.m·(P − P_hit) + T.offs near the current hit; the columns of T.m
// are the derivatives of uvw along world x, y and z. Called from every render
// thread at once between renderBegin and renderEnd. Colour textures answer
// the same id (EXT_TEXTURE): the interface's name tells the two apart.
class UVWGenInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_TEXTURE; }
  const char *getInterfaceName() override { return "EXT_UVWGEN"; }
  virtual Vector getUVW(const LumoContext &rc, bool &valid) = 0;
  // Extent of the uvw box spanned by one pixel's differentials.
  virtual Vector getUVWFootprint(const LumoContext &rc, bool &valid) = 0;
  virtual Transform getUVWTransform(const LumoContext &rc, bool &valid) = 0;
  // Mapping-channel generators forward this to the surface with their channel.
  virtual int mappedUVW(const LumoContext &, PluginBase *, int, Vector &) { return 0; }
};

// The generator part of an interface a uvwgen link answered for EXT_TEXTURE;
// anything but a generator gives null.
inline UVWGenInterface *asUVWGen(PluginInterface *i) {
  if (!i || i->getInterfaceID() != EXT_TEXTURE) return nullptr;
  const char *name = i->getInterfaceName();
  return name && std::strcmp(name, "EXT_UVWGEN") == 0 ? static_cast<UVWGenInterface *>(i) : nullptr;
}

} // namespace LUtils
