// The plug-in library contract, through real libraries built with
// add_lumo_plugin and loaded by the plug-in manager: descriptors, ids,
// parameter registration, interface queries, the allocator and tear-down.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "lumo/sdk.h"
#include "plugins/sdk/lib_desc.h"
#include "tests/plugins/sdk/fixtures/fixture_probe.h"
#include "tests/support/build_paths.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"
#include "utils/system/heap_check.h"

using namespace LUtils;

namespace {

std::string fixture(const char *file) { return LumoTest::inBuild(LUMO_SDK_FIXTURE_DIR) + "/" + file; }

// Gives each test a manager and a host of its own. Tear-down deletes the instances before their
// libraries are unloaded, and the host, being a member, still exists while the descriptors are
// detached from it.
class ManagerTest : public ::testing::Test {
protected:
  void SetUp() override { manager = newDefaultPluginManager(); }
  void TearDown() override {
    if (manager) {
      manager->deleteAll();
      manager->unloadAll(&host);
      deleteDefaultPluginManager(manager);
    }
  }
  PluginLibDesc *load(const char *file) { return manager->loadLibrary(fixture(file).c_str(), &host, nullptr); }
  LumoPluginHost host;
  PluginManager *manager = nullptr;
};

// Records each type name and answers 0, a refusal, at the call numbered refuseAt, counting from 1.
// The name is stored before the answer, so a refused type is recorded too; the default 0 never
// matches, since at least one name is present by then.
struct Recorder : EnumPluginDescCallback {
  explicit Recorder(int refuse = 0) : refuseAt(refuse) {}
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return int(names.size()) != refuseAt;
  }
  int refuseAt;
  std::vector<std::string> names;
};

TEST_F(ManagerTest, OneTypeLibraryRegistersItsTypeAndDefaults) {
  PluginLibDesc *lib = load("lumo_FixtureOne.so");
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "FixtureOne");
  EXPECT_STREQ(lib->getDescription(), "One-type fixture for Lumo");
  // The refused type is included in the returned count, so refusing the only one still gives 1. A
  // null callback just counts the types.
  Recorder refuseFirst(1);
  EXPECT_EQ(lib->enumPluginDescs(&refuseFirst), 1);
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);

  PluginDesc *desc = manager->findPluginDescByName("FixtureOne");
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 0x77F00001u);
  EXPECT_EQ(desc->getNoticeText(), nullptr);
  EXPECT_EQ(host.findPluginDesc(0x77F00001), desc);
  LumoParameterListDesc *params = host.getParameterDesc(0x77F00001);
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->getNumParams(), 5);
  EXPECT_EQ(params->getParamDefault(params->findParam("count"))->getInt(0, 0.0), 7);
  EXPECT_FLOAT_EQ(params->getParamDefault(params->findParam("scale"))->getFloat(0, 0.0), 2.5f);
  EXPECT_EQ(params->getParamDefault(params->findParam("enabled"))->getType(0, 0.0), paramtype_bool);
  EXPECT_FLOAT_EQ(params->getParamDefault(params->findParam("tint"))->getColor(0, 0.0).b, 0.75f);
  EXPECT_STREQ(params->getParamHints(params->findParam("tint")), "displayName=(Tint)");
  // A default of "" must come back as an empty string and not as null.
  EXPECT_STREQ(params->getParamDefault(params->findParam("file"))->getString(0, 0.0), "");
}

TEST_F(ManagerTest, ThreeTypeLibraryListsLastBuiltFirstAndStopsAfterRefusal) {
  PluginLibDesc *lib = load("lumo_FixtureThree.so");
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "FixtureThree");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 3);
  Recorder all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 3);
  // The list runs against the order of construction: the type built last, Gamma, is met first.
  EXPECT_EQ(all.names, (std::vector<std::string>{"FixtureGamma", "FixtureBeta", "FixtureAlpha"}));
  Recorder refuseSecond(2);
  // Enumeration ends at the refusal, but the refused second type counts, hence 2 of 3.
  EXPECT_EQ(lib->enumPluginDescs(&refuseSecond), 2);

  struct Row {
    const char *name;
    uint64_t id;
    const char *param;
  };
  // Beta's id has a bit above the low 32 set. A lookup that cut ids to 32 bits would lose it,
  // which the query for the low half below would reveal.
  for (const Row &r : {Row{"FixtureAlpha", 0x77F00011, "alpha_level"}, Row{"FixtureBeta", 0x1'77F00012, "beta_gain"},
                       Row{"FixtureGamma", 0x77F00013, "gamma_dir"}}) {
    SCOPED_TRACE(r.name);
    PluginDesc *d = manager->findPluginDesc(r.id);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->getName(), r.name);
    ASSERT_NE(host.getParameterDesc(r.id), nullptr);
    EXPECT_STREQ(host.getParameterDesc(r.id)->getParamName(0), r.param);
  }
  EXPECT_EQ(manager->findPluginDesc(0x77F00012), nullptr); // only the full 64-bit id
  PluginDesc *alpha = manager->findPluginDesc(0x77F00011);
  EXPECT_EQ(alpha->supportsInterface(0x77770003), 1);
  EXPECT_EQ(alpha->supportsInterface(0x1'77770003), 0);
  EXPECT_EQ(alpha->supportsInterface(0x77780002), 0);
  EXPECT_FLOAT_EQ(host.getParameterDesc(0x1'77F00012)->getParamDefault(0)->getFloat(0, 0.0), 0.5f);
  EXPECT_FLOAT_EQ(host.getParameterDesc(0x77F00013)->getParamDefault(0)->getVector(0, 0.0).z, 1.0f);
}

TEST_F(ManagerTest, QueriesCompareAll64BitsAndReleaseKeepsThePlugin) {
  ASSERT_NE(load("lumo_FixtureOne.so"), nullptr);
  Plugin *plugin = manager->newPlugin("FixtureOne", &host, 0);
  ASSERT_NE(plugin, nullptr);
  struct Row {
    uint64_t id;
    bool answered;
  };
  // The rows set single and all upper bits over a known id, as truncation or sign extension would.
  // The type's own id is not an interface, and the low half of the probe's id alone must find
  // nothing.
  for (const Row &r :
       {Row{0x7776FFFF, true}, Row{0x1'7776FFFF, false}, Row{0xFFFFFFFF'7776FFFF, false}, Row{0x77F00001, false},
        Row{FIXTURE_PROBE_ID, true}, Row{FIXTURE_PROBE_ID & 0xFFFFFFFF, false}}) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(plugin->newInterface(r.id) != nullptr, r.answered);
  }
  PluginInterface *lp = plugin->newInterface(EXT_LUMO_PLUGIN);
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(lp->getInterfaceID(), EXT_LUMO_PLUGIN);
  EXPECT_STREQ(lp->getInterfaceName(), "EXT_LUMO_PLUGIN");
  EXPECT_EQ(lp->getPlugin(), static_cast<PluginBase *>(plugin));
  EXPECT_EQ(plugin->getPluginDesc(), manager->findPluginDescByName("FixtureOne"));
  lp->release(); // a sub-object: nothing happens
  LumoPluginInterface *lpi = static_cast<LumoPluginInterface *>(lp);
  // The result tells whether the type has a parameter of that name: 1 for "count", 0 for the
  // unknown one.
  DefIntParam count("count", 12), unknown("nothing_here", 1);
  EXPECT_EQ(lpi->setParameter(&count), 1);
  EXPECT_EQ(lpi->setParameter(&unknown), 0);
  // The same pointer comes back, so the plug-in holds the caller's parameter and not a copy; count
  // must outlive that use.
  EXPECT_EQ(lpi->getParameter("count"), &count);
  EXPECT_EQ(plugin->newInterface(EXT_LUMO_PLUGIN), lp);
  manager->deletePlugin(plugin);
}

// Attaching twice registers the descriptor once, so a single detach removes it. The parameter
// description stays registered with the host, null hosts are accepted, and the fixture's own host
// is not affected by what happens to the other.
TEST_F(ManagerTest, AttachIsNotCountedAndDetachKeepsTheParameters) {
  ASSERT_NE(load("lumo_FixtureOne.so"), nullptr);
  PluginDesc *desc = manager->findPluginDescByName("FixtureOne");
  LumoPluginHost other;
  desc->attach(&other);
  desc->attach(&other);
  EXPECT_EQ(other.getNumPluginDescs(), 1);
  desc->detach(&other);
  EXPECT_EQ(other.findPluginDesc(0x77F00001), nullptr);
  EXPECT_NE(other.getParameterDesc(0x77F00001), nullptr);
  desc->attach(nullptr);
  desc->detach(nullptr);
  EXPECT_EQ(host.findPluginDesc(0x77F00001), desc);
}

// The library's debug output, collected on the test's side.
std::string captured;
void collect(const char *text, void *) { captured += text; }
// Stands in for the heap check and always answers with the code for a bad node, so the
// damaged-heap wording can be tested on a sound heap.
int damagedHeap() { return heapBadNode; }

// Far more than a 64-bit process can be given, so the request must fail. Its low 32 bits are just
// 80: a size cut to 32 bits would succeed or be reported as 80.
constexpr size_t hugeSize = (size_t(1) << 62) + 80;

// The text with every run of digits (an optional minus included) replaced by
// "#"; the runs are appended to numbers.
std::string withoutNumbers(const std::string &text, std::vector<std::string> &numbers) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // k moves past the digits that follow an optional minus. When there are none, k equals j and
    // the character, a lone minus included, is copied as it is. "size is 64)" becomes "size is #)"
    // with "64" recorded.
    size_t j = i + (text[i] == '-' ? 1 : 0);
    size_t k = j;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') k++;
    if (k > j) {
      numbers.push_back(text.substr(i, k - i));
      out += '#';
      i = k;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Returns the thrown text as a string of its own, so it can outlive the buffer it was thrown from.
// The bracketed results for other outcomes match no real report and make the caller's comparison
// fail with a readable message.
std::string failedReport(FixtureProbe *probe, size_t size) {
  try {
    probe->allocate(size);
  } catch (const char *report) {
    return report;
  } catch (...) {
    return "<other exception>";
  }
  return "<no exception>";
}

TEST_F(ManagerTest, AllocatorReportsFailureWithTheFullSizeAndHeapLines) {
  ASSERT_NE(load("lumo_FixtureOne.so"), nullptr);
  Plugin *plugin = manager->newPlugin("FixtureOne", &host, 0);
  ASSERT_NE(plugin, nullptr);
  FixtureProbe *probe = static_cast<FixtureProbe *>(plugin->newInterface(FIXTURE_PROBE_ID));
  ASSERT_NE(probe, nullptr);
  captured.clear();
  // The sink is swapped so that the library's debug text arrives in captured; the earlier one is
  // put back before the plug-in is deleted.
  DebugSink previous = probe->setDebugSink(collect, nullptr);

  void *block = probe->allocate(64);
  ASSERT_NE(block, nullptr);
  probe->release(block);
  probe->release(nullptr);
  // Neither a successful allocation nor the release of null writes any debug text.
  EXPECT_EQ(captured, "");

  std::string report = failedReport(probe, hugeSize);
  const std::string size = std::to_string(hugeSize);
  std::vector<std::string> numbers;
  EXPECT_EQ(withoutNumbers(report, numbers),
            "Memory allocation failure; # bytes requested; # bytes already in heap; # bytes free heap space.")
      << report;
  // The heap figures vary from run to run, so only their presence is checked; the first number
  // must be the full requested size.
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[0], size);
  numbers.clear();
  EXPECT_EQ(withoutNumbers(captured, numbers), "[operator new] failed (size is #)\n"
                                               "[getFreeHeapMemory] Getting free heap memory.\n"
                                               "[getFreeHeapMemory] heapstatus=#\n"
                                               "[getFreeHeapMemory] Number of blocks visited: #\n")
      << captured;
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[0], size);

  // The hook is replaced for one failure and restored before anything is asserted, so a failing
  // check cannot leave the false answer in place.
  LumoSDK::HeapCheckHook sound = probe->setHeapCheckHook(damagedHeap);
  std::string damaged = failedReport(probe, hugeSize);
  probe->setHeapCheckHook(sound);
  const std::string tail = " Heap is reported damaged.\n";
  // Without this the subtraction in the next line could wrap around for a short report.
  ASSERT_GT(damaged.size(), tail.size());
  EXPECT_EQ(damaged.substr(damaged.size() - tail.size()), tail);
  // The search for " Heap" with a capital skips the earlier "heap" words, and 6 is the length of
  // "space.". The two cuts agree only if the damage notice follows the normal report directly.
  EXPECT_EQ(damaged.substr(0, damaged.find(" Heap")), damaged.substr(0, damaged.find("space.") + 6));
  probe->setDebugSink(previous, nullptr);
  manager->deletePlugin(plugin);
}

TEST_F(ManagerTest, ThrownReportStaysValidAndBelongsToItsThread) {
  ASSERT_NE(load("lumo_FixtureOne.so"), nullptr);
  Plugin *plugin = manager->newPlugin("FixtureOne", &host, 0);
  FixtureProbe *probe = static_cast<FixtureProbe *>(plugin->newInterface(FIXTURE_PROBE_ID));
  const char *mine = nullptr;
  try {
    probe->allocate(hugeSize);
  } catch (const char *report) {
    mine = report;
  }
  ASSERT_NE(mine, nullptr);
  // A copy of the text is kept because mine points into the library's buffer; comparing the two
  // later shows whether that buffer was changed.
  const std::string before = mine;
  // Another thread's failure writes its own buffer, not this one.
  std::string theirs;
  // The other thread asks for one byte more, so its report is distinguishable. It copies its text
  // before it ends, and join makes theirs complete before it is read.
  std::thread([&] { theirs = failedReport(probe, hugeSize + 1); }).join();
  EXPECT_NE(theirs.find(std::to_string(hugeSize + 1)), std::string::npos);
  EXPECT_EQ(std::string(mine), before);
  EXPECT_NE(before.find(std::to_string(hugeSize)), std::string::npos);
  manager->deletePlugin(plugin);
}

// A type whose constructor refuses; the descriptor template builds it.
struct Refusing : LumoPlugin {
  // The throw comes after the LumoPlugin base is built, so that base is destroyed by the language
  // while the destructor of Refusing itself never runs.
  explicit Refusing(LumoPluginDesc *desc) : LumoPlugin(desc) { throw "refused"; }
  PluginBase *getPlugin() override { return this; }
};

TEST(DescriptorGlue, AThrowingConstructorPassesItsExceptionAndLeavesNothing) {
  // Declared before the descriptor that is given its address, so it is destroyed after it.
  struct Params : LumoParameterListDesc {
    Params() { addParamInt("level", 1); }
  } params;
  LumoSDK::UserPluginDesc<Refusing> desc("Refusing", 0x77F00031, &params, {EXT_LUMO_PLUGIN});
  const char *caught = nullptr;
  try {
    // The exception must arrive unchanged, as the same kind of text pointer, after the half-made
    // instance has been cleared away.
    desc.newPlugin(nullptr);
  } catch (const char *text) {
    caught = text;
  }
  // The block and the parameter list made before the throw are gone again
  // (the sanitizer tree checks for leaks).
  EXPECT_STREQ(caught, "refused");
  // Deleting null is allowed, and the descriptor still answers queries after the failed
  // construction.
  desc.deletePlugin(nullptr);
  EXPECT_EQ(desc.supportsInterface(EXT_LUMO_PLUGIN), 1);
  EXPECT_EQ(desc.supportsInterface(0x1'7776FFFF), 0);
  EXPECT_EQ(desc.getNoticeText(), nullptr);
}

TEST(LibraryTearDown, RunsLibDescThenDescriptorThenParameterDescription) {
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X's.
  char path[] = "/tmp/lumo_teardown_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Set before the library is loaded, so the path is there whenever the fixture looks for it; it
  // is removed again so that later tests do not see it.
  setenv("LUMO_TEARDOWN_LOG", path, 1);
  {
    PluginManager *manager = newDefaultPluginManager();
    ASSERT_NE(manager->loadLibrary(fixture("lumo_FixtureTeardown.so").c_str(), nullptr, nullptr), nullptr);
    manager->unloadAll(nullptr);
    // The log is read only after the manager is gone, when every tear-down step has had its chance
    // to write.
    deleteDefaultPluginManager(manager);
  }
  unsetenv("LUMO_TEARDOWN_LOG");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path);
  // Compared as one text, so a missing, repeated or reordered line fails. The parameter
  // description comes last, after the descriptor.
  EXPECT_EQ(text.str(), "LibDesc\ndescriptor\nparameter description\n");
}

} // namespace
