#include "plugins/rtengine/genwnd_wx/wx_wnd_ops.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "lumo/gui/gui_handler.h"
#include "plugins/rtengine/genwnd_wx/paint_struct_wx.h"
#include "plugins/rtengine/genwnd_wx/wx_controls.h"
#include "plugins/rtengine/genwnd_wx/wx_tables.h"
#include "plugins/rtengine/genwnd_wx/wx_windows.h"

namespace LumoWx {

namespace {

wxWindow *native(GenWnd *wnd) { return static_cast<wxWindow *>(wnd->nativeWindow); }

// A native window that is not being taken down.
bool live(const GenWnd *wnd) { return wnd && wnd->nativeWindow && wnd->kind != ZO_GUI::KIND_DESTROYED; }

// Runs f(native window) on the GUI thread; 0 without a native window.
template <class F> int32_t onNative(GenWnd *wnd, F &&f) {
  if (!wnd || !wnd->nativeWindow || !wnd->guiHandler) return 0;
  executeOnGuiThread(wnd->guiHandler, [&](GUIHandler *) { f(native(wnd)); });
  return -1;
}

wxPoint positionOf(int32_t x, int32_t y) { return x == -1 || y == -1 ? wxDefaultPosition : wxPoint(x, y); }
wxSize sizeOf(int32_t w, int32_t h) { return w == -1 || h == -1 ? wxDefaultSize : wxSize(w, h); }

bool started = false;

// The icon value in the GenWnd's first reserved word: nonzero gives a
// top-level window a plain 16 x 16 icon of that colour (0x00RRGGBB). A child
// window has no icon of its own in wx. GUI thread.
void trySetIcon(GenWnd *wnd) {
  const int32_t value = wnd->reserved[kIconValue];
  auto *top = dynamic_cast<wxTopLevelWindow *>(native(wnd));
  if (!top || value == 0 || (wnd->kind != WX_KIND_TOP && wnd->kind != WX_KIND_CHILD)) return;
  wxImage square(16, 16);
  const wxColour colour = wxColourOf(value);
  square.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(square));
  top->SetIcon(icon);
}

void forgetOwners(wxWindow *w) {
  if (auto *frame = dynamic_cast<GenWndFrame *>(w)) frame->wnd = nullptr;
  if (auto *child = dynamic_cast<GenWndChildWindow *>(w)) child->wnd = nullptr;
  if (auto *report = dynamic_cast<GenWndReportView *>(w)) report->wnd = nullptr;
  if (auto *dialog = dynamic_cast<GenWndDialog *>(w)) dialog->wnd = nullptr;
  for (wxWindow *inner : w->GetChildren()) forgetOwners(inner);
}

} // namespace

bool startWx(GUIHandler *handler) {
  if (!handler) return false;
  bool ok = false;
  executeOnGuiThread(handler, [&](GUIHandler *) {
    // Another copy of this back end in the process (each library that links
    // it carries one) may have started wx already; wx starts only once.
    if (!started && wxTheApp) started = true;
    if (!started) {
      static char name[] = "lumo";
      static char *argv[] = {name, nullptr};
      int argc = 1;
      wxApp::SetInstance(new wxApp);
      // wx's own loop never runs: the handler's event loop and GTK share
      // GLib's default context, which dispatches the native events.
      started = wxEntryStart(argc, argv) && wxTheApp && wxTheApp->CallOnInit();
    }
    ok = started;
  });
  return ok;
}

int32_t Create(GenWnd *wnd, GUIHandler *handler, GenWnd *parentWnd, const char *title, uint32_t style,
               uint32_t exStyle, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t minWidth,
               int32_t minHeight) {
  if (!wnd || !handler || !startWx(handler)) return -1;
  executeOnGuiThread(handler, [&](GUIHandler *) {
    wxWindow *parent = parentWnd ? static_cast<wxWindow *>(parentWnd->nativeWindow) : nullptr;
    const wxPoint pos = positionOf(x, y);
    const wxSize size = sizeOf(width, height);
    wxWindow *made = nullptr;
    const int32_t control = controlKind(wnd->className);
    if (control >= 0) {
      made = CreateControl(control, wnd, parent, id, title, pos, size, controlStyle(control, style));
      if (made) wnd->kind = control;
    } else if (isChildStyle(style)) {
      if (parent) {
        made = CreateChildWindow(wnd, parent, pos, size, windowStyle(style, exStyle, true), title,
                                 doubleBufferFlag(style));
        wnd->kind = WX_KIND_CHILD;
      }
    } else {
      made = CreateTopWindow(wnd, parent, pos, size, windowStyle(style, exStyle, false), title,
                             doubleBufferFlag(style));
      wnd->kind = WX_KIND_TOP;
    }
    if (!made) return;
    const wxSize minSize = sizeOf(minWidth, minHeight);
    if (minSize != wxDefaultSize) made->SetSizeHints(minSize);
    wnd->nativeWindow = made;
    wnd->parent = parentWnd;
    wnd->guiHandler = handler;
    wnd->OnCreate();
    trySetIcon(wnd);
  });
  return wnd->nativeWindow ? 0 : -1;
}

int32_t DestroyWnd(GenWnd *wnd) {
  if (!wnd) return 0;
  if (wnd->kind == WX_KIND_DELETE_AT_ONCE) {
    wnd->nativeWindow = nullptr;
    wnd->DeleteThis();
    return 0;
  }
  if (!live(wnd)) return 0;
  return onNative(wnd, [&](wxWindow *w) {
    wnd->kind = ZO_GUI::KIND_DESTROYED;
    // The native window and those inside it, which go with it, forget their
    // GenWnds, so no event reaches an owner's object after this.
    forgetOwners(w);
    w->Destroy();
    // wx frees a top-level window in its idle time, after the event being
    // handled: its own loop never runs, so GLib's idle source it installs
    // here, which the handler's loop dispatches, does it. Without this the
    // window stays on the screen.
    if (wxTheApp) wxTheApp->WakeUpIdle();
  });
}

int32_t Show(GenWnd *wnd, int32_t) {
  if (!live(wnd)) return 0;
  if (wnd->OnShow() == 0) return -1;
  return onNative(wnd, [](wxWindow *w) { w->Show(true); });
}

int32_t SetCursor(GenWnd *wnd, int32_t cursor) {
  return onNative(wnd, [&](wxWindow *w) { w->SetCursor(wxCursor(wxStockCursor(wxCursorOf(cursor)))); });
}

int32_t ClientToScreen(GenWnd *wnd, ZO_GUI::Point *p) {
  return onNative(wnd, [&](wxWindow *w) { w->ClientToScreen(&p->x, &p->y); });
}

int32_t ScreenToClient(GenWnd *wnd, ZO_GUI::Point *p) {
  return onNative(wnd, [&](wxWindow *w) { w->ScreenToClient(&p->x, &p->y); });
}

int32_t SetCursorPos(GenWnd *wnd, const ZO_GUI::Point *p) {
  return onNative(wnd, [&](wxWindow *w) { w->WarpPointer(p->x, p->y); });
}

int32_t GetClientSize(GenWnd *wnd, int32_t *width, int32_t *height) {
  return onNative(wnd, [&](wxWindow *w) { w->GetClientSize(width, height); });
}

int32_t InvalidateRect(GenWnd *wnd, ZO_GUI::Rect *rect, int32_t erase) {
  return onNative(wnd, [&](wxWindow *w) {
    if (!rect) {
      w->Refresh(erase != 0);
      return;
    }
    wnd->OnInvalidate(rect);
    const wxRect r(rect->x, rect->y, rect->width, rect->height);
    w->Refresh(erase != 0, &r);
  });
}

int32_t PostRepaint(GenWnd *wnd) {
  if (!live(wnd)) return 0;
  wxWindow *w = native(wnd);
  // The call is queued on the window's own event handler, so wx drops it
  // with the window, and wakes the idle source that the handler's loop
  // dispatches.
  w->CallAfter([w] { w->Refresh(false); });
  return -1;
}

int32_t Redraw(GenWnd *wnd, ZO_GUI::Rect *rect) {
  return onNative(wnd, [&](wxWindow *w) {
    if (rect) {
      wnd->OnInvalidate(rect);
      const wxRect r(rect->x, rect->y, rect->width, rect->height);
      w->Refresh(false, &r);
    }
    w->Update();
  });
}

int32_t SetBackgroundColor(GenWnd *wnd, int32_t color) {
  return onNative(wnd, [&](wxWindow *w) {
    if (color == -1) w->SetBackgroundStyle(wxBG_STYLE_PAINT);
    else w->SetBackgroundColour(wxColourOf(color));
  });
}

int32_t GetSystemMetric(int32_t index) {
  const int metric = wxMetricOf(index);
  return metric < 0 ? 0 : wxSystemSettings::GetMetric(wxSystemMetric(metric));
}

int32_t GetSysColor(int32_t index) { return colorOf(wxSystemSettings::GetColour(wxSystemColour(wxSysColourOf(index)))); }

} // namespace LumoWx
