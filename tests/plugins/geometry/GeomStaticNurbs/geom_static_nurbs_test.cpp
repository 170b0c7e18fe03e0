// lumo_GeomStaticNurbs: its descriptors and parameter tables as the plug-in
// manager loads them, and in process the reading of surfaces, trim curves,
// trimming regions and the island and hole tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumo/geometry/static_geom_source.h"
#include "lumo/sdk.h"
#include "plugins/geometry/GeomStaticNurbs/geom_static_nurbs.h"
#include "plugins/geometry/GeomStaticNurbs/trimming_region_plugin.h"
#include "plugins/sdk/lib_desc.h"
#include "tests/support/build_paths.h"
#include "tests/plugins/geometry/GeomStaticNurbs/nurbs_test_params.h"
#include "tests/support/param_rows.h"
#include "utils/messages/debug.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace geom_static_nurbs_test {

// Checks the NURBS plug-ins from two sides. NurbsLibraryTest loads the built library through a
// manager and sees only descriptors, parameter tables and interfaces. NurbsReadTest makes the same
// three types from descriptors of its own, so that it can look at their data members. There,
// values go in by name through set(), curves and then regions cache them in frameBegin(), and the
// surface gathers everything in readParams(); a curve or region changed later needs another
// frameBegin() first. Both fixtures own what they create, so the raw pointers in the tests are
// borrowed.
class NurbsLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib =
        manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomStaticNurbs.so").c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
  }
  void TearDown() override {
    // The instances go before unloadAll(), because their destructors are code inside the library.
    for (Plugin *p : made) manager->deletePlugin(p);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  Plugin *make(const char *type) {
    Plugin *p = manager->newPlugin(type, &host, 0);
    // A failed creation is not recorded and comes back as null, so callers assert on the result.
    if (p) made.push_back(p);
    return p;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  std::vector<Plugin *> made;
};

// Records the names it visits and answers 0 after stopAfter calls.
struct NameRecorder : EnumPluginDescCallback {
  explicit NameRecorder(int stop) : stopAfter(stop) {}
  int call(PluginDesc *desc) override {
    names.push_back(desc->getName());
    // The name is stored before the count is compared, so the visit that stops the walk is
    // recorded too. With stopAfter 1, the first call makes the size 1 and answers 0.
    return int(names.size()) < stopAfter ? 1 : 0;
  }
  int stopAfter;
  std::vector<std::string> names;
};

// All three in-process descriptors share this list. At namespace scope its backing array lasts for
// the whole run.
const std::initializer_list<uint64_t> kNurbsInterfaces = {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN};

// The three types made in process, each with its parameters set by name.
class NurbsReadTest : public ::testing::Test {
protected:
  // Takes ownership and returns a borrowed pointer, good until the fixture is destroyed. The cast
  // is unchecked, so T must be the type the descriptor makes.
  template <class T> T *keep(Plugin *p) {
    plugins.emplace_back(p);
    return static_cast<T *>(p);
  }
  GeomStaticNURBS *surface() { return keep<GeomStaticNURBS>(surfaceDesc.newPlugin(nullptr)); }
  NURBSTrimmingRegionPlugin *region() { return keep<NURBSTrimmingRegionPlugin>(regionDesc.newPlugin(nullptr)); }
  // A curve over the control polygon of plane points (w = 1).
  NURBSCurvePlugin *curve(std::vector<std::pair<float, float>> pts, bool island) {
    NURBSCurvePlugin *c = keep<NURBSCurvePlugin>(curveDesc.newPlugin(nullptr));
    std::vector<Item> cvs;
    for (auto &p : pts) cvs.push_back(vec(p.first, p.second, 1.0f));
    set(c, "cvs", cvs);
    set(c, "boundary", {num(island ? 1.0f : 0.0f)});
    // Fills data at once, so a curve can be compared or handed to a region or surface without a
    // further call.
    c->frameBegin(nullptr);
    return c;
  }
  NURBSCurvePlugin *square(float x0, float y0, float size, bool island) {
    // Four corners, counter-clockwise, without repeating the first: square(2, 0, 1, true) gives
    // (2,0), (3,0), (3,1), (2,1). They are control points of a cubic, so the square is the control
    // polygon and not the curve itself.
    return curve({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}}, island);
  }
  // The value object stays in params for the life of the fixture, and its address holds when the
  // vector grows. With one set it is a single value, otherwise a list. A failed assertion leaves
  // only this helper; the test goes on.
  void set(LumoPlugin *p, const char *name, std::vector<Item> items, bool one = false) {
    params.push_back(std::make_unique<TreeParam>(name, std::move(items), one));
    ASSERT_EQ(p->getParameterList()->setParameter(params.back().get()), 1) << name;
  }
  // Integer and boolean parameters are also passed as a float, so an integer must be exact in
  // single precision to arrive unchanged.
  void setOne(LumoPlugin *p, const char *name, float value) { set(p, name, {num(value)}, true); }
  // A net of the given row lengths, weights of the given row lengths.
  void setNet(GeomStaticNURBS *s, std::vector<int> rows, std::vector<int> weightRows) {
    // Row lengths of points and weights are separate so that a test can build ragged or mismatched
    // nets. Point (i, j) is (i, j, i*j), which makes each position recognisable: row 2, column 3
    // holds (2, 3, 6).
    std::vector<Item> cvs, weights;
    for (size_t i = 0; i < rows.size(); ++i) {
      std::vector<Item> row;
      for (int j = 0; j < rows[i]; ++j) row.push_back(vec(float(i), float(j), float(i * j)));
      cvs.push_back(list(row));
    }
    for (int n : weightRows) weights.push_back(list(std::vector<Item>(size_t(n), num(1.0f))));
    set(s, "cvs", cvs);
    set(s, "weights", weights);
  }
  // Reads and returns what went to standard output.
  std::string read(GeomStaticNURBS *s) {
    testing::internal::CaptureStdout();
    s->readParams(0.0);
    // Pushes buffered text out before the capture is collected, so that a message is not missed.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  // The tables come before the descriptors that take their addresses, so they are built first and
  // destroyed last.
  LumoSDK::TableOf<GeomStaticNURBS> surfaceTable;
  LumoSDK::TableOf<NURBSCurvePlugin> curveTable;
  LumoSDK::TableOf<NURBSTrimmingRegionPlugin> regionTable;
  LumoSDK::UserPluginDesc<GeomStaticNURBS> surfaceDesc{"GeomStaticNURBS", GEOM_STATIC_NURBS_ID, &surfaceTable,
                                                       kNurbsInterfaces};
  LumoSDK::UserPluginDesc<NURBSCurvePlugin> curveDesc{"NURBSCurve", NURBS_CURVE_PLUGIN_ID, &curveTable,
                                                      kNurbsInterfaces};
  LumoSDK::UserPluginDesc<NURBSTrimmingRegionPlugin> regionDesc{"TrimmingRegion", TRIMMING_REGION_PLUGIN_ID,
                                                                &regionTable, kNurbsInterfaces};
  // Declared before plugins on purpose: members are destroyed in reverse order, so the plug-ins go
  // while the values set on them still exist.
  std::vector<std::unique_ptr<TreeParam>> params;
  std::vector<std::unique_ptr<Plugin>> plugins;
};

// The plane polygon of every outer curve of every region, for comparisons.
std::vector<std::vector<Vector>> outerCvs(const NurbsTrimRegionData &r) {
  // One entry for each curve of the loop, so comparing the result checks the number and order of
  // curves as well as their points.
  std::vector<std::vector<Vector>> out;
  for (const NurbsCurveData &c : r.outerLoop) out.push_back(c.cvs);
  return out;
}

} // namespace geom_static_nurbs_test

using namespace geom_static_nurbs_test;

TEST_F(NurbsLibraryTest, EnumeratesLastRegisteredFirst) {
  EXPECT_STREQ(lib->getName(), "GeomStaticNURBS");
  EXPECT_STREQ(lib->getDescription(), "NURBS geometry for Lumo");
  // Without a callback the call simply counts.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 3);
  NameRecorder all(100);
  EXPECT_EQ(lib->enumPluginDescs(&all), 3);
  EXPECT_EQ(all.names, (std::vector<std::string>{"TrimmingRegion", "NURBSCurve", "GeomStaticNURBS"}));
  NameRecorder first(1);
  // The visit that answers 0 is counted, so stopping at once gives 1 and not 0.
  EXPECT_EQ(lib->enumPluginDescs(&first), 1);
  EXPECT_EQ(first.names, std::vector<std::string>{"TrimmingRegion"});
}

TEST_F(NurbsLibraryTest, DescriptorsShareOneInterfaceAnswer) {
  struct Row {
    const char *type;
    uint64_t id;
  };
  for (const Row &r : std::vector<Row>{
           {"GeomStaticNURBS", 2005020101u}, {"NURBSCurve", 2005022101u}, {"TrimmingRegion", 2005022103u}}) {
    Plugin *p = make(r.type);
    ASSERT_NE(p, nullptr) << r.type;
    PluginDesc *d = p->getPluginDesc();
    EXPECT_EQ(d->getPluginID(), r.id);
    EXPECT_TRUE(d->supportsInterface(0x77770003ull));
    EXPECT_TRUE(d->supportsInterface(0x7776FFFFull));
    EXPECT_FALSE(d->supportsInterface(0x177770003ull)); // the upper word counts
    // This id and the next are the private ones that curve and region instances answer in
    // newInterface(); no descriptor announces them.
    EXPECT_FALSE(d->supportsInterface(2005022114ull));
    EXPECT_FALSE(d->supportsInterface(2005210218ull));
  }
}

TEST_F(NurbsLibraryTest, CurveAndRegionAnswerTheirPrivateIds) {
  struct Row {
    const char *type;
    uint64_t privateId;
  };
  for (const Row &r : std::vector<Row>{{"NURBSCurve", 2005022114u}, {"TrimmingRegion", 2005210218u}}) {
    Plugin *p = make(r.type);
    ASSERT_NE(p, nullptr);
    PluginInterface *byId = p->newInterface(r.privateId);
    PluginInterface *byLumo = p->newInterface(EXT_LUMO_PLUGIN);
    ASSERT_NE(byId, nullptr);
    // Both ids lead to the same object, and it reports the private id even when reached through
    // EXT_LUMO_PLUGIN. The interface id therefore tells a curve from a region, while the name
    // stays the common one.
    EXPECT_EQ(byId, byLumo);
    EXPECT_EQ(byId->getInterfaceID(), r.privateId);
    EXPECT_STREQ(byId->getInterfaceName(), "EXT_LUMO_PLUGIN");
    EXPECT_EQ(byId->getPlugin(), static_cast<PluginBase *>(p));
    // The shared interface list is wider than what these two types deliver, so a caller must check
    // for null.
    EXPECT_EQ(p->newInterface(EXT_STATIC_GEOM_SOURCE), nullptr);
  }
  Plugin *s = make("GeomStaticNURBS");
  ASSERT_NE(s, nullptr);
  auto *source = static_cast<StaticGeomSourceInterface *>(s->newInterface(EXT_STATIC_GEOM_SOURCE));
  ASSERT_NE(source, nullptr);
  EXPECT_STREQ(source->getInterfaceName(), "EXT_STATIC_GEOM_SOURCE");
  // The surface has no private id: it reports the public one and refuses the curve's.
  EXPECT_EQ(s->newInterface(EXT_LUMO_PLUGIN)->getInterfaceID(), EXT_LUMO_PLUGIN);
  EXPECT_EQ(s->newInterface(2005022114u), nullptr);
}

TEST_F(NurbsLibraryTest, ParameterTables) {
  using param_rows::Row;
  // Names for the count column. Within this test, list hides the helper function of the same name.
  const int list = 0, one = -1;
  param_rows::expectRows(
      host, 2005020101u,
      {
          {"cvs", paramtype_vector, list, {}, nullptr, "List of lists with the CVs of the NURBS.", nullptr},
          {"weights",
           paramtype_float,
           list,
           {},
           nullptr,
           "List of lists with the weights for the NURBS's CVs.",
           nullptr},
          {"trims",
           paramtype_object,
           list,
           {},
           nullptr,
           "List of TrimmingRegion objects. The orientation is used to determine whether the trim will generate "
           "geometry inside of it or outside of it",
           nullptr},
          {"listTrimCurves",
           paramtype_object,
           list,
           {},
           nullptr,
           "List of NURBSCurve objects - the trimming curves",
           nullptr},
          {"uKnots", paramtype_float, list, {}, nullptr, "U direction knot values", nullptr},
          {"vKnots", paramtype_float, list, {}, nullptr, "V direction knot values", nullptr},
          {"maxSubdivDepth", paramtype_int, one, {5}, nullptr, nullptr, nullptr},
          {"flatnessCoef", paramtype_float, one, {0.01f}, nullptr, nullptr, nullptr},
          {"regularSubdiv", paramtype_bool, one, {0}, nullptr, nullptr, nullptr},
          {"regularUSteps", paramtype_int, one, {20}, nullptr, nullptr, nullptr},
          {"regularVSteps", paramtype_int, one, {20}, nullptr, nullptr, nullptr},
          {"uDirectionType", paramtype_int, one, {0}, nullptr, nullptr, nullptr},
          {"vDirectionType", paramtype_int, one, {0}, nullptr, nullptr, nullptr},
          {"uDegree", paramtype_int, one, {3}, nullptr, nullptr, nullptr},
          {"vDegree", paramtype_int, one, {3}, nullptr, nullptr, nullptr},
          {"flipNormals", paramtype_bool, one, {0}, nullptr, nullptr, nullptr},
          {"generateStatic", paramtype_bool, one, {0}, nullptr, nullptr, nullptr},
          {"primary_visibility", paramtype_bool, one, {1}, nullptr, nullptr, nullptr},
      });
  // boundary is declared as a list although it ends up as one flag, which is why curve() passes a
  // list of one element.
  param_rows::expectRows(
      host, 2005022101u,
      {
          {"degree", paramtype_int, one, {3}, nullptr, "Degree of the curve", nullptr},
          {"cvs", paramtype_vector, list, {}, nullptr, "The control vertices of the curve", nullptr},
          {"knotVector", paramtype_float, list, {}, nullptr, "The knots vector for the curve", nullptr},
          {"boundary", paramtype_bool, list, {}, nullptr, "Mark curve as island or hole", nullptr},
      });
  // outerCurve is declared as a single value, yet the region also accepts a list for it, as
  // RegionReadsOneOuterCurveOrAList shows.
  param_rows::expectRows(host, 2005022103u,
                         {
                             {"innerCurves",
                              paramtype_object,
                              list,
                              {},
                              nullptr,
                              "List of NURBSCurve objects - the inner curves for the trimming region",
                              nullptr},
                             {"outerCurve",
                              paramtype_object,
                              one,
                              {},
                              nullptr,
                              "A NURBSCurve object - the outer curve for the trimming region",
                              nullptr},
                         });
}

TEST_F(NurbsReadTest, ReadsNetKnotsAndSettings) {
  GeomStaticNURBS *s = surface();
  // Four rows of four are the smallest net that the default degree 3 allows in both directions.
  setNet(s, {4, 4, 4, 4}, {4, 4, 4, 4});
  set(s, "uKnots", {num(-2), num(-1), num(0)});
  setOne(s, "flatnessCoef", 0.25f);
  setOne(s, "uDirectionType", 2);
  // Must exist before the read, whose debug text it collects; that text does not go to standard
  // output.
  DebugCapture debug;
  EXPECT_EQ(read(s), "");
  EXPECT_NE(debug.text().find("Compiling geometry\n"), std::string::npos);
  ASSERT_EQ(s->cvs.size(), 4u);
  EXPECT_EQ(s->cvs[2][3], Vector(2, 3, 6));
  EXPECT_EQ(s->weights[1][1], 1.0);
  // The three knots are stored as given, though a cubic over four points needs eight. Unset vKnots
  // likewise stay empty.
  EXPECT_EQ(s->uKnots, (std::vector<double>{-2, -1, 0}));
  EXPECT_TRUE(s->vKnots.empty());
  EXPECT_EQ(s->flatnessCoef, 0.25f);
  EXPECT_EQ(s->maxSubdivDepth, 5);
  EXPECT_EQ(s->uDirectionType, 2);
  EXPECT_EQ(s->uDegree, 3);
  EXPECT_EQ(s->regularSubdiv, 0);
  EXPECT_EQ(s->regularUSteps, 20);
  EXPECT_EQ(s->primary_visibility, 1);
}

TEST_F(NurbsReadTest, GivenKnotsReplaceTheDefaultsFromTheStart) {
  // Four points of degree 3 need 4 + 3 + 1 = 8 knots. The defaults are 0 four times and 1 four
  // times, and the three given values overwrite the first three.
  EXPECT_EQ(mergedKnots(3, 4, 0, {-2, -1, 0}), (std::vector<double>{-2, -1, 0, 0, 1, 1, 1, 1}));
  // The third argument chooses the kind of default: 1 gives evenly spaced knots, here 3 + 1 + 1 =
  // 5 of them.
  EXPECT_EQ(mergedKnots(1, 3, 1, {}), (std::vector<double>{0, 1, 2, 3, 4}));
  // Only 2 + 1 + 1 = 4 knots are needed, so the surplus 9 and 10 are dropped.
  EXPECT_EQ(mergedKnots(1, 2, 0, {5, 6, 7, 8, 9, 10}), (std::vector<double>{5, 6, 7, 8}));
}

TEST_F(NurbsReadTest, NetsThatCannotBeEvaluatedAreMistakes) {
  struct Case {
    const char *what;
    std::vector<int> rows, weightRows;
    int uDegree;
    std::vector<Item> uKnots;
    bool mistake;
  };
  // Each bad case breaks one rule and leaves the v direction at its default degree 3, which rows
  // of four satisfy. Three rows carry degree 2 but not 3, since a direction needs one more point
  // than its degree. The knots 2, 1 fail because they fall.
  const std::vector<Case> cases = {
      {"rows of 4, 4, 3", {4, 4, 3}, {4, 4, 3}, 2, {}, true},
      {"a weight row more", {4, 4, 4}, {4, 4, 4, 4}, 2, {}, true},
      {"weights of another length", {4, 4, 4}, {4, 4, 3}, 2, {}, true},
      {"degree 0", {4, 4, 4}, {4, 4, 4}, 0, {}, true},
      {"too few rows for the degree", {4, 4, 4}, {4, 4, 4}, 3, {}, true},
      {"a degree no int can pass", {4, 4, 4}, {4, 4, 4}, 2147483520, {}, true},
      {"decreasing knots", {4, 4, 4}, {4, 4, 4}, 2, {num(0), num(0), num(0), num(2), num(1)}, true},
      {"a quadratic in u", {4, 4, 4}, {4, 4, 4}, 2, {}, false},
  };
  for (const Case &c : cases) {
    GeomStaticNURBS *s = surface();
    setNet(s, c.rows, c.weightRows);
    // 2147483520 is the largest int that a float holds exactly, so it survives the conversion and
    // can be compared below.
    setOne(s, "uDegree", float(c.uDegree));
    setOne(s, "maxSubdivDepth", 7);
    // An empty list here means that the parameter is left unset.
    if (!c.uKnots.empty()) set(s, "uKnots", c.uKnots);
    EXPECT_EQ(read(s), c.mistake ? "Mistake in NURBS.\n" : "") << c.what;
    // A rejected net is emptied, points and weights together, so an empty cvs marks a surface that
    // cannot be evaluated.
    EXPECT_EQ(s->cvs.empty(), c.mistake) << c.what;
    EXPECT_EQ(s->weights.empty(), c.mistake) << c.what;
    // The settings are read all the same.
    EXPECT_EQ(s->uDegree, c.uDegree) << c.what;
    EXPECT_EQ(s->maxSubdivDepth, 7) << c.what;
  }
}

TEST_F(NurbsReadTest, AbsentSettingsTakeTheirRules) {
  GeomStaticNURBS *s = surface();
  setNet(s, {4, 4, 4, 4}, {4, 4, 4, 4});
  setOne(s, "regularSubdiv", 1);
  setOne(s, "maxSubdivDepth", 9);
  setOne(s, "vDegree", 2);
  read(s);
  EXPECT_EQ(s->regularSubdiv, 1);
  EXPECT_EQ(s->vDegree, 2);
  GeomStaticNURBS *t = surface();
  setNet(t, {4, 4, 4, 4}, {4, 4, 4, 4});
  // Written straight into the members, with no parameter set, to show the two rules for an absent
  // setting: regularSubdiv and vDegree go back to 0 and 3, while maxSubdivDepth keeps its 9.
  t->regularSubdiv = 1;
  t->maxSubdivDepth = 9;
  t->vDegree = 2;
  read(t);
  EXPECT_EQ(t->regularSubdiv, 0);
  EXPECT_EQ(t->maxSubdivDepth, 9);
  EXPECT_EQ(t->vDegree, 3);
}

TEST_F(NurbsReadTest, RegionReadsOneOuterCurveOrAList) {
  NURBSCurvePlugin *a = square(0, 0, 1, true), *b = square(2, 0, 1, true), *c = square(4, 0, 1, false);
  NURBSTrimmingRegionPlugin *single = region();
  set(single, "outerCurve", {obj(a)}, true);
  single->frameBegin(nullptr);
  // A single object becomes a list of one, so later code handles both forms alike.
  EXPECT_EQ(single->outerCurve, std::vector<NURBSCurvePlugin *>{a});
  NURBSTrimmingRegionPlugin *two = region();
  set(two, "outerCurve", {obj(b), obj(a)});
  // One hole of two curves; a region among the curves is skipped.
  set(two, "innerCurves", {list({obj(c), obj(single), obj(a)})});
  two->frameBegin(nullptr);
  EXPECT_EQ(two->outerCurve, (std::vector<NURBSCurvePlugin *>{b, a}));
  // innerCurves is nested: each inner list is one hole, made of the curves in it in the given
  // order.
  ASSERT_EQ(two->innerCurves.size(), 1u);
  EXPECT_EQ(two->innerCurves[0], (std::vector<NURBSCurvePlugin *>{c, a}));
  NURBSTrimmingRegionPlugin *empty = region();
  set(empty, "outerCurve", {});
  empty->frameBegin(nullptr);
  EXPECT_TRUE(empty->outerCurve.empty());
}

TEST_F(NurbsReadTest, TrimsWinOverTheCurveList) {
  // other lies far from the rest, so its points would show up if the curve list were used beside
  // the trims.
  NURBSCurvePlugin *outer = square(0, 0, 4, true), *hole = square(1, 1, 1, false), *other = square(9, 9, 1, true);
  NURBSTrimmingRegionPlugin *r = region();
  set(r, "outerCurve", {obj(outer)});
  set(r, "innerCurves", {list({obj(hole)})});
  // Has to run before read(), since the surface takes the curves that the region has cached.
  r->frameBegin(nullptr);
  GeomStaticNURBS *s = surface();
  setNet(s, {4, 4, 4, 4}, {4, 4, 4, 4});
  set(s, "trims", {obj(r), obj(outer)}); // the curve is no region: skipped
  set(s, "listTrimCurves", {obj(other)});
  read(s);
  ASSERT_EQ(s->trims.size(), 1u);
  EXPECT_EQ(outerCvs(s->trims[0]), std::vector<std::vector<Vector>>{outer->data.cvs});
  ASSERT_EQ(s->trims[0].innerLoops.size(), 1u);
  EXPECT_EQ(s->trims[0].innerLoops[0][0].cvs, hole->data.cvs);
  // Neither list: the trims of the last reading stay.
  GeomStaticNURBS *t = surface();
  setNet(t, {4, 4, 4, 4}, {4, 4, 4, 4});
  // Two blank regions placed by hand stand for an earlier result; a read that cleared trims would
  // leave none.
  t->trims.resize(2);
  read(t);
  EXPECT_EQ(t->trims.size(), 2u);
}

TEST_F(NurbsReadTest, IslandAndHoleTree) {
  struct Curve {
    float x0, y0, size;
    bool island;
  };
  // Both outer and holes are indices into the curves of the same case.
  struct Region {
    int outer;
    std::vector<int> holes;
  };
  struct Case {
    const char *what;
    std::vector<Curve> curves;
    std::vector<Region> regions;
  };
  // Listing order matters: a hole joins an island listed before it, but one listed first is not
  // moved under a later island. An island directly inside another counts twice, as a hole of the
  // outer one and as a region of its own. A hole with no island around it makes no region.
  const std::vector<Case> cases = {
      {"island with hole", {{0, 0, 8, true}, {2, 2, 2, false}}, {{0, {1}}}},
      {"hole listed first stays a sibling", {{2, 2, 2, false}, {0, 0, 8, true}}, {{1, {}}}},
      {"two disjoint islands", {{0, 0, 1, true}, {3, 3, 1, true}}, {{0, {}}, {1, {}}}},
      {"island in a hole in an island", {{0, 0, 8, true}, {1, 1, 6, false}, {2, 2, 2, true}}, {{0, {1}}, {2, {}}}},
      {"island in an island", {{0, 0, 8, true}, {2, 2, 2, true}}, {{0, {1}}, {1, {}}}},
      {"only holes", {{0, 0, 8, false}, {2, 2, 2, false}}, {}},
      {"touching polygons count as inside", {{0, 0, 4, true}, {0, 0, 2, false}}, {{0, {1}}}},
  };
  for (const Case &c : cases) {
    std::vector<NURBSCurvePlugin *> made;
    std::vector<Item> entries;
    for (const Curve &k : c.curves) {
      made.push_back(square(k.x0, k.y0, k.size, k.island));
      entries.push_back(obj(made.back()));
    }
    GeomStaticNURBS *s = surface();
    setNet(s, {4, 4, 4, 4}, {4, 4, 4, 4});
    set(s, "listTrimCurves", entries);
    read(s);
    ASSERT_EQ(s->trims.size(), c.regions.size()) << c.what;
    // Ends at the index of the last region, which is -1 when there are only holes.
    EXPECT_EQ(s->trimFillIndex, int(c.regions.size()) - 1) << c.what;
    for (size_t i = 0; i < c.regions.size(); ++i) {
      const NurbsTrimRegionData &got = s->trims[i];
      EXPECT_EQ(outerCvs(got), std::vector<std::vector<Vector>>{made[c.regions[i].outer]->data.cvs}) << c.what;
      // Fatal, because the loop below indexes innerLoops by the expected number of holes.
      ASSERT_EQ(got.innerLoops.size(), c.regions[i].holes.size()) << c.what;
      for (size_t h = 0; h < c.regions[i].holes.size(); ++h) {
        ASSERT_EQ(got.innerLoops[h].size(), 1u);
        EXPECT_EQ(got.innerLoops[h][0].cvs, made[c.regions[i].holes[h]]->data.cvs) << c.what;
      }
    }
  }
}

TEST_F(NurbsReadTest, ACurveIsAnIslandUntilItsBoundaryListSaysOtherwise) {
  // Made without curve(), which would already have set boundary.
  NURBSCurvePlugin *c = keep<NURBSCurvePlugin>(curveDesc.newPlugin(nullptr));
  // The type's default: an empty list whose elements read true.
  LumoPluginParameter *def = c->getParameterList()->getParam("boundary");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->getCount(0.0), 0);
  EXPECT_EQ(def->getBool(0, 0.0), 1);
  // The rows share one curve, and a value once set is not taken back, so the row that leaves
  // boundary unset must come first.
  const struct {
    const char *what;
    std::vector<Item> value;
    bool set, island;
  } rows[] = {
      {"not set", {}, false, true},
      {"an empty list", {}, true, true},
      {"a hole", {num(0.0f)}, true, false},
      {"an island", {num(1.0f)}, true, true},
  };
  for (const auto &r : rows) {
    if (r.set) set(c, "boundary", r.value);
    c->frameBegin(nullptr);
    EXPECT_EQ(c->data.boundary, r.island) << r.what;
  }
}

TEST_F(NurbsReadTest, CurveReadsItsParameters) {
  NURBSCurvePlugin *c = square(0, 0, 1, false);
  EXPECT_EQ(c->data.degree, 3);
  EXPECT_FALSE(c->data.boundary);
  EXPECT_EQ(c->data.cvs.size(), 4u);
  setOne(c, "degree", 2);
  set(c, "knotVector", {num(0), num(0.5f), num(1)});
  // New values reach data at this call; until then it still holds degree 3 from the first reading.
  c->frameBegin(nullptr);
  EXPECT_EQ(c->data.degree, 2);
  EXPECT_EQ(c->data.knotVector, (std::vector<double>{0, 0.5, 1}));
  // A curve without control points lies in every curve and contains no other.
  NURBSCurvePlugin *none = curve({}, true);
  // Containment is not symmetric for an empty curve: having no point outside, it lies in any
  // curve, but it encloses nothing.
  EXPECT_TRUE(c->contains(*none));
  EXPECT_FALSE(none->contains(*c));
}
