// The GenWnd operations that go through the window's handler: each runs its
// handler call on the GUI thread, from whichever thread calls it.
#pragma once

#include "lumo/gui/gen_wnd.h"
#include "lumo/gui/gui_handler.h"

namespace ZO_GUI {

// Each operation wraps one handler call in a lambda and blocks until the GUI thread has run it, so
// capturing arguments by reference is sound. Create uses the handler it is given; the rest go
// through guiHandler, and only if nativeWindow is set, which is tested on the calling thread
// before the hand-over. Those discard the handler's result, so their 0 does not tell whether the
// operation took effect.
inline int32_t GenWnd::Create(GUIHandler *handler, GenWnd *parentWnd, const char *text, uint32_t style,
                              uint32_t exStyle, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t clientWidth, int32_t clientHeight) {
  executeOnGuiThread(handler, [&](GUIHandler *h) {
    // The last two sizes arrive as CreateWnd's minWidth and minHeight.
    h->CreateWnd(this, parentWnd, text, style, exStyle, id, x, y, width, height, clientWidth, clientHeight);
  });
  // CreateWnd's own result is dropped; nativeWindow must be set before Execute returns for this to
  // report success.
  return nativeWindow ? 0 : -1;
}

// Runs f(handler) on the GUI thread when the window has a native window.
#define LUMO_GENWND_CALL(body)                                                                                         \
  if (!nativeWindow) return 0;                                                                                         \
  executeOnGuiThread(guiHandler, [&](GUIHandler *h) { body; });                                                        \
  return 0

inline int32_t GenWnd::DestroyWnd() { LUMO_GENWND_CALL(h->DestroyWnd(this)); }
inline int32_t GenWnd::Show(int32_t show) { LUMO_GENWND_CALL(show ? h->Show(this) : h->Hide(this)); }
inline int32_t GenWnd::SetCursor(CursorType cursor) { LUMO_GENWND_CALL(h->SetCursor(this, cursor)); }
// Converts in place; p is dereferenced only when a native window exists.
inline int32_t GenWnd::ClientToScreen(Point *p) { LUMO_GENWND_CALL(h->ClientToScreen(this, &p->x, &p->y)); }
inline int32_t GenWnd::ScreenToClient(Point *p) { LUMO_GENWND_CALL(h->ScreenToClient(this, &p->x, &p->y)); }
inline int32_t GenWnd::SetCursorPos(Point *p) { LUMO_GENWND_CALL(h->SetCursorPos(this, p->x, p->y)); }
inline int32_t GenWnd::GetClientSize(int32_t *width, int32_t *height) {
  // Without a native window neither output is written although the result is 0, so callers should
  // initialise both.
  LUMO_GENWND_CALL(h->GetClientSize(this, width, height));
}
inline int32_t GenWnd::InvalidateRect(Rect *rect, int32_t erase) {
  LUMO_GENWND_CALL(h->InvalidateRect(this, rect, erase));
}
inline int32_t GenWnd::SetClientSize(int32_t width, int32_t height) {
  LUMO_GENWND_CALL(h->SetClientSize(this, width, height));
}
inline int32_t GenWnd::Redraw(Rect *rect) { LUMO_GENWND_CALL(h->Redraw(this, rect)); }
inline int32_t GenWnd::SetBackgroundColor(int32_t color) { LUMO_GENWND_CALL(h->SetBackgroundColor(this, color)); }

#undef LUMO_GENWND_CALL

} // namespace ZO_GUI
