// Control notifications, popup menus and the Exec messages that fill and read
// check boxes, edit boxes, report views, grid views and combo boxes, the
// table and combo messages also from a worker thread.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QtTest/QTest>

#include <atomic>
#include <cstring>
#include <thread>

#include "frontend/genwnd_qt/control_windows.h"
#include "frontend/genwnd_qt/exec_records.h"
#include "frontend/genwnd_qt/q_menu_struct.h"
#include "tests/frontend/genwnd_qt/toolkit_fixture.h"

namespace {

// Drives controls and popup menus through the handler, then compares its answers with what the Qt
// widgets behind them hold. A host window, made on first use and shared by the controls of one
// test, collects their notifications as pairs of code and control id. The table and combo messages
// can also come from a worker while the GUI thread keeps serving events; the worker is joined
// before the results are read. Menu tests arrange the answer first, because TrackPopupMenu returns
// only once the menu has closed.
class ControlsTest : public ToolkitTest {
protected:
  TestWnd *control(const char *className, int32_t id = 9) {
    if (!host) host = make("Window");
    Spec s;
    s.className = className;
    s.parent = host;
    s.id = id;
    return make(s);
  }

  // Runs f on a worker thread while the GUI thread serves its events.
  void onWorker(const std::function<void()> &f) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      f();
      // The flag is set before the wake-up event is posted, so a GUI thread woken by that event
      // finds it true and leaves the loop. Joining straight away instead would stop event service
      // while f may still be waiting for the GUI thread.
      finished = true;
      QCoreApplication::postEvent(qApp, new QEvent(QEvent::User));
    });
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    worker.join();
  }

  using Commands = std::vector<std::pair<int32_t, int32_t>>;
  TestWnd *host = nullptr;
};

TEST_F(ControlsTest, ButtonReportsOnPressBeforeRelease) {
  TestWnd *button = control("Button", 31);
  QTest::mousePress(widget(button), Qt::LeftButton);
  // The pair holds the notification code and then the id given to control(). It is there after the
  // press alone, and the release must not add a second one.
  EXPECT_EQ(host->commands, (Commands{{4, 31}}));
  QTest::mouseRelease(widget(button), Qt::LeftButton);
  EXPECT_EQ(host->commands, (Commands{{4, 31}}));
  EXPECT_TRUE(button->commands.empty());
}

TEST_F(ControlsTest, ProgramChangesReportToo) {
  TestWnd *edit = control("EditBox", 12);
  EXPECT_EQ(h.SetText(edit, "abc"), 0);
  EXPECT_EQ(host->commands, (Commands{{3, 12}}));
  // Message 1 appends its text, so abc becomes abcde, and counts as a change. With a null text it
  // adds nothing and reports nothing, which leaves two reports for three calls.
  h.Exec(edit, 1, reinterpret_cast<intptr_t>("de"), 0);
  h.Exec(edit, 1, 0, 0);
  EXPECT_EQ(host->commands, (Commands{{3, 12}, {3, 12}}));
  char text[8];
  h.GetText(edit, text, sizeof text);
  EXPECT_STREQ(text, "abcde");

  host->commands.clear();
  TestWnd *combo = control("ComboBox", 13);
  h.Exec(combo, 2, 0, reinterpret_cast<intptr_t>("one"));
  h.Exec(combo, 2, 0, reinterpret_cast<intptr_t>("two"));
  // Three calls give two reports: QComboBox makes the first entry of an empty list current by
  // itself, adding the second leaves the selection alone, and message 4 moves it to index 1.
  h.Exec(combo, 4, 1, 0);
  EXPECT_EQ(host->commands, (Commands{{2, 13}, {2, 13}}));
  EXPECT_TRUE(combo->commands.empty());
}

TEST_F(ControlsTest, ControlsWithoutAParentReportNothing) {
  for (const char *className : {"Button", "EditBox", "ComboBox"}) {
    TestWnd *orphan = make(className);
    if (orphan->kind == ZO_GUI::KIND_BUTTON) QTest::mouseClick(widget(orphan), Qt::LeftButton);
    if (orphan->kind == ZO_GUI::KIND_EDIT_BOX) h.SetText(orphan, "x");
    if (orphan->kind == ZO_GUI::KIND_COMBO_BOX) h.Exec(orphan, 2, 0, 0);
    EXPECT_TRUE(orphan->commands.empty()) << className;
  }
}

TEST_F(ControlsTest, ReportViewDoubleClickChangesNothing) {
  TestWnd *view = control("ReportView");
  auto *table = static_cast<QTableWidget *>(widget(view));
  table->setColumnCount(1);
  table->setRowCount(1);
  // The table takes ownership of the item. A new QTableWidgetItem is editable by default, so if no
  // editor opens, that is the view's doing and not the item's.
  table->setItem(0, 0, new QTableWidgetItem("editable"));
  h.Show(host);
  h.Show(view);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(host)));
  int doubleClicks = 0;
  QObject::connect(table, &QTableWidget::cellDoubleClicked, [&] { doubleClicks++; });
  // visualItemRect gives viewport coordinates, which is why the click goes to the viewport and not
  // to the table.
  const QPoint at = table->visualItemRect(table->item(0, 0)).center();
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(doubleClicks, 0);
  EXPECT_EQ(table->viewport()->findChild<QLineEdit *>(), nullptr);
  EXPECT_EQ(table->item(0, 0)->text(), QString("editable"));
}

TEST_F(ControlsTest, CheckBoxMessages) {
  TestWnd *box = control("CheckBox");
  EXPECT_EQ(h.Exec(box, 1, 0, 0), 0);
  EXPECT_EQ(h.Exec(box, 2, 1, 0), 0);
  EXPECT_EQ(h.Exec(box, 1, 0, 0), 1);
  // Message 3 answers 0 and leaves the check mark set; message 1 reads the state and message 2
  // writes it.
  EXPECT_EQ(h.Exec(box, 3, 0, 0), 0);
  EXPECT_TRUE(static_cast<QCheckBox *>(widget(box))->isChecked());
  h.Exec(box, 2, 0, 0);
  EXPECT_EQ(h.Exec(box, 1, 0, 0), 0);
  EXPECT_EQ(h.Exec(make("Static"), 1, 0, 0), 0);
}

TEST_F(ControlsTest, ComboBoxFromAWorkerThread) {
  TestWnd *combo = control("ComboBox");
  std::vector<int32_t> results;
  onWorker([&] {
    auto exec = [&](uint32_t message, intptr_t a, intptr_t b) { results.push_back(h.Exec(combo, message, a, b)); };
    exec(2, 0, reinterpret_cast<intptr_t>("first"));
    exec(2, 0, 0);
    exec(6, 1, 0);
    exec(3, 1, 7);
    exec(6, 1, 0);
    // The value is 4294967303, and message 6 answers with 32 bits, so the next read gives 7, its
    // low half.
    exec(3, 0, (intptr_t(1) << 32) + 7);
    exec(6, 0, 0);
    exec(3, 0, -2);
    exec(6, 0, 0);
    exec(4, 1, 0);
    exec(5, 0, 0);
    exec(7, 0, 0);
    exec(1, 0, 0);
    exec(5, 0, 0);
    exec(99, 0, 0);
  });
  // One answer per exec call, in order: adding gives the new index (0, then 1), message 5 the
  // current index (-1 once message 1 has emptied the list), message 7 the count of 2, and message
  // 99 gives 0.
  EXPECT_EQ(results, (std::vector<int32_t>{0, 1, 0, 0, 7, 0, 7, 0, -2, 0, 1, 2, 0, -1, 0}));
  auto *box = static_cast<QComboBox *>(widget(combo));
  EXPECT_EQ(box->count(), 0);
}

TEST_F(ControlsTest, ComboBoxStoresWideValues) {
  TestWnd *combo = control("ComboBox");
  h.Exec(combo, 2, 0, 0);
  h.Exec(combo, 3, 0, (intptr_t(1) << 32) + 7);
  auto *box = static_cast<QComboBox *>(widget(combo));
  // The full 64 bits are kept under UserRole; only the int32_t answer of message 6 cuts the value
  // down.
  EXPECT_EQ(box->itemData(0, Qt::UserRole).toLongLong(), (qint64(1) << 32) + 7);
  EXPECT_EQ(box->itemText(0), QString());
}

TEST_F(ControlsTest, ReportViewFromAWorkerThread) {
  TestWnd *view = control("ReportView");
  auto *table = static_cast<QTableWidget *>(widget(view));
  const char *names[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
  // The -5 fields and the text "keep" are marks that show later whether message 6 wrote to the
  // record.
  ZO_GUI::ItemRecord first{}, untouched{-5, -5, "keep", -5, -5}, later{};
  const char *firstTextBefore = nullptr;
  std::string firstTextAfter;
  std::vector<int32_t> counts;
  onWorker([&] {
    ZO_GUI::ReportViewColumn c0{0, "Name", 1, 80}, c1{1, "Size", 2, 40};
    h.Exec(view, 2, reinterpret_cast<intptr_t>(&c0), 0);
    h.Exec(view, 2, reinterpret_cast<intptr_t>(&c1), 0);
    for (int32_t row = 0; row < 5; row++) {
      ZO_GUI::CellRecord cell{row, 0, names[row]};
      // Message 3 inserts a row with one filled cell, and message 4 then writes a cell of a row
      // that exists, so message 3 comes first.
      h.Exec(view, 3, reinterpret_cast<intptr_t>(&cell), 0);
      ZO_GUI::CellRecord size{row, 1, "1 kB"};
      h.Exec(view, 4, reinterpret_cast<intptr_t>(&size), 0);
    }
    counts.push_back(h.Exec(view, 5, 0, 0));
    counts.push_back(h.Exec(view, 6, 0, reinterpret_cast<intptr_t>(&first)));
    // Both the pointer and, after the rename, the characters behind it are kept, to tell a changed
    // buffer from a replaced pointer.
    firstTextBefore = first.text;
    // The text handed out stays as it was while the cell changes.
    ZO_GUI::CellRecord renamed{0, 0, "omega"};
    h.Exec(view, 4, reinterpret_cast<intptr_t>(&renamed), 0);
    firstTextAfter = first.text;
    h.Exec(view, 7, 4, 0);
    counts.push_back(h.Exec(view, 5, 0, 0));
    counts.push_back(h.Exec(view, 8, 0, 0));
    counts.push_back(h.Exec(view, 9, 0, 0));
  });
  EXPECT_EQ(counts, (std::vector<int32_t>{5, 0, 4, 0, 0}));
  EXPECT_EQ(first.row, 0);
  EXPECT_EQ(first.column, 0);
  EXPECT_EQ(firstTextAfter, "alpha");
  // This compares the two pointers, not the characters.
  EXPECT_EQ(first.text, firstTextBefore);
  EXPECT_EQ(first.selected, 0);
  EXPECT_EQ(table->columnWidth(0), 80);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QString("Size"));
  EXPECT_FALSE(table->item(1, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(table->item(1, 1)->flags() & Qt::ItemIsSelectable);

  // A row whose column 0 is empty leaves the record alone.
  table->selectRow(2);
  // Four rows are left, so this inserts a fifth at index 4 with text in column 1 alone.
  ZO_GUI::CellRecord onlySecond{4, 1, "x"};
  h.Exec(view, 3, reinterpret_cast<intptr_t>(&onlySecond), 0);
  EXPECT_EQ(h.Exec(view, 6, 4, reinterpret_cast<intptr_t>(&untouched)), 0);
  EXPECT_EQ(untouched.row, -5);
  EXPECT_STREQ(untouched.text, "keep");
  EXPECT_EQ(untouched.selected, -5);
  h.Exec(view, 6, 2, reinterpret_cast<intptr_t>(&later));
  EXPECT_STREQ(later.text, "gamma");
  EXPECT_EQ(later.selected, 1);

  // Records that are not there are ignored.
  for (uint32_t message : {2u, 3u, 4u}) EXPECT_EQ(h.Exec(view, message, 0, 0), 0);
  EXPECT_EQ(h.Exec(view, 6, 0, 0), 0);
  EXPECT_EQ(table->rowCount(), 5);

  EXPECT_EQ(h.Exec(view, 1, 0, 0), 0);
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_EQ(table->columnCount(), 2);
}

TEST_F(ControlsTest, GridViewRowsOfImages) {
  TestWnd *grid = control("GridView");
  auto *table = static_cast<QTableWidget *>(widget(grid));
  // 2 x 2 pixels, rows padded to 8 bytes: red, green / blue, white.
  const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::vector<int32_t> results;
  onWorker([&] {
    ZO_GUI::GridViewColumn c0{0, 30, "Image"}, c1{1, 90, "Name"};
    h.Exec(grid, 2, reinterpret_cast<intptr_t>(&c0), 0);
    h.Exec(grid, 2, reinterpret_cast<intptr_t>(&c1), 0);
    ZO_GUI::ImageRowRecord r0{0, 24, 2, 2, pixels, "swatch"}, r1{1, 20, 2, 2, pixels, "copy"};
    h.Exec(grid, 3, reinterpret_cast<intptr_t>(&r0), 0);
    h.Exec(grid, 3, reinterpret_cast<intptr_t>(&r1), 0);
    results.push_back(h.Exec(grid, 6, 0, 0));
    h.Exec(grid, 4, 1, 0);
    results.push_back(h.Exec(grid, 6, 0, 0));
    results.push_back(h.Exec(grid, 7, 0, 0));
  });
  EXPECT_EQ(results, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(table->rowHeight(0), 24);
  EXPECT_EQ(table->columnWidth(1), 90);
  EXPECT_EQ(table->item(0, 1)->text(), QString("swatch"));
  auto *label = qobject_cast<QLabel *>(table->cellWidget(0, 0));
  ASSERT_NE(label, nullptr);
  const QImage image = label->pixmap().toImage();
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 255, 0));
  // This pixel tests the row padding: the second row starts at byte 8, giving 0, 0, 255. Counted
  // without padding it would start at byte 6 and come out black.
  EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 255, 255));

  for (uint32_t message : {2u, 3u}) EXPECT_EQ(h.Exec(grid, message, 0, 0), 0);
  EXPECT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->columnCount(), 2);
  // After either message the cells and headers are gone while the row and column counts stay,
  // unlike message 1 of the report view, which drops the rows.
  for (uint32_t message : {1u, 5u}) {
    h.Exec(grid, message, 0, 0);
    EXPECT_EQ(table->rowCount(), 1) << message;
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->item(0, 1), nullptr);
    EXPECT_EQ(table->horizontalHeaderItem(0), nullptr);
  }
}

TEST_F(ControlsTest, MessagesToADestroyedControlDoNothing) {
  for (const char *className : {"ComboBox", "ReportView", "CheckBox"}) {
    TestWnd *wnd = control(className);
    h.DestroyWnd(wnd);
    // The same pointer is passed on after DestroyWnd; messages for it are answered with 0.
    EXPECT_EQ(h.Exec(wnd, 7, 0, 0), 0) << className;
    EXPECT_EQ(h.Exec(wnd, 1, 0, 0), 0) << className;
  }
}

class MenuTest : public ControlsTest {
protected:
  // Chooses the entry of the action with the keyboard once the menu is up.
  void chooseWhenShown(std::function<QAction *(QMenu *)> pick) {
    // pick is captured by value because the lambda runs later, inside TrackPopupMenu, when
    // chooseWhenShown has already returned.
    answerWhenShown<QMenu>([pick](QMenu *menu) {
      menu->setActiveAction(pick(menu));
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      // sendEvent delivers the key at once, so the event can live on the stack; Return triggers
      // the active action and closes the menu.
      QApplication::sendEvent(menu, &enter);
    });
  }
};

TEST_F(MenuTest, ChosenEntryReachesTheOwnerBeforeTheMenuReturns) {
  TestWnd *owner = make("Window");
  ZO_GUI::Menu *menu = h.NewMenu(owner);
  menu->AddItem({3, "Three", 0, 0});
  menu->AddSeparator();
  menu->AddItem({7, "Seven", 0, 0});
  menu->AddItem({-3, "Negative", 0, 0});
  // No entry has id 42; both calls must leave the menu as it is, with three entries and a
  // separator making four actions.
  menu->EnableItem(42, false);
  menu->CheckItem(42, true);
  auto *qmenu = &static_cast<QMenuStruct *>(menu)->menu;
  EXPECT_EQ(qmenu->actions().size(), 4);

  struct Case {
    int32_t chosen;
    std::vector<std::pair<int32_t, int32_t>> reported;
  };
  // The positive id is reported with -1 as second value. The negative one is not reported,
  // although TrackPopupMenu still answers non-zero for it.
  const Case cases[] = {{7, {{7, -1}}}, {-3, {}}};
  for (const Case &c : cases) {
    owner->commands.clear();
    chooseWhenShown([&](QMenu *) { return static_cast<QMenuStruct *>(menu)->items[c.chosen]; });
    EXPECT_NE(h.TrackPopupMenu(owner, menu, 10, 10), 0);
    EXPECT_EQ(owner->commands, c.reported) << c.chosen;
  }
  answerWhenShown<QMenu>([](QMenu *m) { m->close(); });
  EXPECT_EQ(h.TrackPopupMenu(owner, menu, 0, 0), 0);
  h.DeleteMenu(owner, menu);
  h.DeleteMenu(owner, nullptr);
}

TEST_F(MenuTest, ReplacedIdReportsOnlyItsNewEntry) {
  TestWnd *owner = make("Window");
  ZO_GUI::Menu *menu = h.NewMenu(owner);
  menu->AddItem({4, "Old", 0, 0});
  // The second entry with id 4 takes over the id but does not remove the first from the menu: Old
  // stays at index 0 and New is at index 1.
  menu->AddItem({4, "New", 0, 0});
  menu->AddItem({2, nullptr, 0, 0});
  chooseWhenShown([](QMenu *m) { return m->actions()[0]; });
  h.TrackPopupMenu(owner, menu, 0, 0);
  EXPECT_TRUE(owner->commands.empty());
  chooseWhenShown([](QMenu *m) { return m->actions()[1]; });
  h.TrackPopupMenu(owner, menu, 0, 0);
  EXPECT_EQ(owner->commands, (Commands{{4, -1}}));
  h.DeleteMenu(owner, menu);
}

TEST_F(MenuTest, MenuWithoutOwnerReportsNothing) {
  ZO_GUI::Menu *menu = h.NewMenu(nullptr);
  menu->AddItem({1, "One", 0, 0});
  chooseWhenShown([](QMenu *m) { return m->actions()[0]; });
  // With no owner there is nobody to notify, yet the choice still shows in the non-zero answer.
  EXPECT_NE(h.TrackPopupMenu(nullptr, menu, 5, 5), 0);
  h.DeleteMenu(nullptr, menu);
}

TEST_F(MenuTest, CheckAndEnableEntries) {
  ZO_GUI::Menu *menu = h.NewMenu(nullptr);
  // The third field makes the entry checkable. CheckItem on entry 2, which has 0 there, leaves it
  // unchecked.
  menu->AddItem({1, "Checkable", 1, 0});
  menu->AddItem({2, "Plain", 0, 0});
  menu->CheckItem(1, true);
  menu->CheckItem(2, true);
  menu->EnableItem(2, false);
  auto &items = static_cast<QMenuStruct *>(menu)->items;
  EXPECT_TRUE(items[1]->isCheckable() && items[1]->isChecked());
  EXPECT_FALSE(items[2]->isChecked());
  EXPECT_FALSE(items[2]->isEnabled());
  EXPECT_TRUE(items[1]->isEnabled());
  menu->CheckItem(1, false);
  EXPECT_FALSE(items[1]->isChecked());
  h.DeleteMenu(nullptr, menu);
}

} // namespace
