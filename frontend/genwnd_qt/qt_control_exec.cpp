// GUIHandler::Exec: the messages through which a window reads and fills its
// check box, edit box, report view, grid view and combo box. Table and combo
// work runs on the GUI thread through Execute, one closure class a message.
#include <QLabel>
#include <QPixmap>

#include "frontend/genwnd_qt/control_windows.h"
#include "frontend/genwnd_qt/exec_records.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/genwnd_qt/qt_window_access.h"
#include "lumo/gui/execute_callback.h"

namespace {

// The widget, the message's two arguments and where its result goes. Lives
// on the stack of Exec, which waits in Execute until Run has returned.
template <class W> struct ExecOn : ExecuteCallback {
  ExecOn(W *widget, intptr_t a, intptr_t b, int32_t *result) : widget(widget), a(a), b(b), result(result) {}
  W *widget;
  // Their meaning depends on the message: a row or entry index, a pointer to a record or text, or
  // a plain value to store.
  intptr_t a, b;
  // Points at the local result of Exec, which starts at 0, so a Run that does not write it makes
  // Exec return 0.
  int32_t *result;
};

// A null record is ignored rather than read.
template <class T> const T *recordOf(intptr_t p) { return reinterpret_cast<const T *>(p); }

const char *textOf(intptr_t p) { return reinterpret_cast<const char *>(p); }

// Leaving out ItemIsEditable keeps the user from typing into the cell. The caller hands the new
// item to setItem, after which the table owns it.
QTableWidgetItem *readOnlyItem(const char *text) {
  auto *item = new QTableWidgetItem(toQString(text));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

using ReportCb = ExecOn<QListViewWnd>;
using GridCb = ExecOn<QGridViewWnd>;
using ComboCb = ExecOn<QComboBoxWnd>;

// Report view.
struct ExecCb_2271 final : ReportCb {
  using ReportCb::ReportCb;
  void Run(GUIHandler *) override {
    // Rows move up after each removal, so index 0 stays valid until none is left. The count is
    // read once, before the first removal. Columns and their headers stay.
    for (int n = widget->rowCount(); n > 0; n--) widget->removeRow(0);
  }
};

struct ExecCb_2280 final : ReportCb {
  using ReportCb::ReportCb;
  void Run(GUIHandler *) override {
    const auto *column = recordOf<ZO_GUI::ReportViewColumn>(a);
    if (!column) return;
    // The column has to exist before its width and header can be set, so the insertion comes
    // first. Columns already at or after this index move one to the right.
    widget->insertColumn(column->index);
    widget->setColumnWidth(column->index, column->width);
    widget->setHorizontalHeaderItem(column->index, new QTableWidgetItem(toQString(column->title)));
  }
};

struct ExecCb_2295 final : ReportCb {
  using ReportCb::ReportCb;
  // Starts a new row with one cell, pushing the rows from that index on down by one. The remaining
  // cells are filled with ExecCb_2315: row 2, column 0 goes through here, then row 2, column 1
  // goes there. Using this one twice would insert two rows.
  void Run(GUIHandler *) override {
    const auto *cell = recordOf<ZO_GUI::CellRecord>(a);
    if (!cell) return;
    widget->insertRow(cell->row);
    widget->setItem(cell->row, cell->column, readOnlyItem(cell->text));
  }
};

struct ExecCb_2315 final : ReportCb {
  using ReportCb::ReportCb;
  // Sets a cell in a row that ExecCb_2295 has already inserted. An item already in the cell is
  // replaced and deleted by the table.
  void Run(GUIHandler *) override {
    const auto *cell = recordOf<ZO_GUI::CellRecord>(a);
    if (!cell) return;
    widget->setItem(cell->row, cell->column, readOnlyItem(cell->text));
  }
};

struct ExecCb_2353 final : ReportCb {
  using ReportCb::ReportCb;
  void Run(GUIHandler *) override { *result = widget->rowCount(); }
};

// The text handed out lives in the widget until the next query or the
// widget's end, so the caller can read it after Exec has returned.
struct ExecCb_2334 final : ReportCb {
  using ReportCb::ReportCb;
  // Takes the row in a and the record to fill in b, and reads column 0 only. If that cell has no
  // item, the record is left as the caller prepared it.
  void Run(GUIHandler *) override {
    QTableWidgetItem *item = widget->item(int(a), 0);
    auto *record = reinterpret_cast<ZO_GUI::ItemRecord *>(b);
    if (!item || !record) return;
    // The string has to be stored before c_str is taken below, because the assignment may move its
    // memory and end pointers given out earlier.
    widget->itemText = item->text().toStdString();
    record->row = int32_t(a);
    record->column = 0;
    record->text = widget->itemText.c_str();
    record->reserved = 0;
    record->selected = item->isSelected() ? 1 : 0;
  }
};

struct ExecCb_2359 final : ReportCb {
  using ReportCb::ReportCb;
  // The rows below move up by one, so a caller removing several by index should start with the
  // highest.
  void Run(GUIHandler *) override { widget->removeRow(int(a)); }
};

struct ExecCb_2387 final : ReportCb {
  using ReportCb::ReportCb;
  void Run(GUIHandler *) override {}
};

struct ExecCb_2395 final : ReportCb {
  using ReportCb::ReportCb;
  void Run(GUIHandler *) override {}
};

// Grid view.
struct ExecCb_2422 final : GridCb {
  using GridCb::GridCb;
  void Run(GUIHandler *) override { widget->clear(); }
};

struct ExecCb_2439 final : GridCb {
  using GridCb::GridCb;
  // Same order as for the report view: the column is inserted first, since the header and the
  // width apply only to an existing column.
  void Run(GUIHandler *) override {
    const auto *column = recordOf<ZO_GUI::GridViewColumn>(a);
    if (!column) return;
    widget->insertColumn(column->index);
    widget->setHorizontalHeaderItem(column->index, new QTableWidgetItem(toQString(column->title)));
    widget->setColumnWidth(column->index, column->width);
  }
};

struct ExecCb_2450 final : GridCb {
  using GridCb::GridCb;
  // Builds a row with a picture in column 0 and text in column 1. Both columns must have been
  // inserted before through ExecCb_2439, or there is no cell to hold them.
  void Run(GUIHandler *) override {
    const auto *row = recordOf<ZO_GUI::ImageRowRecord>(a);
    if (!row) return;
    widget->insertRow(row->row);
    widget->setRowHeight(row->row, row->height);
    auto *label = new QLabel();
    // Missing pixels or a size of zero or less leave the label empty; the row and its text are
    // still added.
    if (row->pixels && row->imageWidth > 0 && row->imageHeight > 0) {
      // Wraps the caller's bytes; the pixmap copies them before Exec returns.
      const QImage image(row->pixels, row->imageWidth, row->imageHeight, QImage::Format_RGB888);
      label->setPixmap(QPixmap::fromImage(image));
    }
    // The label was made without a parent; from here on the table owns it and deletes it with the
    // cell.
    widget->setCellWidget(row->row, 0, label);
    // Unlike the report view's cells, this item keeps Qt's default flags instead of those set by
    // readOnlyItem.
    widget->setItem(row->row, 1, new QTableWidgetItem(toQString(row->text)));
  }
};

struct ExecCb_2476 final : GridCb {
  using GridCb::GridCb;
  void Run(GUIHandler *) override { widget->removeRow(int(a)); }
};

struct ExecCb_2485 final : GridCb {
  using GridCb::GridCb;
  void Run(GUIHandler *) override { widget->clear(); }
};

struct ExecCb_2495 final : GridCb {
  using GridCb::GridCb;
  void Run(GUIHandler *) override { *result = widget->rowCount(); }
};

struct ExecCb_2501 final : GridCb {
  using GridCb::GridCb;
  void Run(GUIHandler *) override { *result = 0; }
};

// Combo box.
struct ExecCb_2519 final : ComboCb {
  using ComboCb::ComboCb;
  void Run(GUIHandler *) override { widget->clear(); }
};

struct ExecCb_2525 final : ComboCb {
  using ComboCb::ComboCb;
  // The text comes in b, and a is unused. The entry goes to the end, so the result is its index:
  // the fourth entry gives 3. That index is what the later messages expect in a.
  void Run(GUIHandler *) override {
    widget->addItem(toQString(textOf(b)));
    *result = widget->count() - 1;
  }
};

struct ExecCb_2532 final : ComboCb {
  using ComboCb::ComboCb;
  // Keeps b as a 64-bit number beside the entry's text, under the same role from which ExecCb_2550
  // reads it.
  void Run(GUIHandler *) override { widget->setItemData(int(a), QVariant(qint64(b)), Qt::UserRole); }
};

struct ExecCb_2538 final : ComboCb {
  using ComboCb::ComboCb;
  // An index of -1 leaves the box with no current entry.
  void Run(GUIHandler *) override { widget->setCurrentIndex(int(a)); }
};

struct ExecCb_2544 final : ComboCb {
  using ComboCb::ComboCb;
  // Gives -1 when no entry is current, as in an empty box, so 0 does mean the first entry.
  void Run(GUIHandler *) override { *result = widget->currentIndex(); }
};

struct ExecCb_2550 final : ComboCb {
  using ComboCb::ComboCb;
  // Returns the low 32 bits of the stored number: 0x100000005 comes back as 5, and a stored -1
  // comes back as -1.
  void Run(GUIHandler *) override {
    // An entry without data gives an invalid variant, which reads 0.
    const qint64 value = widget->itemData(int(a), Qt::UserRole).toLongLong();
    *result = int32_t(uint32_t(uint64_t(value)));
  }
};

struct ExecCb_2556 final : ComboCb {
  using ComboCb::ComboCb;
  void Run(GUIHandler *) override { *result = widget->count(); }
};

template <class Cb, class W>
void runOnGuiThread(ZO_GUI::GenWnd *wnd, W *widget, intptr_t a, intptr_t b, int32_t *result) {
  // A local object is enough: Execute runs it directly on the GUI thread, and from another thread
  // it waits for completion before returning.
  Cb callback(widget, a, b, result);
  wnd->guiHandler->Execute(&callback, 1);
}

void execReportView(ZO_GUI::GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b, int32_t *result) {
  // The cast is unchecked. It is right only because Exec picks this function by the window's kind;
  // the grid and combo functions rely on the same.
  auto *w = static_cast<QListViewWnd *>(widgetOf(wnd));
  // Message numbers are counted separately for each kind of window: the number of rows is message
  // 5 here and 6 in a grid view, while 7 counts a combo box's entries. An unknown number returns 0
  // without going to the GUI thread.
  switch (message) {
  case 1: runOnGuiThread<ExecCb_2271>(wnd, w, a, b, result); break;
  case 2: runOnGuiThread<ExecCb_2280>(wnd, w, a, b, result); break;
  case 3: runOnGuiThread<ExecCb_2295>(wnd, w, a, b, result); break;
  case 4: runOnGuiThread<ExecCb_2315>(wnd, w, a, b, result); break;
  case 5: runOnGuiThread<ExecCb_2353>(wnd, w, a, b, result); break;
  case 6: runOnGuiThread<ExecCb_2334>(wnd, w, a, b, result); break;
  case 7: runOnGuiThread<ExecCb_2359>(wnd, w, a, b, result); break;
  case 8: runOnGuiThread<ExecCb_2387>(wnd, w, a, b, result); break;
  case 9: runOnGuiThread<ExecCb_2395>(wnd, w, a, b, result); break;
  default: break;
  }
}

void execGridView(ZO_GUI::GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b, int32_t *result) {
  auto *w = static_cast<QGridViewWnd *>(widgetOf(wnd));
  switch (message) {
  case 1: runOnGuiThread<ExecCb_2422>(wnd, w, a, b, result); break;
  case 2: runOnGuiThread<ExecCb_2439>(wnd, w, a, b, result); break;
  case 3: runOnGuiThread<ExecCb_2450>(wnd, w, a, b, result); break;
  case 4: runOnGuiThread<ExecCb_2476>(wnd, w, a, b, result); break;
  case 5: runOnGuiThread<ExecCb_2485>(wnd, w, a, b, result); break;
  case 6: runOnGuiThread<ExecCb_2495>(wnd, w, a, b, result); break;
  case 7: runOnGuiThread<ExecCb_2501>(wnd, w, a, b, result); break;
  default: break;
  }
}

void execComboBox(ZO_GUI::GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b, int32_t *result) {
  auto *w = static_cast<QComboBoxWnd *>(widgetOf(wnd));
  switch (message) {
  case 1: runOnGuiThread<ExecCb_2519>(wnd, w, a, b, result); break;
  case 2: runOnGuiThread<ExecCb_2525>(wnd, w, a, b, result); break;
  case 3: runOnGuiThread<ExecCb_2532>(wnd, w, a, b, result); break;
  case 4: runOnGuiThread<ExecCb_2538>(wnd, w, a, b, result); break;
  case 5: runOnGuiThread<ExecCb_2544>(wnd, w, a, b, result); break;
  case 6: runOnGuiThread<ExecCb_2550>(wnd, w, a, b, result); break;
  case 7: runOnGuiThread<ExecCb_2556>(wnd, w, a, b, result); break;
  default: break;
  }
}

} // namespace

// Chooses by window kind first and by message second. Zero is also the answer for an unknown kind
// or message, so it does not show whether anything was done.
int32_t QtGuiHandler::Exec(GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b) {
  int32_t result = 0;
  // A destroyed window has let go of its widget.
  if (!widgetOf(wnd)) return result;
  switch (wnd->kind) {
  // Check and edit boxes are handled directly on the calling thread, without Execute. Qt allows
  // widgets to be touched only on the GUI thread, so these messages have to come from there.
  case ZO_GUI::KIND_CHECK_BOX: {
    auto *box = static_cast<QCheckBoxWnd *>(widgetOf(wnd));
    if (message == 1) result = box->isChecked() ? 1 : 0;
    if (message == 2) box->setChecked(a != 0);
    break;
  }
  case ZO_GUI::KIND_EDIT_BOX:
    // A null text is skipped; message 1 is the only one an edit box answers.
    if (message == 1 && textOf(a)) {
      static_cast<QEditBoxWnd *>(widgetOf(wnd))->insert(toQString(textOf(a)));
    }
    break;
  case ZO_GUI::KIND_REPORT_VIEW: execReportView(wnd, message, a, b, &result); break;
  case ZO_GUI::KIND_GRID_VIEW: execGridView(wnd, message, a, b, &result); break;
  case ZO_GUI::KIND_COMBO_BOX: execComboBox(wnd, message, a, b, &result); break;
  default: break;
  }
  return result;
}
