// What the display tests ask of the X server as another client would: a
// window manager's close request, an atom and a screenshot of a window. No
// Xlib type shows here, so Qt and wx headers can sit beside it.
#pragma once

#include <cstdint>
#include <vector>

namespace wxdisplay {

// Sends the window the WM_DELETE_WINDOW request of a close button; false
// when the display or the window cannot be reached.
bool sendDeleteWindow(unsigned long window);
// Whether the X server knows an atom of that name, asked over a connection
// of its own that is closed before this returns; with make, the connection
// makes the atom first. False when the display cannot be reached.
bool serverHasAtom(const char *name, bool make);
// The window's pixels on the screen as 0x00RRGGBB, row after row; empty
// when they cannot be read.
std::vector<uint32_t> grabWindow(unsigned long window, int *width, int *height);

} // namespace wxdisplay
