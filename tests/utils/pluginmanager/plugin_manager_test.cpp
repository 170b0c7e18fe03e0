// The default plug-in manager: loading fixture libraries by mask, duplicate
// ids, instance ids, unloading and the id counter record.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/plugins/fixture_host.h"
#include "tests/support/build_paths.h"
#include "tests/support/recording_progress.h"
#include "utils/pluginmanager/default_plugin_manager.h"
#include "utils/streams/buf_stream.h"
#include "utils/streams/mem_stream.h"

using namespace LUtils;

namespace {
// Runs the default plug-in manager on libraries from the build folder and on types registered in
// code, checking what it loads, reports, attaches, numbers and saves. Host and RecordingProgress
// collect events and messages in order, and the process's memory map shows which modules are
// loaded. Each manager starts with its own ids and library list, while mapped modules are shared
// by the whole process. Tests that create instances call deleteAll before the manager or the
// descriptors go away.
const std::string kPlugins = LumoTest::inBuild(LUMO_FIXTURE_PLUGIN_DIR);
const std::string kExtra = LumoTest::inBuild(LUMO_FIXTURE_EXTRA_DIR);

// Records attach and detach calls by type name.
class Host : public FixtureHost {
public:
  std::vector<std::string> events;
  void attached(PluginDesc *d) override { events.push_back(std::string("+") + d->getName()); }
  void detached(PluginDesc *d) override { events.push_back(std::string("-") + d->getName()); }
};

// Each line of the map ends with the path of the mapped file, so a bare file name is enough to
// match. This depends on Linux's /proc.
bool mappedInProcess(const std::string &fileName) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(fileName) != std::string::npos) return true;
  return false;
}

class LibraryNames : public EnumLibraryCallback {
public:
  std::vector<std::string> names;
  // The list size is never negative, so -1 lets the enumeration run to its end.
  int stopAfter = -1;
  int call(PluginLibDesc *lib) override {
    // Building a std::string from a null pointer is undefined, so a missing name is stored as an
    // empty one.
    names.push_back(lib->getName() ? lib->getName() : "");
    return int(names.size()) == stopAfter ? 0 : 1;
  }
};

class DescNames : public EnumPluginDescCallback {
public:
  std::vector<std::string> names;
  std::string stopAt;
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return names.back() == stopAt ? 0 : 1;
  }
};

class PluginIds : public EnumPluginCallback {
public:
  std::vector<uint64_t> ids;
  int call(Plugin *p) override {
    ids.push_back(p->getInstanceId());
    return 1;
  }
};

// A type registered in code, whose instances the test can see being deleted.
class CodeDesc : public PluginDesc {
public:
  CodeDesc(const char *n, uint64_t i, Host *h = nullptr) : name(n), id(i), host(h) {}
  class Instance : public Plugin {
  public:
    explicit Instance(CodeDesc *d) : desc(d) {}
    PluginDesc *getPluginDesc() override { return desc; }
    // Points back to the descriptor that made it, which must therefore outlive its instances.
    CodeDesc *desc;
  };
  uint64_t getPluginID() override { return id; }
  Plugin *newPlugin(PluginHost *) override {
    live++;
    return new Instance(this);
  }
  void deletePlugin(Plugin *p) override {
    live--;
    delete p;
  }
  int supportsInterface(uint64_t) override { return 0; }
  const char *getName() override { return name; }
  void attach(PluginHost *) override {
    // The event goes to the Host given at construction, not to the argument, so calls made with a
    // null host are recorded too.
    if (host) host->events.push_back(std::string("+") + name);
  }
  void detach(PluginHost *) override {
    if (host) host->events.push_back(std::string("-") + name);
  }
  const char *name;
  uint64_t id;
  Host *host;
  // Goes up in newPlugin and down in deletePlugin, so 0 means that each instance came back to its
  // descriptor.
  int live = 0;
};
} // namespace

TEST(PluginManager, LoadsTheFixtureFolderByMask) {
  Host host;
  RecordingProgress progress;
  DefaultPluginManager pm;
  PluginLibDesc *last = pm.loadLibrary((kPlugins + "/lumo_*.so").c_str(), host.asHost(), &progress);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->getName(), "LibB"); // the last loadable file in byte order
  // The summary counts library files, not types: two files bring three types here.
  EXPECT_EQ(progress.at(20000), std::vector<std::string>{"2 plugin(s) loaded successfully\n"});
  EXPECT_EQ(progress.messages.back().text, "2 plugin(s) loaded successfully\n");
  std::vector<std::string> debug = progress.at(39998);
  // Six lines: one for the call, then for each library its types followed by the line that it is
  // loaded.
  ASSERT_EQ(debug.size(), 6u);
  EXPECT_EQ(debug[0], "loadLibrary(" + kPlugins + "/lumo_*.so)\n");
  EXPECT_EQ(debug[1], "Found plugin \"TypeA1\"\n");
  EXPECT_EQ(debug[2], "Found plugin \"TypeA2\"\n");
  EXPECT_NE(debug[3].find("Plugin library \""), std::string::npos);
  EXPECT_NE(debug[3].find("/lumo_a.so\" loaded.\n"), std::string::npos);
  // The text before the path, up to and including the opening quote, is 16 characters long, so
  // index 16 is the first character of the path.
  EXPECT_EQ(debug[3][16], '/'); // the path is absolute
  EXPECT_EQ(debug[4], "Found plugin \"TypeB1\"\n");
  // Files that match the mask but cannot be loaded are passed over without a message at these two
  // levels.
  EXPECT_TRUE(progress.at(9998).empty());
  EXPECT_TRUE(progress.at(19998).empty());
  EXPECT_EQ(host.events, (std::vector<std::string>{"+TypeA1", "+TypeA2", "+TypeB1"}));
  EXPECT_FALSE(mappedInProcess("lumo_nodesc.so"));
  EXPECT_TRUE(mappedInProcess("lumo_a.so"));

  LibraryNames libs;
  EXPECT_EQ(pm.enumLibraries(&libs), 3);
  EXPECT_EQ(libs.names, (std::vector<std::string>{"LibB", "LibA", "SystemLib"}));
  LibraryNames first;
  first.stopAfter = 1;
  // Stopping early does not change the result: the callback sees one library, yet the total of 3
  // is returned.
  EXPECT_EQ(pm.enumLibraries(&first), 3);
  EXPECT_EQ(first.names.size(), 1u);
  EXPECT_EQ(pm.enumLibraries(nullptr), 3);

  // Descriptors newest library first, each library in its own order.
  DescNames all;
  EXPECT_EQ(pm.enumPluginDescs(&all), 3);
  EXPECT_EQ(all.names, (std::vector<std::string>{"TypeB1", "TypeA1", "TypeA2"}));
  DescNames stop;
  stop.stopAt = "TypeA1";
  // Here the result does depend on the stop, and the descriptor stopped at is counted: TypeB1 and
  // TypeA1 make 2.
  EXPECT_EQ(pm.enumPluginDescs(&stop), 2);
  EXPECT_EQ(pm.enumPluginDescs(nullptr), 3);
  // Type names are matched with regard to case.
  EXPECT_EQ(pm.findPluginDescByName("typea1"), nullptr);
  ASSERT_NE(pm.findPluginDescByName("TypeA2"), nullptr);
  EXPECT_EQ(pm.findPluginDescByName("TypeA2")->getPluginID(), 1002u);

  Plugin *p = pm.newPlugin("TypeA2", host.asHost(), 0);
  ASSERT_NE(p, nullptr);
  char path[512];
  ASSERT_TRUE(pm.getPluginFileName(p, path, sizeof path));
  EXPECT_EQ(std::string(path).substr(std::string(path).size() - 10), "/lumo_a.so");
  path[0] = 'X';
  // A size of 1 has room only for the terminator, so the call succeeds with an empty text. The X
  // written before shows that the terminator was really stored.
  EXPECT_TRUE(pm.getPluginFileName(p, path, 1));
  EXPECT_EQ(path[0], 0);
  EXPECT_FALSE(pm.getPluginFileName(nullptr, path, sizeof path));
  // The instance's code lives in the library, so it has to be deleted before unloadAll unmaps that
  // code.
  pm.deleteAll();

  host.events.clear();
  EXPECT_EQ(pm.unloadAll(host.asHost()), 1);
  // Detaching goes through the newest library first, but keeps each library's own order of types.
  EXPECT_EQ(host.events, (std::vector<std::string>{"-TypeB1", "-TypeA1", "-TypeA2"}));
  EXPECT_EQ(pm.enumLibraries(nullptr), 1);
  EXPECT_FALSE(mappedInProcess("lumo_a.so"));
}

TEST(PluginManager, MasksThatLoadNothing) {
  struct Case {
    std::string mask;
    // One message means that no file matched the mask; with two, a file matched and the summary
    // followed.
    size_t messages;
  } cases[] = {
      {kPlugins + "/missing-folder/lumo_*.so", 1}, // only the loadLibrary line
      {kPlugins + "/nothing_*.so", 1},
      {kPlugins + "/lumo_text.so", 2}, // matched, but nothing loaded: summary says 0
      {kPlugins + "/lumo_nodesc.so", 2},
      {kExtra + "/lumo_nulldesc.so", 2},
      {kPlugins + "/", 1}, // no file-name part
  };
  for (const Case &c : cases) {
    RecordingProgress progress;
    DefaultPluginManager pm;
    EXPECT_EQ(pm.loadLibrary(c.mask.c_str(), nullptr, &progress), nullptr) << c.mask;
    ASSERT_EQ(progress.messages.size(), c.messages) << c.mask;
    EXPECT_EQ(progress.messages[0].text, "loadLibrary(" + c.mask + ")\n");
    if (c.messages == 2) {
      EXPECT_EQ(progress.messages[1].text, "0 plugin(s) loaded successfully\n");
    }
    // The library left is the built-in one, so a failed load leaves no entry behind.
    EXPECT_EQ(pm.enumLibraries(nullptr), 1) << c.mask;
  }
  DefaultPluginManager pm;
  EXPECT_EQ(pm.loadLibrary(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(pm.loadLibrary((kPlugins + "/lumo_*.so").c_str(), nullptr, nullptr)->getName(), std::string("LibB"));
  // An earlier case tried this file; finding it unmapped shows that a rejected module is closed
  // again.
  EXPECT_FALSE(mappedInProcess("lumo_nulldesc.so"));
}

TEST(PluginManager, DuplicateIdsAreReportedAndNotAttached) {
  Host host;
  RecordingProgress progress;
  DefaultPluginManager pm;
  pm.loadLibrary((kPlugins + "/lumo_a.so").c_str(), host.asHost(), nullptr);
  PluginLibDesc *dup = pm.loadLibrary((kExtra + "/lumo_dup.so").c_str(), host.asHost(), &progress);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(progress.at(19998), std::vector<std::string>{"Duplicate plugin IDs: TypeA1 and TypeDup\n"});
  EXPECT_EQ(host.events, (std::vector<std::string>{"+TypeA1", "+TypeA2"}));
  // The unattached newcomer still shadows the attached type.
  EXPECT_STREQ(pm.findPluginDesc(1001)->getName(), "TypeDup");
  EXPECT_STREQ(pm.findPluginDescByName("TypeA1")->getName(), "TypeA1");

  // Two types with one id in one library meet each other.
  RecordingProgress twins;
  ASSERT_NE(pm.loadLibrary((kExtra + "/lumo_twin.so").c_str(), host.asHost(), &twins), nullptr);
  // Each type is checked against the others, so one clash is reported twice with the names
  // swapped, and neither type is attached.
  EXPECT_EQ(twins.at(19998), (std::vector<std::string>{"Duplicate plugin IDs: TwinY and TwinX\n",
                                                       "Duplicate plugin IDs: TwinX and TwinY\n"}));
  EXPECT_EQ(host.events.size(), 2u);

  // One file loaded twice: two entries; its types meet only themselves.
  RecordingProgress again;
  PluginLibDesc *a2 = pm.loadLibrary((kPlugins + "/lumo_a.so").c_str(), host.asHost(), &again);
  EXPECT_STREQ(a2->getName(), "LibA");
  // The built-in library, two entries for LibA, and one each for the duplicate and twin files.
  EXPECT_EQ(pm.enumLibraries(nullptr), 5);
  EXPECT_EQ(again.at(19998), std::vector<std::string>{"Duplicate plugin IDs: TypeDup and TypeA1\n"});
  // TypeA1 clashes with TypeDup and stays unattached this time; TypeA2 clashes with nothing and is
  // attached again.
  EXPECT_EQ(host.events, (std::vector<std::string>{"+TypeA1", "+TypeA2", "+TypeA2"}));
  EXPECT_EQ(pm.unloadLibrary(dup, nullptr), 1);
  // The entry is gone after the first call, so the second finds nothing to unload and returns 0.
  EXPECT_EQ(pm.unloadLibrary(dup, nullptr), 0);
  EXPECT_EQ(pm.enumLibraries(nullptr), 4);
  EXPECT_EQ(pm.unloadAll(nullptr), 1);
}

TEST(PluginManager, RegistrationExceptionDropsTheEntry) {
  Host host;
  RecordingProgress progress;
  DefaultPluginManager pm;
  std::string path = kExtra + "/lumo_throw.so";
  EXPECT_EQ(pm.loadLibrary(path.c_str(), host.asHost(), &progress), nullptr);
  ASSERT_EQ(progress.at(9998).size(), 1u);
  // With position 0, rfind can match only at the very start, so this tests the beginning of the
  // message.
  EXPECT_EQ(progress.at(9998)[0].rfind("Error loading plugin library \"", 0), 0u);
  EXPECT_NE(progress.at(9998)[0].find("/lumo_throw.so\"\n"), std::string::npos);
  EXPECT_EQ(progress.at(20000), std::vector<std::string>{"0 plugin(s) loaded successfully\n"});
  EXPECT_EQ(pm.enumLibraries(nullptr), 1);
  // What was attached stays attached, in a module that stays loaded.
  EXPECT_EQ(host.events, std::vector<std::string>{"+TypeThrow1"});
  // TypeThrow1 was attached before the exception and is not detached, so its descriptor must stay
  // mapped for a host that may still use it.
  EXPECT_TRUE(mappedInProcess("lumo_throw.so"));
}

TEST(PluginManager, InstanceIds) {
  CodeDesc desc("Thing", 77);
  // The managers share one descriptor, so its live count runs on across them and has to be back at
  // 0 between blocks.
  auto fresh = [&](DefaultPluginManager &pm) { pm.registerPluginDesc(&desc, nullptr); };
  {
    DefaultPluginManager pm;
    fresh(pm);
    EXPECT_EQ(pm.newPluginByID(77, nullptr, 0)->getInstanceId(), 1u);
    EXPECT_EQ(pm.newPluginByID(77, nullptr, 0)->getInstanceId(), 2u);
    EXPECT_EQ(pm.newPluginByID(999, nullptr, 0), nullptr);   // consumes 3
    EXPECT_EQ(pm.newPlugin("Unknown", nullptr, 0), nullptr); // never gets as far
    EXPECT_EQ(pm.newPlugin("Thing", nullptr, 0)->getInstanceId(), 4u);
    EXPECT_EQ(pm.newPluginByID(77, nullptr, 2), nullptr); // explicit id taken
    EXPECT_EQ(pm.idCounter(), 4u);
    // Instances 1, 2 and 4 are alive; neither the unknown types nor the refused id left one
    // behind.
    EXPECT_EQ(desc.live, 3);
    pm.deleteAll();
    EXPECT_EQ(desc.live, 0);
    EXPECT_EQ(pm.enumPlugins(nullptr), 0);
    // deleteAll also starts the numbering again, so the next automatic id is 1 and not 5.
    EXPECT_EQ(pm.newPluginByID(77, nullptr, 0)->getInstanceId(), 1u);
    pm.deleteAll();
  }
  {
    DefaultPluginManager pm;
    fresh(pm);
    Plugin *seven = pm.newPluginByID(77, nullptr, 7);
    ASSERT_NE(seven, nullptr);
    // An explicit id leaves the counter alone, so automatic numbering still begins at 1.
    EXPECT_EQ(pm.idCounter(), 0u);
    std::vector<uint64_t> ids;
    for (int i = 0; i < 7; i++) ids.push_back(pm.newPluginByID(77, nullptr, 0)->getInstanceId());
    // The automatic ids go round the explicit one instead of displacing it.
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(pm.findPlugin(7), seven);
    PluginIds visited;
    EXPECT_EQ(pm.enumPlugins(&visited), 8);
    // Instances are visited by rising id, not in order of creation: 7 was made first but comes
    // seventh.
    EXPECT_EQ(visited.ids, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Renumbering onto a held id is refused and changes nothing.
    Plugin *one = pm.findPlugin(1);
    EXPECT_EQ(pm.changePluginID(one, 7), 0);
    EXPECT_EQ(one->getInstanceId(), 1u);
    EXPECT_EQ(pm.findPlugin(7), seven);
    EXPECT_EQ(pm.changePluginID(one, 100), 1);
    EXPECT_EQ(pm.findPlugin(1), nullptr);
    EXPECT_EQ(pm.findPlugin(100), one);
    // Moving an instance to 100 does not push the counter up; it stays at the last automatic id.
    EXPECT_EQ(pm.idCounter(), 8u);
    EXPECT_EQ(pm.deletePlugin(one), 1);
    EXPECT_EQ(pm.findPlugin(100), nullptr);
    Plugin loose;
    // This plug-in was not made by the manager, so the call returns 0 and the local object is left
    // to its scope.
    EXPECT_EQ(pm.deletePlugin(&loose), 0);
    char path[8] = "X";
    EXPECT_TRUE(pm.getPluginFileName(seven, path, sizeof path)); // a built-in type
    // A type registered in code has no library file: the call succeeds and replaces the X with an
    // empty path.
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(pm.getPluginFileName(&loose, path, sizeof path));
    pm.deleteAll();
    EXPECT_EQ(desc.live, 0);
  }
}

TEST(PluginManager, SystemLibraryRegistration) {
  Host host;
  CodeDesc a("A", 1, &host), b("B", 2, &host), c("C", 3, &host);
  {
    DefaultPluginManager pm;
    pm.registerPluginDesc(&a, nullptr);
    pm.registerPluginDesc(&b, nullptr);
    pm.registerPluginDesc(&c, nullptr);
    pm.registerPluginDesc(&a, nullptr); // moves to the end, attached again
    DescNames names;
    pm.enumPluginDescs(&names);
    // Registering A again first removes it, and the last entry takes its place: A, B, C becomes C,
    // B. A is then appended, giving C, B, A.
    EXPECT_EQ(names.names, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(pm.unregisterPluginDesc(&b, nullptr), 1);
    // Unregistering an absent type still returns 1 but detaches nothing, which is why only one
    // "-B" follows.
    EXPECT_EQ(pm.unregisterPluginDesc(&b, nullptr), 1);
    EXPECT_EQ(host.events, (std::vector<std::string>{"+A", "+B", "+C", "-A", "+A", "-B"}));
    host.events.clear();
    pm.registerPluginDesc(&b, nullptr);
    // Drops the "+B" of the new registration, so that only the detach calls are compared.
    host.events.clear();
    EXPECT_EQ(pm.unregisterAllDescs(nullptr), 1);
    // The list is now C, A, B, and it is emptied from the end.
    EXPECT_EQ(host.events, (std::vector<std::string>{"-B", "-A", "-C"}));
    EXPECT_EQ(pm.enumPluginDescs(nullptr), 0);
    LibraryNames libs;
    pm.enumLibraries(&libs);
    EXPECT_EQ(libs.names, std::vector<std::string>{"SystemLib"});
    pm.registerPluginDesc(&c, nullptr);
    host.events.clear();
  }
  EXPECT_EQ(host.events, std::vector<std::string>{"-C"}); // the destructor unregisters
}

TEST(PluginManager, IdCounterRecord) {
  CodeDesc desc("Thing", 77);
  DefaultPluginManager pm;
  pm.registerPluginDesc(&desc, nullptr);
  for (int i = 0; i < 3; i++) pm.newPluginByID(77, nullptr, 0);
  PMemStream out(64);
  out.open();
  EXPECT_EQ(pm.saveIDCounter(&out), 1);
  ASSERT_EQ(out.getSize(), 12);
  // Writing left the position at the end, so the stream goes back to the start before it is read.
  out.seekSet(0);
  unsigned char bytes[12];
  uint32_t n;
  out.read(bytes, 12, &n);
  // Four leading bytes are followed by the counter in eight bytes, lowest byte first, here 3.
  const unsigned char expected[12] = {0x00, 0x01, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 12), std::vector<unsigned char>(expected, expected + 12));

  struct Case {
    std::vector<unsigned char> record;
    int result;
    // The counter expected after the load. In the first record 0x2A is the lowest byte and the
    // final 0x01 the highest, giving 0x010000000000002A.
    uint64_t counter;
  } cases[] = {
      {{0x00, 0x01, 0, 0, 0x2A, 0, 0, 0, 0, 0, 0, 0x01}, 1, 0x010000000000002Aull},
      {{0x00, 0x02, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}, 0, 3}, // another version
      {{0x00, 0x01, 0, 0, 9, 0}, 0, 3},                   // short
      {{0x00, 0x01}, 0, 3},
      {{}, 0, 3},
  };
  for (const Case &c : cases) {
    DefaultPluginManager m;
    m.registerPluginDesc(&desc, nullptr);
    // Three instances bring the counter to 3, so a refused record can be seen to leave it
    // unchanged.
    for (int i = 0; i < 3; i++) m.newPluginByID(77, nullptr, 0);
    std::vector<unsigned char> data = c.record;
    PBufStream in;
    in.attach(data.data(), int64_t(data.size()));
    in.open();
    EXPECT_EQ(m.loadIDCounter(&in), c.result) << c.record.size();
    EXPECT_EQ(m.idCounter(), c.counter) << c.record.size();
    m.deleteAll();
  }
  pm.deleteAll();
}
