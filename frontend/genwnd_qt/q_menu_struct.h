// QMenuStruct: the Qt popup menu behind ZO_GUI::Menu, reporting the chosen
// entry to the window that owns it.
#pragma once

#include <QAction>
#include <QMenu>

#include <map>

#include "lumo/gui/menu.h"

namespace ZO_GUI {
class GenWnd;
}
class QMenuStruct;

// The Qt menu of a QMenuStruct; its slot turns a chosen action into the
// owner's OnCommand (entry id, -1).
class QActionMenu : public QMenu {
  Q_OBJECT
public:
  explicit QActionMenu(QMenuStruct *menuStruct) : QMenu(nullptr), menuStruct(menuStruct) {}

  QMenuStruct *menuStruct;

public Q_SLOTS:
  void onTriggered(QAction *action);
};

// Made by GUIHandler::NewMenu and deleted by GUIHandler::DeleteMenu, on the
// GUI thread. owner may be null (nothing is reported) and is not owned; the
// actions belong to the Qt menu. An id added twice maps to its newer entry.
class QMenuStruct : public ZO_GUI::Menu {
public:
  explicit QMenuStruct(ZO_GUI::GenWnd *owner);
  virtual ~QMenuStruct();
  QMenuStruct(const QMenuStruct &) = delete;
  QMenuStruct &operator=(const QMenuStruct &) = delete;

  void AddItem(MenuItem item) override;
  void AddSeparator() override;
  void EnableItem(int32_t id, bool enable) override;
  void CheckItem(int32_t id, bool check) override;

  // The id of the action, the smallest first; -1 when it is no item.
  int32_t idOf(const QAction *action) const;

  ZO_GUI::GenWnd *owner;
  QActionMenu menu;
  std::map<int32_t, QAction *> items;
};
