// XMLDRSlave in process, its core server on a free loopback port: the
// client-side argument, one private folder per job, a job from archive to
// cleanup, a load that fails, the frame data, trace text that is never a
// format, and a real client of the core whose image the slave helps with.
// The scene builder is a small Python class that records its calls.
#include <gtest/gtest.h>

#include <Python.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/dr/temp_folder.h"
#include "frontend/dr/xml_dr_scene.h"
#include "frontend/dr/xml_dr_slave.h"
#include "lumo/dr_settings.h"
#include "lumo/geometry/render_services.h"
#include "lumo/lumo_plugin.h"
#include "lumo/transport.h"
#include "scenemodel/text/text_conversion.h"
#include "tests/core/transport/dr_hooks.h"
#include "tests/frontend/basic/embedded_python.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "utils/messages/debug.h"
#include "utils/params/def_params.h"
#include "utils/streams/file_stream.h"

namespace {

using namespace TmkLumoCore;
namespace fs = std::filesystem;

// Takes the GIL itself, so callers need not hold it. The code runs in __main__, where names such
// as slave_probe and kelutils stay defined for later calls and for pythonText. A Python error is a
// fatal failure, but it leaves only this function: the caller goes on with its next line.
void runPython(const std::string &code) {
  GILGuard gil;
  ASSERT_EQ(PyRun_SimpleString(code.c_str()), 0) << code;
}

// str() of a Python expression evaluated in __main__.
std::string pythonText(const std::string &expression) {
  // The module and its dictionary are borrowed references and are not released here; value and
  // text are owned and are.
  GILGuard gil;
  PyObject *globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  // Py_eval_input accepts a single expression only; statements have to go through runPython.
  PyObject *value = PyRun_String(expression.c_str(), Py_eval_input, globals, globals);
  PyObject *text = value ? PyObject_Str(value) : nullptr;
  const char *utf8 = text ? PyUnicode_AsUTF8(text) : nullptr;
  // The UTF-8 buffer belongs to text, so it is copied before the reference is dropped. An
  // expression that raises gives "<error>", which then shows up in the failed comparison.
  std::string result = utf8 ? utf8 : "<error>";
  // Printing also clears the pending exception, which would otherwise still be set at the next
  // Python call.
  if (!utf8) PyErr_Print();
  Py_XDECREF(text);
  Py_XDECREF(value);
  return result;
}

// Binary mode keeps the archive's bytes as they are. A file that cannot be opened gives an empty
// string, not a failure.
std::string fileBytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A job as the core's server runs it: the received bytes written into the
// slave's stream, then the scene handed over.
void receive(XMLDRSlave &slave, LUtils::PStream *stream, const std::string &bytes) {
  // The assertions leave only this function, so after a failure setScene is not called while the
  // test itself goes on.
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->open(), 0);
  uint32_t written = 0;
  ASSERT_EQ(stream->write(bytes.data(), uint32_t(bytes.size()), &written), 0);
  ASSERT_EQ(written, bytes.size());
  // Closed before the hand-over: setScene gets a stream whose writing is finished, not one still
  // open for it.
  stream->close();
  slave.setScene(stream);
}

// Holds one slave with the renderer and the Python probe it works on. The base constructor has
// started the interpreter before SetUp runs, which is why SetUp may run Python at once.
class SlaveJobs : public basic_test::PythonCase {
protected:
  // The order matters: the probe must exist before the slave is given it, and the settings must be
  // in place before the slave starts its server. A fatal failure here skips the test body, but
  // TearDown still runs.
  void SetUp() override {
    // The probe notes the path, the bytes and the folder's mode at the moment of the call, since
    // the job's folder is gone when the tests look at the list after the job. It raises only after
    // recording, so every job also covers a failing builder.
    runPython("import os, tarfile\n"
              "import Tormak.kelutils as kelutils\n"
              "kelutils.set_pack_calls('', 1, None)\n"
              "class SlaveProbe(object):\n"
              "    def __init__(self):\n"
              "        self.calls = []\n"
              "    def setupDRRenderFromArchive(self, path):\n"
              "        self.calls.append(('setup', path, open(path, 'rb').read(),\n"
              "                           oct(os.stat(os.path.dirname(path)).st_mode & 0o777)))\n"
              "        raise RuntimeError('a raising package does not stop the job')\n"
              "    def cleanup(self):\n"
              "        self.calls.append(('cleanup',))\n"
              "slave_probe = SlaveProbe()\n");
    {
      // The block gives the GIL back before the slave is built and its server runs.
      GILGuard gil;
      PyObject *globals = PyModule_GetDict(PyImport_AddModule("__main__"));
      probe = PyDict_GetItemString(globals, "slave_probe");
      // PyDict_GetItemString returns a borrowed reference, or null for a missing name. The test
      // takes one of its own and keeps it until TearDown, after the slave is gone.
      Py_XINCREF(probe);
      temp = WideToUtf8(getTempFolder());
    }
    ASSERT_NE(probe, nullptr);
    ASSERT_FALSE(temp.empty());
    LUtils::LumoDRSettings settings;
    settings.listenAddress = "127.0.0.1";
    settings.receiveTimeoutMs = 10000;
    LUtils::setDRSettings(settings);
    ASSERT_TRUE(renderer.load_library(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_Settings.so").c_str()));
    slave = std::make_unique<XMLDRSlave>(probe, &renderer, 0);
    ASSERT_TRUE(slave->serverStarted());
    // The process id keeps cases that run at the same time out of each other's folder.
    work = fs::temp_directory_path() / ("lumo-slave-test-" + std::to_string(::getpid()));
    fs::create_directories(work);
  }
  // The slave goes first, while the probe and the renderer it was given still exist, and before
  // this thread takes the GIL. The null-tolerant release of the probe also covers a SetUp that
  // failed early.
  void TearDown() override {
    slave.reset();
    LUtils::clearDRSettings();
    GILGuard gil;
    Py_XDECREF(probe);
    fs::remove_all(work);
  }

  // Only the names of the calls, as Python prints a list: "['setup', 'cleanup']" for a whole job
  // and "[]" when the builder was not called.
  std::string calls() { return pythonText("[c[0] for c in slave_probe.calls]"); }
  // Lists the top level only; a change inside an existing folder does not show.
  std::vector<fs::path> tempEntries() {
    std::vector<fs::path> entries;
    for (const auto &e : fs::directory_iterator(temp)) entries.push_back(e.path());
    return entries;
  }
  // An archive of the XML text, with a pack holding one asset when asked.
  std::string archive(const std::string &xml, bool withPack) {
    const fs::path xmlFile = work / "client.xml", archiveFile = work / "client.tmp", pack = work / "pack.tar";
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // tarfile or SaveToFile reads them.
    std::ofstream(xmlFile, std::ios::binary) << xml;
    std::ofstream(work / "wood.png", std::ios::binary) << "not really a png";
    if (withPack)
      runPython("with tarfile.open('" + pack.string() +
                "', 'w') as t:\n"
                "    t.add('" +
                (work / "wood.png").string() +
                "', arcname='wood.png')\n"
                "kelutils.set_pack_calls('" +
                pack.string() + "', 1, None)\n");
    bool saved = false;
    {
      // Saving asks the Python package for the pack, so it needs the GIL. The block ends before
      // runPython takes the lock for itself.
      GILGuard gil;
      saved = XMLDRScene(Utf8OrAnsiToWide(xmlFile.string())).SaveToFile(Utf8OrAnsiToWide(archiveFile.string()));
    }
    // The pack answer is state of the Python module. Setting it back keeps this pack out of
    // archives made later without one.
    runPython("kelutils.set_pack_calls('', 1, None)\n");
    // A fatal assertion cannot be used in a function that returns a value; after a failed save the
    // test goes on with whatever bytes the file has.
    EXPECT_TRUE(saved);
    return fileBytes(archiveFile);
  }

  PyObject *probe = nullptr;
  std::string temp;
  fs::path work;
  // Declared before the slave, which holds its address: members are destroyed in reverse order, so
  // the slave would go first even without TearDown's reset.
  BasicLumoRenderer renderer;
  std::unique_ptr<XMLDRSlave> slave;
};

// With 1 as the client argument both calls do nothing: no stream, no folder and no trace, and a
// stream passed in stays the caller's to delete.
TEST_F(SlaveJobs, TheClientSideArgumentTouchesNothing) {
  const auto before = tempEntries();
  LUtils::DebugCapture capture;
  EXPECT_EQ(slave->newSceneStream(1), nullptr);
  auto *stream = new LUtils::PFileStream;
  slave->deleteSceneStream(stream, 1, 0);
  delete stream; // still ours: a second delete would be caught
  EXPECT_EQ(tempEntries(), before);
  EXPECT_EQ(capture.text(), "");
  EXPECT_TRUE(slave->jobFolder().empty());
}

// Follows two jobs in a row, the first one abandoned, and checks where the files lie, who may
// enter the folder and when it goes.
TEST_F(SlaveJobs, EachJobGetsAPrivateFolderOfItsOwn) {
  LUtils::DebugCapture capture;
  LUtils::PStream *first = slave->newSceneStream(0);
  ASSERT_NE(first, nullptr);
  const fs::path folder = slave->jobFolder();
  EXPECT_EQ(folder.parent_path(), fs::path(temp));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits from the mode, leaving the permissions: the owner alone may
  // enter.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const fs::path scene = folder / "LumoXMLDRSlave_Scene.tmp";
  EXPECT_EQ(slave->scenePath(), scene.string());
  EXPECT_EQ(slave->sceneXmlPath(), (folder / "LumoXMLDRSlave_SceneDescription.xml").string());
  EXPECT_EQ(static_cast<LUtils::PFileStream *>(first)->path(), scene.string());
  // The scene file is there, empty, before anything opens the stream.
  ASSERT_TRUE(fs::exists(scene));
  EXPECT_EQ(fs::file_size(scene), 0u);
  // The first trace has no line end, so the second one follows on the same line.
  EXPECT_EQ(capture.text(), "XMLDRSlave::newSceneStream - entering now...client=0[XMLDRSlave::newSceneStream] - " +
                                scene.string() + "\n");

  // A job that never ended gives its folder up to the next.
  LUtils::PStream *second = slave->newSceneStream(0);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(fs::path(slave->jobFolder()), folder);
  EXPECT_FALSE(fs::exists(folder));
  capture.clear();
  // The first stream outlives its folder and is still handed back here. A null stream is accepted
  // as well and leaves the same trace.
  slave->deleteSceneStream(first, 0, 0);
  slave->deleteSceneStream(nullptr, 0, 0);
  EXPECT_EQ(capture.text(), "[XMLDRSlave::deleteSceneStream]\n[XMLDRSlave::deleteSceneStream]\n");
  // Copied now, because the slave's own value is empty once the job has ended.
  const fs::path secondFolder = slave->jobFolder();
  slave->doneScene();
  slave->deleteSceneStream(second, 0, 0);
  EXPECT_FALSE(fs::exists(secondFolder));
  EXPECT_TRUE(slave->jobFolder().empty());
}

// One job in full, with the state checked twice: after setScene, while the folder still exists,
// and after deleteSceneStream, when folder and plug-ins must be gone.
TEST_F(SlaveJobs, AJobRunsFromTheArchiveToItsCleanupInsideItsFolder) {
  const std::string xml = "<Scene>\n  <Plugin type=\"SettingsOutput\"/>\n</Scene>\n";
  const std::string bytes = archive(xml, true);
  // Made before the job so that its end has something to empty; the lookup near the end of the
  // test must no longer find it.
  ASSERT_NE(renderer.new_plugin("SettingsOutput", L"job output"), nullptr);

  LUtils::PStream *stream = slave->newSceneStream(0);
  const fs::path folder = slave->jobFolder();
  // Started after newSceneStream, so the expected text holds only the trace of setScene.
  LUtils::DebugCapture capture;
  testing::internal::CaptureStdout();
  receive(*slave, stream, bytes);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(capture.text(), "[XMLDRSlave::setScene] - " + slave->scenePath() + "\n");
  // The progress callback's line: its line feed a blank, then a line end.
  EXPECT_EQ(console, "[XMLDRSlave::setScene] - successfully set DR scene \n");

  // The builder got the client's XML byte for byte, from the job's folder.
  EXPECT_EQ(calls(), "['setup']");
  EXPECT_EQ(pythonText("slave_probe.calls[0][1]"), slave->sceneXmlPath());
  EXPECT_EQ(pythonText("slave_probe.calls[0][2] == open('" + (work / "client.xml").string() + "', 'rb').read()"),
            "True");
  EXPECT_EQ(pythonText("slave_probe.calls[0][3]"), "0o700");
  // The pack was written and unpacked there.
  EXPECT_EQ(pythonText("kelutils._extracted[-1]"),
            "('" + (folder / "packFile.tar").string() + "', '" + folder.string() + "', ['wood.png'])");
  EXPECT_TRUE(fs::exists(folder / "wood.png"));
  // Assets are read from the job's folder only, whatever the scene names.
  char outside[512], byName[512];
  // checkAssetPath may rewrite the path in the buffer it is given, hence the writable arrays.
  std::snprintf(outside, sizeof outside, "%s", (work / "client.xml").c_str());
  std::snprintf(byName, sizeof byName, "%s", "C:\\textures\\wood.png");
  // The file exists, but it lies in the work folder and not in the job's, so it is refused.
  EXPECT_FALSE(LUtils::checkAssetPath(outside, sizeof outside, nullptr));
  // The Windows path is cut to its last part: C:\textures\wood.png becomes wood.png in the job's
  // folder, where the pack was unpacked.
  EXPECT_TRUE(LUtils::checkAssetPath(byName, sizeof byName, nullptr));
  EXPECT_EQ(fs::path(byName), folder / "wood.png");

  capture.clear();
  slave->doneScene();
  slave->deleteSceneStream(stream, 0, 0);
  EXPECT_EQ(capture.text(), "[XMLDRSlave::doneScene]\n[XMLDRSlave::deleteSceneStream]\n");
  EXPECT_EQ(calls(), "['setup', 'cleanup']");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(renderer.find_plugin(L"job output"), nullptr) << "the job's plug-ins are emptied";
  // The bound on asset folders is not part of the slave and is reset by hand, as this job's folder
  // no longer exists.
  LUtils::setAssetFolderBound(nullptr);
}

// A file that is no archive fails the load: no scene for Python, yet the end
// of the job cleans up all the same. A damaged pack record is traced and the
// scene still goes to Python.
TEST_F(SlaveJobs, AFailedLoadStillEndsTheJobInFull) {
  // damagedPack selects the bytes that are sent and the traces that are expected; builderCalls is
  // the text that calls() must give.
  struct Case {
    const char *name;
    bool damagedPack;
    std::string builderCalls;
  } cases[] = {
      {"no archive", false, "['cleanup']"},
      {"damaged pack record", true, "['setup', 'cleanup']"},
  };
  for (const Case &c : cases) {
    // Both rounds share one probe, so its list starts empty each time.
    runPython("slave_probe.calls = []\n");
    std::string bytes = "this is no archive";
    if (c.damagedPack) {
      // The offset below is 4 + 4 + 4 + 8 = 20, the last 8 being the length of <Scene/>. Another
      // XML text would move the pack record, and the two writes would damage something else.
      bytes = archive("<Scene/>", false);
      // The pack record's version word follows the 8-byte scene XML.
      const size_t at = 4 + 4 + 4 + 8;
      bytes[at] = 1;
      bytes[at + 2] = 0;
    }
    ASSERT_NE(renderer.new_plugin("SettingsOutput", L"failed job"), nullptr);
    LUtils::PStream *stream = slave->newSceneStream(0);
    const fs::path folder = slave->jobFolder();
    // Kept for the trace comparison, which comes after the job has ended.
    const std::string xml = slave->sceneXmlPath();
    LUtils::DebugCapture capture;
    testing::internal::CaptureStdout();
    receive(*slave, stream, bytes);
    slave->doneScene();
    slave->deleteSceneStream(stream, 0, 0);
    // The text is not needed, but the capture must be ended: googletest allows one stdout capture
    // at a time and the next round starts another.
    testing::internal::GetCapturedStdout();
    const std::string traces = capture.text();
    EXPECT_EQ(calls(), c.builderCalls) << c.name;
    if (c.damagedPack) {
      EXPECT_TRUE(contains(traces, "[XMLDRScene::LoadFromFile] - failed to deserialize DR PackFile\n")) << traces;
      // Here the XML file was written before the pack record failed, so the clean-up finds all it
      // wants to delete. Without an archive the XML file never came to be, and its deletion is
      // traced as failed, while the received scene file is there to delete.
      EXPECT_FALSE(contains(traces, "Failed to delete")) << traces;
    } else {
      EXPECT_TRUE(contains(traces, "[XMLDRSlave::setScene] - could not load file\n")) << traces;
      EXPECT_TRUE(contains(traces, "Failed to delete xml scene file \"" + xml + "\"")) << traces;
      EXPECT_FALSE(contains(traces, "Failed to delete dr temp file")) << traces;
    }
    EXPECT_FALSE(fs::exists(folder)) << c.name;
    EXPECT_EQ(renderer.find_plugin(L"failed job"), nullptr) << c.name;
  }
  LUtils::setAssetFolderBound(nullptr);
}

// The records get values that differ from their defaults, 42 and 99, so that the second call has
// something visible to renew. The builder is not called for a null stream.
TEST_F(SlaveJobs, ANullStreamStillRenewsTheRenderRecords) {
  slave->setScene(nullptr);
  renderer.getSequence()->startTime = 42.0;
  renderer.getFrame()->currentFrame = 99;
  LUtils::DebugCapture capture;
  slave->setScene(nullptr);
  EXPECT_EQ(capture.text(), "[XMLDRSlave::setScene] - null stream...\n");
  EXPECT_EQ(renderer.getSequence()->startTime, 0.0);
  EXPECT_EQ(renderer.getFrame()->currentFrame, 0);
  EXPECT_EQ(calls(), "[]");
}

// Goes through the calls that follow setScene. They hand out the renderer's own records, so what
// the test writes through sd is what getFrameData reads.
TEST_F(SlaveJobs, SequenceAndFrameDataOfAJob) {
  slave->setScene(nullptr);
  SequenceData *sd = renderer.getSequence();
  // An abort left from before must not stop the new job; getSequenceData is expected to clear it.
  slave->progressCallback()->SetAbort(1);
  LUtils::DebugCapture capture;
  ASSERT_EQ(slave->getSequenceData(7, 8), sd);
  EXPECT_EQ(sd->startTime, 0.0);
  EXPECT_EQ(sd->endTime, 1.0);
  EXPECT_EQ(sd->distributedRenderer, slave.get());
  EXPECT_NE(sd->imageOutput, nullptr);
  EXPECT_EQ(sd->progress, slave->progressCallback());
  EXPECT_EQ(slave->progressCallback()->GetAbort(), 0);

  // A reference to the base part of the sequence data, not a copy: the settings below reach the
  // slave.
  LUtils::SequenceDataOutputOptions &output = *sd;
  output.firstFrame = 0;
  output.framesPerSecond = 30.0f;
  output.width = 64;
  output.height = 48;
  // A shutter centred on 0.5 and 0.5 long is open from 0.25 to 0.75 of a frame. Frame 5 at 30
  // frames per second is at 5 / 30 = 0.1667 s, so it opens at 5.25 / 30 = 0.175 s and closes at
  // 5.75 / 30 = 0.1917 s.
  sd->params.moblur.interval_center = 0.5f;
  sd->params.moblur.duration = 0.5f;
  // Both strings are heap arrays because getFrameData takes them away: both pointers are null
  // afterwards. The %s in the name would change the message if the name were used as its format.
  output.fileName = new char[16];
  std::snprintf(output.fileName, 16, "%s", "%s-frame.png");
  output.filePath = new char[8];
  std::snprintf(output.filePath, 8, "%s", "/tmp");
  int frame = 5;
  testing::internal::CaptureStdout();
  LUtils::LumoFrameData *fd = slave->getFrameData(&frame, 0);
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_EQ(fd, renderer.getFrame());
  EXPECT_EQ(fd->currentFrame, 5);
  EXPECT_EQ(fd->img_width, 64);
  EXPECT_EQ(fd->img_height, 48);
  EXPECT_NEAR(fd->t, 5.0 / 30.0, 1e-12);
  EXPECT_NEAR(fd->frameStart, 5.0 / 30.0 + 0.25 / 30.0, 1e-12);
  EXPECT_NEAR(fd->frameEnd, 5.0 / 30.0 + 0.75 / 30.0, 1e-12);
  // The scene's output file is neither kept nor used as a format.
  EXPECT_EQ(output.fileName, nullptr);
  EXPECT_EQ(output.filePath, nullptr);
  EXPECT_EQ(
      console,
      "[XMLDRSlave::getFrameData] - the scene's output file \"%s-frame.png\" is not written on a render slave \n");

  // A second call gives the same image again, and each call leaves its own trace.
  LUtils::LumoImageData *image = slave->getImageData();
  EXPECT_NE(image, nullptr);
  EXPECT_EQ(slave->getImageData(), image);
  EXPECT_EQ(capture.text(), "[XMLDRSlave::getSequenceData]\n[XMLDRSlave::getFrameData]\n"
                            "[XMLDRSlave::getImageData]\n[XMLDRSlave::getImageData]\n");
  // Without a place to write, the answer is 4; with one, the call returns 1 and also stores 1 in
  // count.
  int count = 0;
  EXPECT_EQ(slave->getFrameCount(nullptr, 0), 4);
  EXPECT_EQ(slave->getFrameCount(&count, 0), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(slave->getCurrentFrame(&count, 0), 1);
}

// Paths go into trace lines as arguments: a folder named like a format
// comes out as it is.
TEST_F(SlaveJobs, ATemporaryFolderNamedLikeAFormatIsTracedAsItIs) {
  const fs::path odd = work / "%s%n%d";
  fs::create_directories(odd);
  ::chmod(odd.c_str(), 0700);
  // The Python package is pointed at the odd folder and its old value kept under another name for
  // the end of the test.
  runPython("kelutils._saved_temp_dir = kelutils._temp_dir\nkelutils._temp_dir = '" + odd.string() + "'\n");
  {
    GILGuard gil;
    // SetUp has already asked for the temporary folder, so the slave sees the new one only after
    // this reset.
    resetTempFolder();
  }
  LUtils::DebugCapture capture;
  LUtils::PStream *stream = slave->newSceneStream(0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(fs::path(slave->jobFolder()).parent_path(), odd);
  EXPECT_TRUE(contains(capture.text(), "[XMLDRSlave::newSceneStream] - " + slave->scenePath() + "\n"));
  // The load fails on purpose; the path is traced all the same, and that line is the one under
  // test.
  receive(*slave, stream, "no archive");
  EXPECT_TRUE(contains(capture.text(), "[XMLDRSlave::setScene] - " + slave->scenePath() + "\n"));
  slave->doneScene();
  slave->deleteSceneStream(stream, 0, 0);
  // The odd folder lies inside work, which TearDown removes, so the old value is put back and the
  // C++ side reset again.
  runPython("kelutils._temp_dir = kelutils._saved_temp_dir\n");
  GILGuard gil;
  resetTempFolder();
}

// Holds this machine's regions until the slave's first one has come (at
// most 10 s), so that the slave takes part in the image; keeps the host of
// every region.
class SlaveFirstReceiver : public render_fixtures::RecordingReceiver {
public:
  using RecordingReceiver::RecordingReceiver;
  // A host above 0 is the slave. Its region opens the gate for good, while a local region waits;
  // the wait releases gateMutex, so the slave's region can get in. If none comes within the limit
  // the local region goes on, and the test fails later on its count instead of hanging. The lock
  // is dropped before the region is passed on.
  LUtils::RegionDoneCallback *regionDone(LUtils::OutputRegion *r, int host) override {
    LUtils::RegionInfo info;
    r->getRegionInfo(&info);
    {
      std::unique_lock<std::mutex> lock(gateMutex);
      regions.push_back({info, host});
      if (host > 0) {
        remote = true;
        opened.notify_all();
      } else {
        opened.wait_for(lock, std::chrono::seconds(10), [this] { return remote; });
      }
    }
    return RecordingReceiver::regionDone(r, host);
  }
  struct Region {
    LUtils::RegionInfo info;
    int host;
  };
  // Guards remote and regions, as regions arrive on several threads. The test reads the list
  // without it once the client is done.
  std::mutex gateMutex;
  std::condition_variable opened;
  bool remote = false;
  std::vector<Region> regions;
};

// Client and slave run in one process over the loopback port. Each has a background of its own, so
// the colour of a pixel tells which of them rendered it.
TEST_F(SlaveJobs, ARealClientGetsTheBucketsTheSlaveRendered) {
  const int w = 40, h = 30;
  const LUtils::Color slaveBackground(0.25f, 0.5f, 0.75f), clientBackground(1.0f, 0.0f, 0.0f);
  auto *output = renderer.new_plugin("SettingsOutput", L"out");
  auto *environment = renderer.new_plugin("SettingsEnvironment", L"env");
  ASSERT_NE(output, nullptr);
  ASSERT_NE(environment, nullptr);
  // The parameters are passed by address and so are declared in the test body, where they last
  // through the whole render.
  LUtils::DefIntParam width("img_width", w), height("img_height", h);
  LUtils::DefColorParam background("bg_color", slaveBackground);
  output->setParameter(&width);
  output->setParameter(&height);
  environment->setParameter(&background);

  render_fixtures::RenderSetup client(w, h, 8, 2);
  client.fdata.background = clientBackground;
  // Placed between the renderer and the frame buffer: it records and holds back regions, then
  // passes them on to the buffer that is read below.
  SlaveFirstReceiver gate(client.vfbReceiver);
  client.sdata.imageOutput = &gate;
  dr_hooks::ClientHooks hooks(archive("<Scene/>", false), nullptr, nullptr);
  client.sdata.distributedRenderer = &hooks;
  // Starts from the current settings to keep the listening address and timeout of SetUp; only the
  // host is added. The port was chosen when the server started, so it has to be asked for.
  LUtils::LumoDRSettings settings = LUtils::currentDRSettings();
  settings.hosts = {"127.0.0.1:" + std::to_string(LUtils::drServerPort())};
  LUtils::setDRSettings(settings);
  LUtils::DebugCapture capture;
  testing::internal::CaptureStdout();
  ASSERT_FALSE(LUtils::initClient(&client.renderer, &hooks, LUtils::kLumoDRPort, &client.progress).error());
  EXPECT_EQ(client.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  // The slave's job must have ended before the client is taken down; the later checks for the
  // cleanup call and the empty folder rely on it.
  EXPECT_EQ(LUtils::waitClientJobs(20000), 1);
  EXPECT_FALSE(LUtils::doneClient().error());
  testing::internal::GetCapturedStdout();

  // Every bucket once; the slave's in its own scene's colour.
  ASSERT_EQ(gate.regions.size(), size_t((w / 8) * ((h + 7) / 8)));
  int fromSlave = 0;
  for (const auto &region : gate.regions) {
    const LUtils::Color expected = region.host > 0 ? slaveBackground : clientBackground;
    fromSlave += region.host > 0;
    // x1 and y1 are exclusive, so neighbouring buckets share no pixel.
    for (int y = region.info.y0; y < region.info.y1; ++y)
      for (int x = region.info.x0; x < region.info.x1; ++x) {
        LUtils::Color c;
        ASSERT_TRUE(client.vfb->getPixel(126, x, y, c));
        ASSERT_NEAR(c.r, expected.r, 1e-6) << x << "," << y << " host " << region.host;
        ASSERT_NEAR(c.g, expected.g, 1e-6);
        ASSERT_NEAR(c.b, expected.b, 1e-6);
      }
  }
  // How many buckets the slave gets depends on timing; the gate only makes sure that it has the
  // chance of one.
  EXPECT_GE(fromSlave, 1);
  EXPECT_EQ(calls(), "['setup', 'cleanup']");
  EXPECT_TRUE(slave->jobFolder().empty());
  // The hooks in the order of a job.
  std::vector<std::string> order;
  // Lines without a hook's name are skipped. The name is searched for anywhere in the line,
  // because the bracketed trace of newSceneStream follows the text "entering now" on the same
  // line.
  std::istringstream lines(capture.text());
  for (std::string line; std::getline(lines, line);)
    for (const char *hook : {"newSceneStream]", "setScene]", "getSequenceData]", "getFrameData]", "getImageData]",
                             "doneScene]", "deleteSceneStream]"})
      if (contains(line, std::string("[XMLDRSlave::") + hook)) order.push_back(hook);
  EXPECT_EQ(order, (std::vector<std::string>{"newSceneStream]", "setScene]", "getSequenceData]", "getFrameData]",
                                             "getImageData]", "doneScene]", "deleteSceneStream]"}));
  LUtils::setAssetFolderBound(nullptr);
}

} // namespace
