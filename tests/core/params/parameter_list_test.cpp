// The core's parameter system in one process: a type that registers every
// kind, its defaults, setParameter and the binding of members at frameBegin.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"

using namespace LUtils;

namespace {

// Texture reads here ignore the shading context; any storage stands for one.
alignas(64) unsigned char contextStorage[512];
// Supplies the reference the texture getters demand. No LumoContext is constructed in the storage,
// so it suits only getters that leave the argument unread, such as those of constants and of
// OutFloat.
const LumoContext &anyContext() { return *reinterpret_cast<const LumoContext *>(contextStorage); }

// The order of the add calls is part of what the tests check: the index of a parameter is its
// place here, and the rows of the description test repeat the sequence. A parameter added or moved
// here has to be added or moved there too.
class KindsParams : public LumoParameterListDesc {
public:
  KindsParams() {
    // Registered without a default, so getParam gives null for it until a value is set.
    addParam("positions", paramtype_vector);
    // The last argument is the count and the 4 before it the default value. Count 0 makes an empty
    // list, so the 4 shows up nowhere and the cached member is left alone; -1, as for "level",
    // means a single value.
    addParamInt("ids", 4, 0);
    // Count 1 is a list with one element, not a single value: its default reports getCount 1, and
    // the member takes element 0.
    addParamBool("invert_direction", 1, 1);
    addParamInt("level", 3, -1, "Level help", "minValue=(0), maxValue=(9)");
    addParamFloat("gain", 0.5f);
    addParamDouble("time_scale", 0.125);
    addParamColor("color", Color(0.1f, 0.2f, 0.3f));
    addParamAColor("acolor", AColor(0.1f, 0.2f, 0.3f, 0.4f));
    addParamVector("dir", Vector(0.0f, 1.0f, 0.0f));
    addParamMatrix("basis", Matrix(1));
    addParamTransform("tm", Transform(1));
    addParamString("label", "abc");
    addParamPlugin("link", EXT_TEXTURE);
    addParamPlugin("links", 0, 0);
    addParamTexture("tex");
    // The default is a plain colour constant: it reports paramtype_acolor, not a texture type, and
    // becomes a texture when the member is bound.
    addParamTexture("tex_default", AColor(1.0f, 0.5f, 0.25f, 1.0f));
    addParamTextureFloat("texf");
    addParamTextureFloat("texf_default", 0.75f);
    addParamTextureInt("texi");
    addParamTextureVector("texv");
    addParamTextureTransform("text");
    addOutputParamTexture("out_color");
    addOutputParamTextureFloat("out_float");
  }
};

// Answers a float output and keeps a member of every kind.
class KindsProbe : public LumoPlugin {
public:
  // Registers where frameBegin is to write, by name. "acolor", "basis", "tm" and "out_color" get
  // no member; the missing "out_color" is what the out-name test relies on for an output that is
  // declared but has nothing behind it.
  explicit KindsProbe(LumoPluginDesc *desc) : LumoPlugin(desc) {
    LumoParameterList *l = getParameterList();
    l->setParamCache("positions", &position);
    l->setParamCache("ids", &firstId);
    l->setParamCache("invert_direction", &invert);
    l->setParamCache("level", &level);
    l->setParamCache("gain", &gain);
    l->setParamCache("time_scale", &timeScale);
    l->setParamCache("color", &color);
    l->setParamCache("dir", &dir);
    l->setParamCache("label", &label);
    l->setParamCache("link", &link);
    l->setParamCache("links", &links);
    l->setParamCache("tex", &tex);
    l->setParamCache("tex_default", &texDefault);
    l->setParamCache("texf", &texf);
    l->setParamCache("texf_default", &texfDefault);
    l->setParamCache("texi", &texi);
    l->setParamCache("texv", &texv);
    l->setParamCache("text", &text);
    // An output goes the other way from the inputs: the plugin gives the address of an interface
    // it implements, and other plugins that link to "out_float" receive that pointer.
    l->setOutputParamCache("out_float", &outFloat);
  }
  PluginBase *getPlugin() override { return this; }

  // The starting values differ from the registered defaults, so a member that binding did not
  // write can be told from one it did: level goes from -1 to 3, while firstId is expected to stay
  // -1.
  Vector position = Vector(9.0f, 9.0f, 9.0f);
  int firstId = -1, invert = -1, level = -1;
  float gain = -1.0f;
  double timeScale = -1.0;
  Color color = Color(0.0f);
  Vector dir = Vector(0.0f, 0.0f, 0.0f);
  char *label = nullptr;
  PluginBase *link = nullptr;
  LumoPluginList links;
  TextureInterface *tex = nullptr, *texDefault = nullptr;
  TextureFloatInterface *texf = nullptr, *texfDefault = nullptr;
  TextureIntInterface *texi = nullptr;
  TextureVectorInterface *texv = nullptr;
  TextureTransformInterface *text = nullptr;

  // The fixed 42 differs from the defaults and values used elsewhere in these tests, so reading it
  // proves that the link reached this object.
  struct OutFloat : TextureFloatInterface {
    PluginBase *getPlugin() override { return nullptr; }
    float getTexFloat(const LumoContext &) override { return 42.0f; }
    void getTexFloatBounds(float &a, float &b) override { a = b = 42.0f; }
  } outFloat;
};

KindsParams kindsParams;
// Built after kindsParams, whose address it keeps. The plugins it makes share that one
// description, while each has a parameter list of its own.
struct KindsDesc : LumoPluginDesc {
  KindsDesc() : LumoPluginDesc(&kindsParams) {}
  uint64_t getPluginID() override { return 0x77F10001; }
  Plugin *newPlugin(PluginHost *) override { return new KindsProbe(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN; }
  const char *getName() override { return "KindsProbe"; }
} kindsDesc;

// Answers nothing.
struct Bare : PluginBase {};

// A keyframed float: 1 + 2 t, reporting its keys.
class LinearFloat : public LumoPluginParameter {
public:
  // Keeps the pointer and not a copy, so the name has to outlive the parameter; the tests pass
  // literals.
  explicit LinearFloat(const char *n) : name(n) {}
  const char *getName() override { return name; }
  float getFloat(int, double t) override { return float(1.0 + 2.0 * t); }
  LumoParameterType getType(int, double) override { return paramtype_float; }
  // Answering EXT_INTERPOLATING is how the value tells the list that it has keys, which isAnimated
  // is expected to report. Other ids go to the base class.
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_INTERPOLATING ? &keys : PluginBase::newInterface(id);
  }

private:
  struct Keys : MyInterpolatingInterface {
    int getNumKeyFrames() override { return 2; }
    // The key index doubles as its time, so the two keys lie at 0 and 1. getFloat does not clamp
    // to them: at time 2 it gives 5.
    double getKeyFrameTime(int i) override { return i; }
  } keys;
  const char *name;
};

// Carries a frame time into frameBegin and little else: the sequence data is null, and t is the
// one frame field set here.
class FrameRenderer : public LumoRenderer {
public:
  explicit FrameRenderer(double t) { frame.t = t; }
  LumoSequenceData *getSequenceData() override { return nullptr; }
  LumoFrameData *getFrameData() override { return &frame; }
  LumoFrameData frame;
};

// Every test gets a fresh probe, so nothing set in one reaches another. Values declared in a test
// body are destroyed before TearDown deletes the probe, so deleting a plugin must not read the
// values its list was given.
class ParameterListTest : public ::testing::Test {
protected:
  // The downcast holds because KindsDesc::newPlugin creates nothing but KindsProbe; the host
  // argument is ignored there.
  void SetUp() override { probe = static_cast<KindsProbe *>(kindsDesc.newPlugin(nullptr)); }
  void TearDown() override { kindsDesc.deletePlugin(probe); }
  LumoParameterList *list() { return probe->getParameterList(); }
  KindsProbe *probe = nullptr;
};

TEST_F(ParameterListTest, DescriptionKeepsOrderTypesCountsAndTexts) {
  struct Row {
    const char *name;
    int type;
    int count;
  };
  const std::vector<Row> rows = {
      {"positions", paramtype_vector, -1},
      {"ids", paramtype_int, 0},
      {"invert_direction", paramtype_bool, 1},
      {"level", paramtype_int, -1},
      {"gain", paramtype_float, -1},
      {"time_scale", paramtype_double, -1},
      {"color", paramtype_color, -1},
      {"acolor", paramtype_acolor, -1},
      {"dir", paramtype_vector, -1},
      {"basis", paramtype_matrix, -1},
      {"tm", paramtype_transform, -1},
      {"label", paramtype_string, -1},
      {"link", paramtype_object, -1},
      {"links", paramtype_object, 0},
      {"tex", paramtype_texture, -1},
      {"tex_default", paramtype_texture, -1},
      {"texf", paramtype_texture_float, -1},
      {"texf_default", paramtype_texture_float, -1},
      {"texi", paramtype_texture_int, -1},
      {"texv", paramtype_texture_vector, -1},
      {"text", paramtype_texture_transform, -1},
      {"out_color", paramtype_output_texture, -1},
      {"out_float", paramtype_output_texture_float, -1},
  };
  // An assertion that ends the test, since the loop below pairs rows with parameters by index and
  // would be meaningless with differing sizes.
  ASSERT_EQ(kindsParams.getNumParams(), int(rows.size()));
  for (int i = 0; i < int(rows.size()); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(kindsParams.getParamName(i), rows[i].name);
    EXPECT_EQ(kindsParams.findParam(rows[i].name), i);
    EXPECT_EQ(kindsParams.getParamType(i), rows[i].type);
    EXPECT_EQ(kindsParams.getParamCount(i), rows[i].count);
  }
  int level = kindsParams.findParam("level");
  EXPECT_STREQ(kindsParams.getParamHelp(level), "Level help");
  EXPECT_STREQ(kindsParams.getParamHints(level), "minValue=(0), maxValue=(9)");
  // Without a help text the answer is a null pointer, not an empty string.
  EXPECT_EQ(kindsParams.getParamHelp(kindsParams.findParam("gain")), nullptr);
  EXPECT_EQ(kindsParams.getParamInterfaceId(kindsParams.findParam("link")), EXT_TEXTURE);
  // A name already registered is refused with -1 and adds nothing, so the indexes handed out
  // earlier stay valid.
  EXPECT_EQ(kindsParams.addParamInt("level", 1), -1);
  EXPECT_EQ(kindsParams.getNumParams(), int(rows.size()));
}

TEST_F(ParameterListTest, DefaultsAnswerTheirKind) {
  struct Row {
    const char *name;
    int type;  // getType of the default, paramtype_unspecified for none
    int count; // getCount of the default
  };
  const std::vector<Row> rows = {
      {"positions", paramtype_unspecified, 0}, {"ids", paramtype_int, 0},
      {"invert_direction", paramtype_bool, 1}, {"level", paramtype_int, -1},
      {"gain", paramtype_float, -1},           {"time_scale", paramtype_double, -1},
      {"color", paramtype_color, -1},          {"acolor", paramtype_acolor, -1},
      {"basis", paramtype_matrix, -1},         {"label", paramtype_string, -1},
      {"link", paramtype_unspecified, 0},      {"tex", paramtype_unspecified, 0},
      {"tex_default", paramtype_acolor, -1},   {"texf_default", paramtype_float, -1},
      {"out_float", paramtype_unspecified, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // getParam falls back to the default when no value was set; nothing is set in this test, so
    // what comes back is the default or null.
    LumoPluginParameter *p = list()->getParam(r.name);
    // In these rows paramtype_unspecified marks a parameter without a default, and the count
    // beside it is not looked at.
    if (r.type == paramtype_unspecified) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getType(0, 0.0), r.type);
    EXPECT_EQ(p->getCount(0.0), r.count);
    EXPECT_STREQ(p->getName(), r.name);
  }
  EXPECT_EQ(list()->getParam("level")->getInt(0, 0.0), 3);
  EXPECT_EQ(list()->getParam("invert_direction")->getBool(0, 0.0), 1);
  EXPECT_DOUBLE_EQ(list()->getParam("time_scale")->getDouble(0, 0.0), 0.125);
  EXPECT_STREQ(list()->getParam("label")->getString(0, 0.0), "abc");
  EXPECT_EQ(list()->getParam("nothing"), nullptr);
}

// Shows the two lookups side by side: getParam falls back to the default, getParameter does not.
// That is why "gain", which has a default of 0.5, still gives null from getParameter.
TEST_F(ParameterListTest, SetParameterReplacesKnownNamesOnly) {
  DefIntParam level("level", 8), unknown("no_such_param", 1), output("out_float", 1);
  EXPECT_EQ(probe->setParameter(&level), 1);
  // Pointers are compared: the list holds the caller's object and not a copy, so a value has to
  // live as long as the list may read it.
  EXPECT_EQ(list()->getParam("level"), &level);
  EXPECT_EQ(list()->getParameter("level"), &level);
  EXPECT_EQ(list()->getParameter("gain"), nullptr);
  EXPECT_EQ(probe->setParameter(&unknown), 0);
  EXPECT_EQ(probe->setParameter(&output), 0);
  EXPECT_EQ(probe->setParameter(nullptr), 0);
  EXPECT_EQ(probe->getParameter("level"), &level);
}

// Sets values of many kinds, runs a single frameBegin, then reads the members. Values whose kind
// differs from the input's, such as a colour on a float texture, are converted during binding, and
// parameters left unset show their defaults.
TEST_F(ParameterListTest, FrameBeginBindsMembersByKind) {
  const Color red(0.2f, 0.4f, 0.6f);
  DefColorParam texColor("tex", red), texfColor("texf", red);
  DefIntParam texi("texi", 5);
  Bare bare;
  DefPluginParam texv("texv", &bare); // answers no vector texture
  DefTransformParam text("text", Transform(1));
  LinearFloat gain("gain");
  DefStringParam label("label", "xyz");
  DefPluginParam link("link", &bare);
  DefPluginListParam links("links");
  links.addPlugin(&bare, nullptr);
  // A null plugin keeps its place in the list, so the member is expected to count 2 with null at
  // index 1.
  links.addPlugin(nullptr, nullptr);
  DefVectorListParam positions("positions");
  positions.setCount(2);
  *positions.item(0) = Vector(1.0f, 2.0f, 3.0f);
  *positions.item(1) = Vector(4.0f, 5.0f, 6.0f);
  // Acceptance comes first and binding later: texv is accepted here like the rest, yet its member
  // is null after frameBegin because the linked plugin offers no vector texture.
  for (LumoPluginParameter *p : std::vector<LumoPluginParameter *>{&texColor, &texfColor, &texi, &texv, &text, &gain,
                                                                   &label, &link, &links, &positions})
    ASSERT_EQ(probe->setParameter(p), 1) << p->getName();

  FrameRenderer renderer(0.25);
  probe->frameBegin(&renderer);

  ASSERT_NE(probe->tex, nullptr);
  AColor c = probe->tex->getTexColor(anyContext());
  EXPECT_FLOAT_EQ(c.color.r, 0.2f);
  EXPECT_FLOAT_EQ(c.color.g, 0.4f);
  EXPECT_FLOAT_EQ(c.color.b, 0.6f);
  EXPECT_FLOAT_EQ(c.alpha, 1.0f);
  // A colour on a float input reads as the mean of its channels.
  ASSERT_NE(probe->texf, nullptr);
  EXPECT_FLOAT_EQ(probe->texf->getTexFloat(anyContext()), (0.2f + 0.4f + 0.6f) / 3.0f);
  ASSERT_NE(probe->texi, nullptr);
  EXPECT_EQ(probe->texi->getTexInt(anyContext()), 5);
  EXPECT_EQ(probe->texv, nullptr);
  EXPECT_NE(probe->text, nullptr);
  // Defaults of textures bind; an unset input without one is null.
  ASSERT_NE(probe->texDefault, nullptr);
  EXPECT_FLOAT_EQ(probe->texDefault->getTexColor(anyContext()).color.g, 0.5f);
  ASSERT_NE(probe->texfDefault, nullptr);
  EXPECT_FLOAT_EQ(probe->texfDefault->getTexFloat(anyContext()), 0.75f);
  // Keyframed at the frame time 0.25: 1 + 2 * 0.25.
  EXPECT_FLOAT_EQ(probe->gain, 1.5f);
  EXPECT_TRUE(list()->isAnimated(kindsParams.findParam("gain")));
  EXPECT_FALSE(list()->isAnimated(kindsParams.findParam("label")));
  // The string member points to the list's own copy.
  ASSERT_NE(probe->label, nullptr);
  EXPECT_STREQ(probe->label, "xyz");
  // Equal text at a different address: the member must not alias the storage of the parameter it
  // was read from.
  EXPECT_NE(static_cast<const char *>(probe->label), label.getString(0, 0.0));
  EXPECT_EQ(probe->link, &bare);
  ASSERT_EQ(probe->links.count(), 2);
  EXPECT_EQ(probe->links[0], &bare);
  EXPECT_EQ(probe->links[1], nullptr);
  // Declared single, given a list: still a list, element 0 for the member.
  EXPECT_EQ(list()->getParam("positions")->getCount(0.0), 2);
  // The z of item 0, (1, 2, 3); item 1 would have given 6, and an untouched member 9.
  EXPECT_FLOAT_EQ(probe->position.z, 3.0f);
  // Defaults of plain members.
  EXPECT_EQ(probe->level, 3);
  EXPECT_EQ(probe->invert, 1);
  EXPECT_DOUBLE_EQ(probe->timeScale, 0.125);
  EXPECT_FLOAT_EQ(probe->dir.y, 1.0f);
  EXPECT_FLOAT_EQ(probe->color.b, 0.3f);
  // An empty list default leaves a plain member as it was.
  EXPECT_EQ(probe->firstId, -1);
}

// A UVW generator answers the colour textures' id with its own interface: a
// colour or float input linked to one (a projector light in a texture slot)
// binds nothing, where it called the generator as a texture.
TEST_F(ParameterListTest, AUvwGeneratorInATextureSlotBindsNothing) {
  // Inherits from both bases, so the cast in newInterface matters: it picks the UVWGenInterface
  // part, which is the pointer a caller asking for EXT_TEXTURE receives. That pointer is not a
  // TextureInterface, so binding has to tell the two apart before it stores anything.
  struct Generator : PluginBase, UVWGenInterface {
    PluginBase *getPlugin() override { return this; }
    PluginInterface *newInterface(uint64_t id) override {
      return id == EXT_TEXTURE ? static_cast<UVWGenInterface *>(this) : PluginBase::newInterface(id);
    }
    Vector getUVW(const LumoContext &, bool &) override { return Vector(0.0f, 0.0f, 0.0f); }
    Vector getUVWFootprint(const LumoContext &, bool &) override { return Vector(0.0f, 0.0f, 0.0f); }
    Transform getUVWTransform(const LumoContext &, bool &) override { return Transform(1); }
  } generator;
  DefPluginParam tex("tex", &generator), texf("texf", &generator);
  // The links themselves are accepted; it is the binding in frameBegin that has to leave both
  // members null.
  ASSERT_EQ(probe->setParameter(&tex), 1);
  ASSERT_EQ(probe->setParameter(&texf), 1);
  probe->frameBegin(nullptr);
  EXPECT_EQ(probe->tex, nullptr);
  EXPECT_EQ(probe->texf, nullptr);
}

// The value is set once and read again at every frameBegin: a null renderer gives time 0 and 1 + 2
// * 0 = 1, then time 2 gives 1 + 2 * 2 = 5. A result cached across frames would leave the second
// check at 1.
TEST_F(ParameterListTest, FrameBeginWithoutRendererCachesAtTimeZero) {
  LinearFloat gain("gain");
  probe->setParameter(&gain);
  probe->frameBegin(nullptr);
  EXPECT_FLOAT_EQ(probe->gain, 1.0f);
  FrameRenderer renderer(2.0);
  probe->frameBegin(&renderer);
  EXPECT_FLOAT_EQ(probe->gain, 5.0f);
}

// The cases share one probe, and their order carries meaning. The first binds texf, and the later
// ones on texf expect null, so frameBegin has to clear a member whose new link leads nowhere
// instead of keeping the old pointer.
TEST_F(ParameterListTest, OutNameLinksBindTheTargetsOutputOfTheSameKind) {
  KindsProbe *target = static_cast<KindsProbe *>(kindsDesc.newPlugin(nullptr));
  struct Case {
    const char *param;
    const char *outName;
    bool bound;
  };
  const std::vector<Case> cases = {
      {"texf", "out_float", true},  // float output on a float input
      {"tex", "out_float", false},  // kinds differ
      {"texf", "out_color", false}, // declared but never bound by the target
      {"texf", "no_output", false}, // unknown output
  };
  // The list keeps the values it was given: they live to the end of the test.
  std::vector<std::unique_ptr<DefPluginParam>> values;
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.param) + " <- " + k.outName);
    values.emplace_back(new DefPluginParam(k.param, target, k.outName));
    ASSERT_EQ(probe->setParameter(values.back().get()), 1);
    probe->frameBegin(nullptr);
    // Both members are brought to the common base PluginInterface, because their own types are
    // unrelated and could not be compared with the target's output through one variable.
    PluginInterface *member = std::strcmp(k.param, "tex") == 0 ? static_cast<PluginInterface *>(probe->tex)
                                                               : static_cast<PluginInterface *>(probe->texf);
    if (k.bound) EXPECT_EQ(member, static_cast<PluginInterface *>(&target->outFloat));
    else EXPECT_EQ(member, nullptr);
  }
  // Links again after the failed cases, which shows that they left the input usable, and reads 42
  // through the bound pointer.
  DefPluginParam direct("texf", target, "out_float");
  probe->setParameter(&direct);
  probe->frameBegin(nullptr);
  EXPECT_FLOAT_EQ(probe->texf->getTexFloat(anyContext()), 42.0f);
  // Comes last because probe->texf points into the target's outFloat; nothing may read through it
  // after this.
  kindsDesc.deletePlugin(target);
}

// Present means having a value or a default. "positions" has no default, so it is set first and
// then leads the enumeration; unset links and textures without a default are skipped, and so are
// outputs.
TEST_F(ParameterListTest, EnumParamsVisitsPresentParametersInOrder) {
  struct Names : EnumParamsCallback {
    int call(LumoPluginParameter *p) override {
      names.push_back(p->getName());
      // A nonzero result continues the enumeration and 0 ends it. With stopAt 2 the first call
      // compares 1 < 2 and goes on, the second compares 2 < 2 and stops; the call that stopped
      // still counts, hence the 2 expected below.
      return stopAt < 0 || int(names.size()) < stopAt;
    }
    std::vector<std::string> names;
    int stopAt = -1;
  } all;
  DefVectorParam positions("positions", Vector(0.0f, 0.0f, 0.0f));
  probe->setParameter(&positions);
  int n = list()->enumParams(&all);
  EXPECT_EQ(n, int(all.names.size()));
  ASSERT_GE(all.names.size(), 3u);
  EXPECT_EQ(all.names[0], "positions");
  EXPECT_EQ(all.names[1], "ids");
  for (const std::string &s : all.names) EXPECT_TRUE(s != "link" && s != "tex" && s != "out_float") << s;
  Names first;
  first.stopAt = 2;
  EXPECT_EQ(list()->enumParams(&first), 2);
  // Without a callback the parameters are merely counted, giving the same number as a full visit.
  EXPECT_EQ(list()->enumParams(nullptr), n);
}

// Pairs (id, material) behind one list: depth 0 hands out a marker handle that
// must come back unchanged, deeper levels 0.
class PairList : public LumoPluginParameter {
public:
  const char *getName() override { return "pairs"; }
  int getCount(double) override { return depth == 0 ? 2 : depth == 1 ? 2 : -1; }
  int openList(int i) override {
    opened.push_back(i);
    // The depth before the increment decides: opening from depth 0 gives the marker, and a list
    // opened inside it gives 0.
    return depth++ == 0 ? int(0xDEADBEEF) : 0;
  }
  void closeList(int handle) override {
    closed.push_back(handle);
    depth--;
  }
  // opened.back() is the entry opened last, so at depth 1 entry 0 reads 10 and entry 1 reads 11.
  // One level deeper the answer is 0.
  int getInt(int i, double) override { return depth == 1 && i == 0 ? 10 + opened.back() : 0; }
  int depth = 0;
  std::vector<int> opened, closed;
};

TEST(NestedLists, ReadersHandBackTheHandleOpenListGave) {
  PairList pairs;
  std::vector<int> ids;
  for (int e = 0; e < pairs.getCount(0.0); e++) {
    // The scope opens the entry here and closes it at the end of the loop body, so the loop
    // condition is evaluated at depth 0 again.
    ParamListScope entry(&pairs, e);
    EXPECT_EQ(entry.getHandle(), int(0xDEADBEEF));
    EXPECT_EQ(pairs.getCount(0.0), 2);
    // Has to be read before the inner scope opens: at depth 2 getInt would answer 0.
    ids.push_back(pairs.getInt(0, 0.0));
    {
      ParamListScope part(&pairs, 1);
      EXPECT_EQ(part.getHandle(), 0);
      EXPECT_EQ(pairs.getCount(0.0), -1);
    }
  }
  EXPECT_EQ(ids, (std::vector<int>{10, 11}));
  // Inner scopes close before outer ones, so each entry hands back 0 first and then the marker,
  // twice over.
  EXPECT_EQ(pairs.closed, (std::vector<int>{0, int(0xDEADBEEF), 0, int(0xDEADBEEF)}));
  EXPECT_EQ(pairs.depth, 0);
  // A null parameter is allowed: there is nothing to open, and the handle is 0.
  ParamListScope none(nullptr, 0);
  EXPECT_EQ(none.getHandle(), 0);
}

TEST(ParameterStruct, FillsOneRecordInParameterOrder) {
  struct Params : LumoParameterListDesc {
    Params() {
      addParamInt("a", 4);
      addParamBool("b", 1);
      addParamFloat("c", 1.5f);
      addParamColor("d", Color(0.5f, 0.25f, 0.125f));
      addParamInt("e", -2);
    }
  } params;
  // The fields are matched to the parameters by position, not by name, so their order and types
  // have to follow the add calls above. A bool parameter takes an int field, as b shows.
  struct Record {
    int a, b;
    float c;
    Color d;
    int e;
  } rec{};
  LumoParameterList *l = params.newParameterList();
  ASSERT_NE(l, nullptr);
  // The answer is the number of parameters given a field; the values arrive with cacheParams,
  // which also picks up e, set in between, as 9 instead of the default -2.
  EXPECT_EQ(l->_setParamCacheStruct(&rec), 5);
  DefIntParam e("e", 9);
  l->setParameter(&e);
  l->cacheParams(0.0);
  EXPECT_EQ(rec.a, 4);
  EXPECT_EQ(rec.b, 1);
  EXPECT_FLOAT_EQ(rec.c, 1.5f);
  EXPECT_FLOAT_EQ(rec.d.g, 0.25f);
  EXPECT_EQ(rec.e, 9);
  params.deleteParameterList(l);
}

TEST(ParameterDescription, InputFilesAreStringsMarkedSo) {
  LumoParameterListDesc d;
  // The declarators are evaluated from left to right, so the three calls register in the order
  // written.
  const int file = d.addParamString("file", ""), name = d.addParamString("name", ""), count = d.addParamInt("n", 0);
  d.markInputFile(file);
  // Marking a parameter that is not a string has no effect, and the out-of-range indexes -1 and 99
  // below are ignored as well.
  d.markInputFile(count);
  d.markInputFile(-1);
  d.markInputFile(99);
  EXPECT_TRUE(d.isInputFile(file));
  EXPECT_FALSE(d.isInputFile(name));
  EXPECT_FALSE(d.isInputFile(count));
  EXPECT_FALSE(d.isInputFile(-1));
}

struct NoParamsDesc : LumoPluginDesc {
  uint64_t getPluginID() override { return 0x77F10002; }
  Plugin *newPlugin(PluginHost *) override { return nullptr; }
  void deletePlugin(Plugin *) override {}
  int supportsInterface(uint64_t) override { return 0; }
  const char *getName() override { return "NoParams"; }
};

// Covers two ways to have no list: a type that names no parameter description, and no type at all.
// In both the parameter calls answer 0 or null, and frameBegin must cope without a list.
TEST(LumoPluginBase, WithoutDescriptionThereIsNoList) {
  struct Plain : LumoPlugin {
    using LumoPlugin::LumoPlugin;
    PluginBase *getPlugin() override { return this; }
  };
  NoParamsDesc desc;
  // The casts give both elements the same pointer type, which the braced list needs to deduce its
  // element type.
  for (LumoPluginDesc *d : {static_cast<LumoPluginDesc *>(&desc), static_cast<LumoPluginDesc *>(nullptr)}) {
    Plain p(d);
    DefIntParam level("level", 1);
    EXPECT_EQ(p.getParameterList(), nullptr);
    EXPECT_EQ(p.setParameter(&level), 0);
    EXPECT_EQ(p.getParameter("level"), nullptr);
    p.frameBegin(nullptr);
    EXPECT_EQ(p.getPluginDesc(), d);
  }
}

// A type and its parameter description are two separate registrations in the host. Attach makes
// both, detach takes back the type alone, so the description can still be found by the plugin id
// afterwards.
TEST(LumoPluginHostTable, AttachRegistersTypeAndParametersDetachKeepsParameters) {
  LumoPluginHost host;
  kindsDesc.attach(nullptr);
  EXPECT_EQ(host.getNumPluginDescs(), 0);
  kindsDesc.attach(&host);
  kindsDesc.attach(&host); // not counted: registers the same type again
  EXPECT_EQ(host.getNumPluginDescs(), 1);
  EXPECT_EQ(host.findPluginDesc(0x77F10001), &kindsDesc);
  EXPECT_EQ(host.findPluginDesc("KindsProbe"), &kindsDesc);
  EXPECT_EQ(host.getParameterDesc(0x77F10001), &kindsParams);
  kindsDesc.detach(&host);
  EXPECT_EQ(host.getNumPluginDescs(), 0);
  EXPECT_EQ(host.findPluginDesc(0x77F10001), nullptr);
  EXPECT_EQ(host.getParameterDesc(0x77F10001), &kindsParams);
  // The type is already gone after detach, so a second removal finds nothing and answers 0.
  EXPECT_EQ(host.unregisterPluginDesc(&kindsDesc), 0);
  EXPECT_EQ(kindsParams.registerParameters(nullptr, &kindsDesc), 0);
}

} // namespace
