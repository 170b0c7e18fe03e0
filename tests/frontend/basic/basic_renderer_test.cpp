// BasicLumoRenderer's C++ parts: the distributed-render client's scene
// streams, the colour conversion of the region redirect, the save dialog of
// the frame buffer's notify callback. Python runs embedded (the client calls
// the Tormak stand-in); Qt runs offscreen.
#include <gtest/gtest.h>

#include <Python.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/basic/region_redirect.h"
#include "frontend/dr/temp_folder.h"
#include "frontend/dr/xml_dr_client.h"
#include "core/include/lumo/lumo_plugin.h"
#include "utils/messages/debug.h"
#include "utils/params/def_params.h"
#include "utils/streams/file_stream.h"

namespace {

using namespace TmkLumoCore;
namespace fs = std::filesystem;

// One interpreter (with the stand-in package on its path) and one Qt
// application for the whole run.
class Runtime : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "basic_renderer_test";
    static char *argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    Py_Initialize();
    PyRun_SimpleString("import sys\nsys.path.insert(0, '" TORMAK_PARENT "')\n");
    state = PyEval_SaveThread();
  }
  void TearDown() override {
    PyEval_RestoreThread(state);
    Py_FinalizeEx();
    delete app;
  }
  QApplication *app = nullptr;
  PyThreadState *state = nullptr;
};
const auto *theRuntime = ::testing::AddGlobalTestEnvironment(new Runtime);

std::string readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

void setPackCalls(const char *code) {
  GILGuard gil;
  ASSERT_EQ(PyRun_SimpleString(code), 0);
}

class TestClient : public XMLDRClient {
public:
  explicit TestClient(BasicLumoRenderer *r) : XMLDRClient(r, nullptr) {}
};

class ClientStreams : public ::testing::Test {
protected:
  void SetUp() override {
    setPackCalls("import Tormak.kelutils as k\nk.set_pack_calls('', 1, None)\n");
    dir = fs::temp_directory_path() / ("lumo-client-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    xml = dir / "scene.xml";
    writeFile(xml, "<Scene>first</Scene>");
    renderer.set_current_xml_path(xml.string());
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path archive() {
    GILGuard gil;
    return fs::path(XMLDRClient::scenePath());
  }

  fs::path dir, xml;
  BasicLumoRenderer renderer;
  TestClient client{&renderer};
};

TEST_F(ClientStreams, OverlappingTransfersShareOneArchiveUntilTheLastStreamGoes) {
  LUtils::PStream *first = client.newSceneStream(1);
  ASSERT_NE(first, nullptr);
  const fs::path path = archive();
  EXPECT_EQ(path.filename(), "LumoXMLDRClient_Scene.tmp");
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(static_cast<LUtils::PFileStream *>(first)->path(), path.string());
  const std::string bytes = readFile(path);
  EXPECT_NE(bytes.find("<Scene>first</Scene>"), std::string::npos);

  writeFile(xml, "<Scene>second</Scene>");
  LUtils::PStream *second = client.newSceneStream(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(readFile(path), bytes) << "the second transfer reuses the archive";
  EXPECT_EQ(XMLDRClient::openStreams(), 2);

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

TEST_F(ClientStreams, TheServerSideArgumentHasNoEffect) {
  EXPECT_EQ(client.newSceneStream(0), nullptr);
  EXPECT_EQ(XMLDRClient::openStreams(), 0);
  EXPECT_FALSE(fs::exists(archive()));
  LUtils::PStream *s = client.newSceneStream(1);
  ASSERT_NE(s, nullptr);
  client.deleteSceneStream(s, 0, 0);
  EXPECT_EQ(XMLDRClient::openStreams(), 1);
  EXPECT_TRUE(fs::exists(archive()));
  client.deleteSceneStream(s, 1, 0);
  EXPECT_EQ(XMLDRClient::openStreams(), 0);
}

TEST_F(ClientStreams, AnUnmatchedDeleteKeepsTheCountAtZero) {
  LUtils::DebugCapture capture;
  client.deleteSceneStream(nullptr, 1, 0);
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
  EXPECT_EQ(XMLDRClient::openStreams(), 0);
  renderer.set_current_xml_path(xml.string());
  LUtils::PStream *s = client.newSceneStream(1);
  ASSERT_NE(s, nullptr);
  client.deleteSceneStream(s, 1, 0);
}

TEST_F(ClientStreams, DataHooks) {
  EXPECT_EQ(client.getCurrentFrame(nullptr, 0), 4);
  int frame = -7;
  EXPECT_EQ(client.getFrameCount(nullptr, 0), 4);
  EXPECT_EQ(client.getCurrentFrame(&frame, 0), 1);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(client.getSequenceData(0, 0), renderer.getSequenceData());
}

TEST(ColorRef, TimesTwoHundredFiftySixClamped) {
  struct Case {
    LUtils::Color in;
    uint32_t out;
  } cases[] = {
      {{1.0f, 0.5f, 0.0f}, 0x000080FFu},
      {{0.0f, 0.0f, 0.0f}, 0x00000000u},
      {{-1.0f, 2.0f, 0.999f}, 0x00FFFF00u},
      {{0.3f, 0.25f, 1.0f / 256.0f}, 0x00014000u + 76u},
      {{1e30f, -1e30f, 0.5f}, 0x008000FFu},
  };
  for (const Case &c : cases) EXPECT_EQ(colorToColorRef(c.in), c.out) << c.in.r << " " << c.in.g << " " << c.in.b;
}

TEST(Redirect, WithoutATargetAnswersZeroAndForwardsNothing) {
  RedirectRegionDoneCallback r(nullptr);
  EXPECT_EQ(r.newOutputRegion(0), nullptr);
  EXPECT_EQ(r.regionDone(nullptr, 0), &r);
  EXPECT_EQ(r.reserved19(), 0);
  HDCRegionDoneCallback unknown(nullptr, 0x7fffffff);
  EXPECT_FALSE(unknown.hasWidget());
  EXPECT_EQ(unknown.regionDone(nullptr, 0), &unknown);
}

// Answers the next modal file dialog: cancel, or a file name.
void answerDialog(const QString &file) {
  QTimer::singleShot(0, [file]() {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) {
      answerDialog(file);
      return;
    }
    if (file.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->selectFile(file);
    static_cast<QDialog *>(dialog)->accept();
  });
}

TEST(SaveDialog, CancelKeepsTheFolderAndAPngIsWritten) {
  BasicLumoRenderer::setDefaultProgress(nullptr);
  BasicLumoRenderer renderer;
  renderer.setup_vfb(nullptr);
  MyVFBCallback *cb = renderer.mainNotifyCallback();
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(MyVFBCallback::lastFilter(), "JPEG image file (*.jpg *.jpeg)");
  MyVFBCallback::lastDirectory() = "/nowhere/in/particular";
  answerDialog(QString());
  cb->save(renderer.mainFrameBuffer());
  EXPECT_EQ(MyVFBCallback::lastDirectory(), "/nowhere/in/particular");

  // A frame buffer holding an image: render the empty settings scene.
  ASSERT_TRUE(renderer.load_library(LUMO_PLUGIN_DIR "/lumo_Settings.so"));
  auto *out = renderer.new_plugin("SettingsOutput", L"out");
  ASSERT_NE(out, nullptr);
  LUtils::DefIntParam w("img_width", 4), h("img_height", 3);
  out->setParameter(&w);
  out->setParameter(&h);
  OStreamProgressCallback progress(nullptr);
  renderer.set_progress_callback(&progress);
  renderer.render();
  while (!renderer.is_render_finished()) QCoreApplication::processEvents();
  const fs::path dir = fs::temp_directory_path() / ("lumo-save-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "saved.png";
  answerDialog(QString::fromStdString(file.string()));
  cb->save(renderer.mainFrameBuffer());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(readFile(file).substr(1, 3), "PNG");
  EXPECT_EQ(MyVFBCallback::lastDirectory().toStdString(), fs::canonical(dir).string());
  fs::remove_all(dir);
}

TEST(VFBCallback, StopRenderSetsTheAbortTargetOnly) {
  MyVFBCallback cb;
  cb.stopRender(nullptr);  // no target: nothing
  OStreamProgressCallback p(nullptr);
  cb.setAbortTarget(&p);
  cb.stopRender(nullptr);
  EXPECT_EQ(p.GetAbort(), 1);
  int parent = 0;
  EXPECT_EQ(MyVFBCallback(&parent).getParentWindow(), &parent);
}

} // namespace
