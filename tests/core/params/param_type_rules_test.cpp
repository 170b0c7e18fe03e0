// The types a parameter takes at setParameter: texture inputs take exactly
// the constants that bind as textures of their member's kind, plain inputs
// the table's types; refusals say why and change nothing; the type names
// round-trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lumo/sdk.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"

using namespace LUtils;

namespace {

// An index is the position of the add call, so "i" is 0, "tex" 11 and "out" 18. The texture inputs
// carry no default, so one that took no value stays unbound after caching.
class TypesParams : public LumoParameterListDesc {
public:
  TypesParams() {
    addParamInt("i", 1);
    addParamBool("b", 0);
    addParamFloat("f", 0.5f);
    addParamDouble("d", 0.25);
    addParamColor("c", Color(0.0f));
    addParamAColor("ac", AColor(0.0f, 0.0f, 0.0f, 0.0f));
    addParamVector("v", Vector(0.0f, 0.0f, 0.0f));
    addParamMatrix("m", Matrix(1));
    addParamTransform("t", Transform(1));
    addParamString("s", "");
    addParamPlugin("link", 0);
    addParamTexture("tex");
    addParamTextureFloat("texf");
    addParamTextureInt("texi");
    addParamTextureVector("texv");
    addParamTextureTransform("text");
    // Described as a colour texture, read by a float member.
    addParamTexture("texcf");
    addParam("nested", paramtype_list, 0);
    addOutputParamTexture("out");
  }
} typesParams;

// Binds the texture inputs; what a value gives them is the truth the type
// table is checked against.
class TypesProbe : public LumoPlugin {
public:
  // Hands the list the addresses of the members, which frameBegin later writes through, so a probe
  // has to stay where it was built. The plain inputs get no member because their test asks the
  // list itself.
  explicit TypesProbe(LumoPluginDesc *desc) : LumoPlugin(desc) {
    LumoParameterList *l = getParameterList();
    l->setParamCache("tex", &tex);
    l->setParamCache("texf", &texf);
    l->setParamCache("texi", &texi);
    l->setParamCache("texv", &texv);
    l->setParamCache("text", &text);
    l->setParamCache("texcf", &texcf);
  }
  PluginBase *getPlugin() override { return this; }
  // The member bound to a texture input after caching, or null.
  void *member(const std::string &name) {
    if (name == "tex") return tex;
    if (name == "texf") return texf;
    if (name == "texi") return texi;
    if (name == "texv") return texv;
    if (name == "texcf") return texcf;
    // Reached for "text", and also for a name not listed above, so callers pass one of the six
    // cached inputs.
    return text;
  }
  TextureInterface *tex = nullptr;
  TextureFloatInterface *texf = nullptr, *texcf = nullptr;
  TextureIntInterface *texi = nullptr;
  TextureVectorInterface *texv = nullptr;
  TextureTransformInterface *text = nullptr;
};

// Defined after typesParams because globals of one file are constructed in order of definition:
// the description is filled before a plugin can be made from it.
struct TypesDesc : LumoPluginDesc {
  TypesDesc() : LumoPluginDesc(&typesParams) {}
  uint64_t getPluginID() override { return 0x77F10093; }
  Plugin *newPlugin(PluginHost *) override { return new TypesProbe(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN; }
  const char *getName() override { return "TypesProbe"; }
} typesDesc;

// One constant of every value class, named for the input it is given to.
struct Constants {
  // The nine share one name, since a list finds the input by the value's name. The string spells a
  // number, yet the numeric inputs are expected to refuse it: a value is judged by its type, not
  // its text.
  explicit Constants(const char *n)
      : i(n, 2), f(n, 0.5f), real(n, 0.5), c(n, Color(0.5f)), ac(n, AColor(0.5f, 0.5f, 0.5f, 1.0f)),
        v(n, Vector(1.0f, 0.0f, 0.0f)), m(n, Matrix(1)), t(n, Transform(1)), s(n, "1.5") {}
  // Hands out pointers into this object, so it has to outlive the lists they are set on. The
  // labels are the words the table of plain inputs uses; a renamed label would turn an expected
  // acceptance into an expected refusal.
  std::vector<std::pair<const char *, LumoPluginParameter *>> all() {
    return {{"int", &i},    {"float", &f},  {"real", &real},      {"color", &c},     {"acolor", &ac},
            {"vector", &v}, {"matrix", &m}, {"transform", &t}, {"string", &s}};
  }
  DefIntParam i;
  DefFloatParam f;
  DefRealParam real;
  DefColorParam c;
  DefAColorParam ac;
  DefVectorParam v;
  DefMatrixParam m;
  DefTransformParam t;
  DefStringParam s;
};

// Runs 6 inputs against 9 constants, 54 pairs, without a table: setParameter must answer 1 exactly
// where frameBegin then leaves the member non-null. If the type rule and the binding drift apart,
// this fails whichever of the two changed.
TEST(ParamTypeRules, TextureInputsTakeTheConstantsThatBindAsTheirKind) {
  for (const char *input : {"tex", "texf", "texi", "texv", "text", "texcf"}) {
    Constants values(input);
    for (auto [kind, value] : values.all()) {
      // A new plugin for each pair, so a member bound by an earlier constant cannot pass for the
      // result of this one.
      std::unique_ptr<Plugin> plugin(typesDesc.newPlugin(nullptr));
      auto *probe = static_cast<TypesProbe *>(plugin.get());
      const int taken = probe->setParameter(value);
      probe->frameBegin(nullptr);
      EXPECT_EQ(taken == 1, probe->member(input) != nullptr) << kind << " on " << input;
    }
  }
}

// One plugin serves the nine constants of an input, so accepted values stay set while later ones
// are refused. For "i" the int, float and real replace one another, then the colour is refused and
// getParameter must still give the real.
TEST(ParamTypeRules, PlainInputsTakeTheirTypes) {
  // The constants each plain input takes, by the names of Constants::all.
  const std::vector<std::pair<const char *, std::vector<std::string>>> table = {
      {"i", {"int", "float", "real"}},
      {"b", {"int", "float", "real"}},
      {"f", {"int", "float", "real"}},
      {"d", {"int", "float", "real"}},
      {"c", {"color", "acolor"}},
      {"ac", {"color", "acolor"}},
      {"v", {"vector"}},
      {"m", {"matrix"}},
      {"t", {"transform"}},
      {"s", {"string"}},
      {"link", {}},
      {"nested", {"int", "float", "real", "color", "acolor", "vector", "matrix", "transform", "string"}},
  };
  for (const auto &[input, takes] : table) {
    Constants values(input);
    std::unique_ptr<Plugin> plugin(typesDesc.newPlugin(nullptr));
    LumoParameterList *list = static_cast<TypesProbe *>(plugin.get())->getParameterList();
    for (auto [kind, value] : values.all()) {
      // The elements of takes are std::string, so the comparison with kind goes by text and not by
      // pointer.
      const bool expected = std::find(takes.begin(), takes.end(), kind) != takes.end();
      LumoPluginParameter *before = list->getParameter(input);
      // -2 is neither an index nor the -1 of an unknown name, so a check that left index unwritten
      // would show.
      int index = -2;
      EXPECT_EQ(list->checkParameter(value, &index), expected ? paramAccepted : paramWrongType)
          << kind << " on " << input;
      EXPECT_EQ(index, typesParams.findParam(input));
      EXPECT_EQ(list->setParameter(value), expected ? 1 : 0) << kind << " on " << input;
      EXPECT_EQ(list->getParameter(input), expected ? value : before) << "a refusal changed " << input;
    }
  }
}

TEST(ParamTypeRules, RefusalsSayWhy) {
  std::unique_ptr<Plugin> plugin(typesDesc.newPlugin(nullptr));
  LumoParameterList *list = static_cast<TypesProbe *>(plugin.get())->getParameterList();
  struct Nothing : PluginBase {} nothing;
  // The check accepts the link to "tex" although the object adds no texture interface of its own:
  // taking a link does not promise that it binds.
  DefPluginParam link("link", &nothing), linkedTexture("tex", &nothing);
  DefIntParam unknown("no_such", 1), output("out", 1), typed("i", 1);
  DefStringParam ior("f", "1.5");
  DefBoolParam flag("b", 1);
  DefIntListParam ints("i");
  DefColorListParam colours("i"), noColours("i");
  // With one element the list has a type to compare, colour against int, and is refused; noColours
  // stays empty.
  colours.setCount(1);
  struct Untyped : DefParamBase {
    Untyped() : DefParamBase("v") {}
  } untyped;
  // The last column is the index expected back: -1 where no parameter was found, the real index
  // otherwise, even for an output or a wrong type.
  const std::vector<std::tuple<LumoPluginParameter *, ParamRefusal, int>> cases = {
      {nullptr, paramNoValue, -1},
      {&unknown, paramUnknownName, -1},
      {&output, paramIsOutput, typesParams.findParam("out")},
      {&ior, paramWrongType, typesParams.findParam("f")},
      {&colours, paramWrongType, typesParams.findParam("i")},
      {&typed, paramAccepted, typesParams.findParam("i")},
      {&flag, paramAccepted, typesParams.findParam("b")},
      {&ints, paramAccepted, typesParams.findParam("i")},
      // An empty list has no element to judge.
      {&noColours, paramAccepted, typesParams.findParam("i")},
      {&link, paramAccepted, typesParams.findParam("link")},
      {&linkedTexture, paramAccepted, typesParams.findParam("tex")},
      // A value that reports no type is not judged.
      {&untyped, paramAccepted, typesParams.findParam("v")},
  };
  for (const auto &[value, refusal, index] : cases) {
    int got = -2;
    EXPECT_EQ(list->checkParameter(value, &got), refusal) << (value ? value->getName() : "null");
    EXPECT_EQ(got, index) << (value ? value->getName() : "null");
    EXPECT_EQ(list->checkParameter(value), refusal);
  }
  LumoParameterListDesc empty;
  // A list made from a description without parameters knows no name, so even the value accepted
  // above is unknown to it.
  LumoParameterList *bare = empty.newParameterList();
  EXPECT_EQ(bare->checkParameter(&typed), paramUnknownName);
  empty.deleteParameterList(bare);
}

TEST(ParamTypeRules, NamesRoundTripAndMatchTheCodes) {
  const std::vector<std::pair<int, const char *>> codes = {
      {0, "paramtype_int"},           {1, "paramtype_float"},          {2, "paramtype_double"},
      {3, "paramtype_bool"},          {4, "paramtype_vector"},         {5, "paramtype_color"},
      {6, "paramtype_acolor"},        {7, "paramtype_matrix"},         {8, "paramtype_transform"},
      {9, "paramtype_string"},        {10, "paramtype_object"},        {11, "paramtype_texture"},
      {12, "paramtype_list"},         {13, "paramtype_texture_float"}, {14, "paramtype_texture_int"},
      {15, "paramtype_texture_vector"}, {16, "paramtype_texture_matrix"}, {17, "paramtype_texture_transform"},
      {1000, "paramtype_output_texture"}, {1005, "paramtype_output_texture_transform"},
      {10000, "paramtype_unspecified"},
  };
  for (const auto &[code, name] : codes) {
    EXPECT_STREQ(paramTypeName(code), name);
    EXPECT_EQ(paramTypeCode(name), code);
  }
  // The neighbours of the ranges in the table: -1 and 18 around 0 to 17, 999 and 1006 around 1000
  // to 1005, and 9999 just below 10000.
  for (int code : {-1, 18, 999, 1006, 9999})
    EXPECT_EQ(paramTypeName(code), nullptr) << code;
  // Near misses that show the match is exact: the bare prefix, other case, a trailing space, the
  // name without its prefix.
  for (const char *name : {"", "paramtype_", "PARAMTYPE_INT", "paramtype_int ", "int"})
    EXPECT_EQ(paramTypeCode(name), -1) << name;
  EXPECT_EQ(paramTypeCode(nullptr), -1);
  // Codes that are no value type take anything.
  EXPECT_TRUE(paramTypeAccepts(paramtype_output_texture_float, paramtype_float));
  EXPECT_TRUE(paramTypeAccepts(paramtype_unspecified, paramtype_string));
  // The input's type comes first, the value's second. This is the rule behind the untyped value
  // accepted above.
  EXPECT_TRUE(paramTypeAccepts(paramtype_int, paramtype_unspecified));
}

} // namespace
