// RectCallback: receives the rectangles of a window's update region, one call
// per rectangle (GUIHandler::GetUpdateRects, on the GUI thread).
#pragma once

#include "lumo/gui/gui_types.h"

class RectCallback {
public:
  virtual void OnRect(ZO_GUI::Rect *rect) = 0;

protected:
  ~RectCallback() = default;
};
