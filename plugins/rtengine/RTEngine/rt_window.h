// RTWindow: the engine's preview window. It paints the progressive image
// centred on grey with a status line, flies the process camera by keys and
// mouse, and ends the run when it is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumo/gui/gen_wnd.h"
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "utils/math/vector.h"

namespace LUtils {

class ProgressCallback;
class RTImageBuffer;
class RTRenderer;
class RayServerInterface;
class LumoRenderer;

// Handlers run on the GUI thread, the only writer of the process camera and
// timing values. Every key, and every mouse move that changes the position,
// ends with a pause of the engine's poll delay, so that a held key or a fast
// drag does not flood the render threads with restarts.
class RTWindow : public ZO_GUI::GenWnd {
public:
  RTWindow(ProgressCallback *progress, RTRenderer *renderer) : progress(progress), renderer(renderer) {}
  ~RTWindow() override { imageBuffer = nullptr; }

  // Asks the run to end (abort 1) and keeps the window: the run destroys it
  // once its threads have left.
  int32_t OnClose() override;
  int32_t OnMouseMove(int32_t x, int32_t y, bool control, bool shift) override;
  int32_t OnLButtonDown(int32_t x, int32_t y, bool, bool) override;
  int32_t OnLButtonUp(int32_t, int32_t, bool, bool) override;
  int32_t OnMButtonDown(int32_t x, int32_t y, bool, bool) override;
  int32_t OnMButtonUp(int32_t, int32_t, bool, bool) override;
  int32_t OnRButtonDown(int32_t x, int32_t y, bool, bool) override;
  int32_t OnRButtonUp(int32_t, int32_t, bool, bool) override;
  // The character of the key; letters in either case.
  int32_t OnKeyDown(int32_t key) override;
  int32_t OnPaint(ZO_GUI::PaintStruct *surface) override;

  // Moves eye and target together, in hundredths of the unit view, up and
  // right vectors.
  void moveCamera(float left, float up, float forward);
  // Orbits the eye around the target by 0.2 degrees a step.
  void rotateCamera(int32_t dx, int32_t dy);

  ProgressCallback *progress;
  RTImageBuffer *imageBuffer = nullptr;
  int32_t dollyDrag = 0;
  int32_t orbitDrag = 0;
  int32_t panDrag = 0;
  RTRenderer *renderer;
  // Where the status line reads the traced rays; null shows none.
  RayServerInterface *rayServer = nullptr;
  // The pause after input, in milliseconds; a sleep unless replaced.
  void (*pause)(int ms) = &sleepMs;

  static void sleepMs(int ms);

private:
  void restart();
  void startDrag(int32_t x, int32_t y);
  // The status line's fields for an iw x ih image; updates the renderer's
  // rays-a-second figure at most every 2 s.
  std::vector<std::string> statusFields(int32_t iw, int32_t ih, float samplesPerSecond);

  // The window image as the last paint took it from the image buffer.
  std::vector<uint8_t> shown_;
};

// Shows every merge in the window image and has the window repaint it on
// each refresh of the image buffer.
class RTWindowOutput : public RTImageOutput {
public:
  // The sequence's pixel transform is looked up at every merge: a full
  // reload ends the sequence, freeing it, and begins it with a new one.
  RTWindowOutput(RTWindow *window, LumoRenderer *core) : window(window), core(core) {}
  void show(RTImageBuffer &image, bool fromClients) override;
  void refresh(RTImageBuffer &image) override;

private:
  RTWindow *window;
  LumoRenderer *core;
};

// The run's preview window (RTRenderer::openWindow): an RTWindow named
// "RTWindow" of the image's size plus its frame, on the wx back end through
// the GUI handler, painting the image through an RTWindowOutput.
std::unique_ptr<RTRunWindow> openRTRunWindow(RTRenderer *renderer, GUIHandler *gui, ProgressCallback *progress,
                                             RTImageBuffer *image, RayServerInterface *rayServer, LumoRenderer *core,
                                             int width, int height);

// Turns v counter-clockwise about the axis (right-hand rule) by degrees.
Vector rotateAbout(const Vector &v, const Vector &axis, float degrees);

// The status line's fields laid out in lines no wider than width (as
// measure gives a text's width), joined by "; " while they fit; a field too
// wide alone has a line of its own.
std::vector<std::string> statusLines(const std::vector<std::string> &fields, int width,
                                     const std::function<int(const std::string &)> &measure);

} // namespace LUtils
