// The frame buffer's window through the GUI handler.
#include "core/src/framebuffer/vfb_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lumo/gui/gui_handler.h"
#include "lumo/gui/paint_struct.h"
#include "lumo/lumo_init.h"
#include "lumo/lumo_vfb.h"
#include "utils/memory/allocation_failure.h"

namespace LUtils {

namespace {
// Keeps an 8-bit RGB copy of the image and shows it in a native window. Writers change the copy
// under mutex_ and then invalidate a rectangle; OnPaint draws from that copy under the same mutex.
// Creating, resizing and invalidating the window happen after the mutex is released, since the GUI
// thread may need it to paint. Keys are turned into command ids, so they share OnCommand's path to
// the notify callback.
constexpr int32_t kKeyEscape = 27;
// An overlapped (top-level) window.
constexpr uint32_t kStyleOverlapped = 0x1;
} // namespace

VFBWindow::~VFBWindow() {
  if (nativeWindow) DestroyWnd();
}

void VFBWindow::show() {
  // The native window is created once; after a hide, show only makes it visible again.
  if (!nativeWindow) {
    GUIHandler *handler = lumoGetGUIHandler();
    if (!handler) return;
    std::snprintf(className, sizeof className, "%s", "Window");
    int w, h;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An image that has no size yet still opens a 64 x 64 window.
      w = std::max(width_, 64), h = std::max(height_, 64);
    }
    if (Create(handler, nullptr, "Lumo frame buffer", kStyleOverlapped, 0, 0, 0, 0, w, h, w, h) != 0) return;
  }
  Show(1);
}

void VFBWindow::hide() {
  if (nativeWindow) Show(0);
}

bool VFBWindow::setSize(int width, int height) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unchanged size keeps the pixels; a changed one starts from zeros, with nothing carried
    // over.
    if (width == width_ && height == height_) return true;
    width = std::max(0, width), height = std::max(0, height);
    // The size changes only with pixels to hold it.
    std::vector<uint8_t> pixels;
    // The new buffer is filled apart and swapped in, so rgb_ holds width_ * height_ * 3 bytes even
    // after a failed allocation.
    if (!withinMemory([&] { pixels.assign(size_t(width) * size_t(height) * 3, 0); })) return false;
    rgb_.swap(pixels);
    width_ = width, height_ = height;
  }
  return true;
}

void VFBWindow::followSize() {
  int w, h;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    w = width_, h = height_;
  }
  // Works on a copy of the size: holding mutex_ while waiting for the GUI thread could deadlock
  // with OnPaint.
  if (nativeWindow && w > 0 && h > 0) SetClientSize(w, h);
}

void VFBWindow::setPixels(int x0, int y0, int x1, int y1, const uint8_t *rgb) {
  if (!rgb || x1 <= x0 || y1 <= y0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int cx0 = std::max(0, x0), cx1 = std::min(width_, x1);
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
      // Without this test a rectangle beside the image would give a negative count, which becomes
      // huge as size_t.
      if (cx1 <= cx0) break;
      // The source offset counts from the unclipped corner. With x0 = -2, x1 = 6 and width_ = 4,
      // source rows are 8 pixels long, the first 2 are skipped and 4 are copied.
      const uint8_t *src = rgb + (size_t(y - y0) * size_t(x1 - x0) + size_t(cx0 - x0)) * 3;
      std::memcpy(&rgb_[(size_t(y) * size_t(width_) + size_t(cx0)) * 3], src, size_t(cx1 - cx0) * 3);
    }
  }
  if (nativeWindow) {
    ZO_GUI::Rect rect;
    rect.x = x0, rect.y = y0, rect.width = x1 - x0, rect.height = y1 - y0;
    InvalidateRect(&rect, 0);
  }
}

int32_t VFBWindow::pixel(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  const uint8_t *p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  // Red 255, green 128, blue 0 gives 0xFF8000; no colour can equal the -1 for outside.
  return (int32_t(p[0]) << 16) | (int32_t(p[1]) << 8) | int32_t(p[2]);
}

int32_t VFBWindow::OnPaint(ZO_GUI::PaintStruct *ps) {
  if (!ps) return -1;
  // Held through the drawing, so setSize cannot swap the buffer away meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  if (width_ > 0 && height_ > 0) ps->DrawBitmap(0, 0, width_, height_, rgb_.data());
  return 0;
}

int32_t VFBWindow::OnCommand(int32_t, int32_t id) {
  if (!notify_) return -1;
  if (id == kVFBCommandStop) {
    notify_->stopRender(owner_);
    return 0;
  }
  if (id == kVFBCommandSave) {
    notify_->save(owner_);
    return 0;
  }
  return -1;
}

int32_t VFBWindow::OnKeyDown(int32_t keyCode) {
  if (keyCode == kKeyEscape) return OnCommand(0, kVFBCommandStop);
  if (keyCode == 'S' || keyCode == 's') return OnCommand(0, kVFBCommandSave);
  return -1;
}

int32_t VFBWindow::OnClose() {
  hide();
  return 0;
}

} // namespace LUtils
