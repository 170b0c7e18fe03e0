// ZO_GUI::Menu: a popup menu made by GUIHandler::NewMenu for one window and
// shown by GUIHandler::TrackPopupMenu; used on the GUI thread only.
#pragma once

#include "lumo/gui/gui_types.h"

namespace ZO_GUI {

// The chosen entry reaches the owner window's OnCommand (code = entry id,
// id = -1). Enable and check do nothing for an id that was never added.
// Deleted through GUIHandler::DeleteMenu, never through this interface.
class Menu {
public:
  virtual void AddItem(MenuItem item) = 0;
  virtual void AddSeparator() = 0;
  virtual void EnableItem(int32_t id, bool enable) = 0;
  virtual void CheckItem(int32_t id, bool check) = 0;

protected:
  ~Menu() = default;
};

} // namespace ZO_GUI
