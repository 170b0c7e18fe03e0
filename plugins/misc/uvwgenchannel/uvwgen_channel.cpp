// UVWGenChannel: the uvw of one of the geometry's mapping channels (the next
// one on back sides in double-sided mode), or of another generator, through
// the shared generator's transforms, wraps and crops.
#include "lumo/shading/shade_data.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/base/uvwgen_base.h"

namespace {

using namespace LumoTextures;

// Finds uvw coordinates by asking the hit object, or another generator, for its mapping. This
// helper accepts an interface only if it reports the mapped-surface id itself, and gives null
// otherwise, which both lookups below treat as no mapping. frameBegin resolves the optional
// generator once per frame, so the per-sample path only tests a pointer.
LumoSDK::MappedSurface *mappedSurface(LUtils::PluginBase *object) {
  LUtils::PluginInterface *i = object ? object->newInterface(LUtils::EXT_MAPPED_SURFACE) : nullptr;
  return i && i->getInterfaceID() == LUtils::EXT_MAPPED_SURFACE ? static_cast<LumoSDK::MappedSurface *>(i) : nullptr;
}

class UVWGenChannel : public UVWGenBase {
public:
  explicit UVWGenChannel(LumoPluginDesc *desc) : UVWGenBase(desc) {}
  static void params(LumoSDK::Params<UVWGenChannel> p) {
    UVWGenBase::params(p);
    p.add("uvw_channel", &UVWGenChannel::uvwChannel, 1);
    p.add("use_double_sided_mode", &UVWGenChannel::doubleSided, false,
          "If this is true then we will use uvw_channel for front-side and uvw_channel + 1 for back-side contexts. "
          "This is primarily for Lumo for SketchUp.");
    p.add("uvwgen", &UVWGenChannel::uvwgen, LUtils::EXT_UVWGEN,
          "Optional UVWGen from which the initial uvw coordinates will be taken, instead of the surface point");
  }

  void frameBegin(LumoRenderer *renderer) override {
    UVWGenBase::frameBegin(renderer);
    // Not released: the interface belongs to the other plug-in.
    inner = uvwgen ? asUVWGen(uvwgen->newInterface(LUtils::EXT_UVWGEN)) : nullptr;
  }

  Transform getRawUVWTransform(const LumoContext &rc, bool &valid) override {
    // The other generator replaces the channel lookup entirely, so the channel and the
    // double-sided mode have no effect here.
    if (inner) return inner->getUVWTransform(rc, valid);
    Transform t(1);
    t.offs = Vector(0.0f, 0.0f, 0.0f);
    LumoSDK::MappedSurface *surface = mappedSurface(static_cast<LUtils::PluginBase *>(rc.hit.shadeData));
    // Without a mapping the result is the identity with a zero offset, and valid keeps the
    // caller's value.
    if (!surface) return t;
    // With channel 1 in double-sided mode, front hits read channel 1 and back hits channel 2.
    const int channel = uvwChannel + (doubleSided && rc.backSide ? 1 : 0);
    return surface->getMapping(t, rc, channel);
  }

  // The mapping object's uvw in this generator's channel.
  int mappedUVW(const LumoContext &rc, LUtils::PluginBase *mapping, int, Vector &uvw) override {
    LumoSDK::MappedSurface *surface = mappedSurface(mapping);
    // 0 tells the caller that uvw was not written.
    if (!surface) return 0;
    Transform t(1);
    uvw = surface->getMapping(t, rc, uvwChannel).offs;
    return 1;
  }

private:
  int uvwChannel;
  int doubleSided;
  LUtils::PluginBase *uvwgen;
  // Borrowed from the plug-in in uvwgen and fetched again at each frameBegin, so it must not be
  // deleted here.
  UVWGenInterface *inner = nullptr;
};

struct UVWGenChannelDesc : LumoSDK::TypeDesc<UVWGenChannel> {
  UVWGenChannelDesc() : TypeDesc("UVWGenChannel", 2004120801, {LUtils::EXT_UVWGEN, LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("UVWGenChannel", "Channel-based UVWGen plugin for Lumo", UVWGenChannelDesc);
