/*
 * Creates the native wx controls and runs numbered messages on them. CreateControl picks the wx
 * class from the kind; Exec later looks at the window's kind to decide what a message number
 * means, since the same number does different things on different controls. Exec carries the work
 * to the GUI thread, where comboExec and reportExec handle the two larger sets of messages. The
 * report view keeps the state its messages share: the image list and the text last read. The
 * dialog passes close and size events on to its GenWnd.
 */
#include "plugins/rtengine/genwnd_wx/wx_controls.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "lumo/gui/gui_handler.h"
#include "plugins/rtengine/genwnd_wx/wx_exec.h"
#include "plugins/rtengine/genwnd_wx/wx_tables.h"
#include "plugins/rtengine/genwnd_wx/wx_windows.h"

namespace LumoWx {

GenWndReportView::GenWndReportView(ZO_GUI::GenWnd *wnd, wxWindow *parent, int id, const wxPoint &pos,
                                   const wxSize &size, long style)
    : wxListCtrl(parent, id, pos, size, style), wnd(wnd) {
  // The event is not skipped, so wx does no further handling of the double click.
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent &e) {
    if (this->wnd) this->wnd->OnLButtonDblClk(e.GetX(), e.GetY(), e.ControlDown(), e.ShiftDown());
  });
}

// SetImageList leaves ownership with the caller, so the list is deleted here; it is null if no row
// ever got an image.
GenWndReportView::~GenWndReportView() { delete images; }

GenWndDialog::GenWndDialog(ZO_GUI::GenWnd *wnd, wxWindow *parent, const wxString &title, const wxPoint &pos,
                           const wxSize &size, long style)
    : wxDialog(parent, wxID_ANY, title, pos, size, style), wnd(wnd) {
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
    // A false result from closeWindow keeps the dialog open, but only where the event allows a
    // veto.
    if (!closeWindow(this->wnd, e.CanVeto()) && e.CanVeto()) e.Veto();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    if (this->wnd) this->wnd->OnSize(e.GetSize().GetWidth(), e.GetSize().GetHeight());
    // Skipping lets wx go on to its own size handling, such as laying out sizers.
    e.Skip();
  });
}

// Only a dialog may be made without a parent; other kinds then give null, as does an unknown kind.
// A null title counts as empty text.
wxWindow *CreateControl(int32_t kind, ZO_GUI::GenWnd *wnd, wxWindow *parent, int id, const char *title,
                        const wxPoint &pos, const wxSize &size, long style) {
  const wxString text = wxString::FromUTF8(title ? title : "");
  if (kind == WX_KIND_DIALOG) return new GenWndDialog(wnd, parent, text, pos, size, style);
  if (!parent) return nullptr;
  switch (kind) {
  case WX_KIND_BUTTON:
    return new wxButton(parent, id, text, pos, size, style);
  case WX_KIND_STATIC:
    return new wxStaticText(parent, id, text, pos, size, 0);
  case WX_KIND_REPORT_VIEW:
    return new GenWndReportView(wnd, parent, id, pos, size, style);
  case WX_KIND_COMBO_BOX:
    // Combo and edit boxes start empty; the title is not used for them.
    return new wxComboBox(parent, id, wxEmptyString, pos, size, 0, nullptr, style);
  case WX_KIND_EDIT_BOX:
    return new wxTextCtrl(parent, id, wxEmptyString, pos, size, style);
  case WX_KIND_CHECK_BOX:
    return new wxCheckBox(parent, id, text, pos, size, style);
  default:
    return nullptr;
  }
}

namespace {

// Messages for a combo box, where a is usually the entry's index and b its text or data. Appending
// returns the new entry's index. Data messages with an index out of range do nothing or return 0.
int32_t comboExec(wxComboBox *c, uint32_t message, intptr_t a, intptr_t b) {
  switch (message) {
  case 1:
    c->Clear();
    return 0;
  case 2:
    return c->Append(wxString::FromUTF8(reinterpret_cast<const char *>(b) ? reinterpret_cast<const char *>(b) : ""));
  case 3:
    // The integer itself is stored in the pointer, so nothing is allocated or freed; message 6
    // reads it back cut to 32 bits.
    if (a >= 0 && unsigned(a) < c->GetCount()) c->SetClientData(unsigned(a), reinterpret_cast<void *>(b));
    return 0;
  case 4:
    c->SetSelection(int(a));
    return 0;
  case 5:
    return c->GetSelection();
  case 6:
    return a >= 0 && unsigned(a) < c->GetCount() ? int32_t(reinterpret_cast<intptr_t>(c->GetClientData(unsigned(a))))
                                                  : 0;
  case 7:
    return int32_t(c->GetCount());
  default:
    return 0;
  }
}

int alignmentOf(int32_t a) {
  return a == 2 ? wxLIST_FORMAT_RIGHT : a == 3 ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT;
}

// Messages for the report view. Messages 2 to 4 take a record in a; 6 and 9 take the row in a and
// a record in b; 7 and 8 take a row in a alone. A null record is ignored.
int32_t reportExec(GenWndReportView *v, uint32_t message, intptr_t a, intptr_t b) {
  switch (message) {
  case 1:
    v->DeleteAllItems();
    // The list is emptied but kept, so images added later are numbered from 0 again at the same
    // size.
    if (v->images) v->images->RemoveAll();
    return 0;
  case 2: {
    const auto *col = reinterpret_cast<const ExecColumn *>(a);
    if (!col) return 0;
    v->InsertColumn(col->index, wxString::FromUTF8(col->heading ? col->heading : ""), alignmentOf(col->alignment),
                    col->width);
    return 0;
  }
  case 3:
  case 4: {
    const auto *it = reinterpret_cast<const ExecItem *>(a);
    if (!it) return 0;
    wxListItem item;
    item.SetId(it->row);
    item.SetColumn(it->column);
    // The state is part of the mask only for a selected record, so updating a row with selected 0
    // leaves its present selection alone.
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_DATA | (it->selected ? wxLIST_MASK_STATE : 0));
    item.SetText(wxString::FromUTF8(it->text ? it->text : ""));
    item.SetData(long(it->data));
    if (it->selected) {
      item.SetState(wxLIST_STATE_SELECTED);
      item.SetStateMask(wxLIST_STATE_SELECTED);
    }
    if (message == 3) v->InsertItem(item);
    else v->SetItem(item);
    // wx's list control drops the state of an inserted item.
    if (it->selected) v->SetItemState(it->row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    return 0;
  }
  case 5:
    return v->GetItemCount();
  case 6: {
    auto *out = reinterpret_cast<ExecItem *>(b);
    if (!out) return 0;
    wxListItem item;
    item.SetId(long(a));
    // The caller sets the column in the record beforehand; the row comes from a.
    item.SetColumn(out->column);
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_STATE | wxLIST_MASK_DATA);
    item.SetStateMask(wxLIST_STATE_SELECTED);
    if (!v->GetItem(item)) return 0;
    // The control keeps the text until its next read, so the record's
    // pointer outlives this call.
    v->lastText = item.GetText().utf8_string();
    out->row = int32_t(item.GetId());
    out->column = item.GetColumn();
    out->text = v->lastText.c_str();
    out->data = int32_t(item.GetData());
    out->selected = (item.GetState() & wxLIST_STATE_SELECTED) ? 1 : 0;
    return 0;
  }
  case 7: {
    if (a < 0 || a >= v->GetItemCount()) return 0;
    wxListItem item;
    item.SetId(long(a));
    item.SetMask(wxLIST_MASK_IMAGE);
    // The image number has to be read before the row is gone.
    const int removed = v->GetItem(item) ? item.GetImage() : -1;
    v->DeleteItem(long(a));
    if (v->images && removed >= 0) {
      v->images->Remove(removed);
      // Removing an image moves the later ones down by one, so rows pointing past it must follow.
      // If image 1 of 0, 1, 2 is removed, the row that showed 2 now has to ask for 1.
      for (long row = 0; row < v->GetItemCount(); ++row) {
        wxListItem other;
        other.SetId(row);
        other.SetMask(wxLIST_MASK_IMAGE);
        if (v->GetItem(other) && other.GetImage() > removed) v->SetItemImage(row, other.GetImage() - 1);
      }
    }
    return 0;
  }
  case 8:
    // The search begins after row a, so -1 starts at the top and passing each result back in walks
    // the selection. The result is -1 when no selected row is left.
    return int32_t(v->GetNextItem(long(a), wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
  case 9: {
    const auto *img = reinterpret_cast<const ExecImage *>(b);
    if (!img || !img->pixels || img->width < 1 || img->height < 1) return 0;
    // The first image fixes the size of the whole list, which is made only once.
    if (!v->imagesMade) {
      v->imagesMade = true;
      v->images = new wxImageList(img->width, img->height, false, 1);
      v->SetImageList(v->images, wxIMAGE_LIST_SMALL);
    }
    // Static data: the image borrows the caller's pixels until the bitmap
    // has been made.
    wxImage image(img->width, img->height, const_cast<unsigned char *>(img->pixels), true);
    const int index = v->images->Add(wxBitmap(image));
    v->SetItemImage(long(a), index);
    return 0;
  }
  default:
    return 0;
  }
}

} // namespace

// The lambda writes to a local result and reads records through a and b, so executeOnGuiThread
// must have run it before returning, and the caller must keep those records alive until then. The
// dynamic casts leave the result at 0 if the native window is not of the class its kind suggests.
int32_t Exec(ZO_GUI::GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b) {
  if (!wnd || !wnd->nativeWindow || !wnd->guiHandler) return 0;
  int32_t result = 0;
  executeOnGuiThread(wnd->guiHandler, [&](GUIHandler *) {
    auto *w = static_cast<wxWindow *>(wnd->nativeWindow);
    switch (wnd->kind) {
    case WX_KIND_COMBO_BOX:
      if (auto *c = dynamic_cast<wxComboBox *>(w)) result = comboExec(c, message, a, b);
      break;
    case WX_KIND_EDIT_BOX:
      if (auto *t = dynamic_cast<wxTextCtrl *>(w); t && message == 1)
        t->WriteText(wxString::FromUTF8(reinterpret_cast<const char *>(a) ? reinterpret_cast<const char *>(a) : ""));
      break;
    case WX_KIND_CHECK_BOX:
      if (auto *c = dynamic_cast<wxCheckBox *>(w)) {
        if (message == 1) result = c->GetValue() ? 1 : 0;
        else if (message == 2) c->SetValue(a != 0);
      }
      break;
    case WX_KIND_REPORT_VIEW:
      if (auto *v = dynamic_cast<GenWndReportView *>(w)) result = reportExec(v, message, a, b);
      break;
    default:
      break;
    }
  });
  return result;
}

} // namespace LumoWx
