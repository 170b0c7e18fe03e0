// The records a window passes by pointer to GUIHandler::Exec to fill its
// report view and grid view, or that Exec fills for it.
#pragma once

#include <cstdint>

namespace ZO_GUI {

// Report-view message 2. alignment: 1 left, 2 right, 3 centred (the Qt
// handler does not use it); width in pixels.
struct ReportViewColumn {
  int32_t index;
  const char *title;
  int32_t alignment;
  int32_t width;
};

// Grid-view message 2; width in pixels.
struct GridViewColumn {
  int32_t index;
  int32_t width;
  const char *title;
};

// Report-view messages 3 and 4: one cell's text.
struct CellRecord {
  int32_t row;
  int32_t column;
  const char *text;
};

// Report-view message 6, filled by the handler: column is 0, reserved 0,
// selected 1 or 0. text stays valid until the next message 6 on the same
// window or the window's destruction.
struct ItemRecord {
  int32_t row;
  int32_t column;
  const char *text;
  int32_t reserved;
  int32_t selected;
};

// Grid-view message 3: a row of height pixels showing an image of
// imageWidth x imageHeight pixels (red, green, blue bytes, each row padded to
// a multiple of 4 bytes) and a text. The pixels are read during the call.
struct ImageRowRecord {
  int32_t row;
  int32_t height;
  int32_t imageWidth;
  int32_t imageHeight;
  const uint8_t *pixels;
  const char *text;
};

} // namespace ZO_GUI
