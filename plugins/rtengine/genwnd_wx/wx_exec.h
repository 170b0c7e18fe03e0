// Control operations by message number on the wx back end's controls (combo
// box, edit box, check box, report view), and the records they take.
#pragma once

#include <cstdint>

#include "lumo/gui/gen_wnd.h"

namespace LumoWx {

// Alignment 1 left, 2 right, 3 centred, anything else left.
struct ExecColumn {
  int32_t index;
  const char *heading;
  int32_t alignment;
  int32_t width;
};

struct ExecItem {
  int32_t row;
  int32_t column;
  const char *text;
  int32_t data;
  int32_t selected;
};

// width * height 24-bit RGB pixels, row after row.
struct ExecImage {
  int32_t width;
  int32_t height;
  const uint8_t *pixels;
};

// Runs the message on the GUI thread and returns its result; 0 without a
// native window, for another kind of window or an unknown message. Texts
// and records travel as pointers in a and b. A row read back (report view
// message 6) points its text into the control's storage, valid until the
// control's next read.
int32_t Exec(ZO_GUI::GenWnd *wnd, uint32_t message, intptr_t a, intptr_t b);

} // namespace LumoWx
