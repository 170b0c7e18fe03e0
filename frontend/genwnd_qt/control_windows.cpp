// Construction, placement and notifications of the Qt control windows.
#include "frontend/genwnd_qt/control_windows.h"

#include <QHeaderView>

namespace {

// Builds the Qt widgets behind a window's standard controls and carries their signals back to the
// parent window. Each constructor creates its Qt base, records owner and id in QControlHost,
// places the widget and, for the button, combo box and edit box, connects a signal last. That
// signal reaches notify through the class's slot and ends in the parent's OnCommand. Clearing
// owner in unbind is what ends the reporting.
QString controlText(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// Position and size together when both are valid, else whichever one is.
void placeControl(QWidget *widget, int x, int y, int width, int height) {
  // A size needs both dimensions positive: 10, 20, 80, 0 only moves the widget to (10, 20) and
  // keeps its size.
  const bool sizeValid = width > 0 && height > 0;
  const bool posValid = x >= 0 && y >= 0;
  if (sizeValid) {
    widget->setGeometry(QRect(posValid ? QPoint(x, y) : widget->pos(), QSize(width, height)));
    widget->updateGeometry();
    widget->update();
  } else if (posValid) {
    widget->move(QPoint(x, y));
  }
}

} // namespace

void QControlHost::unbind() {
  // Cleared only while it still names this widget, so a window already tied to another widget
  // keeps that link.
  if (owner && owner->nativeWindow == static_cast<void *>(hostWidget())) {
    owner->nativeWindow = nullptr;
  }
  owner = nullptr;
}

void QControlHost::detach() {
  unbind();
  // Deletion waits for the event loop, so a control can be detached from inside the command its
  // own signal raised.
  hostWidget()->deleteLater();
}

void QControlHost::notify(int32_t code) {
  if (!owner || !owner->parent) return;
  owner->parent->OnCommand(code, id);
}

QButtonWnd::QButtonWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, const char *text, int x, int y, int width,
                       int height)
    : QPushButton(controlText(text), parent), QControlHost(owner, id) {
  placeControl(this, x, y, width, height);
  connect(this, &QPushButton::pressed, this, &QButtonWnd::onButtonClicked);
}

QStaticWnd::QStaticWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, const char *text, int x, int y, int width,
                       int height)
    : QLabel(controlText(text), parent, Qt::WindowFlags()), QControlHost(owner, id) {
  placeControl(this, x, y, width, height);
}

QListViewWnd::QListViewWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height)
    : QTableWidget(parent), QControlHost(owner, id) {
  placeControl(this, x, y, width, height);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  verticalHeader()->hide();
}

QGridViewWnd::QGridViewWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height)
    : QTableWidget(parent), QControlHost(owner, id) {
  placeControl(this, x, y, width, height);
}

QComboBoxWnd::QComboBoxWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height)
    : QComboBox(parent), QControlHost(owner, id) {
  // A box keeps the height of its style; only the width is the caller's.
  if (width > 0 && height < 1) height = sizeHint().height();
  // With width 120 and height 0, the hint has replaced the height by now; otherwise placeControl
  // would reject the size and drop the width too.
  placeControl(this, x, y, width, height);
  // The first entry added to the empty box moves the index from -1 to 0, which already notifies
  // the parent.
  connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &QComboBoxWnd::currentIndexChanged);
}

QEditBoxWnd::QEditBoxWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height)
    : QLineEdit(parent), QControlHost(owner, id) {
  placeControl(this, x, y, width, height);
  connect(this, &QLineEdit::textChanged, this, &QEditBoxWnd::onTextChanged);
}

QCheckBoxWnd::QCheckBoxWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height,
                           const char *text)
    : QCheckBox(controlText(text), parent), QControlHost(owner, id) {
  placeControl(this, x, y, width, height);
}
