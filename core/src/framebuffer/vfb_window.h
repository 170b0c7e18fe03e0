// VFBWindow: the frame buffer's window, made through the core's GUI handler
// when the buffer is first shown. It keeps an 8-bit copy of the image, is
// repainted as finished regions arrive, and passes the user's stop and save
// commands to the frame buffer's notify callback.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "lumo/gui/gen_wnd.h"

namespace LUtils {

class LumoVFB;
class LumoVFBNotifyCallback;

// Commands of the window (menu ids and OnCommand ids).
constexpr int32_t kVFBCommandStop = 1;
constexpr int32_t kVFBCommandSave = 2;

// show, hide and the destructor run on any thread (their window work goes
// to the GUI thread through the handler); setSize and setPixels come from
// render threads, several at once, and only mark the changed rectangle for
// repainting. Without a GUI handler (a program started without a GUI) there
// is no window and every operation only keeps the pixels.
class VFBWindow : public ZO_GUI::GenWnd {
public:
  VFBWindow(LumoVFB *owner, LumoVFBNotifyCallback *notify) : owner_(owner), notify_(notify) {}
  ~VFBWindow() override;

  void show();
  void hide();
  // The native widget, null until shown.
  void *window() const { return nativeWindow; }
  // False, the size unchanged, when its pixels cannot be had.
  bool setSize(int width, int height);
  // The native window takes the kept image's size (a window shown before
  // the image had its size). Waits for the GUI thread: call it holding no
  // lock that the GUI thread may take.
  void followSize();
  // Rows y0..y1-1, columns x0..x1-1 of 8-bit RGB, row length (x1 - x0) * 3.
  void setPixels(int x0, int y0, int x1, int y1, const uint8_t *rgb);
  // The kept pixel (x, y) as 0x00RRGGBB, or -1 outside.
  int32_t pixel(int x, int y);

  void DeleteThis() override {}
  int32_t OnPaint(ZO_GUI::PaintStruct *ps) override;
  int32_t OnCommand(int32_t code, int32_t id) override;
  // Escape stops the render, S saves.
  int32_t OnKeyDown(int32_t keyCode) override;
  // Closing only hides the window.
  int32_t OnClose() override;

private:
  LumoVFB *owner_;
  LumoVFBNotifyCallback *notify_;
  std::mutex mutex_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgb_;
};

} // namespace LUtils
