// The engine ray: spawns (flags, marks, depth, filter, carried factor,
// media), the medium list, hits and their differentials, ray set-up, sample
// numbers, and the renderer's gathering question answered from the ray's
// work order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "lumo/sequence_data.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/ray/rt_ray.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"

using namespace LUtils;

namespace {

// Each component is widened to double before multiplying, so a product of two floats is exact and
// the tangent-plane tolerances below measure the ray's rounding, not this helper's.
double dot3(const Vector &a, const Vector &b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// The media tests compare volumes by address only, so the shading hook can stay empty.
class StubVolume : public LumoVolume {
public:
  void shade(LumoContext &) override {}
};

// Hands out the rays of a small array.
class ArrayCallback : public RTRayCallback {
public:
  // Gives each ray out once and then null. The rays live in the callback itself, so the caller of
  // a spawn does not own the pointer it gets back.
  RTRay *reserve() override { return used < 4 ? &rays[used++] : nullptr; }
  RTRay rays[4];
  int used = 0;
};

TEST(RTRaySpawn, FlagsMarksDepthFilterAndCarriedFactor) {
  const struct {
    // The rows follow one rule: the child keeps the parent's flags without 0x4000, 0x8000, 0x80000
    // and 0x800000, then adds the spawn flags and 0x10000. With all bits set in the parent and no
    // spawn flags that leaves 0xff773fff.
    uint32_t parentFlags, spawnFlags, childFlags;
    // The marks are inherited from the parent's marks or raised by the spawn flags, not by
    // inherited flags: in the third row the parent's flags hold 0x10, yet the child's mark stays
    // 0. Spawn flag 0x10 raises the first mark, 0x800000 the sticky one.
    int parentMark, parentSticky, childMark, childSticky;
  } flagCases[] = {
      {0x0, 0x10, 0x10010, 0, 0, 1, 0},
      {0x02 | 0x4000 | 0x8000 | 0x80000 | 0x800000, 0x08, 0x02 | 0x08 | 0x10000, 1, 0, 1, 0},
      {0xffffffffu, 0x0, 0xff773fffu, 0, 1, 0, 1},
      {0x20, 0x800000, 0x20 | 0x800000 | 0x10000, 0, 0, 0, 1},
  };
  for (const auto &c : flagCases) {
    SCOPED_TRACE(c.parentFlags);
    RTRay parent, child;
    parent.rayFlags = int(c.parentFlags);
    parent.giBounce = c.parentMark;
    parent.stickyMark = c.parentSticky;
    parent.rayLevel = 3;
    parent.initSpawn(&child, 2, nullptr, int(c.spawnFlags), nullptr);
    EXPECT_EQ(uint32_t(child.rayFlags), c.childFlags);
    EXPECT_EQ(child.giBounce, c.childMark);
    EXPECT_EQ(child.stickyMark, c.childSticky);
    EXPECT_EQ(child.rayLevel, 4);
    EXPECT_EQ(child.spawnDims, 2);
  }

  const struct {
    // Normally the child's filter is the parent's times the spawn weight, 0.5 x (0.5, 1, 2) =
    // (0.25, 0.5, 1), and the survival is passed on. Spawn flag 0x80000 restarts both at 1, while
    // the weight itself is stored either way.
    int flags;
    Color filter;
    float survival;
  } filterCases[] = {{0, Color(0.25f, 0.5f, 1.0f), 0.3f}, {0x80000, Color(1.0f), 1.0f}};
  for (const auto &c : filterCases) {
    RTRay parent, child;
    parent.filter = Color(0.5f);
    parent.survival = 0.3f;
    const Color w(0.5f, 1.0f, 2.0f);
    parent.initSpawn(&child, 0, &w, c.flags, nullptr);
    EXPECT_EQ(child.filter, c.filter) << c.flags;
    EXPECT_EQ(child.survival, c.survival) << c.flags;
    EXPECT_EQ(child.weight, w);
  }

  const struct {
    // The expected factor is carried x (1 - 1 / density), held at 0 for densities up to 1. Density
    // 4 with 0.5 carried gives 0.5 x 0.75 = 0.375; density 0.5 would give -1 and is cut to 0.
    float density, carried, expected;
  } carriedCases[] = {
      {4.0f, 0.5f, 0.375f}, {1.0f, 1.0f, 0.0f}, {0.999f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {1e18f, 1.0f, 1.0f}};
  for (const auto &c : carriedCases) {
    RTRay parent, child;
    parent.brdfDensity = c.density;
    parent.carried = c.carried;
    parent.initSpawn(&child, 0, nullptr, 0, nullptr);
    EXPECT_FLOAT_EQ(child.carried, c.expected) << c.density;
    // The child starts again at the huge density, for which 1 / density vanishes in float. A
    // further spawn would therefore pass the carried factor on unchanged unless a new density is
    // set first.
    EXPECT_EQ(child.brdfDensity, 1e18f);
    EXPECT_EQ(child.probability, 1.0f);
  }
}

TEST(RTRaySpawn, ChildStartsWhereTheParentHit) {
  LumoSequenceData sd;
  sd.params.options.ray_bias = 0.5f;
  SampleRecord sample;
  RTRay root, parent, child;
  parent.sequenceData = &sd;
  parent.root = &root;
  parent.sample = &sample;
  parent.throughput = Color(0.2f, 0.3f, 0.4f);
  parent.dimension = 6;
  parent.hitPoint = Vector(1.0f, 2.0f, 3.0f);
  // One third has no exact float form, so the near limit checked below can only match if the hit
  // distance was narrowed to float on its way to the child.
  parent.hitDistance = 1.0 / 3.0;
  parent.hitFaceTag = 41;
  parent.hitDiff[0] = Vector(1.0f, 0.0f, 0.0f);
  parent.hitDiff[1] = Vector(0.0f, 1.0f, 0.0f);
  parent.ownDiff[2] = Vector(0.0f, 0.0f, 2.0f);
  parent.ownDiff[3] = Vector(0.0f, 0.0f, 3.0f);
  parent.ids[0] = 7;
  parent.rayTime = 0.5;
  const Vector offset(0.0f, 0.0f, 2.0f);
  parent.initSpawn(&child, 1, nullptr, 0x10, &offset);
  EXPECT_EQ(child.parent, &parent);
  EXPECT_EQ(child.root, &root);
  EXPECT_EQ(child.sample, &sample);
  EXPECT_EQ(child.throughput, parent.throughput);
  EXPECT_EQ(child.dimension, 7);
  // The origin moves by bias x offset with the offset's length counting: 3 + 0.5 x 2 = 4. A
  // normalized offset would end at 3.5.
  EXPECT_EQ(child.spawnOrigin, Vector(1.0f, 2.0f, 4.0f));
  EXPECT_EQ(child.excludedTag, 41);
  EXPECT_EQ(child.nearT, double(float(1.0 / 3.0)));
  // The child's first two differentials come from the parent's hit, the other two from the
  // parent's own ray.
  EXPECT_EQ(child.ownDiff[0], parent.hitDiff[0]);
  EXPECT_EQ(child.ownDiff[1], parent.hitDiff[1]);
  EXPECT_EQ(child.ownDiff[2], parent.ownDiff[2]);
  EXPECT_EQ(child.ownDiff[3], parent.ownDiff[3]);
  EXPECT_EQ(child.ids[0], 7u);
  EXPECT_EQ(child.rayTime, 0.5);

  ArrayCallback callback;
  // Without a callback there is nowhere to take a ray from, and the spawn returns null instead of
  // failing, so callers have to check the result.
  EXPECT_EQ(parent.spawnRay(0, nullptr, 0, nullptr), nullptr);
  parent.callback = &callback;
  LumoContext *spawned = parent.spawnRay(3, nullptr, 0x20, nullptr);
  ASSERT_EQ(spawned, &callback.rays[0]);
  EXPECT_EQ(callback.rays[0].parent, &parent);
  EXPECT_EQ(callback.rays[0].spawnDims, 3);
}

TEST(RTRaySpawn, LeavingThroughTheSurfaceEntersOrLeavesTheBSDFMedium) {
  StubVolume glass;
  const struct {
    Vector direction, offset;
    // The side is judged by the signs of direction and offset against the geometric normal. Both
    // against it means entering, both along it means leaving, and opposite signs mean the ray
    // stays on its side; the flipped mark swaps entering and leaving.
    int flipped;
    int entered; // 1 entered, -1 left, 0 untouched
  } cases[] = {
      {{0, 0, -1}, {0, 0, -1}, 0, 1},  // through the front into the object
      {{0, 0, 1}, {0, 0, 1}, 0, -1},   // from inside out through the back
      {{0, 0, -1}, {0, 0, -1}, 1, -1}, // a flipped normal reverses it
      {{0, 0, -1}, {0, 0, 1}, 0, 0},   // reflected: stays on its side
  };
  for (const auto &c : cases) {
    RTRay parent, child;
    parent.gnormal = Vector(0.0f, 0.0f, 1.0f);
    parent.unitDirection = c.direction;
    parent.flipped = c.flipped;
    parent.surfaceVolume = &glass;
    MediumEntry inside{&glass, nullptr, 1.5f, 1};
    parent.media = c.entered == -1 ? &inside : nullptr;
    parent.initSpawn(&child, 0, nullptr, 0, &c.offset);
    if (c.entered == 1) {
      // The new entry is stored inside the child ray, so the list needs no allocation but is valid
      // only as long as that ray.
      ASSERT_EQ(child.media, &child.ownMedium);
      EXPECT_EQ(child.media->volume, &glass);
      EXPECT_EQ(child.media->next, nullptr);
    } else if (c.entered == -1) {
      EXPECT_EQ(child.media, nullptr);
      // Leaving drops the entry from the child's list only. The entry belongs to the parent's list
      // too, so its count must not change.
      EXPECT_EQ(inside.count, 1);
    } else {
      EXPECT_EQ(child.media, parent.media);
    }
  }
}

TEST(RTRayMedia, TheListChangesOnlyThisContext) {
  StubVolume a, b, c;
  {
    // Entered twice, left once: one entry, and its chain ends.
    RTRay ray;
    ray.updateMedia(&a, 1, 1);
    ray.updateMedia(&a, 1, 1);
    // Entries are counted: after two entries the first leave keeps the volume in the list, and
    // only the second empties it.
    ray.updateMedia(&a, -1, 1);
    ASSERT_NE(ray.media, nullptr);
    EXPECT_EQ(ray.media->volume, &a);
    EXPECT_EQ(ray.media->next, nullptr);
    ray.updateMedia(&a, -1, 1);
    EXPECT_EQ(ray.media, nullptr);
  }
  {
    // A second volume entered by the same context takes the one spare entry
    // over, in front of the inherited list: the list never loops.
    MediumEntry inherited{&c, nullptr, 1.0f, 1};
    RTRay ray;
    ray.media = &inherited;
    ray.updateMedia(&a, 1, 1);
    ray.updateMedia(&b, 1, 1);
    ASSERT_EQ(ray.media, &ray.ownMedium);
    EXPECT_EQ(ray.media->volume, &b);
    EXPECT_EQ(ray.media->next, &inherited);
    EXPECT_EQ(inherited.next, nullptr);
  }
  {
    // A volume that is not in the list: the head is copied and its chain ends.
    MediumEntry outer{&b, nullptr, 1.0f, 1};
    MediumEntry head{&a, &outer, 1.0f, 1};
    RTRay ray;
    ray.media = &head;
    ray.updateMedia(&c, -1, 1);
    ASSERT_EQ(ray.media, &ray.ownMedium);
    EXPECT_EQ(ray.media->volume, &a);
    EXPECT_EQ(ray.media->next, nullptr);
    EXPECT_EQ(head.next, &outer);
  }
  {
    // Removing an inner entry links past it; the shared entries stay.
    MediumEntry third{&c, nullptr, 1.0f, 1};
    MediumEntry second{&b, &third, 1.0f, 1};
    MediumEntry first{&a, &second, 1.0f, 1};
    RTRay ray;
    ray.media = &first;
    // Unlinking the middle entry takes a private copy of the head whose next pointer skips to the
    // third. Writing to the shared head instead would change the list of every other ray that
    // points at it.
    ray.updateMedia(&b, -1, 1);
    ASSERT_EQ(ray.media, &ray.ownMedium);
    EXPECT_EQ(ray.media->volume, &a);
    EXPECT_EQ(ray.media->next, &third);
    EXPECT_EQ(first.next, &second);
    // The head itself: the list moves on.
    RTRay other;
    other.media = &first;
    // Removing the head needs no copy, as the context can simply point at the next shared entry.
    other.updateMedia(&a, -1, 1);
    EXPECT_EQ(other.media, &second);
  }
  {
    // Looking only: the head's count changes when it holds the volume.
    MediumEntry head{&a, nullptr, 1.0f, 1};
    RTRay ray;
    ray.media = &head;
    // With a last argument of 0 the shared head is changed in place, 1 + 2 = 3, and the list
    // pointer stays. The second call names a volume the head does not hold, so its 5 is ignored.
    ray.updateMedia(&a, 2, 0);
    ray.updateMedia(&b, 5, 0);
    EXPECT_EQ(head.count, 3);
    EXPECT_EQ(ray.media, &head);
  }
}

TEST(RTRayHit, DifferentialsLieInTheTangentPlane) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // The values cover front and back hits and lie on both sides of 1e-4, where the cosine starts to
  // be held.
  const double cosines[] = {1.0, 0.7, 0.1, 0.01, 1e-3, 2e-4, 1e-4, -1e-4, -0.5, -1.0};
  for (double cosine : cosines) {
    for (int trial = 0; trial < 20; ++trial) {
      RTRay ray;
      const Vector diff[4] = {{u(random), u(random), u(random)},
                              {u(random), u(random), u(random)},
                              {u(random), u(random), u(random)},
                              {u(random), u(random), u(random)}};
      // The direction has length 2 on purpose: distances count in multiples of the direction as
      // given, so distance 1.5 belongs to the point at z = 3.
      ray.setRay(0, 0, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 2.0f), 0, 0.0, 0.0, 1e18, diff, 1.0f);
      IntersectionData rec;
      rec.distance = 1.5;
      rec.point = Vector(0.0f, 0.0f, 3.0f);
      const double sine = std::sqrt(1.0 - cosine * cosine);
      rec.gnormal = Vector(float(sine * 3.0), 0.0f, float(cosine * 3.0)); // not unit length
      rec.normal = rec.gnormal;
      ray.finishHit(1, &rec);
      const double d = dot3(ray.gnormal, ray.unitDirection);
      EXPECT_EQ(ray.backSide, d > 0.0 ? 1 : 0);
      for (int k = 0; k < 2; ++k) {
        const Vector &h = ray.hitDiff[k];
        const double len = std::sqrt(dot3(h, h));
        ASSERT_TRUE(std::isfinite(len));
        // Below this limit the held cosine no longer matches the real one, so the projected
        // differential misses the tangent plane and only its being finite is checked.
        if (std::fabs(d) >= 1e-4) {
          // The tolerance grows with the differential's length, because at grazing angles the
          // projection makes it long and its float rounding error grows alike.
          EXPECT_LE(std::fabs(dot3(h, ray.gnormal)), 1e-5 * std::max(1.0, len)) << cosine;
        }
      }
    }
  }
  // Almost parallel to the surface: the cosine is held at 0.0001.
  RTRay ray;
  const Vector diff[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  ray.setRay(0, 0, Vector(0, 0, 0), Vector(1, 0, 0), 0, 0.0, 0.0, 1e18, diff, 1.0f);
  IntersectionData rec;
  rec.distance = 2.0;
  // The cosine here is 1e-8. The first differential carried to the hit is (1, 0, 2), about 2 along
  // the normal, so dividing by 1e-8 would give some 2e8; with the cosine held at 0.0001 it stays
  // near 2e4.
  rec.gnormal = rec.normal = Vector(1e-8f, 0.0f, 1.0f);
  ray.finishHit(1, &rec);
  for (const Vector &h : ray.hitDiff) {
    EXPECT_TRUE(std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z));
    EXPECT_LT(std::sqrt(dot3(h, h)), 1e5);
  }
  // Type 2 carries the differentials along the ray without projecting.
  ray.finishHit(2, &rec);
  // Origin differential plus distance times direction differential: (1, 0, 0) + 2 x (0, 0, 1).
  EXPECT_EQ(ray.hitDiff[0], Vector(1.0f, 0.0f, 2.0f));
  EXPECT_EQ(ray.hitDiff[1], Vector(2.0f, 3.0f, 0.0f));
}

TEST(RTRayHit, MissAndRaySetUp) {
  RTRay ray;
  const Vector diff[4] = {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {0, 0, 0}};
  ray.rayFlags = 0x4;
  // The flags are added to those the ray already has, 0x4 | 0x10 = 0x14, so a reused ray keeps old
  // flags through this call.
  ray.setRay(3, 4, Vector(1, 1, 1), Vector(0, 3, 4), 0x10, 0.25, 0.5, 10.0, diff, 0.5f);
  EXPECT_EQ(ray.rayFlags, 0x14);
  EXPECT_EQ(ray.unitDirection, Vector(0.0f, 0.6f, 0.8f));
  EXPECT_EQ(ray.spawnOrigin, Vector(1, 1, 1));
  EXPECT_EQ(ray.weight, Color(0.5f));
  EXPECT_EQ(ray.rayTime, 0.25);
  EXPECT_EQ(ray.root, &ray);
  EXPECT_EQ(ray.rayDifferentials, ray.ownDiff);
  // A miss needs no intersection record. The hit is put at the ray's far end, (1, 1, 1) + 10 x (0,
  // 3, 4) = (1, 31, 41), and both normals face back along the ray.
  ray.finishHit(0);
  EXPECT_EQ(ray.hitType, 0);
  EXPECT_EQ(ray.hitDistance, 10.0);
  EXPECT_EQ(ray.hitPoint, Vector(1.0f, 31.0f, 41.0f));
  EXPECT_EQ(ray.normal, Vector(-0.0f, -0.6f, -0.8f));
  EXPECT_EQ(ray.gnormal, ray.normal);
  EXPECT_EQ(ray.hitDiff[0], Vector(1, 2, 3));
  EXPECT_EQ(ray.hitDiff[1], Vector(4, 5, 6));
  EXPECT_EQ(ray.backSide, 0);

  // A zero direction must stay zero rather than turn into NaN by normalizing, and null
  // differentials must clear the ones left by the previous set-up.
  ray.setRay(0, 0, Vector(0, 0, 0), Vector(0, 0, 0), 0, 0.0, 0.0, 1e18, nullptr, 1.0f);
  EXPECT_EQ(ray.unitDirection, Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(ray.ownDiff[0], Vector(0, 0, 0));

  ray.carried = 0.2f;
  ray.rayLevel = 5;
  ray.giBounce = 1;
  ray.excludedTag = 9;
  // The fields are given values other than their defaults first, so the checks prove that the
  // reset writes them and nothing leaks into a ray's next use.
  ray.reset(Color(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(ray.carried, 1.0f);
  EXPECT_EQ(ray.rayLevel, 0);
  EXPECT_EQ(ray.giBounce, 0);
  EXPECT_EQ(ray.excludedTag, 0);
  EXPECT_EQ(ray.brdfDensity, 1e18f);
  EXPECT_EQ(ray.weight, Color(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(ray.shadeResult.transparency, Color(1.0f));
  EXPECT_EQ(ray.rayResult.color3, Color(1.0f));
}

TEST(RTRaySamples, NumbersComeFromTheSampleRecord) {
  SampleRecord sample;
  sample.seed = 5;
  sample.sampleIndex = 9;
  RTRay ray;
  ray.sample = &sample;
  ray.dimension = 3;
  // Reading a component leaves the dimension at 3, while the next-sample call advances first and
  // then reads component 0 of dimension 4. Were the first call to advance too, the second would
  // read dimension 5.
  EXPECT_EQ(ray.sampleComponent(1), lowDiscrepancySample(5, 9, 3, 1));
  EXPECT_EQ(ray.nextSample(), lowDiscrepancySample(5, 9, 4, 0));
  EXPECT_EQ(ray.dimension, 4);
  ray.setVertexTag(12);
  EXPECT_EQ(ray.vertexTag, 12);
  EXPECT_EQ(ray.vertexWeight(), 1.0f);
}

TEST(RTRenderer, GathersWhereTheWorkOrderSaysAndLightsTrivially) {
  RTRenderer renderer;
  WorkOrder order;
  SampleRecord sample;
  sample.workOrder = &order;
  RTRay ray;
  LumoContext plain;
  // The answer is reached through the ray's sample and that sample's work order; with no sample
  // attached it is 0.
  EXPECT_EQ(renderer.isGatheringPoint(ray), 0);
  ray.sample = &sample;
  for (int useGI : {0, 1}) {
    order.useGI = useGI;
    EXPECT_EQ(renderer.isGatheringPoint(ray), useGI);
  }
  // A context that is not an engine ray has no work order to ask, so it never gathers, even though
  // the order used last had GI on.
  EXPECT_EQ(renderer.isGatheringPoint(plain), 0);
  EXPECT_EQ(renderer.evalDiffuse(ray), Color(0.0f));
  EXPECT_EQ(renderer.getRayContribution(plain), Color(1.0f));
}

} // namespace
