// The renderer-wide gradient noise of the textures: PerlinNoise (the tables
// and the noise operation), NoiseParams (the block passed with every call)
// and NoiseInterface, the object one render shares through the renderer.
#pragma once

#include <cstdint>

#include "utils/containers/table.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {
class PluginBase;
}

namespace LumoTextures {

using LUtils::Vector;

// Thirteen 32-bit words passed with every noise call; noise reads only the
// frequency. Owned by the texture that passes it, written at frame start and
// read-only during evaluation.
struct NoiseParams {
  // initialise 0 leaves the words unset.
  explicit NoiseParams(int initialise = 1) {
    if (!initialise) return;
    word1 = 1.0f;
    word2 = 1.0f;
    word3 = 2.0f;
    frequency = 1.0f;
    word5 = 1.0f;
    word6 = 3;
    word7 = 1;
    word8 = 1.0f;
    word9 = 1.0f;
    word10 = 1.0f;
    word11 = 0;
    word12 = 0.5f;
    word13 = 0;
  }
  float word1, word2, word3;
  // The point is multiplied by it before the lattice is looked up.
  float frequency;
  float word5;
  int word6, word7;
  float word8, word9, word10;
  uint32_t word11;
  float word12;
  uint32_t word13;
};
static_assert(sizeof(NoiseParams) == 13 * 4, "thirteen words");

// Improved gradient noise with a quintic fade over a 256-cell lattice. The
// tables are built by init and never change afterwards, so noise may run on
// every render thread at once.
class PerlinNoise {
public:
  PerlinNoise() : gradients(256), permutation(256) {}
  // Builds the 256 unit gradients and the permutation from the table
  // generator started at 3.
  void init();
  // One octave at (x, y, z)·frequency, unscaled (0 at lattice points).
  double noise(const NoiseParams &block, double x, double y, double z) const;

  const LUtils::Table<Vector> &gradientTable() const { return gradients; }
  const LUtils::Table<int> &permutationTable() const { return permutation; }
  // Triples discarded by the last init (outside the unit ball).
  int rejectedTriples() const { return rejected; }

private:
  LUtils::Table<Vector> gradients;
  LUtils::Table<int> permutation;
  int rejected = 0;
};

constexpr uint64_t EXT_COMMON_TEXTURE_NOISE_ID = 0x77A213C9;

// The shared noise as it sits in the renderer's interface list (added with
// the owned flag 0). The users count themselves in refCount; the last one
// removes and destroys it (releaseSharedNoise).
class NoiseInterface : public LUtils::PluginInterface, public PerlinNoise {
public:
  NoiseInterface() { init(); }
  ~NoiseInterface() override = default;
  uint64_t getInterfaceID() override { return EXT_COMMON_TEXTURE_NOISE_ID; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_COMMON_TEXTURE_NOISE"; }
  virtual void destroy() { delete this; }

  int refCount = 0;
};

// The renderer's noise, created and added on first use, else counted in.
// Called from renderBegin only (one thread).
NoiseInterface *getSharedNoise(LUtils::PluginBase *renderer);
// Drops one use; at 0 the noise leaves the renderer's list and is destroyed.
void releaseSharedNoise(LUtils::PluginBase *renderer, NoiseInterface *noise);

} // namespace LumoTextures
