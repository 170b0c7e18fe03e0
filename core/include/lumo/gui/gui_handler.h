// GUIHandler: the interface through which the core reaches the host's
// windowing: windows, dialogs, off-screen painting, menus and, above all,
// running work on the GUI thread.
#pragma once

#include <cstdint>
#include <utility>

#include "lumo/gui/execute_callback.h"
#include "lumo/gui/gui_types.h"
#include "lumo/gui/message_loop.h"
#include "lumo/gui/rect_callback.h"

namespace ZO_GUI {
class GenWnd;
class Menu;
class PaintStruct;
} // namespace ZO_GUI

// The front end owns the one implementation and hands it to the core at
// start-up; it is never deleted through this interface. The operations are
// declared in their fixed order and always called by name. Those marked GUI
// must be called on the GUI thread; other threads wrap them in an
// ExecuteCallback and pass it to Execute. Results are 0 for done and -1 where
// the operation is not available for the kind of window given. Text is
// narrow UTF-8; a text written into a caller's buffer is cut to size - 1
// bytes and zero-terminated (size <= 0 writes nothing).
class GUIHandler {
public:
  using GenWnd = ZO_GUI::GenWnd;

  // Any thread. Runs callback->Run(this) on the GUI thread and returns when it
  // has run; the flag is ignored. A thread waiting here runs the message loops
  // it registered.
  virtual void Execute(ExecuteCallback *callback, int32_t flag) = 0;
  // Any thread: registers the loop for the calling thread.
  virtual void AddMessageLoop(MessageLoop *loop) = 0;
  // Any thread: removes the registration of the loop nearest the end.
  virtual void RemoveMessageLoop(MessageLoop *loop) = 0;
  // GUI from here to InitGuiThread unless noted.
  virtual int32_t CreateWnd(GenWnd *wnd, GenWnd *parentWnd, const char *text, uint32_t style, uint32_t exStyle,
                            int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t minWidth,
                            int32_t minHeight) = 0;
  virtual int32_t DestroyWnd(GenWnd *wnd) = 0;
  virtual int32_t Show(GenWnd *wnd) = 0;
  virtual int32_t Hide(GenWnd *wnd) = 0;
  virtual int32_t Enable(GenWnd *wnd, bool enable) = 0;
  virtual int32_t Close(GenWnd *wnd, int32_t unused) = 0;
  virtual int32_t Scroll(GenWnd *wnd, int32_t dx, int32_t dy) = 0;
  virtual int32_t IsEnabled(GenWnd *wnd) = 0;
  virtual int32_t IsVisible(GenWnd *wnd) = 0;
  virtual int32_t IsChecked(GenWnd *wnd) = 0;
  virtual int32_t SetChecked(GenWnd *wnd, int32_t check) = 0;
  // Reserved slots answer 0 and do nothing; any thread.
  virtual int32_t Reserved14(int32_t, int32_t, int32_t) { return 0; }
  virtual int32_t Reserved15(int32_t) { return 0; }
  virtual uintptr_t GetNativeHandle(GenWnd *wnd) = 0;
  virtual int32_t SetParent(GenWnd *wnd, GenWnd *newParent) = 0;
  virtual int32_t GetControlId(GenWnd *wnd) = 0;
  virtual int32_t CaptureMouse(GenWnd *wnd) = 0;
  virtual int32_t ReleaseMouse(GenWnd *wnd) = 0;
  virtual int32_t SetFocus(GenWnd *wnd) = 0;
  virtual int32_t SetCursor(GenWnd *wnd, ZO_GUI::CursorType cursor) = 0;
  virtual int32_t SetToolTip(GenWnd *wnd, const char *text) = 0;
  virtual int32_t ClientToScreen(GenWnd *wnd, int32_t *x, int32_t *y) = 0;
  virtual int32_t ScreenToClient(GenWnd *wnd, int32_t *x, int32_t *y) = 0;
  virtual int32_t SetCursorPos(GenWnd *wnd, int32_t x, int32_t y) = 0;
  virtual int32_t GetCursorPos(GenWnd *wnd, int32_t *x, int32_t *y) = 0;
  virtual int32_t SetText(GenWnd *wnd, const char *text) = 0;
  virtual int32_t GetText(GenWnd *wnd, char *buffer, int32_t size) = 0;
  virtual int32_t Resize(GenWnd *wnd, int32_t width, int32_t height) = 0;
  virtual int32_t SetClientSize(GenWnd *wnd, int32_t width, int32_t height) = 0;
  virtual int32_t SetMinSize(GenWnd *wnd, int32_t minWidth, int32_t minHeight) = 0;
  virtual int32_t Move(GenWnd *wnd, int32_t x, int32_t y) = 0;
  virtual int32_t SetGeometry(GenWnd *wnd, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual int32_t GetWindowSize(GenWnd *wnd, int32_t *width, int32_t *height) = 0;
  virtual int32_t GetClientSize(GenWnd *wnd, int32_t *width, int32_t *height) = 0;
  virtual int32_t GetWindowRect(GenWnd *wnd, int32_t *x, int32_t *y, int32_t *width, int32_t *height) = 0;
  virtual int32_t Reserved38(int32_t, int32_t) { return 0; }
  virtual int32_t SetBackgroundColor(GenWnd *wnd, int32_t color) = 0;
  virtual int32_t SetTextColor(GenWnd *wnd, int32_t color) = 0;
  // 1 Yes or OK, 0 No or Cancel, -1 otherwise.
  virtual int32_t ShowMessageBox(GenWnd *parentWnd, const char *text, const char *caption, uint32_t flags) = 0;
  virtual int32_t InvalidateRect(GenWnd *wnd, ZO_GUI::Rect *rect, int32_t erase) = 0;
  virtual int32_t Redraw(GenWnd *wnd, ZO_GUI::Rect *rect) = 0;
  virtual int32_t GetSysColor(int32_t index, int32_t *color) = 0;
  // In pixels; index 4 is the scroll-bar thickness.
  virtual int32_t GetSystemMetric(GenWnd *wnd, int32_t index) = 0;
  virtual int32_t GetDefaultFont(int32_t unused, FontDesc *font) = 0;
  // Has no implementation in the Qt handler; never called.
  virtual int32_t ChooseFont(GenWnd *parentWnd, FontDesc *font) = 0;
  virtual int32_t OpenFileDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption,
                                 const char *filters, int32_t unused1, const char *defaultExt, const char *defaultPath,
                                 int32_t unused2) = 0;
  virtual int32_t SaveFileDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption,
                                 const char *filters, int32_t unused1, const char *defaultExt, const char *defaultPath,
                                 int32_t unused2) = 0;
  virtual int32_t FolderDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption, int32_t unused,
                               const char *defaultPath) = 0;
  // A new array of width * height pixels the caller frees with delete[], or
  // null.
  virtual ZO_GUI::PixelRGB *LoadImageFile(const char *path, int32_t *width, int32_t *height) = 0;
  virtual ZO_GUI::PaintStruct *BeginPaint(int32_t width, int32_t height) = 0;
  virtual void EndPaint(ZO_GUI::PaintStruct *surface) = 0;
  virtual int32_t GetUpdateRect(GenWnd *wnd, ZO_GUI::Rect *rect) = 0;
  virtual int32_t GetUpdateRects(GenWnd *wnd, RectCallback *callback) = 0;
  virtual ZO_GUI::Menu *NewMenu(GenWnd *owner) = 0;
  virtual void DeleteMenu(GenWnd *wnd, ZO_GUI::Menu *menu) = 0;
  virtual int32_t TrackPopupMenu(GenWnd *wnd, ZO_GUI::Menu *menu, int32_t x, int32_t y) = 0;
  virtual int32_t SetScrollInfo(GenWnd *wnd, int32_t bar, int32_t position, int32_t page, int32_t maximum,
                                int32_t unused) = 0;
  virtual int32_t GetScrollInfo(GenWnd *wnd, int32_t bar, int32_t *position, int32_t *page, int32_t *range) = 0;
  virtual int32_t DoModal(GenWnd *dialog) = 0;
  virtual int32_t EndModal(GenWnd *dialog, int32_t result) = 0;
  // a and b carry numbers or pointers, by message. The report-view, grid-view
  // and combo-box messages may come from any thread.
  virtual int32_t Exec(GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b) = 0;
  virtual void Reserved64() {}
  // Once, on the thread that runs the Qt event loop, before any other thread
  // uses the handler.
  virtual bool InitGuiThread(int32_t unused) = 0;

protected:
  ~GUIHandler() = default;
};

// Runs f(handler) on the GUI thread through handler->Execute and returns when
// it has run. f lives on the caller's stack for the whole call.
template <class F> void executeOnGuiThread(GUIHandler *handler, F &&f) {
  struct Call final : ExecuteCallback {
    explicit Call(F &fn) : fn(fn) {}
    void Run(GUIHandler *h) override { fn(h); }
    F &fn;
  } call(f);
  handler->Execute(&call, 1);
}
