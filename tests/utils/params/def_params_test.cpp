// Constant parameter values and the value interfaces: conversions, interface
// answers by id, texture views of constants, ownership of texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumo/lumo_context.h"
#include "utils/params/def_params.h"
#include "utils/params/interpolating_interface.h"

using namespace LUtils;

namespace {

// The constant textures never look into the shading context; a reference to
// some storage stands in for the core's.
const LumoContext &anyContext() {
  // Static, so the reference stays valid after the return, and aligned to 16 bytes for a type that
  // may ask for it.
  alignas(16) static char storage[256] = {};
  return *reinterpret_cast<const LumoContext *>(storage);
}

// Overrides the name alone, so every other answer it gives is the default of the parameter
// interface.
struct NamedOnly : LumoPluginParameter {
  const char *getName() override { return "bare"; }
};

// Its id needs more than 32 bits, so a lookup that cut ids down to 32 bits would not find it.
struct Probe : PluginInterface {
  uint64_t getInterfaceID() override { return 0x123456789ull; }
  PluginBase *getPlugin() override { return nullptr; }
};

} // namespace

TEST(DefRealParam, Conversions) {
  // The int drops the fraction toward zero, so -2.7 gives -2. The bool is true from a magnitude of
  // 1e-12 upwards: 1e-12 counts as true, 1e-13 as false, and the sign plays no part.
  struct Case {
    double value;
    int asInt;
    int asBool;
  } cases[] = {
      {2.7, 2, 1}, {-2.7, -2, 1}, {1e-13, 0, 0}, {1e-12, 0, 1}, {-1e-12, 0, 1}, {-1e-13, 0, 0}, {0.0, 0, 0},
  };
  for (const Case &c : cases) {
    DefRealParam p("r", c.value);
    EXPECT_EQ(p.getInt(0, 0.0), c.asInt) << c.value;
    EXPECT_EQ(p.getFloat(0, 0.0), static_cast<float>(c.value)) << c.value;
    EXPECT_EQ(p.getDouble(0, 0.0), c.value) << c.value;
    EXPECT_EQ(p.getBool(0, 0.0), c.asBool) << c.value;
  }
}

// A value from a file, the change stream or Python may lie outside the int
// range: it reads as the nearest end of the range, NaN as 0.
TEST(DefRealParam, ValuesOutsideTheIntRangeSaturate) {
  const double inf = std::numeric_limits<double>::infinity();
  const int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
  // Converting a double outside the int range is undefined in C++, so the limits have to be tested
  // before the cast. The values next to the ends check that a fraction is still dropped correctly:
  // 2147483646.5 gives 2147483646, and -2147483648.9 gives the lowest int.
  struct Case {
    double value;
    int asInt;
  } cases[] = {
      {1e30, top},
      {-1e30, bottom},
      {inf, top},
      {-inf, bottom},
      {std::nan(""), 0},
      {2147483647.9, top},
      {2147483648.0, top},
      {-2147483648.0, bottom},
      {-2147483648.9, bottom},
      {-2147483647.5, -2147483647},
      {2147483646.5, 2147483646},
  };
  for (const Case &c : cases) {
    DefRealParam p("r", c.value);
    EXPECT_EQ(p.getInt(0, 0.0), c.asInt) << c.value;
  }
}

TEST(DefIntParam, ConversionsAndSetters) {
  DefIntParam p("i", 7);
  // The index and the time are ignored, since a constant has the same value everywhere.
  EXPECT_EQ(p.getInt(3, 1.0), 7);
  EXPECT_EQ(p.getFloat(0, 0.0), 7.0f);
  EXPECT_EQ(p.getDouble(0, 0.0), 0.0); // not a double parameter
  EXPECT_EQ(p.getBool(0, 0.0), 1);
  // The lookup returns the general interface type. The cast down is valid because this id is
  // answered with the settable part of the parameter.
  auto *set = static_cast<LumoSettableParamInterface *>(p.newInterface(EXT_SETTABLE_PARAM));
  ASSERT_NE(set, nullptr);
  // The bool setter writes its int argument unchanged, so 5 reads back as 5 through getInt and as
  // 1 through getBool.
  set->setBool(5, 0, 0.0);
  EXPECT_EQ(p.getInt(0, 0.0), 5); // stored as given
  EXPECT_EQ(p.getBool(0, 0.0), 1);
  set->setBool(true, 0, 0.0);
  EXPECT_EQ(p.getInt(0, 0.0), 1);
  set->setInt(0, 0, 0.0);
  EXPECT_EQ(p.getBool(0, 0.0), 0);
  set->setFloat(3.5f, 0, 0.0); // not supported: nothing changes
  EXPECT_EQ(p.getInt(0, 0.0), 0);
  auto *tex = static_cast<TextureIntInterface *>(p.newInterface(EXT_TEXTURE_INT));
  ASSERT_NE(tex, nullptr);
  // Set after the texture was fetched: the texture must read the current value of the parameter,
  // not one copied when it was handed out.
  set->setInt(-4, 0, 0.0);
  EXPECT_EQ(tex->getTexInt(anyContext()), -4);
}

TEST(DefParams, InterfaceAnswersMatchAll64Bits) {
  Color c(0.2f, 0.4f, 0.6f);
  // The vector owns the parameters, and the cases below pick them by position, so a new entry in
  // the middle shifts the numbers of all that follow.
  std::vector<std::unique_ptr<DefParamBase>> params;
  params.emplace_back(new DefIntParam("int", 1));                        // 0
  params.emplace_back(new DefRealParam("real", 1.0));                    // 1
  params.emplace_back(new DefColorParam("color", c));                    // 2
  params.emplace_back(new DefAColorParam("acolor", AColor(c, 0.5f)));    // 3
  params.emplace_back(new DefVectorParam("vector", Vector(1, 2, 3)));    // 4
  params.emplace_back(new DefMatrixParam("matrix", Matrix(1)));          // 5
  params.emplace_back(new DefTransformParam("transform", Transform(1))); // 6
  params.emplace_back(new DefPluginParam("plugin", nullptr));            // 7
  params.emplace_back(new DefStringParam("string", "text"));             // 8
  struct Case {
    int param;
    // Some ids are a known id plus 2 to the power of 32, such as 0x1BABADED3 beside 0xBABADED3. A
    // comparison in 32 bits would take the two for the same, so these must give null.
    uint64_t id;
    const char *name; // null: no interface
  } cases[] = {
      {0, 0x7782F8EA, "EXT_TEXTURE_INT"},
      {0, 0xBABADED3, "EXT_SETTABLE_PARAM"},
      {0, 0x1BABADED3, nullptr},
      {0, 0x77780002, nullptr},
      {1, 0x7782F8E5, "EXT_TEXTURE_FLOAT"},
      {1, 0xBABADED3, nullptr},
      {1, 0x17782F8E5, nullptr},
      {2, 0x77780002, "EXT_TEXTURE"},
      {2, 0xBABADED3, "EXT_SETTABLE_PARAM"},
      {2, 0x177780002, nullptr},
      {3, 0x77780002, "EXT_TEXTURE"},
      {3, 0xBABADED3, "EXT_SETTABLE_PARAM"},
      {4, 0xBABADED3, nullptr},
      {4, 0x77780002, nullptr},
      {5, 0xBABADED3, nullptr},
      {6, 0x7782F8E9, "EXT_TEXTURE_TRANSFORM"},
      {6, 0x100000000ull | 0x7782F8E9, nullptr},
      {7, 0xBABADED3, "EXT_SETTABLE_PARAM"},
      {8, 0xBABADED3, "EXT_SETTABLE_PARAM"},
      {8, 0x77780002, nullptr},
  };
  for (const Case &k : cases) {
    DefParamBase *p = params[k.param].get();
    PluginInterface *iface = p->newInterface(k.id);
    SCOPED_TRACE(std::string(p->getName()) + " " + std::to_string(k.id));
    if (!k.name) {
      EXPECT_EQ(iface, nullptr);
      continue;
    }
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->getInterfaceID(), k.id);
    EXPECT_STREQ(iface->getInterfaceName(), k.name);
    // The interface leads back to the parameter it belongs to, so a caller holding only the
    // interface can reach its owner.
    EXPECT_EQ(iface->getPlugin(), p);
    iface->release(); // a part of the parameter: giving it back frees nothing
    EXPECT_EQ(p->newInterface(k.id), iface);
  }
}

TEST(DefParams, OtherIdsReachTheRegisteredInterfaces) {
  Probe probe;
  DefColorParam p("c", Color(1, 1, 1));
  // Asked before the registration, so that the later answer can only come from addInterface.
  EXPECT_EQ(p.newInterface(probe.getInterfaceID()), nullptr);
  ASSERT_EQ(p.addInterface(&probe, 0), 1);
  EXPECT_EQ(p.newInterface(probe.getInterfaceID()), &probe);
  // The ids a parameter answers itself keep working beside the registered ones.
  EXPECT_NE(p.newInterface(EXT_TEXTURE), &probe);
  p.removeInterface(&probe);
}

TEST(DefParams, SingleValuesReportCountAndType) {
  DefIntParam i("i", 1);
  DefRealParam r("r", 1.0);
  DefColorParam c("c", Color(0, 0, 0));
  DefAColorParam a("a", AColor(0, 0, 0, 0));
  DefVectorParam v("v", Vector(0, 0, 0));
  DefMatrixParam m("m", Matrix(0));
  DefTransformParam t("t", Transform(0));
  DefPluginParam p("p", nullptr);
  DefStringParam s("s", "");
  NamedOnly bare;
  struct Case {
    LumoPluginParameter *param;
    LumoParameterType type;
  } cases[] = {{&i, paramtype_int},    {&r, paramtype_float},         {&c, paramtype_color},     {&a, paramtype_acolor},
               {&v, paramtype_vector}, {&m, paramtype_matrix},        {&t, paramtype_transform}, {&p, paramtype_object},
               {&s, paramtype_string}, {&bare, paramtype_unspecified}};
  for (const Case &k : cases) {
    // A count of -1 marks a single value as opposed to a list, and it is the same at every time
    // asked.
    EXPECT_EQ(k.param->getCount(0.0), -1) << k.param->getName();
    EXPECT_EQ(k.param->getCount(123.5), -1) << k.param->getName();
    EXPECT_EQ(k.param->getType(0, 0.0), k.type) << k.param->getName();
  }
  EXPECT_EQ(static_cast<int>(paramtype_unspecified), 10000);
}

TEST(LumoPluginParameter, NeutralDefaults) {
  NamedOnly p;
  const char *untouched = "keep";
  // The default leaves the name pointer of the caller alone. DefPluginParam differs: it writes the
  // pointer even when its stored name is null.
  EXPECT_EQ(p.getObject(0, 0.0, &untouched), nullptr);
  EXPECT_STREQ(untouched, "keep");
  EXPECT_EQ(p.getInt(0, 0.0), 0);
  EXPECT_EQ(p.getDouble(0, 0.0), 0.0);
  EXPECT_EQ(p.getVector(0, 0.0), Vector(0, 0, 0));
  EXPECT_EQ(p.getAColor(0, 0.0), AColor(0, 0, 0, 0));
  EXPECT_EQ(p.getMatrix(0, 0.0), Matrix(0));
  EXPECT_EQ(p.getTransform(0, 0.0), Transform(0));
  EXPECT_EQ(p.getString(0, 0.0), nullptr);
  EXPECT_EQ(p.openList(0), 0);
  // A list that was never filled is null and still reports a size of 0, so callers can loop over
  // it without a check.
  IntList l = p.getIntList(0.0);
  EXPECT_TRUE(l.isNull());
  EXPECT_EQ(l.size(), 0);
}

TEST(DefColorParam, IsAnOpaqueConstantTexture) {
  Color c(0.2f, 0.4f, 0.6f);
  DefColorParam p("c", c);
  EXPECT_EQ(p.getColor(0, 0.0), c);
  EXPECT_EQ(p.getAColor(0, 0.0), AColor(c, 1.0f));
  // A consumer that wants a texture goes through getObject.
  PluginBase *obj = p.getObject(0, 0.0);
  // The parameter is its own object: it hands itself out, and the consumer then asks it for the
  // texture interface.
  ASSERT_EQ(obj, &p);
  auto *tex = static_cast<TextureInterface *>(obj->newInterface(EXT_TEXTURE));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getTexColor(anyContext()), AColor(0.2f, 0.4f, 0.6f, 1.0f));
  // Starts from values the texture cannot return, so bounds that were left unwritten would show.
  // For a constant both ends are the colour itself with an alpha of 1.
  AColor lo(9, 9, 9, 9), hi(9, 9, 9, 9);
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(c, 1.0f));
  EXPECT_EQ(hi, AColor(c, 1.0f));
  EXPECT_EQ(tex->getTexColorBumpGradient(anyContext()), Vector(0, 0, 0));
  // The texture pointer fetched before this call has to show the new colour, since it reads the
  // parameter on each lookup.
  static_cast<LumoSettableParamInterface *>(p.newInterface(EXT_SETTABLE_PARAM))->setColor(Color(1, 0, 0), 0, 0.0);
  EXPECT_EQ(tex->getTexColor(anyContext()), AColor(1, 0, 0, 1));
}

TEST(DefAColorParam, KeepsItsAlpha) {
  DefAColorParam p("a", AColor(0.1f, 0.2f, 0.3f, 0.5f));
  // Asking for a plain colour drops the alpha, while the texture below keeps the 0.5.
  EXPECT_EQ(p.getColor(0, 0.0), Color(0.1f, 0.2f, 0.3f));
  auto *tex = static_cast<TextureInterface *>(p.getObject(0, 0.0)->newInterface(EXT_TEXTURE));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getTexColor(anyContext()), AColor(0.1f, 0.2f, 0.3f, 0.5f));
  static_cast<LumoSettableParamInterface *>(p.newInterface(EXT_SETTABLE_PARAM))->setAColor(AColor(1, 1, 1, 0), 0, 0.0);
  AColor lo, hi;
  // The bounds follow the setter too, including an alpha of 0, which must not be replaced by an
  // opaque 1.
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(1, 1, 1, 0));
  EXPECT_EQ(hi, AColor(1, 1, 1, 0));
  // Setting a plain colour is not among its setters.
  static_cast<LumoSettableParamInterface *>(p.newInterface(EXT_SETTABLE_PARAM))->setColor(Color(0, 0, 0), 0, 0.0);
  EXPECT_EQ(p.getAColor(0, 0.0), AColor(1, 1, 1, 0));
}

TEST(DefParams, FloatAndTransformTexturesOfConstants) {
  // The value 0.25 has an exact float form, so narrowing from the stored double loses nothing and
  // the comparisons can be exact.
  DefRealParam r("r", 0.25);
  auto *ft = static_cast<TextureFloatInterface *>(r.getObject(0, 0.0)->newInterface(EXT_TEXTURE_FLOAT));
  ASSERT_NE(ft, nullptr);
  EXPECT_EQ(ft->getTexFloat(anyContext()), 0.25f);
  // Both start at -1, so a bound that was never written would fail the comparison.
  float lo = -1, hi = -1;
  ft->getTexFloatBounds(lo, hi);
  EXPECT_EQ(lo, 0.25f);
  EXPECT_EQ(hi, 0.25f);
  EXPECT_EQ(ft->getTexFloatBumpGradient(anyContext()), Vector(0, 0, 0));

  // A quarter turn with an offset: the matrix and the offset must both come back unchanged,
  // through the texture and through getTransform.
  Transform t(Matrix(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)), Vector(5, 6, 7));
  DefTransformParam tp("t", t);
  auto *tt = static_cast<TextureTransformInterface *>(tp.getObject(0, 0.0)->newInterface(EXT_TEXTURE_TRANSFORM));
  ASSERT_NE(tt, nullptr);
  EXPECT_EQ(tt->getTexTransform(anyContext()), t);
  EXPECT_EQ(tp.getTransform(0, 0.0), t);

  // Vectors and matrices are plain values: no texture, no object.
  DefVectorParam v("v", Vector(1, 2, 3));
  EXPECT_EQ(v.getVector(0, 0.0), Vector(1, 2, 3));
  EXPECT_EQ(v.getObject(0, 0.0), nullptr);
  DefMatrixParam m("m", Matrix(1));
  EXPECT_EQ(m.getMatrix(0, 0.0), Matrix(1));
}

TEST(DefPluginParam, OutNameIsThePointerGiven) {
  DefIntParam target("target", 0), other("other", 0);
  const char *given = "out_color";
  // The three cases are a stored name, a stored null and a caller that passes no place for the
  // name. The second must overwrite the starting text with null, and the third must not write
  // through the null pointer.
  struct Case {
    const char *stored;
    bool ask;
  } cases[] = {{given, true}, {nullptr, true}, {given, false}};
  for (const Case &c : cases) {
    DefPluginParam p("p", &target, c.stored);
    const char *seen = "unset";
    EXPECT_EQ(p.getObject(0, 0.0, c.ask ? &seen : nullptr), &target);
    if (c.ask) {
      EXPECT_EQ(seen, c.stored); // the very pointer, not a copy
    }
  }
  DefPluginParam p("p", &target, given);
  // Only the object is replaced. The output name given at construction stays with the parameter.
  static_cast<LumoSettableParamInterface *>(p.newInterface(EXT_SETTABLE_PARAM))->setUserObject(&other, 0, 0.0);
  const char *seen = nullptr;
  EXPECT_EQ(p.getObject(0, 0.0, &seen), &other);
  EXPECT_EQ(seen, given);
}

TEST(DefStringParam, KeepsItsOwnCopy) {
  char buffer[16];
  strcpy(buffer, "first");
  DefStringParam p("s", buffer);
  // Changing the buffer after construction shows that the text was copied. The same is checked for
  // the setter further down.
  strcpy(buffer, "changed");
  EXPECT_STREQ(p.getString(0, 0.0), "first");
  auto *set = static_cast<LumoSettableParamInterface *>(p.newInterface(EXT_SETTABLE_PARAM));
  set->setString(buffer, 0, 0.0);
  strcpy(buffer, "again");
  EXPECT_STREQ(p.getString(0, 0.0), "changed");
  // The argument points into the storage that is about to be replaced, so the setter has to copy
  // the text before it frees the old one, or notice that both are the same.
  set->setString(p.getString(0, 0.0), 0, 0.0); // its own text
  EXPECT_STREQ(p.getString(0, 0.0), "changed");
  // Null is kept as null and does not turn into an empty text, just as in the constructor.
  set->setString(nullptr, 0, 0.0);
  EXPECT_EQ(p.getString(0, 0.0), nullptr);
  DefStringParam empty("e", nullptr);
  EXPECT_EQ(empty.getString(0, 0.0), nullptr);
}

TEST(DefParamBase, KeepsTheNamePointer) {
  const char *name = "diffuse";
  DefIntParam p(name, 0);
  // Compares addresses, not letters: the name is not copied, so the caller has to keep it alive
  // for as long as the parameter is used.
  EXPECT_EQ(p.getName(), name);
}

namespace {
// Supplies only the two key frame operations, with times 0 and 0.5. The id, the name, the plug-in
// and the incremental answer come from the base.
struct TwoKeys : MyInterpolatingInterface {
  int getNumKeyFrames() override { return 2; }
  double getKeyFrameTime(int i) override { return i * 0.5; }
};
// Leaves the bump gradient out, so the test below sees the default, which is a zero vector.
struct FlatFloat : TextureFloatInterface {
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &) override { return 1.0f; }
  void getTexFloatBounds(float &a, float &b) override { a = b = 1.0f; }
};
struct FlatInt : TextureIntInterface {
  PluginBase *getPlugin() override { return nullptr; }
  int getTexInt(const LumoContext &) override { return 1; }
};
struct FlatTransform : TextureTransformInterface {
  PluginBase *getPlugin() override { return nullptr; }
  Transform getTexTransform(const LumoContext &) override { return Transform(1); }
};
} // namespace

TEST(ValueInterfaces, IdsNamesAndDefaults) {
  TwoKeys keys;
  FlatFloat ff;
  FlatInt fi;
  FlatTransform ft;
  struct Case {
    PluginInterface *iface;
    // The decimal ids are the ones written in hex further up: 2005072101 is 0x7782F8E5. The
    // interpolating id does not fit in 32 bits.
    uint64_t id;
    const char *name;
  } cases[] = {{&keys, 0xBABADED00001ull, "EXT_INTERPOLATING"},
               {&fi, 2005072106ull, "EXT_TEXTURE_INT"},
               {&ff, 2005072101ull, "EXT_TEXTURE_FLOAT"},
               {&ft, 2005072105ull, "EXT_TEXTURE_TRANSFORM"}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.iface->getInterfaceID(), c.id) << c.name;
    EXPECT_STREQ(c.iface->getInterfaceName(), c.name);
  }
  EXPECT_TRUE(keys.isIncremental());
  EXPECT_EQ(keys.getPlugin(), nullptr);
  EXPECT_EQ(ff.getTexFloatBumpGradient(anyContext()), Vector(0, 0, 0));
}

TEST(DefFloatParam, ValueTextureAndSetter) {
  DefFloatParam p("color_mult", 2.75f);
  EXPECT_STREQ(p.getName(), "color_mult");
  EXPECT_EQ(p.getType(0, 0.0), paramtype_float);
  EXPECT_EQ(p.getCount(0.0), -1);
  EXPECT_EQ(p.getFloat(0, 0.0), 2.75f);
  // The fraction is dropped toward zero, so 2.75 gives 2 and -2.75 gives -2. Rounding down would
  // give -3 for the second.
  EXPECT_EQ(p.getInt(0, 0.0), 2);
  EXPECT_EQ(DefFloatParam("n", -2.75f).getInt(0, 0.0), -2);
  // Not the real: no double of its own.
  EXPECT_EQ(p.getDouble(0, 0.0), 0.0);
  EXPECT_EQ(p.getBool(0, 0.0), 1);
  EXPECT_EQ(DefFloatParam("z", 1e-13f).getBool(0, 0.0), 0);
  EXPECT_EQ(p.getObject(0, 0.0), &p);
  auto *tex = static_cast<TextureFloatInterface *>(p.newInterface(EXT_TEXTURE_FLOAT));
  ASSERT_NE(tex, nullptr);
  LumoContext rc;
  EXPECT_EQ(tex->getTexFloat(rc), 2.75f);
  float lo = 0.0f, hi = 0.0f;
  tex->getTexFloatBounds(lo, hi);
  EXPECT_EQ(lo, 2.75f);
  EXPECT_EQ(hi, 2.75f);
  // The colour texture id is not its.
  EXPECT_EQ(p.newInterface(EXT_TEXTURE), nullptr);
  auto *set = static_cast<LumoSettableParamInterface *>(p.newInterface(EXT_SETTABLE_PARAM));
  ASSERT_NE(set, nullptr);
  set->setFloat(0.5f, 0, 0.0);
  EXPECT_EQ(p.getFloat(0, 0.0), 0.5f);
  // An int is not converted for a float parameter: the call is accepted and the value stays at
  // 0.5.
  set->setInt(9, 0, 0.0);
  EXPECT_EQ(p.getFloat(0, 0.0), 0.5f);
}

// The answers of the base and the four classes a plug-in hands to a plug-in
// it makes itself, operation by operation, against the table they follow.
TEST(DefParams, AnswerTableOfTheBaseIntFloatColourAndTransform) {
  const Color c(0.2f, 0.4f, 0.6f);
  const Transform t(Matrix(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)), Vector(5, 6, 7));
  DefParamBase base("base");
  DefIntParam i("int", -7);
  DefFloatParam f("float", -2.75f);
  DefColorParam col("color", c);
  DefTransformParam tr("transform", t);
  // One row holds the full set of expected answers of one parameter. Operations with the same
  // answer for all five, such as getDouble or getString, have no column and are checked in the
  // loop.
  struct Row {
    LumoPluginParameter *p;
    const char *name;
    LumoParameterType type;
    int asInt;
    float asFloat;
    int asBool;
    Color colour;
    AColor acolour;
    Transform transform;
    // True where getObject must return the parameter itself. The base alone answers null.
    bool isObject;
  };
  // The constructor with one float fills all three channels.
  const Color zero(0.0f);
  const Row rows[] = {
      {&base, "base", paramtype_unspecified, 0, 0.0f, 0, zero, AColor(0, 0, 0, 0), Transform(0), false},
      {&i, "int", paramtype_int, -7, -7.0f, 1, zero, AColor(0, 0, 0, 0), Transform(0), true},
      {&f, "float", paramtype_float, -2, -2.75f, 1, zero, AColor(0, 0, 0, 0), Transform(0), true},
      {&col, "color", paramtype_color, 0, 0.0f, 0, c, AColor(c, 1.0f), Transform(0), true},
      {&tr, "transform", paramtype_transform, 0, 0.0f, 0, zero, AColor(0, 0, 0, 0), t, true},
  };
  // The numbers themselves are checked, not just the names, so reordering or inserting enumerators
  // makes the test fail.
  EXPECT_EQ(int(paramtype_unspecified), 10000);
  EXPECT_EQ(int(paramtype_int), 0);
  EXPECT_EQ(int(paramtype_float), 1);
  EXPECT_EQ(int(paramtype_color), 5);
  EXPECT_EQ(int(paramtype_transform), 8);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    LumoPluginParameter &p = *r.p;
    EXPECT_STREQ(p.getName(), r.name);
    EXPECT_EQ(p.getCount(0.0), -1);
    EXPECT_EQ(p.openList(0), 0);
    // Closing is called although opening returned 0, and the answers checked after it must not
    // change.
    p.closeList(0);
    EXPECT_EQ(p.getInt(0, 0.0), r.asInt);
    EXPECT_EQ(p.getFloat(0, 0.0), r.asFloat);
    // Zero even for the int and the float parameter: neither converts its value to a double, so a
    // caller must choose the getter by type.
    EXPECT_EQ(p.getDouble(0, 0.0), 0.0);
    EXPECT_EQ(p.getBool(0, 0.0), r.asBool);
    EXPECT_EQ(p.getVector(0, 0.0), Vector(0, 0, 0));
    EXPECT_EQ(p.getColor(0, 0.0), r.colour);
    EXPECT_EQ(p.getAColor(0, 0.0), r.acolour);
    EXPECT_EQ(p.getMatrix(0, 0.0), Matrix(0));
    EXPECT_EQ(p.getTransform(0, 0.0), r.transform);
    EXPECT_EQ(p.getString(0, 0.0), nullptr);
    EXPECT_EQ(p.getObject(0, 0.0), r.isObject ? static_cast<PluginBase *>(&p) : nullptr);
    EXPECT_EQ(p.getIntList(0.0).size(), 0);
    EXPECT_EQ(p.getFloatList(0.0).size(), 0);
    EXPECT_EQ(p.getVectorList(0.0).size(), 0);
    EXPECT_EQ(p.getColorList(0.0).size(), 0);
    EXPECT_EQ(p.getType(0, 0.0), r.type);
  }
  // Only the transform and the base have no settable part, and the float's
  // interfaces are its own.
  EXPECT_EQ(base.newInterface(EXT_SETTABLE_PARAM), nullptr);
  EXPECT_EQ(tr.newInterface(EXT_SETTABLE_PARAM), nullptr);
  // A float parameter must not pass as a colour, int or transform texture. Its own texture id is
  // checked right after.
  for (uint64_t id : {EXT_TEXTURE, EXT_TEXTURE_INT, EXT_TEXTURE_TRANSFORM})
    EXPECT_EQ(f.newInterface(id), nullptr) << id;
  auto *ft = static_cast<TextureFloatInterface *>(f.newInterface(EXT_TEXTURE_FLOAT));
  ASSERT_NE(ft, nullptr);
  EXPECT_EQ(ft->getTexFloatBumpGradient(anyContext()), Vector(0, 0, 0));
}

// Each class stores on its own setters only.
TEST(DefParams, EachSettablePartStoresOnItsOwnSettersOnly) {
  using Set = LumoSettableParamInterface;
  struct Case {
    const char *setter;
    // A plain function pointer, so the lambdas in the table cannot capture anything and carry
    // their arguments as literals.
    void (*apply)(Set &);
    // The three expected values are what each parameter holds after the same setter was called on
    // all of them. Starting from 3, 0.5 and 0.25, setFloat 4.5 changes only the middle one, while
    // setDouble and setVector change none.
    int intAfter;      // DefIntParam("i", 3)
    float floatAfter;  // DefFloatParam("f", 0.5f)
    float colourAfter; // DefColorParam("c", 0.25)
  };
  const Case cases[] = {
      {"setInt 9", [](Set &s) { s.setInt(9, 0, 0.0); }, 9, 0.5f, 0.25f},
      {"setBool true", [](Set &s) { s.setBool(true, 0, 0.0); }, 1, 0.5f, 0.25f},
      {"setBool 0", [](Set &s) { s.setBool(0, 0, 0.0); }, 0, 0.5f, 0.25f},
      {"setFloat 4.5", [](Set &s) { s.setFloat(4.5f, 0, 0.0); }, 3, 4.5f, 0.25f},
      {"setDouble 6.5", [](Set &s) { s.setDouble(6.5, 0, 0.0); }, 3, 0.5f, 0.25f},
      {"setColor 0.75", [](Set &s) { s.setColor(Color(0.75f), 0, 0.0); }, 3, 0.5f, 0.75f},
      {"setAColor 0.75", [](Set &s) { s.setAColor(AColor(0.75f, 0.75f, 0.75f, 1.0f), 0, 0.0); }, 3, 0.5f, 0.25f},
      {"setVector", [](Set &s) { s.setVector(Vector(8, 8, 8), 0, 0.0); }, 3, 0.5f, 0.25f},
  };
  for (const Case &k : cases) {
    // Built anew for each case, so a value stored by one setter cannot hide that the next one
    // stored nothing.
    DefIntParam i("i", 3);
    DefFloatParam f("f", 0.5f);
    DefColorParam c("c", Color(0.25f));
    // Every parameter gets the call, including those that do not support it. For these the setter
    // must return quietly and leave the value alone.
    for (LumoPluginParameter *p : std::initializer_list<LumoPluginParameter *>{&i, &f, &c}) {
      auto *s = static_cast<Set *>(p->newInterface(EXT_SETTABLE_PARAM));
      ASSERT_NE(s, nullptr) << p->getName();
      k.apply(*s);
    }
    EXPECT_EQ(i.getInt(0, 0.0), k.intAfter) << k.setter;
    EXPECT_EQ(f.getFloat(0, 0.0), k.floatAfter) << k.setter;
    EXPECT_EQ(c.getColor(0, 0.0), Color(k.colourAfter)) << k.setter;
  }
}

TEST(DefFloatParam, IsTrueUnlessWithinTheBoolThresholdOfZero) {
  struct Case {
    float value;
    int asBool;
  };
  // The values lie on both sides of 1e-12: 9e-13 is false and 1.1e-12 is true, with either sign.
  // The threshold itself is left out, because 1e-12 has no exact float form and its nearest float
  // may fall on either side. Negative zero counts as zero.
  for (const Case &k : {Case{0.0f, 0}, Case{-0.0f, 0}, Case{9e-13f, 0}, Case{-9e-13f, 0}, Case{1.1e-12f, 1},
                        Case{-1.1e-12f, 1}, Case{1e-6f, 1}, Case{-3.0f, 1}})
    EXPECT_EQ(DefFloatParam("f", k.value).getBool(0, 0.0), k.asBool) << k.value;
}
