// The host side of RbSceneXml in the embedded interpreter with the host's
// test double (host_double.rb): records composed here with the record
// writers, read by old_deserialize; the scene upgrade with its backup; the
// material editor on host materials; the host value functions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/ruby_scenexml/convert_material.h"
#include "bindings/ruby_scenexml/host_classes.h"
#include "bindings/ruby_scenexml/host_material_value.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "bindings/ruby_scenexml/scene_upgrade.h"
#include "bindings/ruby_scenexml/skp_material_editor.h"
#include "bindings/ruby_scenexml/skp_module.h"
#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/materials/material_angle_blend.h"
#include "scenemodel/materials/material_asset_layouts.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/paths/copy_to_new_file.h"
#include "scenemodel/records/version.h"
#include "scenemodel/settings/all_options.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/sky_texture.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "tests/support/build_paths.h"

using namespace TmkLumoCore;

namespace host_integration_test {

// Drives the binding from both sides: C++ helpers compose records, and Ruby snippets put them on
// the double's objects and read back what it logged. A typical test stores a record, queues
// message box answers, calls old_deserialize through ReadSettings, then checks the material
// collection, the settings document and the logged effects. The collection, the default sun and
// the module's options are shared by the whole process, so the HostSide fixture clears or restores
// them around each test. Effects are compared in order, so a setup that logs must end with
// HostLog.clear.
const char *const kGuid = "{DD17A615-9867-4806-8F46-B37031D7F153}";
// Compared letter for letter with the logged box, so this text and the upgrade's must change
// together.
const char *const kQuestion =
    "We have made some changes to the way we handle materials in Lumo for SketchUp. An upgrade will be required to "
    "convert your older scenes to work with the new setup. Would you like to proceed?";
const char *const kBackupFailed = "We were unable to back up this file automatically - you should do so before "
                                  "continuing. Would you like to proceed with the upgrade anyway?";

// A failed evaluation is reported with its source but does not stop the test; whatever the holder
// contains is returned.
VALUE Ruby(const std::string &source) {
  RubyValueHolder result;
  EXPECT_TRUE(EvalRubyProtected(source, &result)) << source;
  return result.Get();
}

// Strings come back as they are, other values as inspect shows them: nil gives "nil" and an Array
// keeps the quotes around its strings. The length is passed on, so NUL bytes survive.
std::string Text(VALUE v) {
  if (!RB_TYPE_P(v, T_STRING)) v = rb_inspect(v);
  return std::string(RSTRING_PTR(v), static_cast<size_t>(RSTRING_LEN(v)));
}

std::string RubyText(const std::string &source) { return Text(Ruby(source)); }

// The host's calls that do more than read, one line each.
std::string Effects() { return RubyText("HostLog.effects.map(&:inspect).join(\"\\n\")"); }

// rb_protect takes a plain function with one VALUE, so the capturing lambda has to live in here.
VALUE CallOldDeserialize(VALUE model) {
  return RunModuleFunction([model] { return OldDeserialize(model); });
}

// old_deserialize(model) as the script calls it; a raise fails the test.
VALUE ReadSettings(VALUE model) {
  int state = 0;
  const VALUE result = rb_protect(CallOldDeserialize, model, &state);
  EXPECT_EQ(state, 0) << Text(rb_errinfo());
  // Ruby keeps the last error until it is cleared; left set, it would still be there for later
  // code that reads rb_errinfo.
  rb_set_errinfo(Qnil);
  return result;
}

VALUE ReadSettingsOf(const std::string &model) { return ReadSettings(Ruby(model)); }

std::string SettingsDocument() {
  return Text(RunModuleFunction([] { return SerializeToXml(); }));
}

// The archive keeps its bytes in blocks of 4096: the position shifted by 12 picks the block and
// the low 12 bits the byte in it. Position 5000 is byte 904 of block 1.
std::string Written(const QuickArchive &a) {
  std::string out;
  for (unsigned p = 0; p < a.WritePosition(); ++p) out.push_back((*a.BlockAt(static_cast<int>(p >> 12)))[p & 0xFFF]);
  return out;
}

VALUE ByteArray(const std::string &bytes) {
  VALUE array = rb_ary_new_capa(static_cast<long>(bytes.size()));
  // Read as unsigned, so that byte 0xFF becomes 255 and not -1, the form in which records are
  // stored on the host.
  for (unsigned char b : bytes) rb_ary_push(array, INT2FIX(b));
  return array;
}

// Each record gets an archive of its own and starts at position 0, so records can be joined with +
// to compose a stored scene.
template <class R> std::string RecordOf(R &record) {
  QuickArchive a(1);
  EXPECT_TRUE(record.Serialize(a));
  return Written(a);
}

// Stands at the head of a stored scene. In the records that are read successfully here, minor 3
// has a sun after the materials, minor 4 a sun and a sky, and minors 5 and 6 neither.
std::string VersionWord(int minor, int major = 0) {
  QuickArchive a(1);
  a.WriteUInt(MakeVersion(major, minor));
  return Written(a);
}

// The width is the only option changed, so the width in the settings document tells whether this
// record was taken (1024, say) or the defaults are showing (800).
std::string SettingsRecord(int width) {
  AllOptions options;
  options.img_width = width;
  return RecordOf(options);
}

// The diffuse colour is what later shows on a host material: 0.2, 0.4, 0.6 becomes 51, 102, 153.
// Each call makes a new layer, so two materials made here do not share one.
std::shared_ptr<MaterialLayeredBRDF> Layered(const std::wstring &name, LUtils::Color color = LUtils::Color(0.5f)) {
  auto diffuse = std::make_shared<Diffuse_BRDF>();
  diffuse->name = L"Diffuse";
  diffuse->color = color;
  auto layered = std::make_shared<MaterialLayeredBRDF>();
  layered->name = name;
  layered->layers.push_back(diffuse);
  return layered;
}

// hostName goes into the id, by which the upgrade finds the host material; inner is the material
// that is left once the link is unwrapped.
std::shared_ptr<MaterialLinked> Linked(const std::wstring &name, const std::wstring &hostName,
                                       std::shared_ptr<BaseMaterial> inner) {
  auto linked = std::make_shared<MaterialLinked>();
  linked->name = name;
  linked->id.id_kind = 0;
  linked->id.SetText(hostName);
  linked->linked_material = std::move(inner);
  return linked;
}

std::string CollectionRecord(const std::vector<std::shared_ptr<BaseMaterial>> &materials, bool withDefault = false) {
  // A collection of its own, not the shared instance, so composing a record does not disturb the
  // state that a test is about to compare.
  SceneMaterials collection;
  for (const auto &m : materials) EXPECT_TRUE(collection.AddMaterial(m));
  if (withDefault) collection.AddDefaultMaterial();
  return RecordOf(collection);
}

// Puts the stored-settings record under "serial_data" of the test's model.
void StoreSettings(const std::string &record) {
  // The global carries the bytes into the snippet without writing them out as source, and keeps
  // the Array reachable for Ruby's collector.
  rb_gv_set("$record", ByteArray(record));
  Ruby("Sketchup.active_model.store('" + std::string(kGuid) + "', 'serial_data', $record)");
}

std::vector<std::wstring> CollectionNames() {
  std::vector<std::wstring> names;
  SceneMaterials::GetInstance()->GetMaterialNames(names);
  return names;
}

// Gives the raw status of std::system, so compare it with 0 only; other values are not plain exit
// codes.
int Shell(const std::string &command) { return std::system(command.c_str()); }

// Counts direct entries, files and folders alike, and does not go into subfolders.
long EntriesIn(const std::string &folder) {
  return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

// A temporary folder, removed with everything in it.
class TempFolder {
public:
  explicit TempFolder(const std::string &inner = "") {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // literal.
    char pattern[] = "/tmp/host_integration_XXXXXX";
    root_ = mkdtemp(pattern);
    path_ = inner.empty() ? root_ : root_ + "/" + inner;
    std::filesystem::create_directories(path_);
  }
  // Removes the root, not path_, so that a folder made with an inner name leaves no empty parent
  // behind.
  ~TempFolder() { std::filesystem::remove_all(root_); }
  const std::string &Path() const { return path_; }
  std::string Write(const std::string &name, const std::string &bytes) const {
    const std::string file = path_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string Read(const std::string &name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

private:
  std::string root_, path_;
};

// What xmllint finds at the XPath in the document; "invalid" when it does
// not parse.
std::string XmlLint(const std::string &document, const std::string &xpath) {
  const TempFolder folder;
  const std::string file = folder.Write("document.xml", document);
  if (Shell("xmllint --noout " + file) != 0) return "invalid";
  // The XPath stands in double quotes for the shell, so it must use single quotes itself, as the
  // one in ImageWidth does.
  FILE *out = popen(("xmllint --xpath \"" + xpath + "\" " + file).c_str(), "r");
  std::string text;
  char buffer[256];
  // The interpreter's timer signals may cut a read short; only the end of
  // the output ends it.
  for (;;) {
    const size_t n = fread(buffer, 1, sizeof buffer, out);
    text.append(buffer, n);
    if (n > 0) continue;
    if (!ferror(out) || errno != EINTR) break;
    // The error flag sticks to the stream until it is cleared; with it cleared, the next empty
    // read is judged on its own.
    clearerr(out);
  }
  pclose(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Gives an empty text when the parameter is absent and "invalid" when the document does not parse,
// so neither can pass for a width.
std::string ImageWidth(const std::string &document) {
  return XmlLint(document, "string(//parameter[@name='img_width']/value)");
}

class HostSide : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static bool loaded = false;
    // gtest calls this again when tests are repeated in one process, while the interpreter and the
    // double in it stay loaded. The flag is set before loading, so a failed load is not tried
    // again.
    if (loaded) return;
    loaded = true;
    int state = 0;
    rb_load_protect(rb_str_new_cstr(LumoTest::inBuild(LUMO_HOST_DOUBLE).c_str()), 0, &state);
    ASSERT_EQ(state, 0) << Text(rb_errinfo());
    RegisterHostValueClasses();
  }

  void SetUp() override {
    // Without the class handles the binding skips most host work. A fatal failure in SetUp keeps
    // gtest from running the test body at all.
    ASSERT_TRUE(RTEST(hostClasses.materialClass));
    // A copy by value. Tests that call SetUp again inside a loop replace it with the sun as it is
    // by then, so such a loop must not have changed the sun.
    keptSun_ = *DefaultSunLight;
    SceneMaterials::GetInstance()->Clear();
    // The new model drops stored records, host materials and keys in one go. Ruby globals are not
    // reset, so a snippet has to set those it reads.
    Ruby("HostLog.clear; UI.answers = []; LumoForSketchUp.entities = []; LumoForSketchUp.conversion = nil;"
         "Sketchup.active_model = Sketchup::Model.new");
  }

  void TearDown() override {
    *DefaultSunLight = keptSun_;
    // Settings that were read stay in the module's singleton and would otherwise show in the next
    // test's document.
    SkpModule::GetInstance().Options().Reset();
  }

private:
  SunLight keptSun_;
};

} // namespace host_integration_test

using namespace host_integration_test;

// A minor-6 record is read without any message box; the upgrade tests below use minor 5, for which
// the question is asked.
TEST_F(HostSide, StoredSettingsReadAndWriteTheSettingsDocument) {
  StoreSettings(VersionWord(6) + SettingsRecord(1024) + CollectionRecord({Layered(L"Brick")}));
  EXPECT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  EXPECT_EQ(RubyText("HostLog.of(:messagebox).size"), "0");
  EXPECT_EQ(CollectionNames(), std::vector<std::wstring>{L"Brick"});
  const std::string document = SettingsDocument();
  // rfind with position 0 can match only at the start, so this asks whether the document begins
  // with the tag.
  EXPECT_EQ(document.rfind("<Assets>\n", 0), 0u);
  EXPECT_EQ(ImageWidth(document), "1024");
  // The argument is not looked at.
  EXPECT_EQ(Text(RunModuleFunction([] { return SerializeToXml(); })), document);

  // Two kinds of "nothing read" are kept apart: nil when there is no model at all, false when an
  // object was given but holds no usable record. An empty Array counts as no record.
  EXPECT_EQ(ReadSettings(Qnil), Qnil);
  EXPECT_EQ(ReadSettings(Qfalse), Qnil);
  EXPECT_EQ(ReadSettingsOf("Sketchup::Model.new"), Qfalse);
  EXPECT_EQ(ReadSettingsOf("Sketchup::Model.new.tap { |m| m.store('" + std::string(kGuid) + "', 'serial_data', []) }"),
            Qfalse);
  EXPECT_EQ(ReadSettingsOf("Object.new"), Qfalse);

  // Nothing is written by this side.
  QuickArchive untouched(1);
  EXPECT_FALSE(SkpModule::GetInstance().Serialize(untouched));
  EXPECT_EQ(untouched.WritePosition(), 0u);
}

// A failed read shows the defaults, and leaves the collection and the
// default sun exactly as the read before left them.
TEST_F(HostSide, AFailedReadKeepsTheCollectionAndTheSun) {
  StoreSettings(VersionWord(6) + SettingsRecord(1024) + CollectionRecord({Layered(L"Brick")}));
  ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  // Taken after the good read: this is the state that each failed read below has to leave.
  const SceneMaterials::Contents before = SceneMaterials::GetInstance()->Snapshot();
  // The sun is compared by its serialized bytes, which covers all the fields it writes without
  // naming them here.
  const std::string sunBefore = RecordOf(*DefaultSunLight);

  SunLight otherSun(L"Other", L"{other}");
  // Unlike the kept sun, so a sun taken over from a failing record would change the bytes compared
  // below.
  otherSun.turbidity = 7.0f;
  SkyTexture sky;
  const std::string skyRecord = RecordOf(sky);
  const std::string stoneAndSun = CollectionRecord({Layered(L"Stone")}) + RecordOf(otherSun);
  // The records break at different places: at the version, in the materials, in the sun, or in the
  // sky after all the rest was readable. The later the break, the more has been read that must not
  // stick. The three-byte record needs its explicit length, because the literal begins with a NUL.
  struct Case {
    const char *what;
    std::string record;
  } cases[] = {
      {"minor 7", VersionWord(7) + SettingsRecord(1024) + CollectionRecord({Layered(L"Stone")})},
      {"major 1", VersionWord(6, 1) + SettingsRecord(1024) + CollectionRecord({Layered(L"Stone")})},
      {"minor 0", VersionWord(0) + SettingsRecord(1024)},
      {"sky cut short",
       VersionWord(4) + SettingsRecord(1024) + stoneAndSun + skyRecord.substr(0, skyRecord.size() - 3)},
      {"sun cut short", VersionWord(3) + SettingsRecord(1024) + stoneAndSun.substr(0, stoneAndSun.size() - 2)},
      {"materials cut short",
       VersionWord(2) + SettingsRecord(1024) + CollectionRecord({Layered(L"Stone")}).substr(0, 9)},
      {"three bytes", std::string("\0\0\6", 3)},
  };
  for (const Case &c : cases) {
    StoreSettings(c.record);
    EXPECT_EQ(ReadSettingsOf("Sketchup.active_model"), Qfalse) << c.what;
    // Most of these records hold a complete settings part with width 1024, yet the default 800
    // must show.
    EXPECT_EQ(ImageWidth(SettingsDocument()), "800") << c.what;
    const auto &names = SceneMaterials::GetInstance()->Names();
    // Fatal, because begin() is dereferenced next and an empty collection has nothing there.
    ASSERT_EQ(names.size(), 1u) << c.what;
    EXPECT_EQ(names.begin()->second, before.names.begin()->second) << c.what;
    EXPECT_EQ(SceneMaterials::GetInstance()->Uuids(), before.uuids) << c.what;
    EXPECT_EQ(RecordOf(*DefaultSunLight), sunBefore) << c.what;
    EXPECT_EQ(DefaultSunLight->name, kDefaultSunName) << c.what;
  }
}

// From a minor-3 record the default sun takes values such as the turbidity, but not the name or
// id: "Other" must not appear. Only the sun inside a sky record may rename it.
TEST_F(HostSide, TheDefaultSunKeepsItsNameUnlessASkyCarriesOne) {
  SunLight otherSun(L"Other", L"{other}");
  otherSun.turbidity = 7.0f;
  StoreSettings(VersionWord(3) + SettingsRecord(640) + CollectionRecord({}) + RecordOf(otherSun));
  ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  EXPECT_EQ(DefaultSunLight->name, kDefaultSunName);
  EXPECT_EQ(DefaultSunLight->id, kDefaultSunId);
  EXPECT_EQ(DefaultSunLight->turbidity, 7.0f);

  // A sky record carries a copy of the default sun of the scene that wrote it.
  const SunLight kept = *DefaultSunLight;
  // Renamed only while the sky is serialized and put back afterwards, so the name checked below
  // can have come only from the record.
  DefaultSunLight->name = L"SkySun";
  DefaultSunLight->id = L"{sky}";
  SkyTexture sky;
  const std::string skyRecord = RecordOf(sky);
  *DefaultSunLight = kept;
  StoreSettings(VersionWord(4) + SettingsRecord(640) + CollectionRecord({}) + RecordOf(otherSun) + skyRecord);
  ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  EXPECT_EQ(DefaultSunLight->name, L"SkySun");
  EXPECT_EQ(DefaultSunLight->id, L"{sky}");
  EXPECT_EQ(ImageWidth(SettingsDocument()), "640");
}

namespace host_integration_test {

// A minor-5 record of an older scene: Brick, named like a host material;
// Wood, linked to the host material WoodHost; the default material.
void StoreOlderScene() {
  auto wood = Linked(L"Wood", L"WoodHost", Layered(L"WoodInner", LUtils::Color(0.3f)));
  StoreSettings(VersionWord(5) + SettingsRecord(1024) +
                CollectionRecord({Layered(L"Brick", LUtils::Color(0.2f, 0.4f, 0.6f)), wood}, true));
}

// The host side for StoreOlderScene. "WoodHost" is the link's target, and "brick" takes the name
// of Brick, since host names are compared without case. The entities cover a key that names a
// scene material, a key that names nothing on an entity with a material of its own, and no key at
// all. An empty path stands for a model that was never saved.
void MakeOlderModel(const std::string &path) {
  // Passed through a global, because a path may hold an apostrophe, which would end a quoted
  // literal in the snippet.
  rb_gv_set("$path", rb_str_new_cstr(path.c_str()));
  // $e2 gets its material by setting the instance variable, which goes round the setter, and the
  // log is cleared last, so the effects that follow belong to the upgrade alone.
  Ruby(R"(
    model = Sketchup.active_model
    model.path = $path
    model.materials.add("WoodHost")
    model.materials.add("brick")
    $plain = model.materials.add("Plain")
    guid = ")" +
       std::string(kGuid) + R"("
    $e1 = Sketchup::Entity.new("e1").tap { |e| e.store(guid, "lumo_material", "Wood") }
    $e2 = Sketchup::Entity.new("e2").tap { |e| e.store(guid, "lumo_material", "Nothing") }
    $e2.instance_variable_set(:@material, $plain)
    $e3 = Sketchup::Entity.new("e3")
    LumoForSketchUp.entities = [$e1, $e2, $e3]
    HostLog.clear
  )");
}

} // namespace host_integration_test

TEST_F(HostSide, TheUpgradeBacksUpAndMovesMaterialsOntoHostMaterials) {
  // Blanks and an apostrophe in the folder name show whether the path survives both the copy and
  // the message box.
  const TempFolder folder("it's a folder");
  std::string model(10000, '\0');
  // Steps through all 256 byte values, NUL and newline included, and starts over every 256 bytes,
  // so a copy made in text mode or cut at a NUL would differ.
  for (size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>(i * 7 + 3);
  const std::string modelFile = folder.Write("scene.skp", model);
  // Occupies the first backup name, so the new backup has to take the one ending in _1.
  folder.Write("Unnamed_PloSR1_Upgrade_Backup.skp", "an older backup");
  StoreOlderScene();
  MakeOlderModel(modelFile);
  // The double gives these answers in order. 6 is the host's code for Yes, 7 the one for No.
  Ruby("UI.answers = [6]");

  ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  const std::string backup = folder.Path() + "/Unnamed_PloSR1_Upgrade_Backup_1.skp";
  // cmp returns 0 only for identical bytes. The quotes are needed for the blanks and the
  // apostrophe in the path.
  EXPECT_EQ(Shell("cmp -s \"" + modelFile + "\" \"" + backup + "\""), 0);
  EXPECT_EQ(folder.Read("Unnamed_PloSR1_Upgrade_Backup.skp"), "an older backup");
  // No temporary file is left beside them.
  EXPECT_EQ(EntriesIn(folder.Path()), 3);

  const std::string effects = Effects();
  std::istringstream lines(effects);
  std::vector<std::string> calls;
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  // Fatal, because calls is indexed up to 2 and read at its back below.
  ASSERT_GE(calls.size(), 4u) << effects;
  // The last value is the kind of box: 4 asks yes or no, 0 only tells. The backup is made and
  // reported before the operation starts.
  EXPECT_EQ(calls[0], "[\"UI\", :messagebox, \"" + std::string(kQuestion) + "\", 4]");
  EXPECT_EQ(calls[1], "[\"UI\", :messagebox, \"We have backed up this file to '" + backup +
                          "' in case you are unhappy with the file upgrade changes\", 0]");
  EXPECT_EQ(calls[2], "[\"model\", :start_operation, \"Plo Scene Upgrade\"]");
  // The commit must come last, so that all changes to the host fall into one operation that the
  // user can undo.
  EXPECT_EQ(calls.back(), "[\"model\", :commit_operation]");
  EXPECT_EQ(effects.find("abort_operation"), std::string::npos);

  // Entities: the key goes; a key naming an upgraded material gives its host material.
  EXPECT_EQ(RubyText("$e1.material&.label"), "WoodHost");
  // The key named no material: it is removed, and the entity keeps the very same material object.
  EXPECT_EQ(RubyText("$e2.material.equal?($plain)"), "true");
  EXPECT_EQ(RubyText("[$e1, $e2, $e3].map { |e| e.stored_keys('" + std::string(kGuid) + "') }"), "[[], [], []]");

  // The linked material is on its host material; Brick took the next free
  // name, in the collection and as a new host material; the default
  // material stays a scene material only.
  EXPECT_EQ(CollectionNames(), (std::vector<std::wstring>{L"Brick1", L"Default_Lumo_Material", L"WoodHost"}));
  // Composes a Ruby expression that gives the name key, the type key and the stored size modulo
  // 4096. The remainder is 0 because whole archive blocks are stored.
  const std::string keys = "%w[lumo_material_name lumo_material_type].map { |k| m.stored('" + std::string(kGuid) +
                           "', k) } + [m.stored('" + std::string(kGuid) + "', 'lumo_material').size % 4096]";
  EXPECT_EQ(RubyText("m = Sketchup.active_model.materials['WoodHost']; " + keys), "[\"WoodHost\", 1, 0]");
  EXPECT_EQ(RubyText("m = Sketchup.active_model.materials['Brick1']; " + keys), "[\"Brick1\", 1, 0]");
  // The host's own "brick" stays as it was; the new material is added after the existing ones.
  EXPECT_EQ(RubyText("Sketchup.active_model.materials.to_a.map(&:name)"),
            "[\"WoodHost\", \"brick\", \"Plain\", \"Brick1\"]");
  // Brick1 shows its diffuse colour, evaluated by the host scripts.
  EXPECT_EQ(RubyText("Sketchup.active_model.materials['Brick1'].rgb"), "[51, 102, 153]");
  EXPECT_NE(effects.find("[\"LumoForSketchUp\", :evaluate_material, \"Brick1\"]"), std::string::npos);
}

// Wood links to the host material WoodHost, and a later scene material is
// itself named WoodHost: the host material takes the linked material, the
// other one moves to a name of its own, on a host material of its own.
TEST_F(HostSide, AHostNameThatALaterSceneMaterialHasGoesToTheLinkedMaterial) {
  const TempFolder folder;
  auto wood = Linked(L"Wood", L"WoodHost", Layered(L"WoodInner", LUtils::Color(0.3f)));
  // The other material is told apart by its second layer.
  auto other = Layered(L"WoodHost", LUtils::Color(0.2f, 0.4f, 0.6f));
  // Takes the one layer of a throwaway material, which leaves two layers here against one in the
  // linked material.
  other->layers.push_back(Layered(L"Second")->layers.front());
  StoreSettings(VersionWord(5) + SettingsRecord(1024) + CollectionRecord({wood, other}, true));
  MakeOlderModel(folder.Write("scene.skp", "model"));
  Ruby("UI.answers = [6]");
  ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  EXPECT_EQ(CollectionNames(), (std::vector<std::wstring>{L"Default_Lumo_Material", L"WoodHost", L"WoodHost1"}));
  // -1 stands for a missing material or one of another kind, so it cannot be mistaken for a
  // material with no layers.
  const auto layersOf = [](const wchar_t *name) {
    const auto m = std::dynamic_pointer_cast<MaterialLayeredBRDF>(SceneMaterials::GetInstance()->FindByName(name));
    return m ? int(m->layers.size()) : -1;
  };
  EXPECT_EQ(layersOf(L"WoodHost"), 1) << "the linked material";
  EXPECT_EQ(layersOf(L"WoodHost1"), 2);
  // WoodHost1 carries the record of its scene material (at the head of its
  // stored bytes), WoodHost not that one (its own was stored before the
  // host's colour came over).
  const auto carries = [](const char *host, const wchar_t *name) {
    const std::string record = RecordOf(*SceneMaterials::GetInstance()->FindByName(name));
    std::string bytes;
    // Writes the bytes as numbers with ", " between them, which is how Ruby shows an Array of
    // Integers, so the two texts can be compared directly.
    for (unsigned char c : record) bytes += (bytes.empty() ? "" : ", ") + std::to_string(int(c));
    return RubyText("Sketchup.active_model.materials['" + std::string(host) + "'].stored('" + std::string(kGuid) +
                    "', 'lumo_material')[0, " + std::to_string(record.size()) + "]") == "[" + bytes + "]";
  };
  EXPECT_TRUE(carries("WoodHost1", L"WoodHost1"));
  EXPECT_FALSE(carries("WoodHost", L"WoodHost1"));
  EXPECT_EQ(RubyText("Sketchup.active_model.materials['WoodHost1'].rgb"), "[51, 102, 153]");
  EXPECT_EQ(RubyText("$e1.material&.label"), "WoodHost");
}

// The upgrade goes on only for an Integer 6; a No, a raise from the box and the String '6' all end
// it. When the model has no path, or its path is a folder, no backup can be made and a second
// question follows, which takes the second answer.
TEST_F(HostSide, TheUpgradeAsksFirstAndEndsOnNo) {
  struct Case {
    const char *what;
    const char *path;
    const char *answers;
    std::vector<std::string> effects;
  } cases[] = {
      {"No", "FILE", "[7]", {std::string("[\"UI\", :messagebox, \"") + kQuestion + "\", 4]"}},
      {"closed", "FILE", "[:raise]", {std::string("[\"UI\", :messagebox, \"") + kQuestion + "\", 4]"}},
      {"a String", "FILE", "['6']", {std::string("[\"UI\", :messagebox, \"") + kQuestion + "\", 4]"}},
      {"never saved, then No",
       "",
       "[6, 7]",
       {std::string("[\"UI\", :messagebox, \"") + kQuestion + "\", 4]",
        std::string("[\"UI\", :messagebox, \"") + kBackupFailed + "\", 4]"}},
      {"a folder, then No",
       "DIR",
       "[6, 7]",
       {std::string("[\"UI\", :messagebox, \"") + kQuestion + "\", 4]",
        std::string("[\"UI\", :messagebox, \"") + kBackupFailed + "\", 4]"}},
  };
  for (const Case &c : cases) {
    // Run again for each case, so that the model, the log, the answers and the collection start
    // fresh.
    SetUp();
    const TempFolder folder;
    const std::string file = folder.Write("scene.skp", "model");
    // FILE and DIR are placeholders, since the temporary folder exists only inside the loop; any
    // other text is used as the path itself.
    const std::string which = c.path;
    const std::string path = which == "FILE" ? file : which == "DIR" ? folder.Path() : which;
    StoreOlderScene();
    MakeOlderModel(path);
    Ruby(std::string("UI.answers = ") + c.answers);
    // Declining the upgrade does not fail the read: the settings and materials are still taken.
    ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue) << c.what;
    std::string expected;
    for (const std::string &e : c.effects) expected += (expected.empty() ? "" : "\n") + e;
    EXPECT_EQ(Effects(), expected) << c.what;
    // Only scene.skp, so no backup and no temporary file was left.
    EXPECT_EQ(EntriesIn(folder.Path()), 1) << c.what;
    // The names are those of the record; Wood has not been moved onto WoodHost.
    EXPECT_EQ(CollectionNames(), (std::vector<std::wstring>{L"Brick", L"Default_Lumo_Material", L"Wood"})) << c.what;
  }
}

TEST_F(HostSide, WithoutABackupTheUserMayGoOnAnyway) {
  StoreOlderScene();
  MakeOlderModel("");
  // The first 6 agrees to the upgrade, the second to going on without a backup.
  Ruby("UI.answers = [6, 6]");
  ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  const std::string effects = Effects();
  EXPECT_NE(effects.find(kBackupFailed), std::string::npos);
  EXPECT_NE(effects.find(":commit_operation"), std::string::npos);
}

// Covers a failure at each stage. A refused start ends the upgrade before anything is added, and
// there is nothing to abort. A refused commit is followed by an abort. A key that is a Symbol
// fails in the middle, so the commit is not reached and only the abort shows.
TEST_F(HostSide, AnUpgradeThatFailsIsAborted) {
  struct Case {
    const char *what;
    std::string setup;
    // These say whether the call appears in the log, not whether it succeeded.
    bool started, committed, aborted;
  } cases[] = {
      {"not started", "Sketchup.active_model.start_answer = false", true, false, false},
      {"not committed", "Sketchup.active_model.commit_answer = nil", true, true, true},
      {"a key that is no text", "$e3.store('" + std::string(kGuid) + "', 'lumo_material', :wood)", true, false, true},
  };
  for (const Case &c : cases) {
    SetUp();
    const TempFolder folder;
    StoreOlderScene();
    MakeOlderModel(folder.Write("scene.skp", "model"));
    // The setup comes after MakeOlderModel, since it changes the model and the entity $e3 made
    // there.
    Ruby("UI.answers = [6];" + c.setup);
    ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue) << c.what;
    const std::string effects = Effects();
    EXPECT_EQ(effects.find(":start_operation") != std::string::npos, c.started) << c.what;
    EXPECT_EQ(effects.find(":commit_operation") != std::string::npos, c.committed) << c.what;
    EXPECT_EQ(effects.find(":abort_operation") != std::string::npos, c.aborted) << c.what;
    if (!c.committed && !c.aborted) {
      EXPECT_NE(effects.find("Failed to start operation for Plo Scene Upgrade"), std::string::npos) << effects;
      EXPECT_EQ(effects.find(":add"), std::string::npos) << effects;
    }
  }
}

TEST_F(HostSide, MessageBoxesGetTheTextUnchanged) {
  // Quotes, backslashes and #{x} would each be altered if the text were pasted into Ruby source,
  // so this shows that it is handed over as a value.
  const std::string text = "It's C:\\Models\\a \"b\" \\' #{x}";
  ShowMessage(text);
  // One answer per question: the Integer 6 is Yes, while 6.0 is no Integer and counts as No, like
  // 7.
  Ruby("UI.answers = [6, 6.0, 7]");
  EXPECT_TRUE(AskYesNo(text));
  EXPECT_FALSE(AskYesNo(text));
  EXPECT_FALSE(AskYesNo(text));
  // uniq leaves one entry when all four boxes got the same text. The expected side is inspected as
  // an Array too, so both carry the same escapes.
  EXPECT_EQ(RubyText("HostLog.of(:messagebox).map { |c| c[2] }.uniq"),
            Text(rb_inspect(rb_ary_new_from_args(1, rb_str_new_cstr(text.c_str())))));
  EXPECT_EQ(RubyText("HostLog.of(:messagebox).map(&:last)"), "[0, 4, 4, 4]");

  // Without MB_YESNO, or without UI, the answer is No and nothing is shown.
  Ruby("HostLog.clear; $kept = Object.send(:remove_const, :MB_YESNO)");
  EXPECT_FALSE(AskYesNo(text));
  // $kept is used again: MB_YESNO gets its value back before the global takes UI. Both constants
  // must be restored, or later tests in this process would find no message box.
  Ruby("MB_YESNO = $kept; $kept = Object.send(:remove_const, :UI)");
  EXPECT_FALSE(AskYesNo(text));
  ShowMessage(text);
  Ruby("UI = $kept");
  EXPECT_EQ(RubyText("HostLog.calls.size"), "0");
}

TEST_F(HostSide, UniqueHostMaterialNames) {
  auto collection = SceneMaterials::GetInstance();
  collection->AddMaterial(Layered(L"Brick"));
  collection->AddMaterial(Layered(L"Brick3"));
  // The second host material is named X but displayed as BRICK1, which makes Brick1 a taken name
  // as well.
  Ruby("m = Sketchup.active_model.materials; m.add('brick'); m.add('X').display_name = 'BRICK1'");
  struct Case {
    const wchar_t *name, *unique;
  } cases[] = {{L"Brick", L"Brick2"}, {L"Brick3", L"Brick2"}, {L"Stone", L"Stone"}, {L"brick", L"brick2"}};
  // Brick and Brick1 are taken on the host, so Brick becomes Brick2. Brick3 is taken in the
  // collection; its number is dropped and counting starts afresh, which also gives Brick2. Stone
  // is free and stays as it is. The caller's spelling is kept, as brick2 shows.
  for (const Case &c : cases) EXPECT_EQ(MakeUniqueHostMaterialName(c.name), c.unique) << c.name;
  EXPECT_FALSE(IsHostMaterialNameFree(L"BRICK"));
  EXPECT_FALSE(IsHostMaterialNameFree(L"brick1"));
  // Only the host's names are asked here, so Brick3 counts as free although the collection has it.
  EXPECT_TRUE(IsHostMaterialNameFree(L"Brick3"));

  // Without the host's materials every name counts as taken, and the search
  // stops at once.
  Ruby("Sketchup.active_model.materials = nil");
  EXPECT_FALSE(IsHostMaterialNameFree(L"Stone"));
  EXPECT_EQ(MakeUniqueHostMaterialName(L"Brick"), L"Brick");
  Ruby("Sketchup.active_model = nil");
  EXPECT_EQ(MakeUniqueHostMaterialName(L"Brick3"), L"Brick3");
}

TEST_F(HostSide, AnUpgradeWithoutHostMaterialsEnds) {
  const TempFolder folder;
  StoreOlderScene();
  MakeOlderModel(folder.Write("scene.skp", "model"));
  Ruby("UI.answers = [6]; Sketchup.active_model.materials = nil");
  ASSERT_EQ(ReadSettingsOf("Sketchup.active_model"), Qtrue);
  EXPECT_NE(Effects().find(":commit_operation"), std::string::npos);
  // Wood still takes the name of the host material it links to, while Brick keeps its own because
  // no free name can be found without host materials.
  EXPECT_EQ(CollectionNames(), (std::vector<std::wstring>{L"Brick", L"Default_Lumo_Material", L"WoodHost"}));
}

namespace host_integration_test {

// Call this before HostLog.clear when a test compares effects, so that the setup cannot show among
// them.
RubyValueHolder HostMaterial(const char *name) {
  return RubyValueHolder(Ruby(std::string("Sketchup.active_model.materials.add('") + name + "')"));
}

std::string Stored(const RubyValueHolder &host, const char *key) {
  // The material stays in $host after the call, and later snippets of the same test read it there.
  rb_gv_set("$host", host.Get());
  return RubyText(std::string("$host.stored('") + kGuid + "', '" + key + "')");
}

// rb_funcall can raise, so this may run only under rb_protect; an unprotected raise would jump
// past C++ destructors.
VALUE ConvertStored(VALUE host) {
  const VALUE bytes =
      rb_funcall(host, rb_intern("stored"), 2, rb_str_new_cstr(kGuid), rb_str_new_cstr("lumo_material"));
  const VALUE kind =
      rb_funcall(host, rb_intern("stored"), 2, rb_str_new_cstr(kGuid), rb_str_new_cstr("lumo_material_type"));
  return RunModuleFunction([bytes, kind] { return ConvertMaterial(bytes, kind); });
}

} // namespace host_integration_test

TEST_F(HostSide, StoringASceneMaterialOnAHostMaterial) {
  auto brick = Layered(L"Brick", LUtils::Color(0.2f, 0.4f, 0.6f));
  // A transparency above 1, to show that the opacity made from it is clamped at 0 and does not
  // turn negative.
  static_cast<Diffuse_BRDF &>(*brick->layers[0]).transparency = LUtils::Color(1.5f, 0.0f, 0.0f);
  SceneMaterials::GetInstance()->AddMaterial(brick);
  SkpMaterialEditor &editor = SkpMaterialEditor::GetInstance();
  const RubyValueHolder host = HostMaterial("h");
  Ruby("HostLog.clear");

  // An unknown scene material and a nil host are both refused before anything is written.
  EXPECT_FALSE(editor.StoreOnHostMaterial(host, L"Nope", true));
  EXPECT_FALSE(editor.StoreOnHostMaterial(RubyValueHolder(Qnil), L"Brick", true));
  EXPECT_EQ(Effects(), "");

  // The collection is searched without regard to case, and its own spelling, Brick, is what gets
  // stored. With false only the three keys are written, and the look of the host material stays.
  ASSERT_TRUE(editor.StoreOnHostMaterial(host, L"BRICK", false));
  EXPECT_EQ(Effects(), "[\"dictionary\", :[]=, \"lumo_material_name\", \"Brick\"]\n"
                       "[\"dictionary\", :[]=, \"lumo_material_type\", 1]\n"
                       "[\"dictionary\", :[]=, \"lumo_material\", \"4096 values\"]");
  EXPECT_EQ(Stored(host, "lumo_material_name"), "Brick");
  // Every byte of the archive's block: the record, then zeros.
  QuickArchive written(1);
  ASSERT_TRUE(brick->Serialize(written));
  // The length of the record itself; the bytes behind it in the block must all be zero.
  rb_gv_set("$n", INT2FIX(written.WritePosition()));
  EXPECT_EQ(RubyText("b = $host.stored('" + std::string(kGuid) + "', 'lumo_material'); [b.size, b.drop($n).uniq]"),
            "[4096, [0]]");
  EXPECT_EQ(RubyText("$host.stored('" + std::string(kGuid) + "', 'lumo_material').take($n)"),
            Text(rb_inspect(ByteArray(Written(written)))));
  int state = 0;
  const VALUE xml = rb_protect(ConvertStored, host.Get(), &state);
  ASSERT_EQ(state, 0);
  // The stored bytes, read back and turned into XML, must give the same text as the material in
  // memory.
  EXPECT_EQ(Text(xml), WideToUtf8(MaterialToXmlText(brick)));

  // Evaluated: colour, no image, opacity the mean of 1 - transparency
  // (clamped at 0): (0 + 1 + 1) / 3.
  Ruby("HostLog.clear");
  ASSERT_TRUE(editor.StoreOnHostMaterial(host, L"Brick", true));
  EXPECT_EQ(RubyText("HostLog.of(:color=).map(&:last) + HostLog.of(:texture=).map(&:last)"), "[[51, 102, 153], nil]");
  // Compared inside Ruby, which avoids depending on how many digits of 2/3 get printed.
  EXPECT_EQ(RubyText("HostLog.of(:alpha=).map(&:last) == [2.0 / 3]"), "true");
  EXPECT_EQ(RubyText("HostLog.of(:evaluate_material).map(&:last)"), "[\"h\"]");
  // Equal in all three channels, so the opacity is exactly 1 - 0.5 = 0.5.
  static_cast<Diffuse_BRDF &>(*brick->layers[0]).transparency = LUtils::Color(0.5f);
  Ruby("HostLog.clear");
  editor.EvaluateMaterial(brick, host);
  EXPECT_EQ(RubyText("HostLog.of(:alpha=).map(&:last)"), "[0.5]");
}

TEST_F(HostSide, FindingListingAndDeletingHostMaterials) {
  auto brick = Layered(L"Brick");
  SceneMaterials::GetInstance()->AddMaterial(brick);
  const RubyValueHolder a = HostMaterial("a"), b = HostMaterial("b"), c = HostMaterial("c");
  // b alone gets the three keys, with the name in other letters than the collection's, so finding
  // and deleting both have to ignore case.
  Ruby("$b = Sketchup.active_model.materials['b']; $b.store('" + std::string(kGuid) +
       "', 'lumo_material_name', 'BRICK'); $b.store('" + kGuid + "', 'lumo_material', [1]); $b.store('" + kGuid +
       "', 'lumo_material_type', 1)");
  EXPECT_EQ(SkpMaterialEditor::FindHostMaterialFor(brick).Get(), b.Get());
  EXPECT_EQ(SkpMaterialEditor::FindHostMaterialFor(Layered(L"Stone")).Get(), Qnil);
  const RubyValueHolder list = SkpMaterialEditor::HostMaterialList();
  // Fatal, since the entries are read by index next; the list must keep the host's order.
  ASSERT_EQ(RARRAY_LEN(list.Get()), 3);
  EXPECT_EQ(rb_ary_entry(list.Get(), 0), a.Get());
  EXPECT_EQ(rb_ary_entry(list.Get(), 2), c.Get());

  EXPECT_FALSE(SkpMaterialEditor::DeleteMaterial(L"Stone"));
  Ruby("HostLog.clear");
  // One call removes the scene material, clears the keys and has the host delete its material; a
  // and c remain.
  EXPECT_TRUE(SkpMaterialEditor::DeleteMaterial(L"brick"));
  EXPECT_TRUE(CollectionNames().empty());
  EXPECT_EQ(RubyText("$b.stored_keys('" + std::string(kGuid) + "')"), "[]");
  EXPECT_EQ(RubyText("HostLog.of(:hack_delete_skp_material).map(&:last)"), "[\"b\"]");
  EXPECT_EQ(RubyText("Sketchup.active_model.materials.count"), "2");
  // False means that nothing was cleared, for nil as well as for a material that has none of the
  // keys.
  EXPECT_FALSE(SkpMaterialEditor::ClearHostMaterialKeys(RubyValueHolder(Qnil)));
  EXPECT_FALSE(SkpMaterialEditor::ClearHostMaterialKeys(a));

  Ruby("Sketchup.active_model = nil");
  EXPECT_EQ(SkpMaterialEditor::HostMaterials().Get(), Qnil);
  // Without a model the list is an empty Array and not nil, so a caller can loop over it without a
  // check.
  EXPECT_EQ(RARRAY_LEN(SkpMaterialEditor::HostMaterialList().Get()), 0);
  EXPECT_EQ(SkpMaterialEditor::AddHostMaterial(L"New").Get(), Qnil);
}

TEST_F(HostSide, HostTexturesAreReplacedOnlyByAnotherFileName) {
  const RubyValueHolder host = HostMaterial("h");
  struct Case {
    VALUE file;
    const char *logged;
  } cases[] = {{rb_str_new_cstr("/new/brick.png"), "[]"},
               {rb_str_new_cstr("D:/x/BRICK.png"), "[]"},
               {INT2FIX(5), "[]"},
               {rb_str_new_cstr("/new/stone.png"), "[\"/new/stone.png\"]"},
               {Qnil, "[nil]"}};
  for (const Case &c : cases) {
    // Sets the old texture anew for each case through the instance variable, so that this step
    // does not appear as a logged texture= call.
    Ruby("HostLog.clear; Sketchup.active_model.materials['h'].instance_variable_set(:@texture, "
         "Sketchup::Texture.new('C:\\\\old\\\\Brick.PNG'))");
    SkpMaterialEditor::SetHostMaterialTexture(host, c.file);
    EXPECT_EQ(RubyText("HostLog.of(:texture=).map(&:last)"), c.logged) << Text(rb_inspect(c.file));
  }
  // Only host materials.
  Ruby("HostLog.clear");
  SkpMaterialEditor::SetHostMaterialTexture(RubyValueHolder(Ruby("Sketchup::Entity.new('e')")), Qnil);
  EXPECT_EQ(Effects(), "");
}

TEST_F(HostSide, UnwrappingLinkedMaterials) {
  auto inner = Layered(L"Inner");
  inner->layers[0]->flag_b = true;
  auto bump = std::make_shared<MaterialBump>();
  bump->base_mtl = Linked(L"L", L"Host", inner);
  // The bump material stays the outer one and gets the link's inner material as its base. The flag
  // set on the inner layer is cleared on the way.
  EXPECT_EQ(SkpMaterialEditor::UnwrapLinkedMaterial(bump), bump);
  EXPECT_EQ(bump->base_mtl, inner);
  EXPECT_FALSE(inner->layers[0]->flag_b);

  auto linked = Linked(L"Outer", L"Host", Layered(L"In"));
  const auto unwrapped = SkpMaterialEditor::UnwrapLinkedMaterial(linked);
  EXPECT_EQ(unwrapped, linked->linked_material);
  // The inner material takes the name of the link it replaces, so the scene material can still be
  // found under that name.
  EXPECT_EQ(unwrapped->name, L"Outer");

  auto blend = std::make_shared<MaterialAngleBlend>();
  blend->mtl_one = Linked(L"A", L"HostA", Layered(L"a"));
  blend->mtl_two = Linked(L"B", L"HostB", Layered(L"b"));
  // The result is null with two linked parts, and with one of them replaced by a plain material it
  // is still null.
  EXPECT_EQ(SkpMaterialEditor::UnwrapLinkedMaterial(blend), nullptr);
  blend->mtl_two = Layered(L"b");
  // An angle blend cannot take a base material.
  EXPECT_EQ(SkpMaterialEditor::UnwrapLinkedMaterial(blend), nullptr);
  auto plain = Layered(L"Plain");
  // With no link in it, a material comes back as the same object.
  EXPECT_EQ(SkpMaterialEditor::UnwrapLinkedMaterial(plain), plain);
  EXPECT_EQ(SkpMaterialEditor::UnwrapLinkedMaterial(nullptr), nullptr);
}

TEST_F(HostSide, EvaluatingSkipsLinkedTreesAndRefreshesReferrers) {
  SkpMaterialEditor &editor = SkpMaterialEditor::GetInstance();
  const RubyValueHolder host = HostMaterial("h");
  Ruby("HostLog.clear");
  // Neither a linked material nor a null one touches the host material, so no effect may be
  // logged.
  editor.EvaluateMaterial(Linked(L"L", L"Host", Layered(L"In")), host);
  editor.EvaluateMaterial(nullptr, host);
  EXPECT_EQ(Effects(), "");

  auto collection = SceneMaterials::GetInstance();
  auto stone = Layered(L"Stone");
  collection->AddMaterial(stone);
  auto reference = std::make_shared<MaterialReference>();
  reference->name = L"StoneRef";
  // The reference points by uuid, which is looked up in the collection, so Stone must be added
  // first.
  reference->ref_uuid = collection->UuidOfName(L"Stone");
  collection->AddMaterial(reference);
  const RubyValueHolder refHost = HostMaterial("r");
  rb_gv_set("$r", refHost.Get());
  Ruby("$r.store('" + std::string(kGuid) + "', 'lumo_material_name', 'StoneRef'); HostLog.clear");
  editor.EvaluateMaterial(stone, host);
  // Evaluating Stone on h also refreshes the host material of StoneRef. That one is logged twice
  // for its single referrer, and the count is fixed here.
  EXPECT_EQ(RubyText("HostLog.of(:evaluate_material).map(&:last)"), "[\"h\", \"r\", \"r\"]");
}

TEST_F(HostSide, TakingTheHostMaterialsBasicLook) {
  SkpMaterialEditor &editor = SkpMaterialEditor::GetInstance();
  const RubyValueHolder host = HostMaterial("h");
  Ruby("m = Sketchup.active_model.materials['h']; m.color = [255, 0, 0]; m.alpha = 0.25");
  auto material = Layered(L"M");
  auto second = std::make_shared<Diffuse_BRDF>();
  // Marks the layer that follows the host material. The unmarked first layer must keep its colour
  // of 0.5.
  second->flag_b = true;
  auto checker = CreateTexture(TextureKind::Checker);
  second->color_tex = checker;
  material->layers.push_back(second);
  const auto &first = static_cast<Diffuse_BRDF &>(*material->layers[0]);

  editor.UpdateFromHostMaterial(material, host);
  EXPECT_EQ(second->color, LUtils::Color(1.0f, 0.0f, 0.0f));
  // Transparency is 1 - alpha: 1 - 0.25 = 0.75.
  EXPECT_EQ(second->transparency, LUtils::Color(0.75f));
  EXPECT_EQ(second->color_tex, checker) << "a texture of the user's own stays";
  EXPECT_EQ(first.color, LUtils::Color(0.5f));

  // An image on the host material: the layer takes a bitmap texture of it
  // through mapping channel 1.
  Ruby("Sketchup.active_model.materials['h'].texture = '/maps/wood.png'");
  editor.SetBasicLumoMaterial(second, host);
  ASSERT_TRUE(second->color_tex && second->color_tex->GetKind() == TextureKind::Bitmap);
  const auto &bitmap = static_cast<const BitmapTexture &>(*second->color_tex);
  EXPECT_EQ(static_cast<const BitmapBuffer &>(*bitmap.bitmap).file, L"/maps/wood.png");
  EXPECT_EQ(static_cast<const GenChannelUVW &>(*bitmap.uvwgen).uvw_channel, 1);
  // A plain colour again drops that image.
  Ruby("Sketchup.active_model.materials['h'].texture = nil");
  editor.SetBasicLumoMaterial(second, host);
  // The bitmap came from the host material, so it goes when the host has no image, unlike the
  // checker texture above, which stayed.
  EXPECT_EQ(second->color_tex, nullptr);

  // Makes the double's conversion fail: the layer must keep its colour, and exactly one warning is
  // expected.
  Ruby("LumoForSketchUp.conversion = false; HostLog.clear");
  second->color = LUtils::Color(0.1f);
  editor.SetBasicLumoMaterial(second, host);
  EXPECT_EQ(second->color, LUtils::Color(0.1f));
  EXPECT_EQ(RubyText("HostLog.of(:warn).map(&:last).map { |w| w.include?(\"[SkpMaterialEditor::SetBasicLumoMaterial] - "
                     "failed to convert sketchup material to our representation\\n\") }"),
            "[true]");
}

TEST_F(HostSide, MaterialValuesBecomeLayeredMaterials) {
  // Kept in a global, so the object stays reachable while C++ code changes it and snippets read
  // it.
  rb_gv_set("$v", Ruby("v = LumoForSketchUp::Material.new; v.color = LumoForSketchUp::Color.new(0.5, 0.25, 1.0);"
                       "v.use_alpha = true; v.alpha = 0.25; v.texture = '/maps/t.png'; v.type = 2; v"));
  const VALUE value = rb_gv_get("$v");
  // Must come out as flag_b of the diffuse layer in both materials.
  MaterialValueOf(value)->secondFlag = true;
  std::shared_ptr<BaseMaterial> pair[2];
  // Fills two materials that differ in the mapping channel of the image: 3 + 1 + 0 = 4 for the
  // first and 3 + 1 + 1 = 5 for the second.
  ASSERT_TRUE(MaterialFromRubyValue(value, pair, 3));
  for (int i = 0; i < 2; ++i) {
    // Fatal checks on kind and count guard the static_casts and the indexes that follow.
    ASSERT_EQ(pair[i]->GetKind(), MaterialKind::LayeredBRDF);
    const auto &layers = static_cast<const MaterialLayeredBRDF &>(*pair[i]).layers;
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]->GetKind(), BRDFKind::Mirror);
    EXPECT_EQ(layers[0]->name, L"Reflection");
    EXPECT_EQ(static_cast<const Mirror_BRDF &>(*layers[0]).reflection, LUtils::Color(0.0f));
    const auto &diffuse = static_cast<const Diffuse_BRDF &>(*layers[1]);
    EXPECT_EQ(diffuse.name, L"Diffuse");
    EXPECT_EQ(diffuse.color, LUtils::Color(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(diffuse.transparency, LUtils::Color(0.75f));
    EXPECT_TRUE(diffuse.flag_b);
    const auto &glass = static_cast<const Glass_BRDF &>(*layers[2]);
    EXPECT_EQ(glass.name, L"Refraction");
    EXPECT_EQ(glass.color, LUtils::Color(1.0f));
    EXPECT_EQ(glass.affect_shadows, 1);
    EXPECT_EQ(glass.affect_alpha, 1);
    // With alpha in use the image is not taken alone but blended with the plain colour, which sits
    // in the second slot of the blend.
    ASSERT_TRUE(diffuse.color_tex && diffuse.color_tex->GetKind() == TextureKind::Blend);
    const auto &blend = static_cast<const BlendTexture &>(*diffuse.color_tex);
    const auto &image = static_cast<const BitmapTexture &>(*blend.color_a);
    EXPECT_EQ(static_cast<const GenChannelUVW &>(*image.uvwgen).uvw_channel, 3 + 1 + i);
    EXPECT_EQ(static_cast<const BitmapBuffer &>(*image.bitmap).file, L"/maps/t.png");
    EXPECT_EQ(static_cast<const AColorTexture &>(*blend.color_b).color.color, LUtils::Color(0.5f, 0.25f, 1.0f));
  }
  // The second flag is not compared.
  EXPECT_EQ(RubyText("w = $v.dup; w.send(:initialize); w.color = $v.color; w.use_alpha = true; w.alpha = 0.25;"
                     "w.texture = '/MAPS/T.PNG'; w.type = 2; $v.is_equal?(w)"),
            "true");
  // The alpha of 0.25 and the texture path are still set on the value. Even so the transparency
  // must be 0 and the diffuse layer must carry no texture, and type 0 leaves out the mirror and
  // glass layers.
  Ruby("$v.use_alpha = false; $v.type = 0");
  ASSERT_TRUE(MaterialFromRubyValue(value, pair, 0));
  const auto &layers = static_cast<const MaterialLayeredBRDF &>(*pair[0]).layers;
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(static_cast<const Diffuse_BRDF &>(*layers[0]).color_tex, nullptr);
  EXPECT_EQ(static_cast<const Diffuse_BRDF &>(*layers[0]).transparency, LUtils::Color(0.0f));

  std::shared_ptr<BaseMaterial> untouched[2];
  EXPECT_FALSE(MaterialFromRubyValue(Ruby("LumoForSketchUp::Color.new"), untouched, 0));
  EXPECT_FALSE(MaterialFromRubyValue(Qnil, untouched, 0));
  // A refused value must leave the caller's pointers as they were.
  EXPECT_EQ(untouched[0], nullptr);
}

TEST_F(HostSide, HostValueFunctions) {
  LUtils::Color color(0.5f);
  EXPECT_FALSE(GetRubyColorValue(Qnil, color));
  EXPECT_FALSE(GetRubyColorValue(Ruby("Sketchup::Color.new(1, 2, 3)"), color));
  // An object made by allocate has the right class but was not initialized, and is refused like a
  // value of a foreign class.
  EXPECT_FALSE(GetRubyColorValue(Ruby("Class.new(LumoForSketchUp::Color).allocate"), color));
  EXPECT_EQ(color, LUtils::Color(0.5f));
  // Integers are scaled from 0..255 to 0..1, so 51 gives 0.2; the Float 0.5 in the test above was
  // taken as it is.
  EXPECT_TRUE(GetRubyColorValue(Ruby("LumoForSketchUp::Color.new(255, 0, 51)"), color));
  EXPECT_EQ(color, LUtils::Color(1.0f, 0.0f, 0.2f));

  // t on the left: t's offset is added to its matrix times the other's.
  LUtils::Transform t(LUtils::Matrix(LUtils::Vector(1, 0, 0), LUtils::Vector(0, 1, 0), LUtils::Vector(0, 0, 1)),
                      LUtils::Vector(1, 0, 0));
  EXPECT_FALSE(ApplyRubyTransform(Ruby("Geom::Transformation.new"), t));
  ASSERT_TRUE(ApplyRubyTransform(Ruby("LumoForSketchUp::Transform.new([2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,3,1])"), t));
  EXPECT_EQ(t.m.f[0], LUtils::Vector(2, 0, 0));
  // (1, 0, 0) plus the identity times (0, 0, 3) gives (1, 0, 3). In the opposite order the scale
  // by 2 would reach t's offset and give x = 2.
  EXPECT_EQ(t.offs, LUtils::Vector(1, 0, 3));
  LUtils::Transform copy;
  EXPECT_TRUE(RubyToTransform(Ruby("LumoForSketchUp::Transform.new"), copy));
  EXPECT_EQ(copy, LUtils::Transform(1));

  // Transform#to_a makes its Array with Array.new(12).
  EXPECT_EQ(RubyText(R"(
    t = LumoForSketchUp::Transform.new
    Array.define_singleton_method(:new) { |*| raise "no arrays" }
    begin
      t.to_a
    rescue RuntimeError => e
      e.message
    ensure
      Array.singleton_class.remove_method(:new)
    end
  )"),
            "failed to create array - LumoForSketchUp::Transform#to_a");
  // Works again once the singleton method is removed, so the replaced Array.new has not leaked out
  // of the snippet.
  EXPECT_EQ(RubyText("LumoForSketchUp::Transform.new.to_a.size"), "12");
}

namespace host_integration_test {

// Unsets every handle for one test and puts them back.
class HandlesUnset {
public:
  HandlesUnset() : kept_(hostClasses) { hostClasses = HostClassHandles{}; }
  // Runs at scope end even when a fatal check returns early, so later tests have their handles
  // back.
  ~HandlesUnset() { hostClasses = kept_; }

private:
  HostClassHandles kept_;
};

// Converting a Symbol to text notes a TypeError, which is raised only when the module function
// ends. The value returned at the end is therefore not delivered: the noted raise takes its place.
VALUE NestedValueMethodAfterAPendingRaise(VALUE) {
  return RunModuleFunction([] {
    std::wstring text;
    EXPECT_FALSE(RubyStringToWide(ID2SYM(rb_intern("not_text")), text));
    // Host scripts called meanwhile make values, one of them with an argument error they rescue.
    RubyValueHolder made;
    EXPECT_TRUE(EvalRubyProtected(
        "begin; LumoForSketchUp::Vector.new(1, 2); rescue ArgumentError; end; LumoForSketchUp::Vector.new(1, 2, 3)",
        &made));
    return made.Get();
  });
}

} // namespace host_integration_test

TEST_F(HostSide, APendingRaiseOutlivesValueMethodsRunMeanwhile) {
  int state = 0;
  rb_protect(NestedValueMethodAfterAPendingRaise, Qnil, &state);
  EXPECT_NE(state, 0);
  // The first error must arrive, not the ArgumentError that the nested script rescued.
  EXPECT_STREQ(rb_obj_classname(rb_errinfo()), "TypeError");
  rb_set_errinfo(Qnil);
  // Raising must also use up the noted error, or the next module function would raise it again.
  EXPECT_FALSE(PendingRubyRaise::Pending());
}

TEST_F(HostSide, WithoutTheHostClassesOnlyStoringTouchesTheHost) {
  auto brick = Layered(L"Brick");
  SceneMaterials::GetInstance()->AddMaterial(brick);
  const RubyValueHolder host = HostMaterial("h");
  rb_gv_set("$h", host.Get());
  // The queued Yes would let an upgrade go on if one were offered, so the empty log below also
  // shows that no question was asked.
  Ruby("$h.store('" + std::string(kGuid) + "', 'lumo_material_name', 'Brick'); HostLog.clear; UI.answers = [6]");
  SkpMaterialEditor &editor = SkpMaterialEditor::GetInstance();
  // Declared after the setup, which needs the handles, and in force until the test ends.
  const HandlesUnset unset;
  EXPECT_EQ(SkpMaterialEditor::HostMaterials().Get(), Qnil);
  EXPECT_EQ(SkpMaterialEditor::FindHostMaterialFor(brick).Get(), Qnil);
  SkpMaterialEditor::SetHostMaterialTexture(host, rb_str_new_cstr("/maps/x.png"));
  editor.SetBasicLumoMaterial(brick->layers[0], host);
  editor.UpdateFromHostMaterial(brick, host);
  promptSceneUpgrade();
  EXPECT_EQ(Effects(), "");

  // The three keys are still written, but evaluation is left out although it was asked for with
  // true.
  EXPECT_TRUE(editor.StoreOnHostMaterial(host, L"Brick", true));
  EXPECT_EQ(RubyText("HostLog.of(:[]=).map { |c| c[2] }"), "[\"lumo_material_name\", \"lumo_material_type\", "
                                                           "\"lumo_material\"]");
  EXPECT_EQ(RubyText("HostLog.of(:texture=) + HostLog.of(:evaluate_material) + HostLog.of(:messagebox)"), "[]");
}

// The backup's copy takes the first name no file or folder has, and never
// writes over one.
TEST(HostBackup, TheCopyTakesTheFirstFreeNameAndReplacesNothing) {
  const TempFolder folder;
  const std::string source = folder.Write("model.skp", std::string(5000, 'm'));
  folder.Write("copy0", "kept");
  // A folder counts as a taken name just like a file, so copy2 is the first free one.
  std::filesystem::create_directory(folder.Path() + "/copy1");
  const std::wstring dir = Utf8OrAnsiToWide(folder.Path());
  auto name = [&dir](unsigned i) { return dir + L"/copy" + std::to_wstring(i); };
  std::wstring written;
  // The 3 limits the tries to copy0, copy1 and copy2.
  ASSERT_TRUE(CopyToNewFile(Utf8OrAnsiToWide(source), name, 3, written));
  EXPECT_EQ(written, dir + L"/copy2");
  EXPECT_EQ(folder.Read("copy2"), std::string(5000, 'm'));
  EXPECT_EQ(folder.Read("copy0"), "kept");

  // Every name taken, a missing source, a folder as the source: nothing written.
  for (const std::string &from : {source, folder.Path() + "/absent.skp", folder.Path() + "/copy1"}) {
    // For the source itself all three names are taken by now. The other two get 9 tries, so free
    // names exist and the failure can come only from what is being copied.
    EXPECT_FALSE(CopyToNewFile(Utf8OrAnsiToWide(from), name, from == source ? 3 : 9, written)) << from;
    // The name written by the earlier call must be cleared on failure, so that a caller cannot
    // report a backup that was not made.
    EXPECT_EQ(written, L"") << from;
  }
  // The model, copy0, the folder copy1, and copy2 from the successful call.
  EXPECT_EQ(EntriesIn(folder.Path()), 4);
}
