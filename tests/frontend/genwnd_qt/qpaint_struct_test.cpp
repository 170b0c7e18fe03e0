// The Qt drawing surface on offscreen images and pixmaps.
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "frontend/genwnd_qt/qpaint_struct.h"

namespace {

// Draws through the Qt surface into small images and pixmaps and then inspects single pixels, or
// the bounding box of everything that changed. A canvas ties image, painter and surface together:
// a test draws first, then ends the painter through finish() or ink(), and reads the pixels last.
// Tests that read a surface back or copy one to another use their own pixmaps and leave the
// painter open. Text is compared with other text drawn in the same font, so the results do not
// hang on exact glyph shapes.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// A white RGB32 image with a surface over it; the painter ends in finish().
struct Canvas {
  // The comma expression fills the image before the painter opens on it. Members are built in
  // declaration order, so image, painter and surface must stay declared in that order.
  explicit Canvas(int w, int h, QRgb fill = kWhite)
      : image(w, h, QImage::Format_RGB32), painter((image.fill(fill), &image)), surface(&painter) {}
  // May be called repeatedly, since the painter is ended only while active. Nothing can be drawn
  // on the canvas afterwards.
  const QImage &finish() {
    if (painter.isActive()) painter.end();
    return image;
  }
  // Bounds of the pixels that differ from the fill colour.
  QRect ink(QRgb fill = kWhite) {
    finish();
    // Starts as a null rectangle, and uniting it with one-pixel squares grows it. An untouched
    // canvas therefore gives an empty result.
    QRect r;
    for (int y = 0; y < image.height(); y++)
      for (int x = 0; x < image.width(); x++)
        if (image.pixel(x, y) != fill) r |= QRect(x, y, 1, 1);
    return r;
  }
  QImage image;
  QPainter painter;
  QPaintStruct surface;
};

// Red encodes the column, green the row, and blue is a constant 77, so a shifted row or swapped
// channel shows up as a wrong colour. Rows are not padded. Values wrap above 255, so columns and
// rows are distinct only up to 25.
std::vector<uint8_t> gradient(int w, int h) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) bytes.insert(bytes.end(), {uint8_t(x * 10), uint8_t(y * 10), 77});
  return bytes;
}

TEST(QPaintStruct, BitmapClippedAtTheLeftEdgeKeepsItsColumns) {
  Canvas canvas(100, 100);
  const std::vector<uint8_t> bitmap = gradient(20, 20);
  // Ten of the twenty columns fall off the left edge. Bitmap column 10 must land at x 0 with red
  // 100, and column 19 at x 9, so x 10 is still white.
  canvas.surface.DrawBitmap(-10, 0, 20, 20, bitmap.data());
  const QImage &image = canvas.finish();
  for (int y = 0; y < 20; y++) {
    for (int x = 0; x < 10; x++) {
      ASSERT_EQ(image.pixel(x, y), qRgb((x + 10) * 10, y * 10, 77)) << x << "," << y;
    }
    EXPECT_EQ(image.pixel(10, y), kWhite);
  }
  EXPECT_EQ(image.pixel(0, 20), kWhite);
}

TEST(QPaintStruct, BitmapOutsideTheSurfaceDrawsNothing) {
  const std::vector<uint8_t> bitmap = gradient(20, 20);
  // One place past each edge: right, left, below and above. At x -20 the 20 columns end exactly at
  // the border, so not even one may show.
  const QPoint places[] = {{100, 0}, {-20, 0}, {0, 100}, {0, -25}};
  for (QPoint p : places) {
    Canvas canvas(100, 100);
    canvas.surface.DrawBitmap(p.x(), p.y(), 20, 20, bitmap.data());
    EXPECT_TRUE(canvas.ink().isEmpty()) << p.x() << "," << p.y();
  }
}

TEST(QPaintStruct, NarrowBitmapIsNotSkewed) {
  // 3 pixels a row is 9 bytes: not a multiple of 4.
  for (int width : {1, 3, 5}) {
    SCOPED_TRACE(width);
    // Rows of 3, 9 and 15 bytes. Were they read as padded to 4, the second row of the 3-pixel
    // bitmap would be taken from byte 12 instead of 9 and the colours would slide.
    const std::vector<uint8_t> bitmap = gradient(width, 4);
    Canvas canvas(width, 4);
    canvas.surface.DrawBitmap(0, 0, width, 4, bitmap.data());
    const QImage &image = canvas.finish();
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < width; x++) EXPECT_EQ(image.pixel(x, y), qRgb(x * 10, y * 10, 77));
  }
}

TEST(QPaintStruct, GetBitsWritesUnpaddedRowsRedFirst) {
  // Surfaces wider than asked for keep only the asked columns.
  struct Case {
    int surfaceWidth, width;
  } cases[] = {{3, 3}, {8, 4}, {5, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.surfaceWidth << " " << c.width);
    const int height = 2;
    QPixmap pixmap(c.surfaceWidth, height);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    for (int x = 0; x < c.surfaceWidth; x++) {
      // The top row varies in red and the bottom row in green, so mixed-up rows, columns or
      // channels are told apart.
      painter.fillRect(x, 0, 1, 1, QColor(10 + x, 20, 30));
      painter.fillRect(x, 1, 1, 1, QColor(40, 50 + x, 60));
    }
    QPaintStruct surface(&painter);
    // Four extra bytes of 0xAB follow the pixels; they are checked at the end to catch a write
    // past the last row.
    std::vector<uint8_t> bytes(size_t(c.width) * 3 * height + 4, 0xAB);
    EXPECT_EQ(surface.GetBits(bytes.data(), c.width, height), 1);
    for (int x = 0; x < c.width; x++) {
      const uint8_t *top = &bytes[size_t(x) * 3];
      // The second row starts right after the asked width, not the surface width: for 8 and 4 that
      // is byte 12.
      const uint8_t *bottom = &bytes[size_t(c.width + x) * 3];
      EXPECT_EQ(std::vector<uint8_t>(top, top + 3), (std::vector<uint8_t>{uint8_t(10 + x), 20, 30}));
      EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 3), (std::vector<uint8_t>{40, uint8_t(50 + x), 60}));
    }
    for (size_t i = size_t(c.width) * 3 * height; i < bytes.size(); i++) EXPECT_EQ(bytes[i], 0xAB);
  }
}

TEST(QPaintStruct, GetBitsReadsBackWhatDrawBitmapDrew) {
  const std::vector<uint8_t> bitmap = gradient(3, 5);
  QPixmap pixmap(3, 5);
  QPainter painter(&pixmap);
  QPaintStruct surface(&painter);
  // The bitmap covers the whole pixmap, so its unfilled initial contents do not matter.
  surface.DrawBitmap(0, 0, 3, 5, bitmap.data());
  std::vector<uint8_t> back(bitmap.size());
  surface.GetBits(back.data(), 3, 5);
  EXPECT_EQ(back, bitmap);
}

// Text boxes for the three alignments, measured against the same text drawn
// left-aligned where each box should start.
TEST(QPaintStruct, TextAlignsOnXWithItsTopAtY) {
  const char *text = "Lumo 42";
  int32_t w = 0, h = 0;
  {
    // A throwaway canvas used only to measure the text; nothing is drawn on it.
    Canvas probe(10, 10);
    probe.surface.SetFont(14, 4, 0, 0, "DejaVu Sans");
    probe.surface.GetTextExtent(text, &w, &h);
  }
  // With a text narrower than this the three alignments would lie too close together to tell
  // apart.
  ASSERT_GT(w, 20);
  struct Case {
    int alignment;
    // Where the box should start when x is 100. For a text 60 wide, alignment 2 ends at x and
    // starts at 40, alignment 3 is centred and starts at 70, and alignment 0 starts at 100.
    int left;
  } cases[] = {{2, 100 - w}, {3, 100 - w / 2}, {0, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.alignment);
    // Both canvases use the same font and text, so the blank space around the glyphs cancels out
    // in the comparison.
    Canvas aligned(240, 60), reference(240, 60);
    for (Canvas *canvas : {&aligned, &reference}) {
      canvas->surface.SetFont(14, 4, 0, 0, "DejaVu Sans");
      canvas->surface.SetTextColor(0x000000);
    }
    aligned.surface.DrawText(100, 10, text, c.alignment, nullptr);
    reference.surface.DrawText(c.left, 10, text, 0, nullptr);
    const QRect ink = aligned.ink();
    ASSERT_FALSE(ink.isEmpty());
    // Within a pixel: the box is whole pixels, the text's advance is not.
    const QRect expected = reference.ink();
    EXPECT_NEAR(ink.left(), expected.left(), 1);
    EXPECT_NEAR(ink.right(), expected.right(), 1);
    EXPECT_EQ(ink.top(), expected.top());
    EXPECT_GE(ink.top(), 10);
    EXPECT_LE(ink.bottom(), 10 + h);
    if (c.alignment == 2) {
      EXPECT_LT(ink.right(), 100);
      // Ink may stop a little short of the box edge because of the last glyph's own spacing, but
      // not by 4 pixels or more.
      EXPECT_GT(ink.right(), 100 - 4);
    }
    if (c.alignment == 3) {
      EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 100, 3);
    }
  }
}

TEST(QPaintStruct, TextIsClippedToTheClipRectangle) {
  Canvas canvas(240, 60);
  canvas.surface.SetFont(14, 4, 0, 0, "DejaVu Sans");
  canvas.surface.SetTextColor(0x000000);
  const ZO_GUI::Rect clip{0, 0, 40, 60};
  // The text starts at 20 and the clip covers columns 0 to 39, so the end of the text has to be
  // cut off. This rectangle holds a width and height, unlike the edges SetClipRect takes.
  canvas.surface.DrawText(20, 10, "Lumo render", 0, &clip);
  const QRect ink = canvas.ink();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LT(ink.right(), 40);
}

TEST(QPaintStruct, BrushAndPenColours) {
  struct Case {
    int32_t brush;
    QRgb inside;
  } cases[] = {
      {ZO_GUI::NO_COLOR, kWhite},    // outline only
      {0xFF0000, qRgb(255, 0, 0)},   // pure red
      {0x7F00FF00, qRgb(0, 255, 0)}, // the top byte is ignored
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.brush);
    Canvas canvas(100, 100);
    canvas.surface.SetPen(0x000000, 1);
    canvas.surface.SetBrushColor(c.brush);
    canvas.surface.DrawRect(10, 10, 40, 40);
    const QImage &image = canvas.finish();
    EXPECT_EQ(image.pixel(30, 30), c.inside);
    // The outline runs along x 10 and y 10, while (30, 30) lies in the middle of the square and
    // shows only the brush.
    EXPECT_EQ(image.pixel(10, 30), kBlack);
    EXPECT_EQ(image.pixel(30, 10), kBlack);
  }
}

TEST(QPaintStruct, NegativePenWidthDrawsOnePixelLines) {
  // Both widths must give the same line, one pixel high at y 50.
  for (int32_t width : {-5, 0}) {
    SCOPED_TRACE(width);
    Canvas canvas(100, 100);
    canvas.surface.SetPen(0x000000, width);
    canvas.surface.DrawLine(10, 50, 90, 50);
    const QRect ink = canvas.ink();
    EXPECT_EQ(ink.height(), 1);
    EXPECT_EQ(ink.top(), 50);
  }
  Canvas wide(100, 100);
  wide.surface.SetPen(0x000000, 5);
  wide.surface.DrawLine(10, 50, 90, 50);
  EXPECT_GE(wide.ink().height(), 5);
}

TEST(QPaintStruct, TextColourMinusOneIsWhite) {
  Canvas canvas(50, 50, kBlack);
  // The text colour also sets the pen that lines are drawn with. NO_COLOR means white here,
  // whereas through SetPen it draws nothing, as the next test shows. The black canvas makes the
  // white line visible.
  canvas.surface.SetTextColor(ZO_GUI::NO_COLOR);
  canvas.surface.DrawLine(5, 20, 45, 20);
  EXPECT_EQ(canvas.finish().pixel(25, 20), kWhite);
}

TEST(QPaintStruct, NoPenColourHidesOutlines) {
  Canvas canvas(50, 50);
  // The width 3 must not matter once the pen has no colour.
  canvas.surface.SetPen(ZO_GUI::NO_COLOR, 3);
  canvas.surface.SetBrushColor(ZO_GUI::NO_COLOR);
  canvas.surface.DrawRect(5, 5, 30, 30);
  canvas.surface.DrawLine(0, 45, 49, 45);
  EXPECT_TRUE(canvas.ink().isEmpty());
}

TEST(QPaintStruct, FontCodesBecomeQtFonts) {
  struct Case {
    int32_t italic, weight;
    bool isItalic;
    int qtWeight;
  } cases[] = {
      {0, 0, false, QFont::Normal},
      {1, 1, true, QFont::Light},
      {2, 2, false, QFont::Bold},
      {1, 7, true, QFont::Normal}, // 7: Qt's own choice
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.weight);
    Canvas canvas(10, 10);
    // Zeroed first, so the fields not set below hold 0.
    FontDesc desc{};
    desc.size = 11;
    desc.family = 6;
    desc.italic = c.italic;
    desc.weight = c.weight;
    std::snprintf(desc.faceName, sizeof desc.faceName, "DejaVu Sans Mono");
    // The face name decides the family even though a family code is given. Italic is on for 1 but
    // not for 2, and a weight outside the known codes, such as 7, falls back to normal.
    canvas.surface.SetFontDesc(&desc);
    const QFont font = canvas.painter.font();
    EXPECT_EQ(font.family(), "DejaVu Sans Mono");
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_EQ(font.italic(), c.isItalic);
    EXPECT_EQ(font.weight(), c.qtWeight);
  }
}

TEST(QPaintStruct, TextBackgroundIsOpaqueOnlyWithAColour) {
  for (int32_t background : {0x00FF00, ZO_GUI::NO_COLOR}) {
    SCOPED_TRACE(background);
    Canvas canvas(200, 60);
    canvas.surface.SetFont(14, 4, 0, 0, "DejaVu Sans");
    canvas.surface.SetTextColor(0x000000);
    canvas.surface.SetBackgroundColor(background);
    canvas.surface.DrawText(10, 10, "i i", 0, nullptr);
    const QImage &image = canvas.finish();
    int green = 0;
    // Row 12 is near the top of the text box, which starts at y 10. The text is mostly gaps, so an
    // opaque background must leave pure green pixels there.
    for (int x = 10; x < 60; x++) green += image.pixel(x, 12) == qRgb(0, 255, 0);
    if (background == ZO_GUI::NO_COLOR) {
      EXPECT_EQ(green, 0);
    } else {
      EXPECT_GT(green, 0);
    }
  }
}

TEST(QPaintStruct, ClipRectangleReplacesTheClip) {
  Canvas canvas(60, 60);
  // This clip does not overlap the next one. If the two were intersected, nothing at all would be
  // drawn.
  canvas.surface.SetClipRect(0, 0, 5, 5);
  canvas.surface.SetClipRect(10, 20, 30, 25); // left, top, right, bottom
  canvas.surface.SetPen(ZO_GUI::NO_COLOR, 0);
  canvas.surface.SetBrushColor(0x000000);
  canvas.surface.DrawRect(0, 0, 60, 60);
  // The edges become a size: 30 - 10 is 20 columns and 25 - 20 is 5 rows.
  EXPECT_EQ(canvas.ink(), QRect(10, 20, 20, 5));
}

struct RecordingSurface : QPaintStruct {
  using QPaintStruct::QPaintStruct;
  // Records the arguments instead of drawing, which works only while DrawRectangle reaches this
  // method through the virtual call.
  void DrawRect(int32_t x, int32_t y, int32_t w, int32_t h) override { rects.push_back({x, y, w, h}); }
  std::vector<std::vector<int32_t>> rects;
};

TEST(QPaintStruct, DrawRectangleGoesThroughDrawRect) {
  QImage image(20, 20, QImage::Format_RGB32);
  QPainter painter(&image);
  RecordingSurface surface(&painter);
  // Takes edges and passes on a size: 11 - 1 is 10 and 22 - 2 is 20.
  surface.DrawRectangle(1, 2, 11, 22);
  EXPECT_EQ(surface.rects, (std::vector<std::vector<int32_t>>{{1, 2, 10, 20}}));
}

TEST(QPaintStruct, CircleFillsItsBoundingSquare) {
  Canvas canvas(100, 100);
  canvas.surface.SetPen(0x000000, 1);
  canvas.surface.SetBrushColor(ZO_GUI::NO_COLOR);
  // The third argument is the side of the bounding square, not a radius: 10 + 40 ends near x 50
  // and 20 + 40 near y 60. The centre is therefore (30, 40), left unfilled without a brush.
  canvas.surface.DrawCircle(10, 20, 40);
  const QRect ink = canvas.ink();
  EXPECT_GE(ink.left(), 10);
  EXPECT_LE(ink.left(), 11);
  EXPECT_GE(ink.top(), 20);
  EXPECT_LE(ink.top(), 21);
  EXPECT_NEAR(ink.right(), 50, 1);
  EXPECT_NEAR(ink.bottom(), 60, 1);
  EXPECT_EQ(canvas.finish().pixel(30, 40), kWhite);
}

TEST(QPaintStruct, GetPixelIsAlwaysZero) {
  Canvas canvas(10, 10, kBlack);
  // Points outside the canvas are included and must give the same answer.
  for (QPoint p : {QPoint(0, 0), QPoint(5, 5), QPoint(-1, 3), QPoint(500, 500)})
    EXPECT_EQ(canvas.surface.GetPixel(p.x(), p.y()), 0);
}

TEST(QPaintStruct, OffscreenSurfaceIsCopiedAtTheOrigin) {
  QPixmap pixmap(10, 6);
  pixmap.fill(QColor(0, 0, 255));
  QPainter offscreenPainter(&pixmap);
  QPaintStruct offscreen(&offscreenPainter);
  offscreen.SetPen(ZO_GUI::NO_COLOR, 0);
  offscreen.SetBrushColor(0xFF0000);
  offscreen.DrawRect(0, 0, 5, 6);

  Canvas canvas(30, 30);
  // The offscreen painter is still active here; the copy must work without ending it first.
  canvas.surface.DrawPaintStruct(&offscreen);
  const QImage &image = canvas.finish();
  // The left half is red over blue. (9, 5) is the last copied pixel, while (10, 0) and (0, 6) are
  // the first ones beyond the 10 by 6 copy.
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(9, 5), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(10, 0), kWhite);
  EXPECT_EQ(image.pixel(0, 6), kWhite);
}

TEST(QPaintStruct, PolygonUsesTheOddEvenRule) {
  // A pentagram: its centre lies inside twice, so odd-even leaves it empty.
  const ZO_GUI::Point star[] = {{50, 5}, {78, 90}, {5, 35}, {95, 35}, {22, 90}};
  Canvas canvas(100, 100);
  canvas.surface.SetPen(ZO_GUI::NO_COLOR, 0);
  canvas.surface.SetBrushColor(0x000000);
  canvas.surface.DrawPolygon(star, 5);
  const QImage &image = canvas.finish();
  EXPECT_EQ(image.pixel(50, 50), kWhite);
  // This point lies in the top spike, which is enclosed only once, so it is filled.
  EXPECT_EQ(image.pixel(50, 20), kBlack);
}

} // namespace
