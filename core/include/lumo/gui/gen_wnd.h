// ZO_GUI::GenWnd: the window object client code derives its windows from; a
// back end gives it a native widget and turns native events into calls of its
// handlers.
#pragma once

#include <cstdint>

#include "lumo/gui/gui_types.h"

class GUIHandler;

namespace ZO_GUI {

class PaintStruct;

// The creator allocates and owns the object; the back end only keeps a
// pointer to it beside the native widget. Handlers run on the GUI thread.
// Every handler's default does nothing and returns -1, except the two scroll
// step queries, which return 1. Positions are client pixels; control and
// shift are the modifier states. A scroll bar is 1 (horizontal) or 0
// (vertical); a wheel delta is 120 per notch, positive away from the user.
class GenWnd {
public:
  GenWnd() = default;
  GenWnd(const GenWnd &) = delete;
  GenWnd &operator=(const GenWnd &) = delete;
  virtual ~GenWnd() = default;

  // Releases the window object (the owner's way of freeing it).
  virtual void DeleteThis() { delete this; }
  virtual int32_t OnCreate() { return -1; }
  virtual int32_t OnDestroy() { return -1; }
  virtual int32_t OnClose() { return -1; }
  virtual int32_t OnSize(int32_t /*width*/, int32_t /*height*/) { return -1; }
  virtual int32_t OnMouseMove(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnMouseEnter(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnMouseLeave(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnLButtonDown(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnLButtonUp(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnMButtonDown(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnMButtonUp(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnRButtonDown(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnRButtonUp(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnMouseWheel(int32_t /*delta*/, int32_t, int32_t) { return -1; }
  virtual int32_t OnLButtonDblClk(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnMButtonDblClk(int32_t, int32_t, bool, bool) { return -1; }
  virtual int32_t OnRButtonDblClk(int32_t, int32_t, bool, bool) { return -1; }
  // code 4 button pressed, 2 combo selection changed, 3 edit text changed
  // (id = control id); a chosen popup-menu entry gives code = entry id, id -1.
  virtual int32_t OnCommand(int32_t /*code*/, int32_t /*id*/) { return -1; }
  virtual int32_t OnKeyDown(int32_t /*keyCode*/) { return -1; }
  virtual int32_t OnKeyUp(int32_t /*keyCode*/) { return -1; }
  virtual int32_t OnChar(int32_t /*keyCode*/) { return -1; }
  virtual int32_t OnScroll(int32_t /*bar*/, int32_t /*position*/) { return -1; }
  virtual int32_t GetScrollPageSize(int32_t /*bar*/) { return 1; }
  virtual int32_t GetScrollLineSize(int32_t /*bar*/) { return 1; }
  // 0 skips the whole paint, background erase included.
  virtual int32_t WantsPaint() { return -1; }
  virtual int32_t OnPaint(PaintStruct *) { return -1; }
  // Nonzero: the back end fills the area to repaint with the background.
  virtual int32_t OnEraseBackground(PaintStruct *) { return -1; }
  virtual int32_t OnKillFocus() { return -1; }
  virtual int32_t OnActivate(int32_t /*active*/) { return -1; }
  virtual int32_t OnHide() { return -1; }
  virtual int32_t OnShow() { return -1; }
  // May change the rectangle before the repaint is scheduled.
  virtual int32_t OnInvalidate(Rect *) { return -1; }
  // A generic operation on the window's control; a and b carry numbers or
  // pointers, by message.
  virtual int32_t Exec(uint32_t /*message*/, intptr_t /*a*/, intptr_t /*b*/) { return -1; }

  // Operations through the handler, run on the GUI thread from any thread.
  // Create makes the native window and returns 0 when it exists afterwards,
  // else -1; -1 in x or y asks for a default position, in a size for a
  // default size. The others do nothing and return 0 without a native window.
  int32_t Create(GUIHandler *handler, GenWnd *parentWnd, const char *text, uint32_t style, uint32_t exStyle, int32_t id,
                 int32_t x, int32_t y, int32_t width, int32_t height, int32_t clientWidth, int32_t clientHeight);
  int32_t DestroyWnd();
  int32_t Show(int32_t show);
  int32_t SetCursor(CursorType cursor);
  int32_t ClientToScreen(Point *point);
  int32_t ScreenToClient(Point *point);
  int32_t SetCursorPos(Point *screenPoint);
  int32_t GetClientSize(int32_t *width, int32_t *height);
  int32_t SetClientSize(int32_t width, int32_t height);
  int32_t InvalidateRect(Rect *rect, int32_t erase);
  int32_t Redraw(Rect *rect);
  int32_t SetBackgroundColor(int32_t color);

  int32_t kind = KIND_UNCREATED;
  // Filled in by the creator before creation: "Dialog", "Static", "Button",
  // "ReportView", "GridView", "EditBox", "CheckBox", "ComboBox", or any other
  // name for a plain window.
  char className[52] = {};
  void *nativeWindow = nullptr; // the back end's widget, null until created
  GenWnd *parent = nullptr;     // null for a top-level window
  GUIHandler *guiHandler = nullptr;
  int32_t reserved[2] = {0, 0};
};

} // namespace ZO_GUI

#include "lumo/gui/gen_wnd_ops.h"
