// Popup-menu entries and the report of the chosen one.
#include "frontend/genwnd_qt/q_menu_struct.h"

#include "lumo/gui/gen_wnd.h"

// Turns the action chosen in a popup menu into a command for the owning window. AddItem files each
// action under its id, where EnableItem and CheckItem look it up; a choice goes the other way,
// from action to id through idOf. Negative ids are not reported, which also covers the -1 for an
// unknown action.
void QActionMenu::onTriggered(QAction *action) {
  if (!menuStruct->owner) return;
  const int32_t id = menuStruct->idOf(action);
  if (id >= 0) menuStruct->owner->OnCommand(id, -1);
}

QMenuStruct::QMenuStruct(ZO_GUI::GenWnd *owner) : owner(owner), menu(this) {
  QObject::connect(&menu, &QMenu::triggered, &menu, &QActionMenu::onTriggered);
}

QMenuStruct::~QMenuStruct() { items.clear(); }

void QMenuStruct::AddItem(MenuItem item) {
  QAction *action = menu.addAction(item.text ? QString::fromUtf8(item.text) : QString());
  action->setCheckable(item.type == 1);
  action->setEnabled(true);
  items[item.id] = action;
}

void QMenuStruct::AddSeparator() { menu.addSeparator(); }

void QMenuStruct::EnableItem(int32_t id, bool enable) {
  auto it = items.find(id);
  if (it != items.end()) it->second->setEnabled(enable);
}

void QMenuStruct::CheckItem(int32_t id, bool check) {
  auto it = items.find(id);
  // Qt ignores this on an action that is not checkable, so only items added with type 1 change.
  if (it != items.end()) it->second->setChecked(check);
}

int32_t QMenuStruct::idOf(const QAction *action) const {
  for (const auto &[id, entry] : items) {
    if (entry == action) return id;
  }
  return -1;
}
