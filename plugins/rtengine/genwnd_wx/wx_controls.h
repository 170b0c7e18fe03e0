// The controls of the wx back end: the report view's native class and the
// factories of the control kinds.
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "lumo/gui/gen_wnd.h"

namespace LumoWx {

class GenWndReportView : public wxListCtrl {
public:
  GenWndReportView(ZO_GUI::GenWnd *wnd, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style);
  ~GenWndReportView() override;
  ZO_GUI::GenWnd *wnd;
  wxImageList *images = nullptr; // made on the first row image
  bool imagesMade = false;
  std::string lastText; // the text of the last row read
};

class GenWndDialog : public wxDialog {
public:
  GenWndDialog(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxString &title, const wxPoint &pos, const wxSize &size,
               long style);
  ZO_GUI::GenWnd *wnd;
};

// GUI thread; null on failure. Controls need a parent.
wxWindow *CreateControl(int32_t kind, ZO_GUI::GenWnd *wnd, wxWindow *parent, int id, const char *title,
                        const wxPoint &pos, const wxSize &size, long style);

} // namespace LumoWx
