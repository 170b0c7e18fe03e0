// The engine's preview window: its camera controls, its paint and the run's window.
#include "plugins/rtengine/RTEngine/rt_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "lumo/geometry/ray_server.h"
#include "lumo/gui/paint_struct.h"
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/image/rt_image_output.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "plugins/rtengine/genwnd_wx/wx_wnd_ops.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

// Shared by every preview window of the process, as the cursor is.
// The status line's distance from the window's edges, pixels.
constexpr int32_t kStatusMargin = 5;

struct DragState {
  int32_t lastX = 0, lastY = 0;
  int32_t pressX = 0, pressY = 0;
} gDrag;

Vector unitOrSelf(const Vector &v) {
  const float len = length(v);
  return len >= 1e-6f ? v / len : v;
}

} // namespace

void RTWindow::sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Vector rotateAbout(const Vector &v, const Vector &axis, float degrees) {
  const float len = length(axis);
  if (len <= 0.0f) return v;
  const float half = degrees * float(M_PI / 180.0) * 0.5f;
  const Vector q = axis / len * std::sin(half);
  const float w = std::cos(half);
  // v' = v + 2w (q x v) + 2 q x (q x v)
  const Vector t = crossf(q, v) * 2.0f;
  return v + t * w + crossf(q, t);
}

void RTWindow::restart() {
  if (renderer) renderer->restartImage();
}

void RTWindow::moveCamera(float left, float up, float forward) {
  RTEngineState &state = RTEngineState::instance();
  RTCamera c = state.camera();
  const Vector view = unitOrSelf(c.target - c.eye);
  const Vector right = unitOrSelf(crossf(view, c.up));
  const Vector delta = view * (forward * 0.01f) + c.up * (up * 0.01f) + right * (-left * 0.01f);
  c.eye += delta;
  c.target += delta;
  state.setCamera(c);
  restart();
  pause(state.pollDelay());
}

void RTWindow::rotateCamera(int32_t dx, int32_t dy) {
  RTEngineState &state = RTEngineState::instance();
  RTCamera c = state.camera();
  Vector v = c.eye - c.target;
  if (dx != 0) v = rotateAbout(v, c.up, -float(dx) * 0.2f);
  if (dy != 0) v = rotateAbout(v, normalize(crossf(v, c.up)), float(dy) * 0.2f);
  c.eye = c.target + v;
  state.setCamera(c);
  restart();
}

int32_t RTWindow::OnClose() {
  if (progress) progress->SetAbort(1);
  return 0;
}

void RTWindow::startDrag(int32_t x, int32_t y) {
  gDrag.lastX = gDrag.pressX = x;
  gDrag.lastY = gDrag.pressY = y;
}

int32_t RTWindow::OnLButtonDown(int32_t x, int32_t y, bool, bool) {
  startDrag(x, y);
  orbitDrag = 1;
  return -1;
}
int32_t RTWindow::OnLButtonUp(int32_t, int32_t, bool, bool) {
  orbitDrag = 0;
  return -1;
}
int32_t RTWindow::OnMButtonDown(int32_t x, int32_t y, bool, bool) {
  startDrag(x, y);
  panDrag = 1;
  return -1;
}
int32_t RTWindow::OnMButtonUp(int32_t, int32_t, bool, bool) {
  panDrag = 0;
  return -1;
}
int32_t RTWindow::OnRButtonDown(int32_t x, int32_t y, bool, bool) {
  startDrag(x, y);
  dollyDrag = 1;
  return -1;
}
int32_t RTWindow::OnRButtonUp(int32_t, int32_t, bool, bool) {
  dollyDrag = 0;
  return -1;
}

int32_t RTWindow::OnMouseMove(int32_t x, int32_t y, bool, bool) {
  if ((!orbitDrag && !dollyDrag && !panDrag) || (x == gDrag.lastX && y == gDrag.lastY)) return -1;
  const int32_t dx = x - gDrag.lastX, dy = y - gDrag.lastY;
  if (orbitDrag) rotateCamera(dx, dy);
  if (dollyDrag && std::abs(dx) + std::abs(dy) > 0) {
    RTEngineState &state = RTEngineState::instance();
    RTCamera c = state.camera();
    c.eye = c.target + (c.eye - c.target) * float(std::pow(0.99, -double(dx + dy)));
    state.setCamera(c);
    restart();
  }
  if (panDrag) moveCamera(float(dx), float(dy), 0.0f);
  ZO_GUI::Point p{x, y};
  if (nativeWindow) {
    // The cursor wraps at the screen's edges so that a drag goes on without
    // limit.
    LumoWx::ClientToScreen(this, &p);
    const int32_t w = LumoWx::GetSystemMetric(0), h = LumoWx::GetSystemMetric(1);
    const auto warp = [&](int32_t nx, int32_t ny) {
      p.x = nx;
      p.y = ny;
      LumoWx::SetCursorPos(this, &p);
    };
    if (p.x > w - 5) warp(5, p.y);
    if (p.y > h - 5) warp(p.x, 5);
    if (p.x < 5) warp(w - 5, p.y);
    if (p.y < 5) warp(p.x, h - 5);
    LumoWx::ScreenToClient(this, &p);
  }
  pause(RTEngineState::instance().pollDelay());
  gDrag.lastX = p.x;
  gDrag.lastY = p.y;
  return -1;
}

int32_t RTWindow::OnKeyDown(int32_t key) {
  RTEngineState &state = RTEngineState::instance();
  const float step = 60.0f * state.moveSpeed();
  switch (key) {
  case 'a':
  case 'A':
    moveCamera(step, 0, 0);
    break;
  case 'd':
  case 'D':
    moveCamera(-step, 0, 0);
    break;
  case 'w':
  case 'W':
    moveCamera(0, 0, step);
    break;
  case 's':
  case 'S':
    moveCamera(0, 0, -step);
    break;
  case ' ':
    moveCamera(0, step, 0);
    break;
  case 'b':
  case 'B':
    moveCamera(0, -step, 0);
    break;
  case 'f':
  case 'F':
    state.setMoveSpeed(state.moveSpeed() * 2.0f);
    break;
  case 'r':
  case 'R':
    state.setMoveSpeed(state.moveSpeed() * 0.5f);
    break;
  case '9':
  case '(':
    state.setRefreshInterval(2 * state.refreshInterval() / 3);
    break;
  case '0':
  case ')':
    state.setRefreshInterval(3 * state.refreshInterval() / 2);
    break;
  case ',':
  case '<':
    if (renderer && renderer->traceDepth > 0) {
      renderer->setTraceDepth(renderer->traceDepth - 1);
      restart();
    }
    break;
  case '.':
  case '>':
    if (renderer) {
      renderer->setTraceDepth(renderer->traceDepth + 1);
      restart();
    }
    break;
  default:
    break;
  }
  pause(state.pollDelay());
  return -1;
}

std::vector<std::string> RTWindow::statusFields(int32_t iw, int32_t ih, float samplesPerSecond) {
  RTRenderer &r = *renderer;
  const auto micros = [&r] {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - r.statsStart).count();
  };
  r.statsLock.enter();
  if (!r.statsStarted) {
    r.statsStart = std::chrono::steady_clock::now();
    r.statsStarted = 1;
  } else {
    const uint64_t rays = rayServer ? rayServer->raysTraced() : 0;
    const double now = micros();
    const double elapsed = (now - r.statsLastTime) * 1e-6;
    const uint64_t enough = uint64_t(iw) * uint64_t(ih) * uint64_t(r.samplesPerPixel) * uint64_t(r.traceDepth);
    if ((rays >= r.statsLastRays && rays - r.statsLastRays >= enough) || elapsed > 2.0) {
      if (elapsed > 0.0) r.raysPerSecond = double(rays - r.statsLastRays) / elapsed;
      r.statsLastTime = micros();
      r.statsLastRays = rayServer ? rayServer->raysTraced() : 0;
    }
  }
  const double rps = r.raysPerSecond;
  r.statsLock.leave();
  const double pixels = iw > 0 && ih > 0 ? double(iw) * double(ih) : 1.0;
  const auto field = [](const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  return {field("FPS: %5.2f", double(samplesPerSecond) / pixels), field("bounces: %.0f", double(r.traceDepth)),
          field("Kpaths/sec: %7.2f", double(samplesPerSecond) / 1000.0), field("Krays/sec: %7.2f", rps / 1000.0)};
}

int32_t RTWindow::OnPaint(ZO_GUI::PaintStruct *ps) {
  if (!imageBuffer || !ps) return -1;
  int32_t cw = 0, ch = 0;
  LumoWx::GetClientSize(this, &cw, &ch);
  const int32_t iw = imageBuffer->width, ih = imageBuffer->height;
  // Render threads write the window image under the buffer's lock; the
  // paint draws a copy taken under it, so that it never shows half a merge.
  float samplesPerSecond;
  {
    SectionGuard<SpinCriticalSection> guard(imageBuffer->lock);
    shown_ = imageBuffer->rgbImage;
    samplesPerSecond = imageBuffer->samplesPerSecond;
  }
  const int32_t x0 = (cw - iw) / 2;
  int32_t y0 = (ch - ih) / 2;
  // The status line in as many lines as the window's width needs, above the
  // centred image (or lower, when the window is high enough for that); in a
  // window too small for both, on one line.
  std::vector<std::string> lines;
  int32_t lineHeight = 0;
  if (renderer) {
    ps->SetFont(13, 0, 0, 0, "");
    const auto measure = [ps, &lineHeight](const std::string &text) {
      int32_t w = 0, h = 0;
      ps->GetTextExtent(text.c_str(), &w, &h);
      lineHeight = std::max(lineHeight, h);
      return int(w);
    };
    const std::vector<std::string> fields = statusFields(iw, ih, samplesPerSecond);
    lines = statusLines(fields, cw - 2 * kStatusMargin, measure);
    const int32_t below = 2 * kStatusMargin + int32_t(lines.size()) * (lineHeight + 2);
    if (below + ih <= ch) y0 = std::max(y0, below);
    else lines = statusLines(fields, std::numeric_limits<int>::max(), measure);
  }
  ps->SetBrushColor(0x808080);
  ps->SetPen(0x808080, 0);
  ps->DrawRectangle(0, 0, cw, y0);
  ps->DrawRectangle(0, y0 + ih, cw, ch);
  ps->DrawRectangle(0, y0, x0, y0 + ih);
  ps->DrawRectangle(x0 + iw, y0, cw, y0 + ih);
  if (shown_.size() >= size_t(iw) * size_t(ih) * 3) ps->DrawBitmap(x0, y0, iw, ih, shown_.data());
  int32_t y = kStatusMargin;
  for (const std::string &line : lines) {
    ps->DrawText(kStatusMargin, y, line.c_str(), 0, nullptr);
    y += lineHeight + 2;
  }
  return -1;
}

std::vector<std::string> statusLines(const std::vector<std::string> &fields, int width,
                                     const std::function<int(const std::string &)> &measure) {
  std::vector<std::string> lines;
  for (const std::string &f : fields) {
    if (!lines.empty() && measure(lines.back() + "; " + f) <= width) lines.back() += "; " + f;
    else lines.push_back(f);
  }
  return lines;
}

void RTWindowOutput::show(RTImageBuffer &image, bool) {
  outputToWindow(image, sequenceColorTransform(core), image.rgbImage);
}

void RTWindowOutput::refresh(RTImageBuffer &) {
  // The refresh loop never waits for the GUI thread: the run may stop the
  // image buffer on the GUI thread, which then waits for this loop.
  if (window) LumoWx::PostRepaint(window);
}

namespace {

// Caption, system menu and close box, minimize box, resizable frame, top-level.
constexpr uint32_t kRTWindowStyle = 0x1A05;
// The status line's four fields take two lines of this width.
constexpr int kMinWindowWidth = 380;

// The preview window and its output for one run; the output goes first.
class WxRunWindow final : public RTRunWindow {
public:
  WxRunWindow(RTRenderer *renderer, ProgressCallback *progress, LumoRenderer *core)
      : wnd(progress, renderer), out(&wnd, core) {}
  void *window() override { return &wnd; }
  RTImageOutput *output() override { return &out; }
  void show() override { LumoWx::Show(&wnd, 1); }
  void close() override {
    // The GUI thread paints from the image buffer until the native window
    // has forgotten its owner; only then may this thread let go of it.
    LumoWx::DestroyWnd(&wnd);
    wnd.imageBuffer = nullptr;
  }

  RTWindow wnd;
  RTWindowOutput out;
};

} // namespace

std::unique_ptr<RTRunWindow> openRTRunWindow(RTRenderer *renderer, GUIHandler *gui, ProgressCallback *progress,
                                             RTImageBuffer *image, RayServerInterface *rayServer, LumoRenderer *core,
                                             int width, int height) {
  auto run = std::make_unique<WxRunWindow>(renderer, progress, core);
  RTWindow &wnd = run->wnd;
  wnd.imageBuffer = image;
  wnd.rayServer = rayServer;
  std::snprintf(wnd.className, sizeof wnd.className, "RTWindow");
  // Wide enough for the status line on two lines, high enough for them
  // above the centred image once a frame's decorations are taken off.
  const int windowWidth = std::max(width + 30, kMinWindowWidth);
  if (LumoWx::Create(&wnd, gui, nullptr, "RTWindow", kRTWindowStyle, 0, 0, -1, -1, windowWidth, height + 120, -1,
                     -1) != 0)
    return nullptr;
  return run;
}

} // namespace LUtils
