// The render elements of a camera sample's shading, written where each term
// is computed: the direct light split into its diffuse and specular parts
// with the light that reached the point, the forward shading's diffuse
// filter, GI and self-illumination, the filter and raw colour of reflection
// and refraction, and the first hit's depth, motion, ids and bump normal.
// Every call does nothing unless the context writes channels that keep it.
#pragma once

#include <cstdint>

#include "lumo/lumo_context.h"
#include "lumo/render_channel.h"

namespace LUtils {

class BRDFSampler;
struct RenderChannelsInfo;

namespace shading {

// The bit of a channel alias in LumoChannelWriter::kept.
constexpr uint64_t aliasBit(int alias) {
  return alias >= aliasAtmosphere && alias < aliasAtmosphere + 64 ? uint64_t(1) << (alias - aliasAtmosphere) : 0;
}

// The channels rc's writer keeps among mask; 0 without a writer.
inline uint64_t keptOf(LumoContext &rc, uint64_t mask) { return rc.channelWriter ? rc.channelWriter->kept & mask : 0; }

// The elements that carry light, which sum to the image's colour where the
// shading adds them (and scale with it).
constexpr uint64_t lightElements =
    aliasBit(aliasAtmosphere) | aliasBit(aliasReflection) | aliasBit(aliasRefraction) |
    aliasBit(aliasSelfIllumination) | aliasBit(aliasShadow) | aliasBit(aliasSpecular) | aliasBit(aliasLighting) |
    aliasBit(aliasGI) | aliasBit(aliasCaustics) | aliasBit(aliasRawGI) | aliasBit(aliasRawLight) |
    aliasBit(aliasRawShadow) | aliasBit(aliasRawReflection) | aliasBit(aliasRawRefraction) | aliasBit(aliasBackground) |
    aliasBit(aliasTotalLight) | aliasBit(aliasRawTotalLight) | aliasBit(aliasSSS2);

// The elements each call below writes: the direct light's, the forward
// shading's, and the first hit's.
constexpr uint64_t directAliases = aliasBit(aliasLighting) | aliasBit(aliasSpecular) | aliasBit(aliasRawLight) |
                                   aliasBit(aliasRawShadow) | aliasBit(aliasShadow) | aliasBit(aliasTotalLight) |
                                   aliasBit(aliasRawTotalLight);
constexpr uint64_t forwardAliases = aliasBit(aliasDiffuse) | aliasBit(aliasGI) | aliasBit(aliasRawGI) |
                                    aliasBit(aliasSelfIllumination) | aliasBit(aliasTotalLight) |
                                    aliasBit(aliasRawTotalLight);
constexpr uint64_t hitAliases = aliasBit(aliasZDepth) | aliasBit(aliasVelocity) | aliasBit(aliasNodeID) |
                                aliasBit(aliasMaterialID) | aliasBit(aliasBumpNormal);

// Collects what a nested shading writes (the surface behind a transparent
// one, a layer of a layered BSDF) and adds it, times a weight, to another
// writer when it goes: a medium the nested ray crossed dims what it
// collected and adds its own light first (scaleLight, Atmosphere). Depths
// and motion belong to the first hit and are dropped. Lives on the stack of
// the shading that nests, on its render thread.
class NestedChannelWriter final : public LumoChannelWriter {
public:
  NestedChannelWriter(LumoChannelWriter &to, const Color &weight) : to(to), weight(weight) { kept = to.kept; }
  ~NestedChannelWriter() { flush(); }
  NestedChannelWriter(const NestedChannelWriter &) = delete;
  NestedChannelWriter &operator=(const NestedChannelWriter &) = delete;

  void writeColor(int alias, const Color &value) override { addColor(alias, value); }
  void writeFloat(int, float) override {}
  void addColor(int alias, const Color &value) override;
  void scaleLight(const Color &factor) override;
  // Adds what was collected to the other writer, and forgets it.
  void flush();

private:
  static constexpr int count = 64;
  LumoChannelWriter &to;
  Color weight;
  uint64_t written = 0;
  // Entry alias - aliasAtmosphere; only the written ones hold values.
  Color values[count];
};

// Forwards to another writer and sums the reflection and refraction added on
// the way: what a BRDF's forward shading traced as rays, the rest being GI.
class RayTallyWriter final : public LumoChannelWriter {
public:
  explicit RayTallyWriter(LumoChannelWriter &to) : to(to) { kept = to.kept; }
  void writeColor(int alias, const Color &value) override { to.writeColor(alias, value); }
  void writeFloat(int alias, float value) override { to.writeFloat(alias, value); }
  void addColor(int alias, const Color &value) override {
    if (alias == aliasReflection || alias == aliasRefraction) rays += value;
    to.addColor(alias, value);
  }

  Color rays{0.0f};

private:
  LumoChannelWriter &to;
};

// The direct light of brdf at rc through the global light manager, its
// elements added to rc's writer: Lighting and Specular (summing to the
// light returned), Raw Light, Raw Shadow and Shadow, and their share of the
// totals. Only for a context whose writer keeps one of them.
Color directLightElements(LumoContext &rc, BRDFSampler &brdf);
// Whether rc's writer keeps a direct-light element.
bool wantsDirectElements(LumoContext &rc);

// The elements of a BSDF's shading after its direct light: brdf's diffuse
// filter (Diffuse), what its forward shading added besides its rays (GI and
// Raw GI) and its self-illumination. Only for a context whose writer keeps
// one of forwardAliases.
void forwardElements(LumoContext &rc, BRDFSampler &brdf, const Color &forward, const Color &rays,
                     const Color &selfIllumination);
// The colour a BRDF's rays brought back (out, the mean of raw x filter) into
// the channels ch names, and its filter and raw colour where ch names
// reflection or refraction.
void rayElements(LumoContext &rc, const RenderChannelsInfo &ch, const Color &out, const Color &filter);

// The first hit's channels of a camera ray, before its surface is shaded:
// camera-space depth, screen motion, node and material ids and the bump
// normal of the unbumped surface (bump shading writes its own over it).
// Only for a camera ray whose writer keeps one of hitAliases.
void hitChannels(LumoContext &rc);

} // namespace shading
} // namespace LUtils
