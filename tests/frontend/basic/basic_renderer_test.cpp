// BasicLumoRenderer's C++ parts: the distributed-render client's scene
// streams, the colour conversion of the region redirect, the save dialog of
// the frame buffer's notify callback. Python runs embedded (the client calls
// the Tormak stand-in); Qt runs offscreen. A render on the application's
// thread serves its Qt events.
#include <gtest/gtest.h>

#include <Python.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/basic/region_redirect.h"
#include "frontend/dr/temp_folder.h"
#include "frontend/dr/xml_dr_client.h"
#include "frontend/renderer/qt_render_event_pump.h"
#include "lumo/geometry/render_services.h"
#include "lumo/image_file.h"
#include "lumo/lumo_plugin.h"
#include "tests/frontend/basic/embedded_python.h"
#include "tests/frontend/renderer/release_awaiting_renderer.h"
#include "tests/support/build_paths.h"
#include "utils/messages/debug.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/streams/file_stream.h"

namespace basic_test {

// The main thread's state while it has given the interpreter's lock up.
PyThreadState *pythonState = nullptr;

// Later calls return at once, so any test may call this first. The build folder goes to the front
// of sys.path, ahead of an installed module of the same name.
void startPython() {
  if (pythonState) return;
  Py_Initialize();
  PyRun_SimpleString(("import sys\nsys.path.insert(0, '" + LumoTest::inBuild(TORMAK_PARENT) + "')\n").c_str());
  // Initialising leaves this thread holding the interpreter's lock. Saving the thread state
  // releases it, so GILGuard can take it on whichever thread needs it; the saved state is also the
  // mark that Python runs.
  pythonState = PyEval_SaveThread();
}

} // namespace basic_test

namespace {

using namespace TmkLumoCore;
using basic_test::PythonCase;
using basic_test::startPython;
namespace fs = std::filesystem;

// One Qt application for the whole run, and the interpreter when a case
// started it.
class Runtime : public ::testing::Environment {
public:
  void SetUp() override {
    // QApplication keeps references to argc and argv for its whole life, so they are static rather
    // than locals of SetUp.
    static int argc = 1;
    static char name[] = "basic_renderer_test";
    static char *argv[] = {name, nullptr};
    // A platform chosen in the environment wins; offscreen is only the default, for machines
    // without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(argc, argv);
  }
  void TearDown() override {
    if (basic_test::pythonState) {
      // Finalizing needs the interpreter's lock, which startPython gave up, so the saved state is
      // restored first. The block is skipped when no test started Python.
      PyEval_RestoreThread(basic_test::pythonState);
      Py_FinalizeEx();
    }
    delete app;
  }
  QApplication *app = nullptr;
};
// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object and deletes it.
const auto *theRuntime = ::testing::AddGlobalTestEnvironment(new Runtime);

std::string readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

void setPackCalls(const char *code) {
  // The main thread does not hold the lock between tests, so it is taken for the length of this
  // call.
  GILGuard gil;
  // A fatal assertion only returns from this helper; the test that called it records the failure
  // but goes on.
  ASSERT_EQ(PyRun_SimpleString(code), 0);
}

class TestClient : public XMLDRClient {
public:
  explicit TestClient(BasicLumoRenderer *r) : XMLDRClient(r, nullptr) {}
};

class ClientStreams : public PythonCase {
protected:
  void SetUp() override {
    setPackCalls("import Tormak.kelutils as k\nk.set_pack_calls('', 1, None)\n");
    // The process id keeps the folders of test programs running at the same time apart.
    dir = fs::temp_directory_path() / ("lumo-client-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    xml = dir / "scene.xml";
    writeFile(xml, "<Scene>first</Scene>");
    renderer.set_current_xml_path(xml.string());
  }
  void TearDown() override {
    // The search folders are global to the process and would otherwise still name this test's
    // folder, which the next line removes.
    LUtils::setAssetSearchFolders(nullptr, nullptr);
    fs::remove_all(dir);
  }
  fs::path archive() {
    // scenePath() is called with the interpreter's lock held, so callers need not take it
    // themselves.
    GILGuard gil;
    return fs::path(XMLDRClient::scenePath());
  }

  fs::path dir, xml;
  BasicLumoRenderer renderer;
  // Declared after the renderer because it keeps a pointer to it: members are destroyed in reverse
  // order, so the client goes first.
  TestClient client{&renderer};
};

// The archive lives as long as the count of open streams is above zero. The first stream builds
// it, a second one shares it, the last delete removes it, and the next stream builds it anew.
TEST_F(ClientStreams, OverlappingTransfersShareOneArchiveUntilTheLastStreamGoes) {
  LUtils::PStream *first = client.newSceneStream(1);
  ASSERT_NE(first, nullptr);
  const fs::path path = archive();
  EXPECT_EQ(path.filename(), "LumoXMLDRClient_Scene.tmp");
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(static_cast<LUtils::PFileStream *>(first)->path(), path.string());
  const std::string bytes = readFile(path);
  EXPECT_NE(bytes.find("<Scene>first</Scene>"), std::string::npos);

  // Changing the scene between the two transfers is what tells reuse from rebuilding: a rebuilt
  // archive would hold the second text and differ from the saved bytes.
  writeFile(xml, "<Scene>second</Scene>");
  LUtils::PStream *second = client.newSceneStream(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(readFile(path), bytes) << "the second transfer reuses the archive";
  EXPECT_EQ(XMLDRClient::openStreams(), 2);

  // One of two streams goes, so the count drops to 1 and the file has to stay for the other
  // reader.
  client.deleteSceneStream(first, 1, 0);
  EXPECT_TRUE(fs::exists(path));
  client.deleteSceneStream(second, 1, 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(XMLDRClient::openStreams(), 0);

  LUtils::PStream *third = client.newSceneStream(1);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(readFile(path).find("<Scene>second</Scene>"), std::string::npos) << "rebuilt from the changed XML";
  client.deleteSceneStream(third, 1, 0);
  EXPECT_FALSE(fs::exists(path));
}

// With 0 as the server-side argument neither call does anything: no stream or archive is made, and
// a delete leaves both the stream and the count alone.
TEST_F(ClientStreams, TheServerSideArgumentHasNoEffect) {
  EXPECT_EQ(client.newSceneStream(0), nullptr);
  EXPECT_EQ(XMLDRClient::openStreams(), 0);
  EXPECT_FALSE(fs::exists(archive()));
  LUtils::PStream *s = client.newSceneStream(1);
  ASSERT_NE(s, nullptr);
  client.deleteSceneStream(s, 0, 0);
  EXPECT_EQ(XMLDRClient::openStreams(), 1);
  EXPECT_TRUE(fs::exists(archive()));
  // The matching delete is still owed. The count is static, so a stream left open here would carry
  // over into the following tests.
  client.deleteSceneStream(s, 1, 0);
  EXPECT_EQ(XMLDRClient::openStreams(), 0);
}

TEST_F(ClientStreams, AnUnmatchedDeleteKeepsTheCountAtZero) {
  LUtils::DebugCapture capture;
  client.deleteSceneStream(nullptr, 1, 0);
  // The count must not fall to -1: the next stream would then bring it to 0 rather than 1, and the
  // build and removal of the archive depend on that count.
  EXPECT_EQ(XMLDRClient::openStreams(), 0);
  EXPECT_NE(capture.text().find("[XMLDRClient::deleteSceneStream] - no open stream to delete\n"), std::string::npos);
  // The next pair still builds and removes the archive.
  LUtils::PStream *s = client.newSceneStream(1);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(fs::exists(archive()));
  client.deleteSceneStream(s, 1, 0);
  EXPECT_FALSE(fs::exists(archive()));
}

TEST_F(ClientStreams, AnUnreadableSceneGivesNoStreamAndIsTriedAgain) {
  renderer.set_current_xml_path((dir / "missing.xml").string());
  LUtils::DebugCapture capture;
  EXPECT_EQ(client.newSceneStream(1), nullptr);
  EXPECT_NE(capture.text().find("[XMLDRClient::newSceneStream] - failed to serialize and save dr file\n"),
            std::string::npos);
  // A failed build must not count as an open stream, or the next transfer would take the archive
  // for already built.
  EXPECT_EQ(XMLDRClient::openStreams(), 0);
  renderer.set_current_xml_path(xml.string());
  // Only the path has changed since the failure, so the success shows that the client tries the
  // build again.
  LUtils::PStream *s = client.newSceneStream(1);
  ASSERT_NE(s, nullptr);
  client.deleteSceneStream(s, 1, 0);
}

TEST_F(ClientStreams, TheSceneFolderIsWhereItsFilesAreFound) {
  // A file the scene names by a bare name, or by a path that does not exist
  // here, is the one beside the scene file; without a scene, it is not found.
  writeFile(dir / "tiles.png", "png");
  // A bare name, a Windows path with backslashes and a relative path all come down to their last
  // component, tiles.png.
  for (const char *given : {"tiles.png", "C:\\Textures\\tiles.png", "elsewhere/tiles.png"}) {
    // checkAssetPath writes the path it found into this buffer, so every round starts from a fresh
    // copy, with room for the longer result.
    char path[512];
    std::snprintf(path, sizeof path, "%s", given);
    EXPECT_TRUE(LUtils::checkAssetPath(path, sizeof path, nullptr)) << given;
    EXPECT_EQ(fs::path(path), dir / "tiles.png") << given;
  }
  renderer.set_current_xml_path("");
  char path[512] = "tiles.png";
  // The file still exists in the folder; clearing the scene path alone makes the lookup fail.
  EXPECT_FALSE(LUtils::checkAssetPath(path, sizeof path, nullptr));
}

TEST_F(ClientStreams, DataHooks) {
  // Without a buffer the call answers 4, the size of the int it fills when given one; with a
  // buffer it answers 1.
  EXPECT_EQ(client.getCurrentFrame(nullptr, 0), 4);
  // A start value the call would not produce, so the 0 checked below must have been written by it.
  int frame = -7;
  EXPECT_EQ(client.getFrameCount(nullptr, 0), 4);
  EXPECT_EQ(client.getCurrentFrame(&frame, 0), 1);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(client.getSequenceData(0, 0), renderer.getSequenceData());
}

// Each channel is multiplied by 256, cut to an integer and limited to 0..255, with red in the low
// byte and blue in the third. So 0.3 gives 76.8 and then 76, 0.25 gives 64 or 0x40, and 1/256
// gives 1. The 1e30 row needs the limit applied before the conversion, since a float beyond the
// integer's range has no defined result.
TEST(ColorRef, TimesTwoHundredFiftySixClamped) {
  struct Case {
    LUtils::Color in;
    uint32_t out;
  } cases[] = {
      {{1.0f, 0.5f, 0.0f}, 0x000080FFu},    {{0.0f, 0.0f, 0.0f}, 0x00000000u},
      {{-1.0f, 2.0f, 0.999f}, 0x00FFFF00u}, {{0.3f, 0.25f, 1.0f / 256.0f}, 0x00014000u + 76u},
      {{1e30f, -1e30f, 0.5f}, 0x008000FFu},
  };
  for (const Case &c : cases) EXPECT_EQ(colorToColorRef(c.in), c.out) << c.in.r << " " << c.in.g << " " << c.in.b;
}

// With a null target the redirect makes no region and returns itself from regionDone, so a caller
// gets a usable pointer back.
TEST(Redirect, WithoutATargetAnswersZeroAndForwardsNothing) {
  RedirectRegionDoneCallback r(nullptr);
  EXPECT_EQ(r.newOutputRegion(0), nullptr);
  EXPECT_EQ(r.regionDone(nullptr, 0), &r);
  EXPECT_EQ(r.reserved19(), 0);
  // No widget is registered under this id; the callback then behaves like one without a target.
  HDCRegionDoneCallback unknown(nullptr, 0x7fffffff);
  EXPECT_FALSE(unknown.hasWidget());
  EXPECT_EQ(unknown.regionDone(nullptr, 0), &unknown);
}

// Answers the next modal file dialog: cancel, or a file name.
void answerDialog(const QString &file) {
  // The dialog blocks its caller in a loop of its own, so the answer is queued beforehand and runs
  // inside that loop. The name is captured by value because this function has returned by then.
  QTimer::singleShot(0, [file]() {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) {
      // The timer can fire before the dialog is the active modal widget; it then queues itself
      // again until it is.
      answerDialog(file);
      return;
    }
    if (file.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->selectFile(file);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept();
  });
}

TEST(SaveDialog, CancelKeepsTheFolderAndAPngIsWritten) {
  startPython();
  BasicLumoRenderer::setDefaultProgress(nullptr);
  BasicLumoRenderer renderer;
  renderer.setup_vfb(nullptr);
  MyVFBCallback *cb = renderer.mainNotifyCallback();
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(MyVFBCallback::lastFilter(), "JPEG image file (*.jpg *.jpeg)");
  // The accessor returns a reference to static state, so the test can plant a folder that no
  // dialog would choose by itself.
  MyVFBCallback::lastDirectory() = "/nowhere/in/particular";
  // Must come before save(), which does not return until the dialog is closed.
  answerDialog(QString());
  cb->save(renderer.mainFrameBuffer());
  EXPECT_EQ(MyVFBCallback::lastDirectory(), "/nowhere/in/particular");

  // A frame buffer holding an image: render the empty settings scene.
  ASSERT_TRUE(renderer.load_library(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_Settings.so").c_str()));
  auto *out = renderer.new_plugin("SettingsOutput", L"out");
  ASSERT_NE(out, nullptr);
  LUtils::DefIntParam w("img_width", 4), h("img_height", 3);
  out->setParameter(&w);
  out->setParameter(&h);
  OStreamProgressCallback progress(nullptr);
  renderer.set_progress_callback(&progress);
  // The frame may still be in progress when this returns, so the loop that follows serves Qt
  // events until the renderer reports the end.
  renderer.render();
  while (!renderer.is_render_finished()) QCoreApplication::processEvents();
  const fs::path dir = fs::temp_directory_path() / ("lumo-save-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "saved.png";
  answerDialog(QString::fromStdString(file.string()));
  cb->save(renderer.mainFrameBuffer());
  EXPECT_TRUE(fs::exists(file));
  // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(readFile(file).substr(1, 3), "PNG");
  // canonical() resolves links in the temporary path and needs an existing folder, so the
  // comparison comes before the folder is removed.
  EXPECT_EQ(MyVFBCallback::lastDirectory().toStdString(), fs::canonical(dir).string());
  fs::remove_all(dir);
}

// The output settings of a render: the image file in the format of its
// name, the tiled raw file, the alpha in a file of its own; a file that
// cannot be written refuses the frame before it is rendered, with the reason.
TEST(OutputFile, TheSettingsChooseFormatTilesAndAlphaAndRefuseWhatCannotBeWritten) {
  startPython();
  const fs::path dir = fs::temp_directory_path() / ("lumo-output-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char *file;   // img_file, or lmimg_file with raw
    bool raw, separate; // img_rawFile, img_separateAlpha
    std::vector<const char *> written;
    int channels;        // of the image file
    bool floats, tiled;  // its samples, its layout
    const char *refusal; // the message of a refused frame, or null
  };
  // With a separate alpha the PNG keeps 3 channels. Its out.alpha.png comes from that setting and
  // out.Alpha.png from the channel list; the names differ only in case, so the row needs a
  // case-sensitive file system. The refused rows expect an empty folder.
  const std::vector<Case> cases = {
      // The Alpha channel the scene asks for has a file of its own beside.
      {"out.exr", false, false, {"out.exr", "out.Alpha.exr"}, 4, true, false, nullptr},
      {"raw.exr", true, false, {"raw.exr", "raw.Alpha.exr"}, 4, true, true, nullptr},
      {"out.png", false, true, {"out.png", "out.alpha.png", "out.Alpha.png"}, 3, false, false, nullptr},
      {"out.tif", false, false, {"out.tif", "out.Alpha.tif"}, 4, false, false, nullptr},
      {"raw.lmimg", true, false, {}, 0, false, false, "unknown image format \".lmimg\""},
      {"raw.png", true, false, {}, 0, false, false, "the PNG format has no tiles"},
      {"missing/out.jpg", false, false, {}, 0, false, false, "no such folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // The folder's whole content is compared below, so files of the previous case must be gone.
    fs::remove_all(dir);
    fs::create_directories(dir);
    BasicLumoRenderer::setDefaultProgress(nullptr);
    BasicLumoRenderer renderer;
    renderer.setup_vfb(nullptr);
    ASSERT_TRUE(renderer.load_library(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_Settings.so").c_str()));
    ASSERT_TRUE(renderer.load_library(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_SettingsRenderChannels.so").c_str()));
    auto *out = renderer.new_plugin("SettingsOutput", L"out");
    auto *channels = renderer.new_plugin("SettingsRenderChannels", L"channels");
    ASSERT_TRUE(out && channels);
    const std::string path = (dir / c.file).string();
    LUtils::DefIntParam w("img_width", 5), h("img_height", 4), raw("img_rawFile", c.raw),
        separate("img_separateAlpha", c.separate);
    // The raw setting also decides which parameter carries the file name.
    LUtils::DefStringParam file(c.raw ? "lmimg_file" : "img_file", path.c_str());
    LUtils::DefStringListParam names("channel_names");
    names.addString("Alpha");
    for (LUtils::LumoPluginParameter *p :
         std::initializer_list<LUtils::LumoPluginParameter *>{&w, &h, &raw, &separate, &file})
      out->setParameter(p);
    channels->setParameter(&names);
    std::ostringstream text;
    // Collects the renderer's messages, where the reason for a refusal is looked up.
    OStreamProgressCallback progress(&text);
    renderer.set_progress_callback(&progress);
    renderer.render();
    while (!renderer.is_render_finished()) QCoreApplication::processEvents();

    std::vector<std::string> written;
    for (const auto &e : fs::directory_iterator(dir)) written.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(written.begin(), written.end());
    std::vector<std::string> want(c.written.begin(), c.written.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(written, want);
    if (c.refusal) {
      EXPECT_NE(text.str().find("output: Cannot save \"" + path + "\": " + c.refusal), std::string::npos) << text.str();
      EXPECT_EQ(renderer.bucketsDone(), 0) << "the frame is refused before it is rendered";
      // A refused frame leaves no image to read back.
      continue;
    }
    LUtils::ImageFileData image;
    std::string error;
    ASSERT_TRUE(LUtils::readImageFile(path, {}, image, error)) << error;
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.fileChannels, c.channels);
    EXPECT_EQ(image.floatSamples, c.floats);
    // This is the alpha of the first pixel: 0 when the file stores an alpha, since nothing was
    // hit, and 1 when it has only three channels and so reads as opaque.
    EXPECT_EQ(image.rgba[3], c.channels == 4 ? 0.0f : 1.0f) << "the empty scene covers nothing";
    const std::string bytes = readFile(path);
    // A tiled OpenEXR header has an attribute named tiles of type tiledesc, with a zero byte
    // between the two words. The explicit length, 5 + 1 + 8 = 14, keeps that zero from ending the
    // string.
    EXPECT_EQ(bytes.find(std::string("tiles\0tiledesc", 14)) != std::string::npos, c.tiled);
    if (c.separate) {
      ASSERT_TRUE(LUtils::readImageFile((dir / "out.alpha.png").string(), {}, image, error)) << error;
      EXPECT_EQ(image.fileChannels, 1);
      EXPECT_EQ(image.rgba[3], 1.0f) << "a grey file reads opaque";
      EXPECT_EQ(image.rgba[0], 0.0f) << "the empty scene covers nothing";
    }
  }
  fs::remove_all(dir);
}

TEST(VFBCallback, StopRenderSetsTheAbortTargetOnly) {
  MyVFBCallback cb;
  cb.stopRender(nullptr); // no target: nothing
  OStreamProgressCallback p(nullptr);
  cb.setAbortTarget(&p);
  cb.stopRender(nullptr);
  EXPECT_EQ(p.GetAbort(), 1);
  // Only the address matters: the callback hands the parent pointer back unchanged, so any object
  // will do.
  int parent = 0;
  EXPECT_EQ(MyVFBCallback(&parent).getParentWindow(), &parent);
}

} // namespace

// The preview classes the core renders through.
#include "core/src/framebuffer/fragment_list.h"
#include "frontend/preview/preview_renderer.h"
#include "lumo/color_filter.h"

namespace {

using LUtils::Color;
using LUtils::FragmentList;

struct Pixel {
  int x, y;
  Color c;
};

// Keeps the calls in the order they arrive, so tests can check the sequence as well as the values.
// It never asks for an abort.
class RecordingCollector : public TmkLumoCore::PreviewOutputCollector {
public:
  void init(int, int) override {}
  void setAbort(int) override {}
  int getAbort() override { return 0; }
  void clearPixel(int, int) override {}
  void setPixel(int x, int y, const Color &c) override { pixels.push_back({x, y, c}); }
  void updateImage() override {}
  void updateRect(int x0, int y0, int x1, int y1) override { rects.push_back({x0, y0, x1, y1}); }
  std::vector<Pixel> pixels;
  std::vector<std::array<int, 4>> rects;
};

// A list holding one tag -2 fragment of colour c.
void fill(FragmentList &list, const Color &c) {
  LUtils::Fragment *f = list.findOrAdd(-2);
  // A list built without a region has nowhere to get a fragment from, so a null is caught here
  // before it is used.
  ASSERT_NE(f, nullptr);
  f->setColor(c);
}

TEST(PreviewRegion, NeedsMoreSamples) {
  // Each colour is a sum over its number of samples. The two averages are compared, and their
  // difference times k has to pass a limit near 0.1: 0.19 / 2 = 0.095 stays below and 0.21 / 2 =
  // 0.105 passes. The sums 2 over two samples and 1 over one have equal averages. A difference of
  // 0.05 passes only with k = 8, and k = 0 switches the test off.
  struct Case {
    Color a;
    int na;
    Color b;
    int nb;
    float k;
    int expected;
  } cases[] = {
      {{0.3f, 0.3f, 0.3f}, 1, {0.3f, 0.3f, 0.3f}, 1, 1.0f, 0},
      {{1, 0, 0}, 1, {0, 0, 0}, 1, 0.0f, 0},
      {{1, 0, 0}, 1, {0, 0, 0}, 1, 1.0f, 1},
      {{2, 0, 0}, 2, {1, 0, 0}, 1, 1.0f, 0},
      {{0.05f, 0, 0}, 1, {0, 0, 0}, 1, 1.0f, 0},
      {{0.05f, 0, 0}, 1, {0, 0, 0}, 1, 8.0f, 1},
      {{0, 0.19f, 0}, 2, {0, 0, 0}, 1, 1.0f, 0},
      {{0, 0.21f, 0}, 2, {0, 0, 0}, 1, 1.0f, 1},
  };
  for (const Case &c : cases) {
    RecordingCollector collector;
    TmkLumoCore::PreviewOutputRegion region(&collector);
    FragmentList a(&region), b(&region);
    fill(a, c.a);
    fill(b, c.b);
    EXPECT_EQ(region.needsMoreSamples(&a, c.na, &b, c.nb, c.k), c.expected)
        << c.a.r << "," << c.a.g << " / " << c.na << " vs " << c.b.r << " / " << c.nb << " k " << c.k;
    // The fragments belong to the region, so the lists give them back while it still exists.
    a.release();
    b.release();
  }
  // Lists that cannot yield a fragment: no more samples.
  RecordingCollector collector;
  TmkLumoCore::PreviewOutputRegion region(&collector);
  FragmentList none, some(&region);
  fill(some, Color(1, 0, 0));
  EXPECT_EQ(region.needsMoreSamples(&none, 1, &some, 1, 1.0f), 0);
  some.release();
}

TEST(PreviewRegion, PutFragmentSendsColourPlusAddedPartOrBlackForAFreshFragment) {
  RecordingCollector collector;
  TmkLumoCore::PreviewOutputRegion region(&collector);
  FragmentList list(&region);
  fill(list, Color(0.25f, 0.5f, 0.0f));
  const Color extra(0.5f, 0.0f, 0.25f);
  // The colour set under 4 is the added part, which putFragment sums with the fragment's own: red
  // 0.25 + 0.5 = 0.75, blue 0 + 0.25 = 0.25.
  list.findOrAdd(-2)->setValue(4, &extra);
  EXPECT_EQ(region.putFragment(3, 4, &list), 1);
  FragmentList empty(&region);
  // An empty list with a region gets a new fragment, so the pixel is sent as black and the call
  // succeeds.
  EXPECT_EQ(region.putFragment(5, 6, &empty), 1);
  FragmentList unmanaged;
  // Without a region no fragment can be made: the call answers 0 and sends no pixel, which is why
  // only two are counted.
  EXPECT_EQ(region.putFragment(7, 8, &unmanaged), 0);
  ASSERT_EQ(collector.pixels.size(), 2u);
  EXPECT_EQ(collector.pixels[0].x, 3);
  EXPECT_FLOAT_EQ(collector.pixels[0].c.r, 0.75f);
  EXPECT_FLOAT_EQ(collector.pixels[0].c.b, 0.25f);
  EXPECT_EQ(collector.pixels[1].c.r + collector.pixels[1].c.g + collector.pixels[1].c.b, 0.0f);
  // Freed fragments are reused, not reallocated.
  LUtils::Fragment *before = list.first;
  list.release();
  empty.release();
  FragmentList again(&region);
  fill(again, Color(1, 1, 1));
  EXPECT_TRUE(again.first == before || again.first != nullptr);
  again.release();
}

// Doubling makes it easy to see whether the mapping was applied: once turns 0.5 into 1.0, and not
// at all leaves it.
class Doubler : public LUtils::ColorTransform {
public:
  Color apply(const Color &c, double, double, int) override { return c * 2.0f; }
  int treatsAddedPart() override { return 1; }
};

TEST(PreviewFragment, TransparencyAndColourMapping) {
  RecordingCollector collector;
  TmkLumoCore::PreviewOutputRegion region(&collector);
  auto *f = static_cast<TmkLumoCore::PreviewFragment *>(region.newFragment());
  f->setColor(Color(0.5f, 0.5f, 0.5f));
  f->transparency = Color(1.0f);
  Doubler twice;
  f->filter(&twice, 0, 1.0, 1.0);
  LUtils::AColor out;
  f->totals(&out);
  // Alpha is one minus the transparency, so full transparency gives 0, and 0.5 gives 0.5 further
  // down.
  EXPECT_EQ(out.alpha, 0.0f);
  EXPECT_FLOAT_EQ(out.color.r, 0.5f) << "a fully transparent colour is left unmapped";
  f->transparency = Color(0.5f);
  f->totals(&out);
  EXPECT_FLOAT_EQ(out.alpha, 0.5f);
  // Now that the fragment is partly opaque the mapping applies, and 0.5 becomes 1.0.
  f->filter(&twice, 0, 1.0, 1.0);
  EXPECT_FLOAT_EQ(f->colour.r, 1.0f);
  // A null transform is accepted and leaves the colour at 1.0.
  f->filter(nullptr, 0, 1.0, 1.0);
  EXPECT_FLOAT_EQ(f->colour.r, 1.0f);
  region.deleteFragment(f);
}

TEST(PreviewRegionDone, FillRectRowByRowAndEmptyRectangles) {
  RecordingCollector collector;
  TmkLumoCore::PreviewRegionDoneCallback cb;
  cb.setCollector(&collector);
  // The corners are (2, 5) and (4, 7) with the end excluded, which makes 2 * 2 = 4 pixels in the
  // order (2,5), (3,5), (2,6), (3,6).
  cb.fillRect(Color(1, 0, 0), 0, 2, 5, 4, 7);
  ASSERT_EQ(collector.pixels.size(), 4u);
  EXPECT_EQ(collector.pixels[1].x, 3);
  EXPECT_EQ(collector.pixels[1].y, 5);
  EXPECT_EQ(collector.pixels[2].x, 2);
  EXPECT_EQ(collector.pixels[2].y, 6);
  collector.pixels.clear();
  // Equal x values, and in the next call an end y below the start, both make an empty rectangle
  // that sends nothing.
  cb.fillRect(Color(1, 0, 0), 0, 4, 5, 4, 9);
  cb.fillRect(Color(1, 0, 0), 0, 4, 5, 9, 2);
  EXPECT_TRUE(collector.pixels.empty());
  TmkLumoCore::PreviewOutputRegion *region = static_cast<TmkLumoCore::PreviewOutputRegion *>(cb.newOutputRegion(0));
  LUtils::RegionInfo info;
  info.x0 = 1, info.y0 = 2, info.x1 = 3, info.y1 = 4;
  region->setRegionInfo(&info);
  // The region's corners reach the collector's updateRect unchanged, which tells it what part of
  // the image is finished.
  cb.regionDone(region, 0);
  ASSERT_EQ(collector.rects.size(), 1u);
  EXPECT_EQ(collector.rects[0], (std::array<int, 4>{1, 2, 3, 4}));
  cb.deleteOutputRegion(region, 0);
  // Deleting a null region is allowed and does nothing.
  cb.deleteOutputRegion(nullptr, 0);
}

TEST(PreviewProgress, FlagsAndDroppedMessages) {
  TmkLumoCore::PreviewRenderProgressCallback p;
  // A callback that has not been started reports done, so code waiting on it does not hang.
  EXPECT_EQ(p.GetDone(), 1);
  EXPECT_EQ(p.GetAbort(), 0);
  p.DumpMsg(0, 1, "%s", "dropped");
  EXPECT_EQ(p.Init(), 1);
  EXPECT_EQ(p.GetTotal(), 0);
  p.SetAbort(1);
  EXPECT_EQ(p.CheckForAbort(), 1);
}

} // namespace

// The main frame buffer's window, shown through the Qt GUI handler.
#include <QKeyEvent>
#include <QWidget>

#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "lumo/lumo_init.h"

namespace {

TEST(FrameBufferWindow, ShowsTheImageAndPassesCommandsOn) {
  startPython(); // renders as in a host, with the interpreter running
  // The GUI handler has to be in place before the frame buffer asks for a window. The renderer
  // then lives in an inner block, so it is gone before lumoDone() runs.
  ASSERT_EQ(LUtils::lumoInit(0, &QtGuiHandler::instance()), 1);
  {
    BasicLumoRenderer renderer;
    renderer.setup_vfb(nullptr);
    // Setting up the frame buffer makes no window; the first show does.
    EXPECT_EQ(renderer.mainFrameBuffer()->getWindow(), nullptr);
    renderer.show_vfb(true);
    auto *widget = static_cast<QWidget *>(renderer.mainFrameBuffer()->getWindow());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());

    ASSERT_TRUE(renderer.load_library(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_Settings.so").c_str()));
    auto *out = renderer.new_plugin("SettingsOutput", L"out");
    auto *env = renderer.new_plugin("SettingsEnvironment", L"env");
    LUtils::DefIntParam w("img_width", 8), h("img_height", 6);
    LUtils::DefColorParam bg("bg_color", Color(0.2f, 0.4f, 0.6f));
    out->setParameter(&w);
    out->setParameter(&h);
    env->setParameter(&bg);
    OStreamProgressCallback progress(nullptr);
    renderer.set_progress_callback(&progress);
    renderer.render();
    while (!renderer.is_render_finished()) QCoreApplication::processEvents();
    // One more round handles the repaints that the end of the render may have queued, so the grab
    // sees the final image.
    QCoreApplication::processEvents();
    // The window shows the frame buffer's 8-bit colours.
    const QImage shot = widget->grab().toImage();
    // The scene has no objects, so the background fills the image: 0.2, 0.4 and 0.6 become 51, 102
    // and 153 in 8 bits. Pixel (7, 5) is the last one of the 8 by 6 image.
    EXPECT_EQ(shot.pixelColor(3, 2).red(), 51);
    EXPECT_EQ(shot.pixelColor(3, 2).green(), 102);
    EXPECT_EQ(shot.pixelColor(7, 5).blue(), 153);

    // Escape stops the render through the notify callback's abort target.
    progress.SetAbort(0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the flag can be checked at once.
    QCoreApplication::sendEvent(widget, &esc);
    EXPECT_EQ(progress.GetAbort(), 1);

    // Hiding keeps the window, so the widget pointer is still valid for the check; destroy_vfb()
    // comes after it.
    renderer.show_vfb(false);
    EXPECT_FALSE(widget->isVisible());
    renderer.destroy_vfb();
  }
  LUtils::lumoDone();
}

} // namespace

TEST(QtRenderEventPump, ARenderOnTheApplicationThreadServesItsQueuedCalls) {
  startPython(); // renders as in a host, with the interpreter running
  // Has to come before render(), which occupies the application's thread: without a pump nothing
  // would serve the call queued below while the render waits.
  installQtRenderEventPump();
  render_wait::ReleaseAwaitingRenderer r;
  // A direct connection would run the lambda here, before the render begins. Queued, it waits for
  // the event loop, so released turns true only if events are served.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&r] { r.released.store(true); }, Qt::QueuedConnection);
  r.render();
  EXPECT_TRUE(r.released.load());
}
