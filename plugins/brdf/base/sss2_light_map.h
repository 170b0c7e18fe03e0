// The illumination map of the SSS2 BRDF: the owner that has the core make
// an irradiance map of the object's surface during the prepass, the sampler
// that computes each sample (direct light, optionally GI, per unit
// reflectance), and the cluster tree built over the samples when the
// prepass ends. The tree is built on the thread that ends the prepass and
// only read afterwards, by every render thread at once, without locks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumo/shading/irradiance_map.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;

// A cell of the tree: sums over the samples inside it.
struct SSS2Node {
  Vector posSum{0.0f, 0.0f, 0.0f}; // sum of weight * position
  Color irradiance{0.0f};          // sum of the samples' irradiance
  Vector secondSum{0.0f, 0.0f, 0.0f};
  SSS2Node *left = nullptr, *right = nullptr;
  Vector boundsMin{0.0f, 0.0f, 0.0f}, boundsMax{0.0f, 0.0f, 0.0f};
  int count = 0;
  float weight = 0.0f;
};

// The samples of a finished map as a tree of clusters.
class IlluminationMap : public EnumIrradianceSamplesCallback {
public:
  // Enumeration target while the tree is built: collects the sample.
  int sample(IrradianceSample *s) override;

  // Replaces the tree by one over every sample of map; threshold becomes
  // 1 / accuracy. No samples: no tree.
  void build(IrradianceMap &map, float accuracy);
  // The same over samples given directly.
  void buildFrom(const std::vector<IrradianceSample *> &all, float accuracy);
  void clear();

  const SSS2Node *getRoot() const { return root; }
  float getThreshold() const { return threshold; }
  int getNodeCount() const { return nodeCount; }

private:
  SSS2Node *newNode();
  SSS2Node *buildTree(int n, const Vector &lo, const Vector &hi);

  std::vector<std::unique_ptr<SSS2Node[]>> blocks;
  int nodeCount = 0;
  std::vector<IrradianceSample *> samples;
  SSS2Node *root = nullptr;
  float threshold = 1.0f;
};

// What the dipole needs to weigh a cluster at squared distance r2.
struct SSS2DipoleChannels {
  Color alphaP, sigmaTr, zr, zv;
};

// The diffused irradiance at P: the clusters the tree's opening rule picks,
// each weighted by the dipole profile, as sum(irradiance R) / sum(R count)
// per channel. Black without a tree or when the weights vanish.
Color sss2DiffuseEstimate(const IlluminationMap &map, const Vector &P, const SSS2DipoleChannels &d);

// The map's owner: registered with the renderer when the plug-in scatters
// light at all; its copies of the rate, thread count and accuracy are
// refreshed at every frame.
class SSSLightMap : public IrradianceMapOwner {
public:
  IrradianceMap *createMap() override;
  void deleteMap(IrradianceMap *map) override;
  void mapComplete(IrradianceMap *map) override;
  int keepsMap() override { return 0; }

  // The 22 words the core's map is made with.
  IrradianceMapSettings settingsRecord() const;

  int rate = -1;
  int one = 1;
  int ownerValue = 0;
  int threads = 1;
  float accuracy = 1.0f;
  int handle = -1;
  IlluminationMap map;
};

// Computes one map sample at the context's point: the direct light on a
// Lambert surface of the caller's reflectance (and its GI with scatterGI),
// divided by that reflectance.
class SSSLightMapSampler : public IrradianceSampler {
public:
  SSSLightMapSampler(int shadeFlag, LumoContext &rc, const Color &diffuse, int scatterGI)
      : shadeFlag(shadeFlag), rc(rc), diffuse(diffuse), scatterGI(scatterGI) {}
  Color computeSample(IrradianceSample *out) override;
  float sampleRadius() override { return 0.0f; }

private:
  int shadeFlag;
  LumoContext &rc;
  Color diffuse;
  int scatterGI;
};

} // namespace LUtils
