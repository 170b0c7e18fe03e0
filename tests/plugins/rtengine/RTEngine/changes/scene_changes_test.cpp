// Scene-change streams made by Python's struct and zlib, as a peer sends
// them: checked before anything is replayed, replayed into a scene over a
// plug-in manager with the scene node loaded, and applied at a batch's end.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "lumo/command_queue.h"
#include "lumo/distributed_task.h"
#include "lumo/frame_data.h"
#include "lumo/lumo_scene.h"
#include "lumo/plugin_host.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_applier.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_stream.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/rt_render_thread.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/sanitizer.h"
#include "tests/support/test_files.h"
#include "utils/params/plugin_parameter.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;
using namespace std::string_literals;

namespace {

// Type and id of the node that the streams create. Both go to the Python script on its command
// line, so the generated files and the checks here agree on them.
constexpr uint64_t kStreamNodeType = 2004101811u;
constexpr uint64_t kStreamNodeId = 42;

class TestSceneAccess : public LumoRendererSceneAccess {
public:
  using LumoRendererSceneAccess::LumoRendererSceneAccess;
  PluginBase *getPlugin() override { return nullptr; }
};

// A core renderer that offers only its scene.
class SceneOnlyCore : public LumoTest::FakeRenderer {
public:
  explicit SceneOnlyCore(LumoScene *scene) : access(scene) {}
  PluginInterface *newInterface(uint64_t id) override {
    // Only the scene access is answered here; other ids go on to the fake renderer.
    return id == EXT_LUMORENDERER_SCENEACCESS ? &access : LumoTest::FakeRenderer::newInterface(id);
  }
  TestSceneAccess access;
};

// One change before it is put into bytes. payload holds exactly the bytes that follow the record's
// header, so it must contain any NUL the format needs.
struct StreamRecord {
  uint32_t kind;
  uint64_t descriptor, plugin;
  std::string payload;
};

// Builds the uncompressed form that assign takes, whereas inflate takes the compressed files of
// the Python script. Eight bytes come first, the record count and the word 9, then a 40-byte
// header for each record with its payload directly behind it. One record with a 4-byte payload
// takes 8 + 40 + 4 = 52 bytes.
std::vector<unsigned char> rawStream(const std::vector<StreamRecord> &records) {
  std::vector<unsigned char> out(8);
  putLE32(out.data(), uint32_t(records.size()));
  putLE32(out.data() + 4, 9);
  for (const StreamRecord &r : records) {
    // Zeroed for each record, so the header bytes not written below, 0 to 3 and 28 to 39, are
    // zero.
    unsigned char h[40] = {};
    putLE32(h + 4, r.kind);
    putLE64(h + 8, r.descriptor);
    putLE64(h + 16, r.plugin);
    putLE32(h + 24, uint32_t(r.payload.size()));
    out.insert(out.end(), h, h + 40);
    out.insert(out.end(), r.payload.begin(), r.payload.end());
  }
  return out;
}

// Gives each test a plug-in manager, scene and core of its own, while the generated stream files
// are shared by the whole suite. Tests either inflate one of those files or write records by hand,
// apply them to target, and judge the outcome by the return value, the printed lines and the
// plug-ins left in the manager.
class SceneChangesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/lumo_changes_XXXXXX";
    // mkdtemp replaces the X characters in pattern, which therefore has to be a writable array.
    folder = mkdtemp(pattern);
    const std::string cmd = "python3 " + LumoTest::inBuild(MAKE_CHANGE_STREAMS) + " " + folder + " " +
                            std::to_string(kStreamNodeType) + " " + std::to_string(kStreamNodeId);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  static void TearDownTestSuite() { std::system(("rm -rf " + folder).c_str()); }

  // Each object is built on the one before: the scene on the manager, the core on the scene.
  // target only points at the core.
  void SetUp() override {
    manager = newDefaultPluginManager();
    ASSERT_NE(manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Node.so").c_str(), &host, nullptr),
              nullptr);
    scene = std::make_unique<LumoScene>(manager, nullptr);
    core = std::make_unique<SceneOnlyCore>(scene.get());
    target.core = core.get();
    // The id that counts as the engine's own; a test below tries to create a plug-in under it.
    target.engineId = 77;
  }
  // Takes things down in reverse order. The core refers to the scene and the scene to the manager,
  // and the plug-ins must be deleted while the libraries that hold their code are still loaded.
  void TearDown() override {
    core.reset();
    scene.reset();
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  static std::string part(const std::string &name) { return LumoTest::readFile(folder + "/" + name); }
  static bool inflate(SceneChangeStream &s, const std::string &bytes) {
    return s.inflate(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  }
  // Applies a stream and returns what it printed.
  std::string applyPrinting(SceneChangeApplier &applier, const SceneChangeStream &s, int *result) {
    // Capturing starts just before the call, so the returned text holds the applier's output and
    // nothing printed earlier.
    testing::internal::CaptureStdout();
    *result = applier.apply(s, target);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  // Checks and applies a stream of records; -1 when the stream is refused.
  std::string applyRecords(const std::vector<StreamRecord> &records, int *result) {
    const std::vector<unsigned char> raw = rawStream(records);
    SceneChangeStream s;
    *result = -1;
    // A refused stream never reaches the applier, so result stays -1, which differs from the 0 and
    // 1 that apply returns in these tests.
    if (!s.assign(raw.data(), raw.size())) return "";
    SceneChangeApplier applier;
    return applyPrinting(applier, s, result);
  }

  // Static because the folder is made once in SetUpTestSuite and used by all the tests.
  static std::string folder;
  LumoPluginHost host;
  PluginManager *manager = nullptr;
  std::unique_ptr<LumoScene> scene;
  std::unique_ptr<SceneOnlyCore> core;
  SceneChangeApplier::Target target;
};
std::string SceneChangesTest::folder;

TEST_F(SceneChangesTest, PythonBatchCreatesMovesByNaNDeletesAndApplies) {
  SceneChangeStream s;
  ASSERT_TRUE(inflate(s, part("apply.bin")));
  EXPECT_EQ(s.dataIndex(), 7u);
  ASSERT_EQ(s.records().size(), 4u);
  SceneChangeApplier applier;
  int result = -1;
  const std::string out = applyPrinting(applier, s, &result);
  // apply returns 1 when the stream closes its batch; the next test shows 0 for one that does not.
  EXPECT_EQ(result, 1);
  EXPECT_NE(out.find("New data index is 7\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Creating plugin 42 (streamed_geometry)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Deleting plugin 42 (streamed_geometry)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Recompiling geometry\n"), std::string::npos) << out;
  // The node is created and deleted within the same batch, so nothing is left to find. The printed
  // lines above are what shows that it existed.
  EXPECT_EQ(manager->findPlugin(kStreamNodeId), nullptr);
  // The applier takes over the index of the stream it applied.
  EXPECT_EQ(applier.dataIndex, 7u);
}

TEST_F(SceneChangesTest, WithoutTheEndOfBatchNothingIsApplied) {
  SceneChangeStream s;
  ASSERT_TRUE(inflate(s, part("no_end.bin")));
  SceneChangeApplier applier;
  int result = -1;
  std::string out = applyPrinting(applier, s, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out.find("Recompiling geometry"), std::string::npos) << out;
  // The deletion waits for the batch's end, so the plug-in is still there.
  EXPECT_NE(manager->findPlugin(kStreamNodeId), nullptr);
  SceneChangeStream end;
  // A stream with nothing but the end of the batch. It has to go to the same applier, which still
  // holds the deletion and the geometry change of the first stream.
  const std::vector<unsigned char> raw = rawStream({{kChangeEndOfBatch, 0, 0, ""}});
  ASSERT_TRUE(end.assign(raw.data(), raw.size()));
  out = applyPrinting(applier, end, &result);
  // The waiting work is now done: the geometry is recompiled and the plug-in is gone.
  EXPECT_EQ(result, 1);
  EXPECT_NE(out.find("Recompiling geometry\n"), std::string::npos) << out;
  EXPECT_EQ(manager->findPlugin(kStreamNodeId), nullptr);
}

TEST_F(SceneChangesTest, BrokenStreamsAreRefusedWhole) {
  for (const char *name : {"truncated.bin", "past_end.bin", "over_count.bin", "huge_length.bin", "short_length.bin"}) {
    SceneChangeStream s;
    EXPECT_FALSE(inflate(s, part(name))) << name;
    // Refused means that no record is kept, not even the ones that stand before the broken one.
    EXPECT_TRUE(s.records().empty()) << name;
  }
}

// Checks that a length or count claimed by a stream is not allocated before it is compared with
// the bytes present. An allocation of the claimed size would fail under the limit, and an uncaught
// exception would end the child by a signal, which WIFEXITED reports as false.
TEST_F(SceneChangesTest, BrokenStreamsStayWithinAnAddressSpaceLimit) {
  if (LumoTest::underAddressSanitizer()) GTEST_SKIP() << "the sanitizer reserves far more address space";
  // The files are read before the fork, so the child needs no memory for them once its limit is
  // set.
  std::vector<std::string> parts;
  for (const char *name : {"truncated.bin", "past_end.bin", "over_count.bin", "huge_length.bin"})
    parts.push_back(part(name));
  // The limit holds for a whole process and is therefore set in a child, leaving the test runner
  // as it was.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 64 << 20 is 67108864 bytes, or 64 MiB. Exit code 2 says that the limit could not be set, 3
    // that a broken stream was accepted, and 0 that each one was refused.
    if (!LumoTest::limitAddressSpace(64ull << 20)) _exit(2);
    for (const std::string &p : parts) {
      SceneChangeStream s;
      if (inflate(s, p)) _exit(3);
    }
    // _exit leaves without running the exit handlers and buffer flushes that the child inherited
    // from the test runner.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SceneChangesTest, RecordsCheckedAgainstTheirBytes) {
  const std::string longName(600, 'n');
  struct Case {
    const char *what;
    std::vector<StreamRecord> records;
    bool valid;
  };
  // A create payload needs a closing NUL within the allowed length, which 600 characters exceed.
  // The parameter payload is "count" and its NUL, 6 bytes, plus 2 of the 4 type bytes. The replace
  // payload of 4 bytes is too short for an id. Kinds from 9 up pass the check with or without a
  // payload, and so does a stream of no records.
  const std::vector<Case> cases = {
      {"create without NUL", {{kChangeCreatePlugin, kStreamNodeType, 5, "name"}}, false},
      {"create name past 512 bytes", {{kChangeCreatePlugin, kStreamNodeType, 5, longName + '\0'}}, false},
      {"parameter without type", {{kChangeParamValue, 0, 5, std::string("count\0\1\0", 8)}}, false},
      {"replace without its id", {{kChangeReplacePlugin, 0, 5, "1234"}}, false},
      {"kinds 9 and above", {{9, 0, 0, "x"}, {200, 0, 0, ""}}, true},
      {"empty", {}, true},
  };
  for (const Case &c : cases) {
    const std::vector<unsigned char> raw = rawStream(c.records);
    SceneChangeStream s;
    EXPECT_EQ(s.assign(raw.data(), raw.size()), c.valid) << c.what;
  }
}

TEST_F(SceneChangesTest, IgnoredKindsAndTheEnginesOwnIdCreateNothing) {
  int result = 0;
  // The first record uses the engine's id 77 and the third a type that no loaded library provides.
  // Neither stops the replay, so the end of the batch is still reached and the result is 1.
  const std::string out = applyRecords({{kChangeCreatePlugin, kStreamNodeType, 77, "engine\0"s},
                                        {9, 0, 0, ""},
                                        {kChangeCreatePlugin, 0x12345678, 78, "unknown\0"s},
                                        {kChangeEndOfBatch, 0, 0, ""}},
                                       &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(manager->findPlugin(77), nullptr);
  // The failure message ends without a newline, so the line with the plug-in total follows it
  // directly.
  EXPECT_NE(out.find("Failed to create plugin 78 (unknown)Total"), std::string::npos) << out;
}

// A path leaves the folder when it is absolute, has a drive letter or climbs above its start:
// a/../../b.png goes one level down and two up. Dots within a name, as in a..b, do not count. The
// check looks only at string values of output parameters, so label and the integer img_file pass.
TEST(SceneChangePaths, OutputPathsOutsideTheJobFolder) {
  struct Case {
    const char *name;
    const char *value;
    int type;
    bool leaves;
  };
  const Case cases[] = {
      {"img_file", "/etc/passwd", paramtype_string, true},
      {"img_dir", "../up", paramtype_string, true},
      {"lmimg_file", "a/../../b.png", paramtype_string, true},
      {"auto_save_file", "C:\\out.exr", paramtype_string, true},
      {"img_file", "frames/out.png", paramtype_string, false},
      {"img_file", "a..b/out.png", paramtype_string, false},
      {"label", "/anywhere", paramtype_string, false},
      {"img_file", "/int", paramtype_int, false},
  };
  for (const Case &c : cases) {
    ParamChange change;
    change.name = c.name;
    change.type = c.type;
    change.value = reinterpret_cast<const unsigned char *>(c.value);
    // The size includes the closing NUL, as a value in a stream does.
    change.valueBytes = uint32_t(std::strlen(c.value) + 1);
    EXPECT_EQ(SceneChangeApplier::leavesJobFolder(change), c.leaves) << c.name << " " << c.value;
  }
}

TEST_F(SceneChangesTest, ASlaveDropsAnOutputPathOutsideItsFolder) {
  // The payload is the name with its NUL, the type as four little-endian bytes, and the value with
  // its own NUL. The lengths are given explicitly because the literals contain zero bytes, at
  // which a plain conversion to std::string would stop.
  const std::string payload = std::string("img_file\0", 9) + std::string("\x09\0\0\0", 4) + "/tmp/x.png" + '\0';
  target.slave = true;
  int result = 0;
  const std::string out = applyRecords({{kChangeParamValue, 0, 5, payload}}, &result);
  // Zero because the stream has no end of batch; dropping the parameter does not make the stream
  // fail.
  EXPECT_EQ(result, 0);
  // No plug-in 5 exists here, so the message also shows that the path is judged even when there is
  // no plug-in to set it on.
  EXPECT_NE(out.find("Ignoring img_file of plugin 5: the path leaves the job folder\n"), std::string::npos) << out;
}

} // namespace

namespace {

// Payload of a "transform" parameter: the name with its NUL, a four-byte type, then twelve floats,
// nine for the matrix and three for the offset, 62 bytes in all. With first = 1 the transform is
// the identity; another value changes just the first matrix element.
std::string transformChange(float first) {
  // The length of 10 keeps the NUL after the nine letters.
  std::string payload("transform\0", 10);
  unsigned char v[4 + 48] = {};
  putLE32(v, paramtype_transform);
  const float identity[12] = {first, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 12; ++i) putLEFloat(v + 4 + 4 * i, identity[i]);
  return payload + std::string(reinterpret_cast<const char *>(v), sizeof v);
}

// A new node already has the identity, so sending it again is no movement. 2 differs from it, and
// NaN compares unequal to everything, itself included, so a NaN transform counts as a move
// whatever the node held before.
TEST_F(SceneChangesTest, OnlyAMovedGeometryIsRecompiledAndNaNAlwaysMoves) {
  const struct {
    float first;
    bool recompiled;
  } cases[] = {{1.0f, false}, {NAN, true}, {2.0f, true}};
  for (const auto &c : cases) {
    // Each case gets a new node, so it is compared with the default transform and not with what
    // the previous case set.
    Plugin *node = scene->createPlugin(kStreamNodeType, "placed", 0);
    ASSERT_NE(node, nullptr);
    int result = 0;
    const std::string out = applyRecords(
        {{kChangeParamValue, 0, node->getInstanceId(), transformChange(c.first)}, {kChangeEndOfBatch, 0, 0, ""}},
        &result);
    // The batch counts as applied even when nothing had to be recompiled.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out.find("Recompiling geometry\n") != std::string::npos, c.recompiled) << c.first << out;
    scene->deletePlugin(node, 0);
  }
}

} // namespace

namespace {

// Render data as a render thread receives it: the work order, then the
// change part.
std::vector<unsigned char> renderDataWith(const std::string &part) {
  // The work order is all zeros. The barrier looks at what follows its kBytes bytes, and an empty
  // part would mean no changes.
  std::vector<unsigned char> data(WorkOrder::kBytes, 0);
  data.insert(data.end(), part.begin(), part.end());
  return data;
}

// One body goes through the barrier three times, with no changes, with a broken stream and with a
// good one, so the later calls also show that the earlier ones left it usable. The thread count of
// 1 lets the caller go ahead without waiting for others.
TEST_F(SceneChangesTest, TheBarrierAppliesChangesAndRestartsTheImage) {
  RTRenderer renderer;
  renderer.data->coreRenderer.store(core.get());
  RTRenderThread body(nullptr, nullptr, core.get(), &renderer);
  int abort = 0;
  const std::vector<unsigned char> plain(WorkOrder::kBytes, 0);
  // The data ends with the work order, so there is no change part and the barrier is not entered.
  EXPECT_FALSE(body.sceneBarrier(&abort, kRenderDataReady, plain.data(), plain.size(), 1));
  EXPECT_EQ(renderer.data->imageBuffer.restartRequested.load(), 0);

  // A broken stream takes the barrier but changes nothing.
  const std::vector<unsigned char> broken = renderDataWith(part("past_end.bin"));
  EXPECT_TRUE(body.sceneBarrier(&abort, kRenderDataReady, broken.data(), broken.size(), 1));
  EXPECT_EQ(renderer.data->imageBuffer.restartRequested.load(), 0);

  testing::internal::CaptureStdout();
  const std::vector<unsigned char> good = renderDataWith(part("apply.bin"));
  EXPECT_TRUE(body.sceneBarrier(&abort, kRenderDataReady, good.data(), good.size(), 1));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Recompiling geometry\n"), std::string::npos) << out;
  EXPECT_EQ(renderer.data->imageBuffer.restartRequested.load(), 1);
  // The index of the applied stream is published in the renderer's data.
  EXPECT_EQ(renderer.data->dataIndex.load(), 7);
  // Both counters must be back at zero, or the next barrier would count a thread that has left or
  // wait for an update that is over.
  EXPECT_EQ(body.waitingThreads.load(), 0);
  EXPECT_EQ(body.updateInProgress.load(), 0);
}

TEST_F(SceneChangesTest, AnAbortEndsTheBarrierWaitWithoutApplying) {
  RTRenderer renderer;
  renderer.data->coreRenderer.store(core.get());
  RTRenderThread body(nullptr, nullptr, core.get(), &renderer);
  // Set before the call, so the wait for the second thread ends instead of hanging the test.
  int abort = 1;
  const std::vector<unsigned char> good = renderDataWith(part("apply.bin"));
  // Two threads, one of them never arrives: only the abort ends the wait.
  EXPECT_TRUE(body.sceneBarrier(&abort, kRenderDataReady, good.data(), good.size(), 2));
  EXPECT_EQ(manager->findPlugin(kStreamNodeId), nullptr);
  EXPECT_EQ(renderer.data->imageBuffer.restartRequested.load(), 0);
  // A thread that finds another thread updating waits and counts itself.
  body.updateInProgress.store(1);
  // The size covers the work order alone, so this thread brings no changes. It still has to take
  // the barrier because an update is in progress, and the abort flag ends its wait. It must take
  // itself off the count again on the way out.
  EXPECT_TRUE(body.sceneBarrier(&abort, kRenderDataReady, good.data(), WorkOrder::kBytes, 2));
  EXPECT_EQ(body.waitingThreads.load(), 0);
}

} // namespace

namespace {

// A core that logs the sequence's life cycle and the camera sampler's modes
// in place of running them, and offers its scene.
class LifeCycleCore : public LumoPluginRenderer {
public:
  // The core starts in the middle of a frame: sequence and frame already point at sd and fd.
  explicit LifeCycleCore(LumoScene *scene) : access(scene) {}
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_LUMORENDERER_SCENEACCESS ? &access : LumoPluginRenderer::newInterface(id);
  }
  LumoSequenceData *getSequenceData() override { return sequence; }
  LumoFrameData *getFrameData() override { return frame; }
  // Ending clears the pointer that getFrameData returns, and endSequence does the same for the
  // sequence. Code that wants to begin them again must have saved the pointers beforehand.
  int endFrame() override {
    log += "endFrame ";
    frame = nullptr;
    return 1;
  }
  int endSequence() override {
    log += "endSequence ";
    sequence = nullptr;
    return 1;
  }
  int beginSequence(LumoSequenceData *s) override {
    // The log tells whether the sequence passed in is the one that ran before, and beginFrame does
    // the same for the frame.
    log += s == &sd ? "beginSequence(saved) " : "beginSequence(other) ";
    sequence = s;
    return 1;
  }
  int beginFrame(LumoFrameData *f) override {
    log += f == &fd ? "beginFrame(saved) " : "beginFrame(other) ";
    frame = f;
    return 1;
  }
  void compileGeometry() override { log += "compile "; }
  void clearGeometry() override { log += "clear "; }
  void setCameraRaySampler(LumoCamera *, int mode, LumoCamera *) override {
    log += "sampler(" + std::to_string(mode) + ") ";
  }
  TestSceneAccess access;
  LumoSequenceData sd;
  LumoFrameData fd;
  LumoSequenceData *sequence = &sd;
  LumoFrameData *frame = &fd;
  // Each call appends its name and a space, so comparing the whole string checks the calls, their
  // order and that there were no others.
  std::string log;
};

} // namespace

TEST_F(SceneChangesTest, AFullReloadEndsAndBeginsTheSequenceAgainAroundItsRecords) {
  LifeCycleCore life(scene.get());
  // The fixture's target with the core swapped for the logging one. Both offer the same scene, so
  // plug-ins still end up in manager.
  SceneChangeApplier::Target t = target;
  t.core = &life;
  const std::vector<unsigned char> raw = rawStream({{kChangeFullReloadBegin, 0, 0, ""},
                                                    {kChangeCreatePlugin, kStreamNodeType, kStreamNodeId, "reloaded\0"s},
                                                    {kChangeGeometry, 0, 0, ""},
                                                    {kChangeFullReloadEnd, 0, 0, ""},
                                                    {kChangeEndOfBatch, 0, 0, ""}});
  SceneChangeStream s;
  ASSERT_TRUE(s.assign(raw.data(), raw.size()));
  SceneChangeApplier applier;
  testing::internal::CaptureStdout();
  const int result = applier.apply(s, t);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 1);
  // The reload's records recreate the scene inside the ended sequence; the
  // begun sequence takes them all, so nothing is begun or recompiled apart.
  EXPECT_EQ(life.log, "endFrame endSequence beginSequence(saved) beginFrame(saved) ");
  EXPECT_NE(manager->findPlugin(kStreamNodeId), nullptr);
  // Creations inside a reload are not printed one by one, so the plug-in is confirmed through the
  // manager and the total.
  EXPECT_EQ(out.find("Creating plugin"), std::string::npos) << out;
  EXPECT_EQ(out.find("Recompiling geometry"), std::string::npos) << out;
  EXPECT_NE(out.find("Total number of plugins is 1\n"), std::string::npos) << out;
}

// An end without a begin has no saved sequence to start again, so the log stays empty. The batch
// itself is still applied, hence the 1.
TEST_F(SceneChangesTest, AReloadEndWithoutItsBeginBeginsNothing) {
  LifeCycleCore life(scene.get());
  SceneChangeApplier::Target t = target;
  t.core = &life;
  const std::vector<unsigned char> raw =
      rawStream({{kChangeFullReloadEnd, 0, 0, ""}, {kChangeEndOfBatch, 0, 0, ""}});
  SceneChangeStream s;
  ASSERT_TRUE(s.assign(raw.data(), raw.size()));
  SceneChangeApplier applier;
  testing::internal::CaptureStdout();
  EXPECT_EQ(applier.apply(s, t), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(life.log, "");
}

TEST_F(SceneChangesTest, ACreatedCameraSettingsChangingOnlyTheTypeResamplesInModeTwo) {
  // The settings library has to be loaded for the type in the create record to be known to the
  // manager.
  ASSERT_NE(manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Settings.so").c_str(), &host, nullptr),
            nullptr);
  LifeCycleCore life(scene.get());
  SceneChangeApplier::Target t = target;
  t.core = &life;
  // The s suffix keeps the NUL that closes the name. Behind it come four bytes of type and four
  // bytes holding the integer 1.
  std::string type("type\0"s);
  unsigned char value[8];
  putLE32(value, uint32_t(paramtype_int));
  putLE32(value + 4, 1);
  type.append(reinterpret_cast<const char *>(value), 8);
  // The parameter is addressed to id 43, which the record before it creates, so the order of the
  // two matters.
  const std::vector<unsigned char> raw = rawStream({{kChangeCreatePlugin, 0x77834705, 43, "camera_settings\0"s},
                                                    {kChangeParamValue, 0, 43, type},
                                                    {kChangeEndOfBatch, 0, 0, ""}});
  SceneChangeStream s;
  ASSERT_TRUE(s.assign(raw.data(), raw.size()));
  SceneChangeApplier applier;
  testing::internal::CaptureStdout();
  EXPECT_EQ(applier.apply(s, t), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(out.find("Creating plugin 43 (camera_settings)\n"), std::string::npos) << out;
  // The value reaches the running sequence's parameters, not just the new plug-in.
  EXPECT_EQ(life.sd.params.camera_type, 1);
  // A single sampler call: a camera type change neither recompiles the geometry nor restarts the
  // sequence or frame.
  EXPECT_EQ(life.log, "sampler(2) ");
}
