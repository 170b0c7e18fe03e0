// lumo_AAFilters loaded by the plug-in manager: its seven types in their
// enumeration order, their `size` parameter, and the kernels they install as
// the sequence's image filter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lumo/render_interfaces.h"
#include "lumo/sdk.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/param_rows.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// Collects names and tells the enumeration whether to go on: nonzero continues, zero stops. The
// count is compared after the push, so the refused name is still recorded, and the default 0 never
// matches because the count is then at least 1.
struct FilterNames : EnumPluginDescCallback {
  explicit FilterNames(int refuse = 0) : refuseAt(refuse) {}
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return int(names.size()) != refuseAt;
  }
  int refuseAt;
  std::vector<std::string> names;
};

class AAFiltersTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_AAFilters.so").c_str(), &host, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the library
    // without checking it again.
    ASSERT_NE(lib, nullptr);
  }
  void TearDown() override {
    // The order matters: plug-ins go first, while the library holding their code is still loaded,
    // then the libraries, then the manager. The parameters in owned are fixture members and
    // outlive all three.
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  Plugin *make(const char *type) { return manager->newPlugin(type, &host, 0); }
  static LumoPluginInterface *lumoOf(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  // A filter of that type and size installed in r's sequence data.
  ImageFilter *install(const char *type, float size, LumoTest::FakeRenderer &r) {
    Plugin *p = make(type);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the null return below ends the call.
    EXPECT_NE(p, nullptr) << type;
    installed = p;
    if (!p) return nullptr;
    // A negative size sets nothing and leaves the plug-in's default. FilterCatmullRom has to be
    // installed that way, as it declares no size.
    if (size >= 0.0f) {
      owned.push_back(std::make_unique<DefRealParam>("size", size));
      EXPECT_EQ(lumoOf(p)->setParameter(owned.back().get()), 1);
    }
    auto *settings = static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS));
    // This call makes the plug-in write its kernel into the sequence data, replacing the filter of
    // an earlier install. The pointer returned is not the caller's to delete.
    settings->setupSequenceData(&r.sd);
    return r.sd.imageFilter;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  // The plug-in of the last install.
  Plugin *installed = nullptr;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(AAFiltersTest, SevenTypesInTheirOrder) {
  EXPECT_STREQ(lib->getName(), "Filters");
  EXPECT_STREQ(lib->getDescription(), "AA filters for Lumo");
  FilterNames all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 7);
  EXPECT_EQ(all.names, (std::vector<std::string>{"FilterGaussian", "FilterSinc", "FilterCatmullRom", "FilterLanczos",
                                                 "FilterTriangle", "FilterBox", "FilterArea"}));
  FilterNames two(2);
  // The second name is refused, yet it counts, so the result is 2 and not 1. A null callback
  // simply yields the full number.
  EXPECT_EQ(lib->enumPluginDescs(&two), 2);
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 7);

  // Listed by id rather than in enumeration order. The size is the default each type must declare,
  // and the negative one stands for an empty parameter list.
  const struct {
    const char *name;
    uint64_t id;
    float size; // < 0: no parameters
  } rows[] = {{"FilterArea", 2005052601, 1.5f},     {"FilterBox", 2005052602, 1.5f},
              {"FilterTriangle", 2005052603, 1.5f}, {"FilterLanczos", 2005052604, 1.5f},
              {"FilterCatmullRom", 2005052605, -1}, {"FilterSinc", 2005052606, 4.0f},
              {"FilterGaussian", 2007020101, 3.0f}};
  for (const auto &r : rows) {
    PluginDesc *d = manager->findPluginDescByName(r.name);
    ASSERT_NE(d, nullptr) << r.name;
    EXPECT_EQ(d->getPluginID(), r.id) << r.name;
    EXPECT_TRUE(d->supportsInterface(EXT_RENDER_SETTINGS)) << r.name;
    EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN)) << r.name;
    EXPECT_FALSE(d->supportsInterface(EXT_RENDER_CHANNEL)) << r.name;
    std::vector<param_rows::Row> params;
    if (r.size >= 0.0f) params.push_back({"size", paramtype_float, -1, {r.size}, nullptr, "Filter width", nullptr});
    param_rows::expectRows(host, r.id, params);
  }
}

TEST_F(AAFiltersTest, KernelsTakeHalfTheSize) {
  LumoTest::FakeRenderer r;
  ImageFilter *box = install("FilterBox", 1.5f, r);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getRadius(), 0.75f);
  // The box includes its lower edge and excludes its upper one, so a sample on the border of two
  // adjoining boxes counts once. 0.75 is exact in binary, which allows exact comparison.
  EXPECT_EQ(box->getWeight(-0.75, 0.0), 1.0f);
  EXPECT_EQ(box->getWeight(0.75, 0.0), 0.0f);

  ImageFilter *area = install("FilterArea", -1.0f, r);
  EXPECT_EQ(area->getRadius(), 0.75f);
  // Unlike the box, the area filter includes its radius, and the weight drops to 0 just beyond it.
  EXPECT_EQ(area->getWeight(0.75, 0.0), 1.0f);
  EXPECT_EQ(area->getWeight(0.76, 0.0), 0.0f);

  ImageFilter *triangle = install("FilterTriangle", 2.0f, r);
  EXPECT_EQ(triangle->getRadius(), 1.0f);
  // The weight falls linearly from the centre to the radius: 1 - 0.5 / 1 = 0.5.
  EXPECT_FLOAT_EQ(triangle->getWeight(0.5, 0.0), 0.5f);

  ImageFilter *sinc = install("FilterSinc", -1.0f, r);
  EXPECT_EQ(sinc->getRadius(), 2.0f);
  // At the centre sin(x)/x is 0/0, so the limit 1 has to be supplied. A NaN would fail this
  // comparison.
  EXPECT_EQ(sinc->getWeight(0.0, 0.0), 1.0f);

  ImageFilter *lanczos = install("FilterLanczos", -1.0f, r);
  EXPECT_EQ(lanczos->getRadius(), 0.75f);
  EXPECT_NEAR(lanczos->getWeight(0.75, 0.0), 0.0, 1e-6);

  // Catmull-Rom keeps its radius 4 and covers 2 pixels.
  ImageFilter *cr = install("FilterCatmullRom", -1.0f, r);
  EXPECT_EQ(cr->getRadius(), 4.0f);
  EXPECT_EQ(cr->getWeight(0.0, 0.0), 1.0f);
  EXPECT_EQ(cr->getWeight(2.0, 0.0), 0.0f);
  // Both axes are cut: an offset of 3 in y alone gives 0 although it lies inside the reported
  // radius of 4.
  EXPECT_EQ(cr->getWeight(0.0, 3.0), 0.0f);
}

// The Gaussian's size is its kernel's radius: set-up halves it, a later
// caching (each frame's) puts the size back while sigma stays.
TEST_F(AAFiltersTest, GaussianRadiusIsTheCachedSize) {
  LumoTest::FakeRenderer r;
  ImageFilter *g = install("FilterGaussian", -1.0f, r);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getRadius(), 1.5f);
  // The peak of a two-dimensional Gaussian, 1 / (2 pi sigma^2). With sigma 0.75, a quarter of the
  // default size 3, 2 sigma^2 is 1.125.
  const float centre = float(1.0 / (1.125 * 3.14159265358979323846));
  EXPECT_FLOAT_EQ(g->getWeight(0.0, 0.0), centre);
  lumoOf(installed)->frameBegin(&r);
  EXPECT_EQ(g->getRadius(), 3.0f);
  EXPECT_FLOAT_EQ(g->getWeight(0.0, 0.0), centre);
  // A further set-up after a frame halves the 3 again, so set-ups and frames may alternate without
  // the radius shrinking step by step.
  static_cast<RenderSettingsInterface *>(installed->newInterface(EXT_RENDER_SETTINGS))->setupSequenceData(&r.sd);
  EXPECT_EQ(g->getRadius(), 1.5f);
}

// At render end each filter lets go of a sequence that still points at its
// kernel, and leaves one another filter has taken since.
TEST_F(AAFiltersTest, RenderEndReleasesOnlyItsOwnKernel) {
  for (const char *type : {"FilterBox", "FilterCatmullRom", "FilterGaussian"}) {
    LumoTest::FakeRenderer r;
    ImageFilter *kernel = install(type, -1.0f, r);
    ASSERT_NE(kernel, nullptr) << type;
    lumoOf(installed)->renderEnd(&r);
    EXPECT_EQ(r.sd.imageFilter, nullptr) << type;
    BoxFilter other;
    r.sd.imageFilter = &other;
    lumoOf(installed)->renderEnd(&r);
    EXPECT_EQ(r.sd.imageFilter, &other) << type;
    // A null renderer must be accepted. Returning from the call is the whole check.
    lumoOf(installed)->renderEnd(nullptr);
  }
}

// A Gaussian of size 0 is finite: 1 at the centre, 0 elsewhere.
TEST_F(AAFiltersTest, GaussianOfSizeZero) {
  LumoTest::FakeRenderer r;
  // Zero is not negative, so install really sets it instead of leaving the default 3.
  ImageFilter *g = install("FilterGaussian", 0.0f, r);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getRadius(), 0.0f);
  // With sigma 0 the usual peak 1 / (2 pi sigma^2) would be infinite, so this size needs its own
  // answer.
  EXPECT_EQ(g->getWeight(0.0, 0.0), 1.0f);
  EXPECT_EQ(g->getWeight(0.25, 0.0), 0.0f);
}

} // namespace
