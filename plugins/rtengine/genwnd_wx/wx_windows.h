// The native window classes of the wx back end: each keeps its GenWnd and
// turns wx events into calls of the GenWnd's handlers.
#pragma once

#include <wx/frame.h>
#include <wx/window.h>

#include "lumo/gui/gen_wnd.h"

class GUIHandler;

namespace LumoWx {

// The flag word bit that makes a window paint through a buffer.
constexpr int kDoubleBuffered = 0x4000;

class GenWndFrame : public wxFrame {
public:
  GenWndFrame(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxString &title, const wxPoint &pos, const wxSize &size,
              long style, int flags);
  ZO_GUI::GenWnd *wnd;
  int flags;
};

class GenWndChildWindow : public wxWindow {
public:
  GenWndChildWindow(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxPoint &pos, const wxSize &size, long style,
                    int flags);
  ZO_GUI::GenWnd *wnd;
  int flags;
};

// The factories of the two plain windows (null on failure); GUI thread.
wxWindow *CreateTopWindow(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxPoint &pos, const wxSize &size, long style,
                          const char *title, int doubleBuffer);
wxWindow *CreateChildWindow(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxPoint &pos, const wxSize &size,
                            long style, const char *title, int doubleBuffer);

// The close rule: a vetoable close that OnClose refuses (0) is kept;
// otherwise the window is destroyed through its handler. True when closed.
bool closeWindow(ZO_GUI::GenWnd *wnd, bool canVeto);

} // namespace LumoWx
