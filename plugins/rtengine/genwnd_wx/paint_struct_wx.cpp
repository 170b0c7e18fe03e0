/*
 * Draws for the toolkit on a wx device context: colours, fonts and shapes arrive as integers and
 * UTF-8 text and leave as wx calls on dc. The setters select a brush, pen, font or text colour
 * into the context, and later drawing calls use whatever is selected then, so setters come first.
 * A surface with an off-screen bitmap can also be read back through GetBits or copied onto another
 * surface by DrawPaintStruct.
 */
#include "plugins/rtengine/genwnd_wx/paint_struct_wx.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/image.h>
#include <wx/settings.h>

#include "plugins/rtengine/genwnd_wx/wx_tables.h"

namespace LumoWx {

// Red sits in bits 16 to 23, so 0xFF8000 becomes red 255, green 128, blue 0. The top byte is
// ignored.
wxColour wxColourOf(int32_t color) {
  return wxColour((unsigned char)((color >> 16) & 0xFF), (unsigned char)((color >> 8) & 0xFF),
                  (unsigned char)(color & 0xFF));
}

int32_t colorOf(const wxColour &c) { return (int32_t(c.Red()) << 16) | (int32_t(c.Green()) << 8) | c.Blue(); }

// The context outlives this object, so the brush and pen are deselected before the members holding
// them are destroyed.
PaintStruct_wx::~PaintStruct_wx() {
  if (dc) {
    dc->SetBrush(wxNullBrush);
    dc->SetPen(wxNullPen);
  }
  delete offscreen;
}

void PaintStruct_wx::SetBrushColor(int32_t color) {
  // -1 means no fill. It cannot collide with white, which is 0x00FFFFFF.
  if (color == -1) brush = wxBrush(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT);
  else brush = wxBrush(wxColourOf(color), wxBRUSHSTYLE_SOLID);
  dc->SetBrush(brush);
}

void PaintStruct_wx::SetPen(int32_t color, int32_t width) {
  if (color == -1) pen = wxPen(*wxBLACK, 1, wxPENSTYLE_TRANSPARENT);
  else pen = wxPen(wxColourOf(color), 1, wxPENSTYLE_SOLID);
  pen.SetWidth(width);
  dc->SetPen(pen);
}

void PaintStruct_wx::SetFontDesc(const FontDesc *f) {
  if (f) SetFont(f->size, f->family, f->italic, f->weight, f->faceName);
}

// Sizes below 1 become 1, and a null face name leaves the choice to wx by family. If wx cannot
// make the font, the context keeps the one it had.
void PaintStruct_wx::SetFont(int32_t size, int32_t family, int32_t italic, int32_t weight, const char *faceName) {
  wxFont f(wxFontInfo(size > 0 ? size : 1)
               .Family(wxFontFamily(wxFamilyOf(family)))
               .Style(wxFontStyle(wxStyleOf(italic)))
               .Weight(wxWeightOf(weight))
               .FaceName(wxString::FromUTF8(faceName ? faceName : "")));
  font = f;
  if (font.IsOk()) dc->SetFont(font);
}

void GetFontDesc(const wxFont &font, FontDesc *desc) {
  if (!font.IsOk()) return;
  // The temporary UTF-8 buffer lives only until this call ends, which is enough because fontDescOf
  // copies the name.
  fontDescOf(font.GetPointSize(), font.GetFamily(), font.GetStyle(), font.GetWeight(), font.GetFaceName().utf8_str(),
             desc);
}

void PaintStruct_wx::SetDefaultFont() { dc->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)); }

void PaintStruct_wx::SetTextColor(int32_t color) { dc->SetTextForeground(wxColourOf(color)); }

void PaintStruct_wx::SetBackgroundColor(int32_t color) {
  // -1 stops the background being filled behind text; any other colour turns the filling on again.
  if (color == -1) {
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    return;
  }
  dc->SetTextBackground(wxColourOf(color));
  dc->SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

void PaintStruct_wx::DrawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The right and bottom edges are turned into a size: left 10 and right 30 give a width of 20.
  // Inverted rectangles are dropped.
  if (right >= left && bottom >= top) dc->DrawRectangle(left, top, right - left, bottom - top);
}

void PaintStruct_wx::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width >= 0 && height >= 0) dc->DrawRectangle(x, y, width, height);
}

void PaintStruct_wx::DrawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius) {
  dc->DrawRoundedRectangle(x, y, width, height, double(radius));
}

void PaintStruct_wx::DrawBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *pixels) {
  if (!pixels || width < 1 || height < 1) return;
  // Static data: the image only borrows the caller's pixels for this call.
  wxImage image(width, height, const_cast<unsigned char *>(pixels), true);
  dc->DrawBitmap(wxBitmap(image), x, y, false);
}

void PaintStruct_wx::DrawPolygon(const ZO_GUI::Point *points, int32_t count) {
  if (!points || count <= 0) return;
  std::vector<wxPoint> p(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) p[size_t(i)] = wxPoint(points[i].x, points[i].y);
  // Under the odd-even rule, an area that a self-crossing outline encloses twice stays unfilled.
  dc->DrawPolygon(count, p.data(), 0, 0, wxODDEVEN_RULE);
}

void PaintStruct_wx::DrawText(int32_t x, int32_t y, const char *text, int32_t alignment, const ZO_GUI::Rect *clip) {
  if (!text) return;
  if (clip) dc->SetClippingRegion(clip->x, clip->y, clip->width, clip->height);
  const wxString s = wxString::FromUTF8(text);
  int32_t width = 0;
  // Only right-aligned (2) and centred (3) text needs its width, so the measuring is skipped
  // otherwise.
  if (alignment == 2 || alignment == 3) width = dc->GetTextExtent(s).GetWidth();
  int32_t startX = 0;
  // An unknown alignment draws nothing, yet the clip below is still removed.
  if (alignedTextX(x, width, alignment, &startX)) dc->DrawText(s, startX, y);
  if (clip) dc->DestroyClippingRegion();
}

void PaintStruct_wx::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { dc->DrawLine(x1, y1, x2, y2); }

void PaintStruct_wx::DrawCircle(int32_t x, int32_t y, int32_t radius) {
  // wx wants the bounding box: centre (50, 40) with radius 10 gives a 20 by 20 box at (40, 30).
  dc->DrawEllipse(x - radius, y - radius, 2 * radius, 2 * radius);
}

void PaintStruct_wx::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // wx intersects a new clipping region with the current one, so the old one has to go first for
  // this one to replace it.
  dc->DestroyClippingRegion();
  dc->SetClippingRegion(left, top, right - left, bottom - top);
}

void PaintStruct_wx::DrawPaintStruct(ZO_GUI::PaintStruct *other) {
  // The cast is unchecked: other must be null or a PaintStruct_wx.
  auto *o = static_cast<PaintStruct_wx *>(other);
  if (!o || !o->dc) return;
  // The copied area is the size of the other surface's bitmap; without a bitmap it is 0 by 0.
  const int w = o->offscreen ? o->offscreen->GetWidth() : 0;
  const int h = o->offscreen ? o->offscreen->GetHeight() : 0;
  dc->Blit(0, 0, w, h, o->dc, 0, 0, wxCOPY, false);
}

void PaintStruct_wx::GetTextExtent(const char *text, int32_t *width, int32_t *height) {
  const wxSize s = dc->GetTextExtent(wxString::FromUTF8(text ? text : ""));
  if (width) *width = s.GetWidth();
  if (height) *height = s.GetHeight();
}

int32_t PaintStruct_wx::GetPixel(int32_t x, int32_t y) {
  wxColour c;
  // A failed read returns 0, which is also the value of black.
  if (!dc->GetPixel(x, y, &c)) return 0;
  return colorOf(c);
}

int32_t PaintStruct_wx::GetBits(uint8_t *buffer, int32_t width, int32_t height) {
  if (!offscreen || !buffer) return 0;
  if (width <= 0 || height <= 0) return 1;
  const wxImage image = offscreen->ConvertToImage();
  const int32_t rows = std::min(height, int32_t(image.GetHeight()));
  const int32_t cols = std::min(width, int32_t(image.GetWidth()));
  const unsigned char *data = image.GetData();
  // The two sides have different row lengths, so rows are copied one by one. Asking for 100 by 50
  // from a 64 by 64 bitmap copies 50 rows of 192 bytes, placed 300 bytes apart in the buffer.
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(buffer + size_t(r) * size_t(width) * 3, data + size_t(r) * size_t(image.GetWidth()) * 3,
                size_t(cols) * 3);
  return 1;
}

} // namespace LumoWx
