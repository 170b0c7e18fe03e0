// QtGuiHandler: the GUIHandler of the Qt back end, whose one static instance
// the front end hands to the core.
#pragma once

#include "lumo/gui/gui_handler.h"
#include "utils/threads/locks.h"

class MyQtMainFrame;
class QThread;

// lock is held for the whole of a cross-thread Execute and by InitGuiThread,
// and is always taken before the registry lock of the main frame. mainFrame
// and guiThread are null until InitGuiThread, which must run on the Qt event
// loop's thread before any other thread uses the handler; called again on
// that thread it keeps the main frame it made. The main frame is
// left to Qt when the handler goes away. A window's nativeWindow always holds
// the QWidget this handler made for it.
class QtGuiHandler : public GUIHandler {
public:
  QtGuiHandler() = default;
  QtGuiHandler(const QtGuiHandler &) = delete;
  QtGuiHandler &operator=(const QtGuiHandler &) = delete;
  virtual ~QtGuiHandler() = default;

  // The library's one handler, made when the library is loaded.
  static QtGuiHandler &instance();

  void Execute(ExecuteCallback *callback, int32_t flag) override;
  void AddMessageLoop(MessageLoop *loop) override;
  void RemoveMessageLoop(MessageLoop *loop) override;
  int32_t CreateWnd(GenWnd *wnd, GenWnd *parentWnd, const char *text, uint32_t style, uint32_t exStyle, int32_t id,
                    int32_t x, int32_t y, int32_t width, int32_t height, int32_t minWidth, int32_t minHeight) override;
  int32_t DestroyWnd(GenWnd *wnd) override;
  int32_t Show(GenWnd *wnd) override;
  int32_t Hide(GenWnd *wnd) override;
  int32_t Enable(GenWnd *wnd, bool enable) override;
  int32_t Close(GenWnd *wnd, int32_t unused) override;
  int32_t Scroll(GenWnd *wnd, int32_t dx, int32_t dy) override;
  int32_t IsEnabled(GenWnd *wnd) override;
  int32_t IsVisible(GenWnd *wnd) override;
  int32_t IsChecked(GenWnd *wnd) override;
  int32_t SetChecked(GenWnd *wnd, int32_t check) override;
  uintptr_t GetNativeHandle(GenWnd *wnd) override;
  int32_t SetParent(GenWnd *wnd, GenWnd *newParent) override;
  int32_t GetControlId(GenWnd *wnd) override;
  int32_t CaptureMouse(GenWnd *wnd) override;
  int32_t ReleaseMouse(GenWnd *wnd) override;
  int32_t SetFocus(GenWnd *wnd) override;
  int32_t SetCursor(GenWnd *wnd, ZO_GUI::CursorType cursor) override;
  int32_t SetToolTip(GenWnd *wnd, const char *text) override;
  int32_t ClientToScreen(GenWnd *wnd, int32_t *x, int32_t *y) override;
  int32_t ScreenToClient(GenWnd *wnd, int32_t *x, int32_t *y) override;
  int32_t SetCursorPos(GenWnd *wnd, int32_t x, int32_t y) override;
  int32_t GetCursorPos(GenWnd *wnd, int32_t *x, int32_t *y) override;
  int32_t SetText(GenWnd *wnd, const char *text) override;
  int32_t GetText(GenWnd *wnd, char *buffer, int32_t size) override;
  int32_t Resize(GenWnd *wnd, int32_t width, int32_t height) override;
  int32_t SetClientSize(GenWnd *wnd, int32_t width, int32_t height) override;
  int32_t SetMinSize(GenWnd *wnd, int32_t minWidth, int32_t minHeight) override;
  int32_t Move(GenWnd *wnd, int32_t x, int32_t y) override;
  int32_t SetGeometry(GenWnd *wnd, int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t GetWindowSize(GenWnd *wnd, int32_t *width, int32_t *height) override;
  int32_t GetClientSize(GenWnd *wnd, int32_t *width, int32_t *height) override;
  int32_t GetWindowRect(GenWnd *wnd, int32_t *x, int32_t *y, int32_t *width, int32_t *height) override;
  int32_t SetBackgroundColor(GenWnd *wnd, int32_t color) override;
  int32_t SetTextColor(GenWnd *wnd, int32_t color) override;
  int32_t ShowMessageBox(GenWnd *parentWnd, const char *text, const char *caption, uint32_t flags) override;
  int32_t InvalidateRect(GenWnd *wnd, ZO_GUI::Rect *rect, int32_t erase) override;
  int32_t Redraw(GenWnd *wnd, ZO_GUI::Rect *rect) override;
  int32_t GetSysColor(int32_t index, int32_t *color) override;
  int32_t GetSystemMetric(GenWnd *wnd, int32_t index) override;
  int32_t GetDefaultFont(int32_t unused, FontDesc *font) override;
  int32_t ChooseFont(GenWnd *parentWnd, FontDesc *font) override;
  int32_t OpenFileDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption, const char *filters,
                         int32_t unused1, const char *defaultExt, const char *defaultPath, int32_t unused2) override;
  int32_t SaveFileDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption, const char *filters,
                         int32_t unused1, const char *defaultExt, const char *defaultPath, int32_t unused2) override;
  int32_t FolderDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption, int32_t unused,
                       const char *defaultPath) override;
  ZO_GUI::PixelRGB *LoadImageFile(const char *path, int32_t *width, int32_t *height) override;
  ZO_GUI::PaintStruct *BeginPaint(int32_t width, int32_t height) override;
  void EndPaint(ZO_GUI::PaintStruct *surface) override;
  int32_t GetUpdateRect(GenWnd *wnd, ZO_GUI::Rect *rect) override;
  int32_t GetUpdateRects(GenWnd *wnd, RectCallback *callback) override;
  ZO_GUI::Menu *NewMenu(GenWnd *owner) override;
  void DeleteMenu(GenWnd *wnd, ZO_GUI::Menu *menu) override;
  int32_t TrackPopupMenu(GenWnd *wnd, ZO_GUI::Menu *menu, int32_t x, int32_t y) override;
  int32_t SetScrollInfo(GenWnd *wnd, int32_t bar, int32_t position, int32_t page, int32_t maximum,
                        int32_t unused) override;
  int32_t GetScrollInfo(GenWnd *wnd, int32_t bar, int32_t *position, int32_t *page, int32_t *range) override;
  int32_t DoModal(GenWnd *dialog) override;
  int32_t EndModal(GenWnd *dialog, int32_t result) override;
  int32_t Exec(GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b) override;
  bool InitGuiThread(int32_t unused) override;

  LUtils::SpinCriticalSection lock;
  MyQtMainFrame *mainFrame = nullptr;
  QThread *guiThread = nullptr;
};
