// The preview window's camera controls, driven through its handlers without
// a native window: keys, drags, close, and the pauses after input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "lumo/gui/paint_struct.h"
#include "lumo/shading/engine_services.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "plugins/rtengine/RTEngine/rt_window.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/recording_progress.h"

namespace {

using namespace LUtils;

int gWindowPauses = 0;
int gWindowPauseMs = 0;
void countPause(int ms) {
  ++gWindowPauses;
  gWindowPauseMs = ms;
}

class AbortRecordingProgress : public RecordingProgress {
public:
  int SetAbort(int value) override {
    abortValue = value;
    return 0;
  }
  int abortValue = 0;
};

// A window over a fresh renderer, with the process camera and timing values
// put back afterwards.
class RTWindowTest : public testing::Test {
protected:
  void SetUp() override {
    saved = state().camera();
    savedSpeed = state().moveSpeed();
    savedInterval = state().refreshInterval();
    RTCamera c;
    c.eye = Vector(0.0f, -10.0f, 0.0f);
    c.target = Vector(0.0f, 0.0f, 0.0f);
    c.up = Vector(0.0f, 0.0f, 1.0f);
    state().setCamera(c);
    state().setMoveSpeed(1.0f);
    window.pause = &countPause;
    gWindowPauses = 0;
  }
  void TearDown() override {
    state().setCamera(saved);
    state().setMoveSpeed(savedSpeed);
    state().setRefreshInterval(savedInterval);
  }
  static RTEngineState &state() { return RTEngineState::instance(); }
  int restarted() { return renderer.data->imageBuffer.restartRequested.exchange(0); }

  AbortRecordingProgress progress;
  RTRenderer renderer;
  RTWindow window{&progress, &renderer};
  RTCamera saved;
  float savedSpeed = 1.0f;
  uint32_t savedInterval = 100;
};

TEST_F(RTWindowTest, MovementKeysMoveEyeAndTargetAndPauseTwice) {
  const struct {
    int key;
    Vector delta; // for moveSpeed 1: 0.6 along view, up or right
  } cases[] = {{'w', {0, 0.6f, 0}}, {'W', {0, 0.6f, 0}}, {'s', {0, -0.6f, 0}}, {'a', {-0.6f, 0, 0}},
               {'d', {0.6f, 0, 0}}, {' ', {0, 0, 0.6f}}, {'b', {0, 0, -0.6f}}, {'B', {0, 0, -0.6f}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(char(c.key));
    const RTCamera before = state().camera();
    gWindowPauses = 0;
    EXPECT_EQ(window.OnKeyDown(c.key), -1);
    const RTCamera after = state().camera();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(after.eye[i] - before.eye[i], c.delta[i], 1e-5f);
      EXPECT_NEAR(after.target[i] - before.target[i], c.delta[i], 1e-5f);
    }
    EXPECT_EQ(gWindowPauses, 2); // once in the move, once after the key
    EXPECT_EQ(gWindowPauseMs, 33);
    EXPECT_EQ(restarted(), 1);
  }
}

TEST_F(RTWindowTest, SpeedKeysScaleTheNextMove) {
  window.OnKeyDown('f');
  EXPECT_FLOAT_EQ(state().moveSpeed(), 2.0f);
  window.OnKeyDown('w');
  EXPECT_NEAR(state().camera().eye.y, -10.0f + 1.2f, 1e-5f);
  window.OnKeyDown('R');
  window.OnKeyDown('r');
  EXPECT_FLOAT_EQ(state().moveSpeed(), 0.5f);
}

TEST_F(RTWindowTest, RefreshIntervalKeys) {
  state().setRefreshInterval(100);
  const uint32_t down[] = {66, 44, 29, 19, 12, 10, 10};
  for (uint32_t expected : down) {
    window.OnKeyDown('9');
    EXPECT_EQ(state().refreshInterval(), expected);
  }
  window.OnKeyDown('0');
  EXPECT_EQ(state().refreshInterval(), 15u);
  window.OnKeyDown(')');
  EXPECT_EQ(state().refreshInterval(), 22u);
  window.OnKeyDown('(');
  EXPECT_EQ(state().refreshInterval(), 14u);
}

TEST_F(RTWindowTest, TraceDepthKeysAndOtherKeys) {
  renderer.traceDepth = 0;
  gWindowPauses = 0;
  window.OnKeyDown(',');
  EXPECT_EQ(renderer.traceDepth, 0);
  EXPECT_EQ(restarted(), 0);
  EXPECT_EQ(gWindowPauses, 1);
  window.OnKeyDown('>');
  window.OnKeyDown('.');
  EXPECT_EQ(renderer.traceDepth, 2);
  EXPECT_EQ(restarted(), 1);
  window.OnKeyDown('<');
  EXPECT_EQ(renderer.traceDepth, 1);
  EXPECT_EQ(restarted(), 1);

  const RTCamera before = state().camera();
  gWindowPauses = 0;
  window.OnKeyDown('q');
  window.OnKeyDown(13);
  EXPECT_EQ(gWindowPauses, 2);
  EXPECT_EQ(state().camera().eye, before.eye);
  EXPECT_EQ(restarted(), 0);
}

TEST_F(RTWindowTest, CloseAbortsAndKeepsTheWindow) {
  EXPECT_EQ(window.OnClose(), 0);
  EXPECT_EQ(progress.abortValue, 1);
}

TEST_F(RTWindowTest, DragsOrbitDollyAndPan) {
  // No button held: a move does nothing, not even pause.
  EXPECT_EQ(window.OnMouseMove(10, 10, false, false), -1);
  EXPECT_EQ(gWindowPauses, 0);

  window.OnRButtonDown(100, 100, false, false);
  EXPECT_EQ(window.dollyDrag, 1);
  window.OnMouseMove(100, 100, false, false); // the stored position
  EXPECT_EQ(gWindowPauses, 0);
  window.OnMouseMove(105, 105, false, false);
  EXPECT_NEAR(state().camera().eye.y, -10.0f * float(std::pow(0.99, -10.0)), 1e-4f);
  EXPECT_EQ(gWindowPauses, 1);
  window.OnRButtonUp(105, 105, false, false);
  EXPECT_EQ(window.dollyDrag, 0);

  // Orbit: 90 steps to the right turn the eye by -18 degrees about up.
  state().setCamera(RTCamera{Vector(0, -10, 0), Vector(0, 0, 0), Vector(0, 0, 1)});
  window.OnLButtonDown(0, 0, false, false);
  window.OnMouseMove(90, 0, false, false);
  const float a = float(-18.0 * M_PI / 180.0);
  EXPECT_NEAR(state().camera().eye.x, 10.0f * std::sin(a), 1e-4f);
  EXPECT_NEAR(state().camera().eye.y, -10.0f * std::cos(a), 1e-4f);
  window.OnLButtonUp(0, 0, false, false);

  // Pan moves eye and target by hundredths of the right and up vectors.
  state().setCamera(RTCamera{Vector(0, -10, 0), Vector(0, 0, 0), Vector(0, 0, 1)});
  gWindowPauses = 0;
  window.OnMButtonDown(0, 0, false, false);
  window.OnMouseMove(10, 20, false, false);
  EXPECT_NEAR(state().camera().target.x, -0.1f, 1e-5f);
  EXPECT_NEAR(state().camera().target.z, 0.2f, 1e-5f);
  EXPECT_EQ(gWindowPauses, 2);
}

// A pixel transform that scales every channel.
// A surface that keeps whether every bitmap drawn on it was of one value.
class UniformBitmapSurface : public ZO_GUI::PaintStruct {
public:
  void SetBrushColor(int32_t) override {}
  void SetPen(int32_t, int32_t) override {}
  void SetFontDesc(const ZO_GUI::FontDesc *) override {}
  void SetFont(int32_t, int32_t, int32_t, int32_t, const char *) override {}
  void SetDefaultFont() override {}
  void SetTextColor(int32_t) override {}
  void SetBackgroundColor(int32_t) override {}
  void DrawRectangle(int32_t, int32_t, int32_t, int32_t) override {}
  void DrawRect(int32_t, int32_t, int32_t, int32_t) override {}
  void DrawRoundRect(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void DrawBitmap(int32_t, int32_t, int32_t width, int32_t height, const uint8_t *pixels) override {
    ++bitmaps;
    for (size_t i = 1, n = size_t(width) * size_t(height) * 3; i < n; ++i)
      if (pixels[i] != pixels[0]) {
        ++mixed;
        return;
      }
  }
  void DrawPolygon(const ZO_GUI::Point *, int32_t) override {}
  void DrawText(int32_t, int32_t, const char *, int32_t, const ZO_GUI::Rect *) override {}
  void DrawLine(int32_t, int32_t, int32_t, int32_t) override {}
  void DrawCircle(int32_t, int32_t, int32_t) override {}
  void SetClipRect(int32_t, int32_t, int32_t, int32_t) override {}
  void DrawPaintStruct(ZO_GUI::PaintStruct *) override {}
  void GetTextExtent(const char *, int32_t *, int32_t *) override {}
  int32_t GetPixel(int32_t, int32_t) override { return 0; }
  int32_t GetBits(uint8_t *, int32_t, int32_t) override { return 0; }

  int bitmaps = 0;
  int mixed = 0;
};

// Merges write the window image under the image buffer's lock while the GUI
// thread paints: every paint shows one whole image, never parts of two.
TEST_F(RTWindowTest, PaintsNeverShowHalfAMerge) {
  RTImageBuffer image;
  image.width = 64;
  image.height = 64;
  image.rgbImage.assign(64 * 64 * 3, 0);
  window.imageBuffer = &image;
  std::atomic<bool> stop{false};
  std::thread merges([&] {
    for (uint8_t v = 0xFF; !stop.load(); v ^= 0xFF) {
      {
        SectionGuard<SpinCriticalSection> guard(image.lock);
        for (uint8_t &b : image.rgbImage) b = v;
      }
      std::this_thread::yield();
    }
  });
  UniformBitmapSurface surface;
  for (int i = 0; i < 300; ++i) window.OnPaint(&surface);
  stop.store(true);
  merges.join();
  window.imageBuffer = nullptr;
  EXPECT_EQ(surface.bitmaps, 300);
  EXPECT_EQ(surface.mixed, 0);
}

class ScalingTransform : public PixelColorTransform {
public:
  explicit ScalingTransform(float f) : f(f) {}
  Color transform(const Color &v, double, double) override { return v * f; }
  float f;
};

// The window image takes the sequence's pixel transform as it is at each
// merge: a full reload frees the old one and begins with a new one while the
// window stays.
TEST(RTWindowOutputTest, EachMergeTakesTheSequencesPixelTransformAsItIsThen) {
  LumoTest::FakeRenderer core(1);
  EngineServices services;
  ScalingTransform half(0.5f), quarter(0.25f);
  services.colorTransform = &half;
  core.sd.engineServices = &services;
  RTWindowOutput output(nullptr, &core);
  RTImageBuffer image;
  image.output = &output;
  image.setup(8, 8, nullptr, nullptr, nullptr);
  // One full-level sample of white in every pixel.
  std::vector<unsigned char> items(64 * 17, 0);
  for (int i = 0; i < 64; ++i) {
    unsigned char *item = items.data() + 17 * i;
    item[0] = uint8_t(i % 8);
    item[2] = uint8_t(i / 8);
    for (int k = 0; k < 3; ++k) putLEFloat(item + 4 + 4 * k, 1.0f);
    item[16] = 1;
  }
  image.takeSamples(items.data(), 64, 5, image.store.epoch() + 1);
  // Window bytes are round(v x 256 - 0.5): 128 for one half, 64 for one quarter.
  ASSERT_EQ(image.rgbImage.size(), size_t(8 * 8 * 3));
  EXPECT_EQ(image.rgbImage[0], 128);
  EXPECT_EQ(image.rgbImage[8 * 8 * 3 - 1], 128);
  services.colorTransform = &quarter;
  output.show(image, false);
  EXPECT_EQ(image.rgbImage[0], 64);
  EXPECT_EQ(image.rgbImage[8 * 8 * 3 - 1], 64);
}

TEST(RTWindowRotation, RightHandRuleAboutTheAxis) {
  const Vector v = rotateAbout(Vector(1, 0, 0), Vector(0, 0, 2), 90.0f);
  EXPECT_NEAR(v.x, 0.0f, 1e-6f);
  EXPECT_NEAR(v.y, 1.0f, 1e-6f);
  EXPECT_NEAR(v.z, 0.0f, 1e-6f);
}

} // namespace

// The status line wraps by whole fields to the window's width; the fields of
// a wide window stay the one line "FPS: ...; bounces: ...; ...".
TEST(RTWindowStatus, FieldsWrapToTheWindowWidth) {
  const std::vector<std::string> fields = {"FPS: 12.50", "bounces: 5", "Kpaths/sec:  240.00", "Krays/sec:  960.00"};
  // Seven pixels a character.
  const auto measure = [](const std::string &t) { return int(t.size()) * 7; };
  struct Case {
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {1000, {"FPS: 12.50; bounces: 5; Kpaths/sec:  240.00; Krays/sec:  960.00"}},
      {441, {"FPS: 12.50; bounces: 5; Kpaths/sec:  240.00; Krays/sec:  960.00"}},
      {440, {"FPS: 12.50; bounces: 5; Kpaths/sec:  240.00", "Krays/sec:  960.00"}},
      {280, {"FPS: 12.50; bounces: 5", "Kpaths/sec:  240.00; Krays/sec:  960.00"}},
      {100, {"FPS: 12.50", "bounces: 5", "Kpaths/sec:  240.00", "Krays/sec:  960.00"}},
      {0, {"FPS: 12.50", "bounces: 5", "Kpaths/sec:  240.00", "Krays/sec:  960.00"}},
  };
  for (const Case &c : cases) {
    const std::vector<std::string> lines = statusLines(fields, c.width, measure);
    EXPECT_EQ(lines, c.lines) << c.width;
    for (const std::string &l : lines)
      if (l.find(';') != std::string::npos) EXPECT_LE(measure(l), c.width) << l;
  }
}
