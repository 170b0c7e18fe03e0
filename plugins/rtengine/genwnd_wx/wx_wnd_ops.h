// The window operations of the wx back end on a ZO_GUI::GenWnd: each runs on
// the GUI thread through the window's handler (GUIHandler::Execute, waiting)
// from any thread. No wx type shows here, so callers compile without wx.
// They take the window as an argument rather than being GenWnd's members:
// the members' bodies are inline in the toolkit header and call the front
// end's handler, and one class cannot have two sets of bodies in a process
// that holds both back ends.
#pragma once

#include <cstdint>

#include "lumo/gui/gen_wnd.h"

class GUIHandler;

namespace LumoWx {

using ZO_GUI::GenWnd;

// Starts wx on the GUI thread once (no wx main loop: the handler's event loop
// dispatches the native events). False when wx could not start, for example
// without a display.
bool startWx(GUIHandler *handler);

// Where a GenWnd keeps its icon value: nonzero gives a top-level window a
// plain square icon of that colour, 0x00RRGGBB, at creation.
constexpr int kIconValue = 0;

// Makes the native window chosen by the window's class name (a plain window
// by style otherwise), stores it, the parent and the handler, then calls
// OnCreate and gives the window its icon (kIconValue). 0 when a native window exists afterwards, else -1. -1 in x or y,
// in a size or a minimum size asks for wx's default.
int32_t Create(GenWnd *wnd, GUIHandler *handler, GenWnd *parentWnd, const char *title, uint32_t style,
               uint32_t exStyle, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t minWidth,
               int32_t minHeight);
// These do nothing and return 0 without a native window, else -1 once the
// operation ran.
int32_t DestroyWnd(GenWnd *wnd);
// OnShow may refuse; the argument is not used (always shows).
int32_t Show(GenWnd *wnd, int32_t show);
int32_t SetCursor(GenWnd *wnd, int32_t cursor);
int32_t ClientToScreen(GenWnd *wnd, ZO_GUI::Point *point);
int32_t ScreenToClient(GenWnd *wnd, ZO_GUI::Point *point);
int32_t SetCursorPos(GenWnd *wnd, const ZO_GUI::Point *point);
int32_t GetClientSize(GenWnd *wnd, int32_t *width, int32_t *height);
int32_t InvalidateRect(GenWnd *wnd, ZO_GUI::Rect *rect, int32_t erase);
// Any thread, without waiting for the GUI thread: queues a repaint of the
// whole window (no erase) that the GUI thread does at its next idle time,
// and which is dropped if the native window goes first. For loops that
// must never block on a GUI thread that may be waiting for them; the native
// window must stay alive while the call runs. 0 without a native window,
// else -1.
int32_t PostRepaint(GenWnd *wnd);
int32_t Redraw(GenWnd *wnd, ZO_GUI::Rect *rect);
// -1: wx draws no background; otherwise 0x00RRGGBB.
int32_t SetBackgroundColor(GenWnd *wnd, int32_t color);
// Screen size and frame metrics in pixels on the calling thread; 0 for an
// unknown index.
int32_t GetSystemMetric(int32_t index);
// A system colour as 0x00RRGGBB.
int32_t GetSysColor(int32_t index);

} // namespace LumoWx
