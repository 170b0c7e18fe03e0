// The illumination map's owner, sampler and cluster tree.
#include "plugins/brdf/base/sss2_light_map.h"

#include <algorithm>
#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/sss2_bsdf.h"

namespace LUtils {

namespace {
// Turns the samples of a finished irradiance map into a binary tree of clusters and estimates
// diffused light by walking it. computeSample fills a sample with light per unit reflectance;
// mapComplete later passes the whole map to build, which collects the sample pointers and has
// buildFrom find their bounds and buildTree sum them upwards. The nodes hold values, not pointers
// into the map, so the tree outlives it. sss2DiffuseEstimate changes nothing in the tree, but a
// rebuild frees the nodes and must not overlap a lookup.
constexpr int sss2NodeBlock = 1000;

float axisOf(const Vector &v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
void setAxis(Vector &v, int a, float x) { (a == 0 ? v.x : a == 1 ? v.y : v.z) = x; }
} // namespace

int IlluminationMap::sample(IrradianceSample *s) {
  samples.push_back(s);
  return 1;
}

// Invalidates any root fetched earlier. nodeCount has to return to 0 together with the blocks, or
// newNode would index a block that is gone.
void IlluminationMap::clear() {
  blocks.clear();
  nodeCount = 0;
  samples.clear();
  root = nullptr;
}

SSS2Node *IlluminationMap::newNode() {
  // Blocks stay where they are when the vector grows, so node pointers remain valid. Node 1000
  // opens the second block at slot 0.
  if (nodeCount % sss2NodeBlock == 0) blocks.emplace_back(new SSS2Node[sss2NodeBlock]);
  SSS2Node *n = &blocks.back()[size_t(nodeCount % sss2NodeBlock)];
  ++nodeCount;
  return n;
}

void IlluminationMap::build(IrradianceMap &map, float accuracy) {
  map.mode(0x7FFF);
  std::vector<IrradianceSample *> all;
  clear();
  const int n = map.enumSamples(nullptr);
  if (n > 0) {
    samples.reserve(size_t(n));
    map.enumSamples(this);
    // The pointers move to a separate list because buildFrom clears samples before it reads its
    // argument.
    all.swap(samples);
  }
  buildFrom(all, accuracy);
}

void IlluminationMap::buildFrom(const std::vector<IrradianceSample *> &all, float accuracy) {
  clear();
  // Compared with a squared size-to-distance ratio: accuracy 4 gives 0.25, so a cluster is
  // accepted when its diagonal is under half its distance. Higher accuracy opens more nodes.
  threshold = 1.0f / accuracy;
  samples = all;
  // The box starts inside out, so the first sample sets both corners.
  Vector lo(1e20f, 1e20f, 1e20f), hi(-1e20f, -1e20f, -1e20f);
  for (const IrradianceSample *s : samples)
    for (int a = 0; a < 3; ++a) {
      setAxis(lo, a, std::min(axisOf(lo, a), axisOf(s->position, a)));
      setAxis(hi, a, std::max(axisOf(hi, a), axisOf(s->position, a)));
    }
  if (!samples.empty()) root = buildTree(int(samples.size()), lo, hi);
  samples.clear();
  samples.shrink_to_fit();
}

// Built without recursion: samples at one position split one at a time and
// make a tree as deep as their number.
SSS2Node *IlluminationMap::buildTree(int n, const Vector &lo, const Vector &hi) {
  // An inner node passes through the stack twice: first to divide its half-open range of samples,
  // then, with split set, to add up its children.
  struct Task {
    int begin, end;
    Vector lo, hi;
    SSS2Node *node;
    bool split;
  };
  SSS2Node *top = newNode();
  std::vector<Task> stack{{0, n, lo, hi, top, false}};
  while (!stack.empty()) {
    Task t = stack.back();
    stack.pop_back();
    SSS2Node *node = t.node;
    if (t.split) {
      // Both children are done: the node sums them.
      const SSS2Node &l = *node->left, &r = *node->right;
      node->posSum = l.posSum + r.posSum;
      node->irradiance = l.irradiance + r.irradiance;
      node->secondSum = l.secondSum + r.secondSum;
      node->count = l.count + r.count;
      node->weight = l.weight + r.weight;
      continue;
    }
    node->boundsMin = t.lo;
    node->boundsMax = t.hi;
    if (t.end - t.begin == 1) {
      const IrradianceSample *s = samples[size_t(t.begin)];
      const Color e = unpackIrradiance(s->packed);
      // Brighter samples pull the cluster's centre towards them. The 0.001 gives a black sample
      // some weight, so dividing posSum by weight stays defined; (0.3, 0.6, 0.9) weighs 0.601.
      const float w = (e.r + e.g + e.b) / 3.0f + 0.001f;
      node->irradiance = e;
      node->posSum = s->position * w;
      node->secondSum = s->vector * w;
      node->count = 1;
      node->weight = w;
      continue;
    }
    const Vector ext = t.hi - t.lo;
    // The longest side is divided at its middle, not at the median sample; on a tie the earlier
    // axis wins.
    int axis = ext.y > ext.x ? 1 : 0;
    if (ext.z > axisOf(ext, axis)) axis = 2;
    const float split = (axisOf(t.lo, axis) + axisOf(t.hi, axis)) * 0.5f;
    auto first = samples.begin() + t.begin, last = samples.begin() + t.end;
    auto mid = std::stable_partition(first, last,
                                     [&](const IrradianceSample *s) { return axisOf(s->position, axis) <= split; });
    int m = int(mid - samples.begin());
    // Both children get at least one sample, which guarantees an end. Ten samples at one position
    // all fall left of the plane, and the clamp makes that nine and one.
    m = std::max(t.begin + 1, std::min(t.end - 1, m));
    Vector leftHi = t.hi, rightLo = t.lo;
    setAxis(leftHi, axis, split);
    setAxis(rightLo, axis, split);
    node->left = newNode();
    node->right = newNode();
    // The summing task lies beneath both children, so it is popped after their subtrees are
    // complete.
    stack.push_back({t.begin, t.end, t.lo, t.hi, node, true});
    stack.push_back({m, t.end, rightLo, t.hi, node->right, false});
    stack.push_back({t.begin, m, t.lo, leftHi, node->left, false});
  }
  return top;
}

namespace {
bool insideBounds(const SSS2Node &n, const Vector &p) {
  return p.x >= n.boundsMin.x && p.x <= n.boundsMax.x && p.y >= n.boundsMin.y && p.y <= n.boundsMax.y &&
         p.z >= n.boundsMin.z && p.z <= n.boundsMax.z;
}
} // namespace

Color sss2DiffuseEstimate(const IlluminationMap &map, const Vector &P, const SSS2DipoleChannels &d) {
  const SSS2Node *root = map.getRoot();
  if (!root) return Color(0.0f);
  const float threshold = map.getThreshold();
  Color num(0.0f), den(0.0f);
  std::vector<const SSS2Node *> stack;
  stack.reserve(64);
  stack.push_back(root);
  while (!stack.empty()) {
    const SSS2Node *n = stack.back();
    stack.pop_back();
    if (!n) continue;
    const bool inner = n->left || n->right;
    // Around P itself one average would hide how near the single samples are, so an enclosing cell
    // is opened whatever its ratio.
    if (inner && insideBounds(*n, P)) {
      stack.push_back(n->right);
      stack.push_back(n->left);
      continue;
    }
    const Vector c = n->posSum / n->weight;
    const float r2 = (c - P).lengthSqr();
    // The negated test also opens a node when r2 is 0 and the ratio is infinite or NaN. With
    // threshold 0.25 and a squared diagonal of 1, r2 = 9 accepts the cluster and r2 = 3 opens it.
    // Leaves are taken at any distance.
    if (inner && !((n->boundsMax - n->boundsMin).lengthSqr() / r2 < threshold)) {
      stack.push_back(n->right);
      stack.push_back(n->left);
      continue;
    }
    const float R[3] = {sss2DipoleProfile(r2, d.alphaP.r, d.sigmaTr.r, d.zr.r, d.zv.r),
                        sss2DipoleProfile(r2, d.alphaP.g, d.sigmaTr.g, d.zr.g, d.zv.g),
                        sss2DipoleProfile(r2, d.alphaP.b, d.sigmaTr.b, d.zr.b, d.zv.b)};
    num += n->irradiance * Color(R[0], R[1], R[2]);
    // irradiance is a sum over count samples, so the weight is multiplied by count too. One
    // cluster of 4 samples summing to 2.0 yields their mean, 0.5.
    den += Color(R[0], R[1], R[2]) * float(n->count);
  }
  if (den.r * den.r + den.g * den.g + den.b * den.b < 1e-12f) return Color(0.0f);
  // Channels whose weights vanish alone stay black rather than divide by 0.
  return Color(den.r > 0.0f ? num.r / den.r : 0.0f, den.g > 0.0f ? num.g / den.g : 0.0f,
               den.b > 0.0f ? num.b / den.b : 0.0f);
}

IrradianceMapSettings SSSLightMap::settingsRecord() const {
  IrradianceMapSettings s;
  s.setFloat(0, 0.4f);
  s.setFloat(1, 100.0f);
  s.setInt(2, 0);
  s.setFloat(3, 0.8f);
  s.setInt(4, 0);
  s.setInt(5, 1);
  s.setInt(6, 15);
  s.setInt(7, 1);
  s.setInt(8, 0);
  s.setInt(9, ownerValue);
  s.setInt(10, 0);
  s.setInt(11, 0);
  s.setInt(12, 1);
  // The owner's rate fills two words, so a change to how it is passed concerns both.
  s.setInt(13, rate);
  s.setInt(14, rate);
  // Words 15 to 21 stay 0, the two the map leaves to its owner included.
  return s;
}

IrradianceMap *SSSLightMap::createMap() {
  IrradianceMap *m = newDefaultIrradianceMap();
  if (m) m->init(threads, settingsRecord(), 1);
  return m;
}

void SSSLightMap::deleteMap(IrradianceMap *m) { deleteDefaultIrradianceMap(m); }

void SSSLightMap::mapComplete(IrradianceMap *m) {
  // Without a map the previous tree stays in place.
  if (m) map.build(*m, accuracy);
}

Color SSSLightMapSampler::computeSample(IrradianceSample *out) {
  Color E(0.0f);
  if (shadeFlag) {
    DiffuseBRDF_roughness lambert;
    lambert.color = diffuse;
    lambert.gathering = isGatheringPoint(rc) ? 1 : 0;
    lambert.roughness = 0.0f;
    lambert.twoSided = 0;
    lambert.normal = rc.diffuseNormal;
    // These three fields belong to the caller's context and are put back after the light is
    // evaluated; an early return in between would leave them changed.
    const int flags = rc.rayFlags, kind = rc.hitKind, level = rc.rayLevel;
    rc.rayFlags |= LumoContext::flagPrepassLightSamples | LumoContext::flagSubsurface;
    if (!scatterGI) rc.rayFlags |= LumoContext::flagNoScatterGI;
    rc.rayLevel = level + 1;
    // Replaces the low two bits by 1 and keeps the rest: 6 becomes 5.
    rc.hitKind = (kind & ~3) | 1;
    E = rc.evalLight(static_cast<BRDFSampler &>(lambert));
    if (scatterGI) {
      // GI is multiplied by the reflectance like the direct light, so the division below removes
      // it from both.
      rc.resultColor() = diffuse * rc.evalDiffuse();
      writeResultTransparency(rc, Color(0.0f));
      E += rc.resultColor();
    }
    rc.rayFlags = flags;
    rc.hitKind = kind;
    rc.rayLevel = level;
  }
  // Light 0.4 on reflectance 0.8 is stored as 0.5. A channel with almost no reflectance is left
  // undivided to avoid dividing by 0.
  if (diffuse.r > 1e-6f) E.r /= diffuse.r;
  if (diffuse.g > 1e-6f) E.g /= diffuse.g;
  if (diffuse.b > 1e-6f) E.b /= diffuse.b;
  if (out) {
    out->packed = packIrradiance(E);
    out->vector = rc.hitPoint;
  }
  return E;
}

} // namespace LUtils
