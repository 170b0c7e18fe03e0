// Message boxes, file and folder dialogs (answered from the event loop),
// the filter-list conversion, system colours, metrics, the default font and
// image loading.
#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

#include "frontend/genwnd_qt/qt_file_filter.h"
#include "tests/frontend/genwnd_qt/toolkit_fixture.h"

namespace {

// Checks the modal dialogs, the filter-list conversion, and the handler's answers for colours,
// metrics, fonts and image files. A dialog call blocks until the dialog closes, so a test first
// registers an answer with answerWhenShown and then makes the call; the answer runs inside it,
// notes what the dialog shows and presses or picks something. File and folder dialogs answer 1
// even when cancelled, so the unchanged buffer is what tells a cancel from a choice. The font test
// changes application-wide state and puts it back at the end.
class DialogsTest : public ToolkitTest {};

TEST_F(DialogsTest, MessageBoxButtonsAndAnswers) {
  using B = QMessageBox::StandardButton;
  struct Case {
    // As the cases show, 0x4 asks for Yes and No instead of Ok, 0x10 adds Cancel, and 0x1 turns
    // the Information icon into Question; 0x14 is therefore Yes, No and Cancel with the
    // Information icon.
    uint32_t flags;
    QMessageBox::StandardButtons shown;
    QMessageBox::Icon icon;
    B pressed;
    int32_t result;
  };
  const Case cases[] = {
      {0x14, B::Yes | B::No | B::Cancel, QMessageBox::Information, B::Cancel, 0},
      {0x14, B::Yes | B::No | B::Cancel, QMessageBox::Information, B::Yes, 1},
      {0x0, B::Ok, QMessageBox::Information, B::Ok, 1},
      {0x5, B::Yes | B::No, QMessageBox::Question, B::No, 0},
      {0x11, B::Ok | B::Cancel, QMessageBox::Question, B::Cancel, 0},
  };
  TestWnd *parent = make("Window");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    QMessageBox::StandardButtons seen;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    answerWhenShown<QMessageBox>([&](QMessageBox *box) {
      seen = box->standardButtons();
      icon = box->icon();
      text = box->text();
      box->button(c.pressed)->click();
    });
    EXPECT_EQ(h.ShowMessageBox(parent, "Carry on?", "Caption", c.flags), c.result);
    EXPECT_EQ(seen, c.shown);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(text, QString("Carry on?"));
  }
  answerWhenShown<QMessageBox>([](QMessageBox *box) { box->reject(); });
  // Rejecting the box without pressing a button gives -1, distinct from the 0 for No and Cancel. A
  // null parent and caption are accepted.
  EXPECT_EQ(h.ShowMessageBox(nullptr, "Escape", nullptr, 0x4), -1);
}

TEST(FilterList, DescriptionsKeptPatternListsDropped) {
  struct Case {
    // A std::string built with an explicit length keeps the zero bytes that separate the parts;
    // without the length it would end at the first one.
    std::string list;
    const char *expected;
  };
  const Case cases[] = {
      {std::string("Images (*.png)\0*.png\0\0", 23), "Images (*.png)"},
      {std::string("Images (*.png, *.jpg)\0*.png;*.jpg\0All (*.*)\0*.*\0\0", 48), "Images (*.png *.jpg);;All (*.*)"},
      {std::string("Scenes\0scene.xml\0Meshes\0*.lmm\0\0", 31), "Scenes;;scene.xml;;Meshes"},
      {std::string("\0\0", 2), ""},
  };
  for (const Case &c : cases) {
    // Pattern lists are dropped and commas inside a description become spaces, as QFileDialog
    // separates patterns by spaces. In the third case scene.xml, which does not start with a star,
    // stays as an entry of its own.
    EXPECT_EQ(convertFilterList(c.list.c_str()).toStdString(), c.expected);
  }
  EXPECT_EQ(convertFilterList(nullptr), QString());
}

TEST_F(DialogsTest, FileDialogsCopyTheChosenPathOrLeaveTheBuffer) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a_long_file_name.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Saving over an existing file would ask first.
  const QString newPath = dir.filePath("new_file_name.png");
  const char filters[] = "Images (*.png, *.jpg)\0*.png;*.jpg\0All files\0*\0";

  using Dialog = std::function<int32_t(char *, int32_t)>;
  const std::tuple<const char *, QString, Dialog> dialogs[] = {
      {"open", path,
       [&](char *b, int32_t n) {
         return h.OpenFileDialog(nullptr, b, n, "Open", filters, 0, "All files", dir.path().toUtf8().constData(), 0);
       }},
      {"save", newPath, [&](char *b, int32_t n) {
         return h.SaveFileDialog(nullptr, b, n, "Save", filters, 0, nullptr, dir.path().toUtf8().constData(), 0);
       }}};
  for (const auto &[name, chosen, dialog] : dialogs) {
    SCOPED_TRACE(name);
    QStringList shownFilters;
    QString title;
    const QString &pick = chosen; // a lambda captures no structured binding in C++17
    answerWhenShown<QFileDialog>([&](QFileDialog *d) {
      shownFilters = d->nameFilters();
      title = d->windowTitle();
      d->selectFile(pick);
      // accept is protected in QFileDialog but public in QDialog; the cast makes the call compile,
      // and being virtual it still runs QFileDialog's version.
      static_cast<QDialog *>(d)->accept();
    });
    char buffer[10];
    // The chosen path is longer than the buffer, so only its first 9 characters and a terminator
    // fit. The x filling would show up in the comparison if the terminator were left out.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(dialog(buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), chosen.toStdString().substr(0, 9));
    EXPECT_EQ(shownFilters, (QStringList{"Images (*.png *.jpg)", "All files"}));
    EXPECT_FALSE(title.isEmpty());

    answerWhenShown<QFileDialog>([](QFileDialog *d) { d->reject(); });
    char untouched[8] = "keep";
    EXPECT_EQ(dialog(untouched, sizeof untouched), 1);
    EXPECT_STREQ(untouched, "keep");
  }
}

TEST_F(DialogsTest, FolderDialog) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  const QString sub = dir.filePath("sub");
  bool dirsOnly = false;
  answerWhenShown<QFileDialog>([&](QFileDialog *d) {
    dirsOnly = d->testOption(QFileDialog::ShowDirsOnly);
    d->selectFile(sub);
    static_cast<QDialog *>(d)->accept();
  });
  char buffer[512] = "";
  EXPECT_EQ(h.FolderDialog(nullptr, buffer, sizeof buffer, "Folder", 0, dir.path().toUtf8().constData()), 1);
  EXPECT_TRUE(dirsOnly);
  EXPECT_EQ(QDir(QString::fromUtf8(buffer)), QDir(sub));
  answerWhenShown<QFileDialog>([](QFileDialog *d) { d->reject(); });
  std::strcpy(buffer, "keep");
  EXPECT_EQ(h.FolderDialog(nullptr, buffer, sizeof buffer, "Folder", 0, nullptr), 1);
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(DialogsTest, SystemColoursAndMetrics) {
  const QPalette palette = QApplication::palette();
  // Indices 6, 100 and -1 fall back to WindowText, the same role as index 4.
  const std::pair<int32_t, QPalette::ColorRole> cases[] = {
      {0, QPalette::Button},     {1, QPalette::Shadow},       {2, QPalette::Highlight},
      {3, QPalette::Window},     {4, QPalette::WindowText},   {5, QPalette::Mid},
      {6, QPalette::WindowText}, {100, QPalette::WindowText}, {-1, QPalette::WindowText}};
  for (auto [index, role] : cases) {
    int32_t color = 0;
    EXPECT_EQ(h.GetSysColor(index, &color), 0);
    EXPECT_EQ(uint32_t(color), palette.color(role).rgb()) << index;
    EXPECT_EQ(uint32_t(color) >> 24, 0xFFu);
  }
  EXPECT_EQ(h.GetSystemMetric(nullptr, 7), 0);
  EXPECT_GT(h.GetSystemMetric(nullptr, 4), 0);
  EXPECT_EQ(h.GetSystemMetric(nullptr, 4), h.GetSystemMetric(nullptr, 5));
}

TEST_F(DialogsTest, DefaultFontDescription) {
  const QFont original = QApplication::font();
  // The code does not simply follow the weight: Light gives 1, DemiBold and heavier give 2, and
  // the rest give 0, including Thin, which is lighter than Light.
  const std::pair<int, int32_t> weights[] = {{QFont::Light, 1},    {QFont::Normal, 0}, {QFont::Medium, 0},
                                             {QFont::DemiBold, 2}, {QFont::Bold, 2},   {QFont::ExtraBold, 2},
                                             {QFont::Black, 2},    {QFont::Thin, 0}};
  for (auto [weight, code] : weights) {
    QFont font(original);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(weight == QFont::Bold);
    font.setPointSize(13);
    QApplication::setFont(font);
    FontDesc desc;
    EXPECT_EQ(h.GetDefaultFont(0, &desc), 1);
    EXPECT_EQ(desc.weight, code) << weight;
    EXPECT_EQ(desc.italic, weight == QFont::Bold ? 1 : 0);
    EXPECT_EQ(desc.size, 13);
    EXPECT_EQ(desc.family, 0);
    EXPECT_EQ(std::string(desc.faceName), font.family().left(99).toStdString());
  }
  // Other tests in the process would otherwise run with the last font set here.
  QApplication::setFont(original);
}

// The image is written by Python's zlib and struct, independent of Qt.
TEST(LoadImageFile, ReadsPixelsTopLeftFirstAndRefusesMissingFiles) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("three_by_two.png").toStdString();
  // Each row holds three RGB pixels, 9 bytes, preceded by a filter byte of 0 that marks the bytes
  // as stored unchanged, so the values in the script are the pixel values to expect.
  const std::string script =
      "import struct, sys, zlib\n"
      "def chunk(t, d):\n"
      "    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
      "rows = [bytes([10, 20, 30, 40, 50, 60, 70, 80, 90]),\n"
      "        bytes([100, 110, 120, 130, 140, 150, 160, 170, 180])]\n"
      "raw = b''.join(b'\\x00' + r for r in rows)\n"
      "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 3, 2, 8, 2, 0, 0, 0))\n"
      "png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')\n"
      "open(sys.argv[1], 'wb').write(png)\n";
  const std::string scriptPath = dir.filePath("png.py").toStdString();
  {
    // The inner scope closes the file, and so writes it out, before Python opens it.
    QFile f(QString::fromStdString(scriptPath));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.c_str());
  }
  ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + path).c_str()), 0);

  QtGuiHandler &h = QtGuiHandler::instance();
  int32_t width = 0, height = 0;
  // The caller owns the returned array and must release it with delete[], as this unique_ptr does.
  std::unique_ptr<ZO_GUI::PixelRGB[]> pixels(h.LoadImageFile(path.c_str(), &width, &height));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  std::vector<int> bytes;
  for (int i = 0; i < 6; i++) bytes.insert(bytes.end(), {pixels[i].r, pixels[i].g, pixels[i].b});
  std::vector<int> expected;
  // The 18 values 10 to 180 are six pixels of three channels, top row first: pixels[3], the first
  // of the lower row, is 100, 110, 120.
  for (int v = 10; v <= 180; v += 10) expected.push_back(v);
  EXPECT_EQ(bytes, expected);

  // A failed load returns null and must leave both sizes alone; -7 is a value no load would
  // produce.
  width = height = -7;
  EXPECT_EQ(h.LoadImageFile(dir.filePath("missing.png").toUtf8().constData(), &width, &height), nullptr);
  EXPECT_EQ(width, -7);
  EXPECT_EQ(height, -7);
}

} // namespace
