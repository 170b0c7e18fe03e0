/*
 * Turns the wx events of the two plain windows, a frame and a child, into calls on their GenWnd.
 * bindShared installs the handlers they have in common, and each constructor adds its own. The
 * link is the wnd member, read anew at each event: DestroyWnd sets it to null before wx frees the
 * native window, so late events reach no GenWnd. A frame's close runs through closeWindow, which
 * asks OnClose when the close can be vetoed and then destroys through DestroyWnd.
 */
#include "plugins/rtengine/genwnd_wx/wx_windows.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "lumo/gui/gui_handler.h"
#include "plugins/rtengine/genwnd_wx/paint_struct_wx.h"
#include "plugins/rtengine/genwnd_wx/wx_tables.h"
#include "plugins/rtengine/genwnd_wx/wx_wnd_ops.h"

namespace LumoWx {

namespace {

// The events both plain windows forward alike. W holds wnd and flags.
template <class W> void bindShared(W *w) {
  w->Bind(wxEVT_MENU, [w](wxCommandEvent &) {
    if (w->wnd) w->wnd->OnCreate();
  }, kCreateEventId);
  // Command events climb from a control to its parents until a handler takes them, so the controls
  // inside a window report here. OnCommand's first argument tells the event and its second the
  // control: a button of id 100 gives OnCommand(4, 100). Ids that wx makes up itself are negative
  // and are dropped, as are those above 65535.
  w->Bind(wxEVT_BUTTON, [w](wxCommandEvent &e) {
    if (w->wnd && e.GetId() >= 0 && e.GetId() <= 65535) w->wnd->OnCommand(4, e.GetId());
  });
  w->Bind(wxEVT_CHECKBOX, [w](wxCommandEvent &e) {
    if (w->wnd) w->wnd->OnCommand(1, e.GetId());
  });
  w->Bind(wxEVT_COMBOBOX, [w](wxCommandEvent &e) {
    if (w->wnd) w->wnd->OnCommand(2, e.GetId());
  });
  // Setting the text with SetValue sends this event too, not just typing.
  w->Bind(wxEVT_TEXT, [w](wxCommandEvent &e) {
    if (w->wnd) w->wnd->OnCommand(3, e.GetId());
  });
  // wx sends this only for a text control created with wxTE_PROCESS_ENTER.
  w->Bind(wxEVT_TEXT_ENTER, [w](wxCommandEvent &e) {
    if (w->wnd) w->wnd->OnCommand(5, e.GetId());
  });
  using MouseHandler = int32_t (ZO_GUI::GenWnd::*)(int32_t, int32_t, bool, bool);
  const struct {
    wxEventTypeTag<wxMouseEvent> type;
    MouseHandler handler;
  } kMouse[] = {{wxEVT_MOTION, &ZO_GUI::GenWnd::OnMouseMove},        {wxEVT_LEFT_DOWN, &ZO_GUI::GenWnd::OnLButtonDown},
                {wxEVT_LEFT_UP, &ZO_GUI::GenWnd::OnLButtonUp},       {wxEVT_MIDDLE_DOWN, &ZO_GUI::GenWnd::OnMButtonDown},
                {wxEVT_MIDDLE_UP, &ZO_GUI::GenWnd::OnMButtonUp},     {wxEVT_RIGHT_DOWN, &ZO_GUI::GenWnd::OnRButtonDown},
                {wxEVT_RIGHT_UP, &ZO_GUI::GenWnd::OnRButtonUp},      {wxEVT_LEFT_DCLICK, &ZO_GUI::GenWnd::OnLButtonDblClk},
                {wxEVT_RIGHT_DCLICK, &ZO_GUI::GenWnd::OnRButtonDblClk}};
  for (const auto &m : kMouse) {
    // The lambda takes its own copy of the member pointer: it outlives this function, while the
    // table is gone when the function returns.
    const MouseHandler h = m.handler;
    w->Bind(m.type, [w, h](wxMouseEvent &e) {
      if (w->wnd) (w->wnd->*h)(e.GetX(), e.GetY(), e.ControlDown(), e.ShiftDown());
    });
  }
  w->Bind(wxEVT_KEY_DOWN, [w](wxKeyEvent &e) {
    if (w->wnd) w->wnd->OnKeyDown(e.GetKeyCode());
    e.Skip(); // so that the char event follows
  });
  w->Bind(wxEVT_KEY_UP, [w](wxKeyEvent &e) {
    if (w->wnd) w->wnd->OnKeyUp(e.GetKeyCode());
  });
  w->Bind(wxEVT_CHAR, [w](wxKeyEvent &e) {
    if (w->wnd) w->wnd->OnChar(e.GetKeyCode());
  });
  // The event is skipped even without a GenWnd, since wx needs its own focus handling to run.
  w->Bind(wxEVT_KILL_FOCUS, [w](wxFocusEvent &e) {
    if (w->wnd) w->wnd->OnKillFocus();
    e.Skip();
  });
  w->Bind(wxEVT_PAINT, [w](wxPaintEvent &) {
    // A buffered DC copies its buffer to the window when it goes, after the
    // surface on it.
    wxBufferedPaintDC *buffered = nullptr;
    wxPaintDC *plain = nullptr;
    wxDC *dc;
    // The paint DC is made before wnd is tested, because a wx paint handler must create one even
    // when nothing is drawn.
    if (w->flags & kDoubleBuffered) dc = buffered = new wxBufferedPaintDC(w, wxBUFFER_CLIENT_AREA);
    else dc = plain = new wxPaintDC(w);
    if (w->wnd && w->wnd->WantsPaint() != 0) {
      PaintStruct_wx surface(dc);
      w->wnd->OnPaint(&surface);
    }
    // One of the two is null, and deleting null does nothing.
    delete buffered;
    delete plain;
  });
}

} // namespace

// OnClose is asked only when the close can be vetoed; a forced one goes straight on to the
// destruction. If OnClose has already destroyed the window, its kind is KIND_DESTROYED and
// DestroyWnd returns without a second Destroy.
bool closeWindow(ZO_GUI::GenWnd *wnd, bool canVeto) {
  if (!wnd) return false;
  if (canVeto && wnd->OnClose() == 0) return false;
  if (!wnd->nativeWindow) return true;
  // Already on the GUI thread: the handler runs the callback at once.
  DestroyWnd(wnd);
  return true;
}

// The handlers below use this->wnd, the member that forgetOwners clears; a bare wnd would name the
// constructor's parameter.
GenWndFrame::GenWndFrame(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxString &title, const wxPoint &pos,
                         const wxSize &size, long style, int flags)
    : wxFrame(parent, wxID_ANY, title, pos, size, style), wnd(wnd), flags(flags) {
  bindShared(this);
  // The frame paints and listens itself, with no child to hold the focus.
  // GTK hands a top-level window's keys to its focus widget only, so the
  // client area must be able to take the focus (GTK then gives it the focus
  // when the frame is shown); otherwise every key is dropped.
  SetCanFocus(true);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
    // Veto may be called only on an event that allows it, hence the second test. The event is not
    // skipped: wx's default close handler would call Destroy, which is DestroyWnd's work here.
    if (!closeWindow(this->wnd, e.CanVeto()) && e.CanVeto()) e.Veto();
  });
  // The event carries the size of the whole frame, not of its client area. Without Skip, wx's
  // default handling, which stretches a frame's only child over the client area, does not run.
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    if (this->wnd) this->wnd->OnSize(e.GetSize().GetWidth(), e.GetSize().GetHeight());
  });
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent &e) {
    if (this->wnd) this->wnd->OnMouseEnter(e.GetX(), e.GetY(), e.ControlDown(), e.ShiftDown());
    e.Skip();
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent &e) {
    if (this->wnd) this->wnd->OnMouseLeave(e.GetX(), e.GetY(), e.ControlDown(), e.ShiftDown());
    e.Skip();
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent &e) {
    if (this->wnd) this->wnd->OnActivate(e.GetActive() ? 1 : 0);
    e.Skip();
  });
}

GenWndChildWindow::GenWndChildWindow(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                     long style, int flags)
    : wxWindow(parent, wxID_ANY, pos, size, style), wnd(wnd), flags(flags) {
  bindShared(this);
  Bind(wxEVT_MENU, [this](wxCommandEvent &e) {
    // The menu id goes first here and -1 second, unlike the control events, which pass a code
    // first and the id second.
    if (this->wnd && e.GetId() >= 0 && e.GetId() <= 65535) this->wnd->OnCommand(e.GetId(), -1);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    if (this->wnd) this->wnd->OnSize(e.GetSize().GetWidth(), e.GetSize().GetHeight());
    e.Skip();
  });
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent &e) {
    if (this->wnd) this->wnd->OnMouseEnter(e.GetX(), e.GetY(), e.ControlDown(), e.ShiftDown());
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent &e) {
    if (this->wnd) this->wnd->OnMouseLeave(e.GetX(), e.GetY(), e.ControlDown(), e.ShiftDown());
  });
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent &e) {
    // The rotation is signed and usually comes in steps of 120: one notch away from the user gives
    // 120, one towards the user -120.
    if (this->wnd) this->wnd->OnMouseWheel(e.GetWheelRotation(), e.GetX(), e.GetY());
  });
  const struct {
    wxEventTypeTag<wxScrollWinEvent> type;
    ScrollRequest request;
  } kScroll[] = {{wxEVT_SCROLLWIN_LINEUP, SCROLL_LINE_UP},
                 {wxEVT_SCROLLWIN_LINEDOWN, SCROLL_LINE_DOWN},
                 {wxEVT_SCROLLWIN_PAGEUP, SCROLL_PAGE_UP},
                 {wxEVT_SCROLLWIN_PAGEDOWN, SCROLL_PAGE_DOWN},
                 {wxEVT_SCROLLWIN_THUMBRELEASE, SCROLL_THUMB_RELEASE}};
  for (const auto &s : kScroll) {
    const ScrollRequest request = s.request;
    // The bar moves only if OnScroll returns nonzero, so the GenWnd can refuse a position. The
    // same h, 1 for horizontal and 0 for vertical, selects the page and line steps and tells
    // OnScroll the direction.
    Bind(s.type, [this, request](wxScrollWinEvent &e) {
      if (!this->wnd) return;
      const int orient = e.GetOrientation();
      const int32_t h = orient == wxHORIZONTAL ? 1 : 0;
      const int32_t target = scrollTarget(request, GetScrollPos(orient), GetScrollRange(orient),
                                          this->wnd->GetScrollPageSize(h), this->wnd->GetScrollLineSize(h),
                                          e.GetPosition());
      if (this->wnd->OnScroll(h, target)) SetScrollPos(orient, target, true);
    });
  }
  // During a drag the GenWnd follows each thumb position, but its answer is ignored and the bar is
  // not set; that happens at the thumb release above.
  Bind(wxEVT_SCROLLWIN_THUMBTRACK, [this](wxScrollWinEvent &e) {
    if (this->wnd) this->wnd->OnScroll(e.GetOrientation() == wxHORIZONTAL ? 1 : 0, e.GetPosition());
  });
}

// A null title becomes an empty one. The frame is not shown yet, and it is freed through Destroy,
// not by the caller with delete.
wxWindow *CreateTopWindow(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxPoint &pos, const wxSize &size, long style,
                          const char *title, int doubleBuffer) {
  return new GenWndFrame(wnd, parent, wxString::FromUTF8(title ? title : ""), pos, size, style, doubleBuffer);
}

wxWindow *CreateChildWindow(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxPoint &pos, const wxSize &size,
                            long style, const char *title, int doubleBuffer) {
  auto *w = new GenWndChildWindow(wnd, parent, pos, size, style, doubleBuffer);
  // A plain child has no caption, so the title becomes its wx window name; a null title leaves
  // wx's default name.
  if (title) w->SetName(wxString::FromUTF8(title));
  return w;
}

} // namespace LumoWx
