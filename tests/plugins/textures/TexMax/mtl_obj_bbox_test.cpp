// MtlObjBBox: one cache on the renderer shared by every instance, the
// entries written at the thread and depth shaded, the base material's
// answers, and the cache's removal before each delete (renderEnd, a second
// renderBegin, the owner going away mid-render).
#include <gtest/gtest.h>

#include <memory>

#include "lumo/plugin_renderer.h"
#include "plugins/textures/TexMax/mtl_obj_bbox.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// A base material that shades red and counts what it is asked.
class RedMaterial : public PluginBase, public MaterialInterface, public BSDFInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MATERIAL) return static_cast<MaterialInterface *>(this);
    if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  void shade(LumoContext &rc) override {
    shades++;
    rc.resultColor() = Color(1.0f, 0.0f, 0.0f);
  }
  int queryInt(int) override { return 5; }
  BSDFSampler *newBSDF(LumoContext &, int) override {
    bsdfs++;
    return nullptr;
  }
  void deleteBSDF(LumoContext &, BSDFSampler *) override { deletes++; }
  int shades = 0, bsdfs = 0, deletes = 0;
};

struct BoxMaterials {
  LumoSDK::TableOf<MtlObjBBox> table;
  UserPluginDesc<MtlObjBBox> desc{"MtlObjBBoxFixture", 0x77F1FFF2, &table, {EXT_LUMO_PLUGIN}};
  std::unique_ptr<MtlObjBBox> make(RedMaterial *base, const Vector &lo, const Vector &hi) {
    std::unique_ptr<MtlObjBBox> m(static_cast<MtlObjBBox *>(desc.newPlugin(nullptr)));
    if (base) set(*m, new DefPluginParam("base_mtl", base));
    set(*m, new DefVectorParam("bbox_min", lo));
    set(*m, new DefVectorParam("bbox_max", hi));
    return m;
  }
  void set(MtlObjBBox &m, LumoPluginParameter *p) {
    held.emplace_back(p);
    EXPECT_EQ(m.setParameter(p), 1);
  }
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
};

FixtureContext boxContext(LumoPluginRenderer &r, int depth, uint32_t stamp) {
  FixtureContext rc(0);
  rc.renderer = &r;
  rc.rayLevel = depth;
  rc.shadeStamp = stamp;
  return rc;
}

TEST(MtlObjBBox, TwoMaterialsShareOneCacheOwnedByTheFirst) {
  RedMaterial base;
  BoxMaterials f;
  LumoPluginRenderer r;
  auto a = f.make(&base, Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f));
  auto b = f.make(&base, Vector(-1.0f, -2.0f, -3.0f), Vector(4.0f, 5.0f, 6.0f));
  a->renderBegin(&r);
  b->renderBegin(&r);
  a->frameBegin(&r);
  b->frameBegin(&r);
  MtlObjBBoxCache *cache = rendererBoxCache(&r);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache, a->getOwnedCache());
  EXPECT_EQ(b->getOwnedCache(), nullptr);
  EXPECT_STREQ(cache->getInterfaceName(), "EXT_MTL_OBJ_BBOX_CACHE");

  FixtureContext deep = boxContext(r, 3, 7);
  b->shade(deep);
  EXPECT_EQ(base.shades, 1);
  EXPECT_EQ(deep.resultColor().r, 1.0f);
  const MtlObjBBoxEntry *e = cache->find(0, 3, 7);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->min[2], -3.0f);
  EXPECT_EQ(e->max[1], 5.0f);
  // The entries gained below the depth are empty.
  EXPECT_EQ(cache->find(0, 1, 0)->stamp, 0u);

  FixtureContext top = boxContext(r, 0, 9);
  EXPECT_EQ(a->newBSDF(top, 0), nullptr);
  EXPECT_EQ(base.bsdfs, 1);
  ASSERT_NE(cache->find(0, 0, 9), nullptr);
  EXPECT_EQ(cache->find(0, 0, 9)->max[0], 1.0f);
  a->deleteBSDF(top, nullptr);
  EXPECT_EQ(base.deletes, 1);
  EXPECT_EQ(a->queryInt(0), 0);

  // A new frame clears every entry.
  a->frameBegin(&r);
  EXPECT_EQ(cache->find(0, 3, 7), nullptr);

  b->renderEnd(&r);
  EXPECT_EQ(rendererBoxCache(&r), cache);
  a->renderEnd(&r);
  EXPECT_EQ(rendererBoxCache(&r), nullptr);
  EXPECT_EQ(r.newInterface(EXT_MTL_OBJ_BBOX_CACHE), nullptr);
}

TEST(MtlObjBBox, WithoutBaseOpaqueBlackAndNothingRecorded) {
  BoxMaterials f;
  LumoPluginRenderer r;
  auto m = f.make(nullptr, Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f));
  m->renderBegin(&r);
  m->frameBegin(&r);
  FixtureContext rc = boxContext(r, 0, 4);
  rc.resultColor() = Color(0.5f);
  m->shade(rc);
  EXPECT_EQ(rc.resultColor().g, 0.0f);
  EXPECT_EQ(rc.resultTransparency().b, 0.0f);
  EXPECT_EQ(rc.resultAlpha().r, 1.0f);
  EXPECT_EQ(rc.resultAlphaTransparency().r, 0.0f);
  EXPECT_EQ(m->newBSDF(rc, 0), nullptr);
  m->deleteBSDF(rc, nullptr);
  EXPECT_EQ(rendererBoxCache(&r)->find(0, 0, 4), nullptr);
  m->renderEnd(&r);
}

TEST(MtlObjBBox, RenderBeginTwiceLeavesOneLiveCache) {
  RedMaterial base;
  BoxMaterials f;
  LumoPluginRenderer r;
  auto m = f.make(&base, Vector(0.0f, 0.0f, 0.0f), Vector(2.0f, 2.0f, 2.0f));
  m->renderBegin(&r);
  m->renderBegin(&r);
  m->frameBegin(&r);
  // The first cache went off the renderer before it was deleted: what the
  // renderer answers is the live one, and writing into it is sound.
  ASSERT_EQ(rendererBoxCache(&r), m->getOwnedCache());
  FixtureContext rc = boxContext(r, 1, 3);
  m->shade(rc);
  ASSERT_NE(m->getOwnedCache()->find(0, 1, 3), nullptr);
  m->renderEnd(&r);
  EXPECT_EQ(rendererBoxCache(&r), nullptr);
}

TEST(MtlObjBBox, OwnerDeletedMidRenderTakesItsCacheOffTheRenderer) {
  RedMaterial base;
  BoxMaterials f;
  LumoPluginRenderer r;
  auto owner = f.make(&base, Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f));
  auto other = f.make(&base, Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f));
  owner->renderBegin(&r);
  other->renderBegin(&r);
  owner->frameBegin(&r);
  other->frameBegin(&r);
  owner.reset();
  EXPECT_EQ(rendererBoxCache(&r), nullptr);
  // The other goes on shading, unrecorded; its next render makes a cache.
  FixtureContext rc = boxContext(r, 0, 2);
  other->shade(rc);
  EXPECT_EQ(base.shades, 1);
  other->renderEnd(&r);
  other->renderBegin(&r);
  EXPECT_EQ(rendererBoxCache(&r), other->getOwnedCache());
  other->renderEnd(&r);
}

} // namespace
