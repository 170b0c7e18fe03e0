// The standard controls of the Qt back end: thin Qt widget subclasses that
// remember their GenWnd and control id and report to the parent window.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <string>

#include "frontend/genwnd_qt/qevent_wrapper_window.h"
#include "lumo/gui/gen_wnd.h"

// What every control adds to its Qt widget. owner is the control's own
// GenWnd (not owned); notifications go to owner->parent's OnCommand (code,
// id) and are dropped while there is no owner or no parent. Made, used and
// detached on the GUI thread; the widget is deleted by Qt with its parent,
// or from the event loop after detach.
class QControlHost : public QGenWndHost {
public:
  QControlHost(ZO_GUI::GenWnd *owner, int32_t id) : owner(owner), id(id) {}

  ZO_GUI::GenWnd *boundGenWnd() const override { return owner; }
  void detach() override;

  ZO_GUI::GenWnd *owner;
  int32_t id;

protected:
  ~QControlHost() = default;
  void unbind() override;
  void notify(int32_t code);
  // The widget this host is part of.
  virtual QWidget *hostWidget() = 0;
};

// Kind 7: reports (4, id) as soon as it is pressed.
class QButtonWnd : public QPushButton, public QControlHost {
  Q_OBJECT
public:
  QButtonWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, const char *text, int x, int y, int width, int height);

public Q_SLOTS:
  void onButtonClicked() { notify(4); }

protected:
  QWidget *hostWidget() override { return this; }
};

// Kind 11: a text label; reports nothing.
class QStaticWnd : public QLabel, public QControlHost {
  Q_OBJECT
public:
  QStaticWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, const char *text, int x, int y, int width, int height);

protected:
  QWidget *hostWidget() override { return this; }
};

// Kind 5: a table of rows selected whole, without row headers; a double
// click does nothing. itemText keeps the text the last item query handed
// out, so that the caller's pointer stays readable until the next query.
class QListViewWnd : public QTableWidget, public QControlHost {
  Q_OBJECT
public:
  QListViewWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height);

  std::string itemText;

protected:
  QWidget *hostWidget() override { return this; }
  void mouseDoubleClickEvent(QMouseEvent *) override {}
};

// Kind 6: a table of image rows; reports nothing.
class QGridViewWnd : public QTableWidget, public QControlHost {
  Q_OBJECT
public:
  QGridViewWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height);

protected:
  QWidget *hostWidget() override { return this; }
};

// Kind 2: reports (2, id) whenever the current entry changes, by the user or
// by the program. A height below 1 keeps the box's own height.
class QComboBoxWnd : public QComboBox, public QControlHost {
  Q_OBJECT
public:
  QComboBoxWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height);

public Q_SLOTS:
  void currentIndexChanged(int) { notify(2); }

protected:
  QWidget *hostWidget() override { return this; }
};

// Kind 3: reports (3, id) whenever the text changes, by the user or by the
// program.
class QEditBoxWnd : public QLineEdit, public QControlHost {
  Q_OBJECT
public:
  QEditBoxWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height);

public Q_SLOTS:
  void onTextChanged(const QString &) { notify(3); }

protected:
  QWidget *hostWidget() override { return this; }
};

// Kind 4: a check box with its label; reports nothing.
class QCheckBoxWnd : public QCheckBox, public QControlHost {
  Q_OBJECT
public:
  QCheckBoxWnd(ZO_GUI::GenWnd *owner, QWidget *parent, int32_t id, int x, int y, int width, int height,
               const char *text);

protected:
  QWidget *hostWidget() override { return this; }
};
