// Tables, reference-counted lists, string elements, file lists and the
// bounded text helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "utils/containers/file_list.h"
#include "utils/containers/string_ops.h"
#include "utils/containers/table.h"

using namespace LUtils;

// Exercises tables, shared lists and strings, bounded text helpers and the mask search by calling
// them directly and comparing counts, capacities, pointers and texts. The table tests change the
// count and then look at whether the array moved and what it still holds. The sharing tests read
// the reference count after each copy, assignment and release, so every expected number depends on
// the steps before it. The file tests work on a temporary folder that their fixture fills before
// each test and deletes afterwards.
TEST(Table, CapacityFollowsStep) {
  struct Case {
    int from, n;
    bool exact;
    int capacity;
  } cases[] = {
      {0, 1, false, 100},  {0, 100, false, 200}, {0, 150, true, 150},
      {0, 99, false, 100}, {0, 250, false, 300}, {150, 120, false, 150}, // within the capacity nothing moves
  };
  for (const Case &c : cases) {
    Table<int> t(100);
    // Growing exactly to 150 first gives a capacity that is no multiple of 100. Still finding 150
    // after asking for 120 shows that nothing was rounded or reallocated.
    if (c.from) t.setCount(c.from, true);
    // Without the exact flag, growth goes to the next multiple of the step strictly above n: 99
    // gives 100, but 100 already gives 200. With the flag the capacity becomes n itself.
    t.setCount(c.n, c.exact);
    EXPECT_EQ(t.count(), c.n) << c.n;
    EXPECT_EQ(t.capacity(), c.capacity) << c.from << " -> " << c.n;
  }
}

TEST(Table, ShrinkKeepsElementsAndGrowthKeepsOrder) {
  Table<int> t(4);
  for (int i = 0; i < 5; i++) t.append(i * 10);
  int *array = t.data();
  int capacity = t.capacity();
  // A count of 0 keeps the array and what was written in it, so raising the count to 3 brings back
  // 0, 10 and 20. Giving the memory up takes freeMem.
  t.setCount(0, false);
  EXPECT_EQ(t.data(), array);
  EXPECT_EQ(t.capacity(), capacity);
  t.setCount(3, false);
  EXPECT_EQ(*t.item(0), 0);
  EXPECT_EQ(*t.item(1), 10);
  EXPECT_EQ(*t.item(2), 20);
  // Appending a table to itself doubles it, also across a reallocation.
  t.setCount(5, false);
  // Source and destination are the same table here, so the copy must be bounded by the old count
  // of 5. Slot 7, for example, must repeat slot 2 and hold 20.
  t.append(t);
  ASSERT_EQ(t.count(), 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(t[i], (i % 5) * 10) << i;
  // An element of the table itself survives the reallocation it causes.
  Table<StringElement> s(1);
  s.append(StringElement("x"));
  s.append(*s.item(0));
  EXPECT_STREQ(s[1].get(), "x");
  t.freeMem();
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.capacity(), 0);
  EXPECT_EQ(t.data(), nullptr);
}

TEST(Table, SizesPast32BitsThrow) {
  Table<double> t(100);
  // 600 million doubles are 4.8 GB: too large for a table, even where memory allows it.
  EXPECT_THROW(t.setCount(600000000, true), std::bad_alloc);
  EXPECT_EQ(t.count(), 0);
  Table<char> c(100);
  // The characters alone would fit in an int, but rounding 2147483637 up to the step of 100 gives
  // 2147483700, which is above the int maximum of 2147483647.
  EXPECT_THROW(c.setCount(INT32_MAX - 10, false), std::bad_alloc); // capacity past int
}

TEST(RefList, CopiesShareTheArrayUntilTheLastRelease) {
  IntRefList a(3);
  a[0] = 7;
  // Kept apart from the lists so that the count can still be read after a has let go. It may be
  // read only while some list holds the array.
  RefCounter<int> *counter = a.counter;
  IntRefList b(a);
  EXPECT_EQ(counter->refCount, 2);
  EXPECT_EQ(b.data(), a.data());
  a.freeMem();
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(counter->refCount, 1);
  EXPECT_EQ(b[0], 7);
  IntRefList c;
  c = b;
  // Assigning a list to itself must neither drop nor add a holder, so the count stays at 2 for b
  // and c.
  IntRefList &self = c;
  c = self;
  EXPECT_EQ(counter->refCount, 2);
  // Overwriting a holder releases it; ASan reports a leak or a double free here.
  c = IntRefList(1);
  b.freeMem();
}

TEST(RefList, ViewOwnsNothing) {
  Color colors[2] = {Color(1, 2, 3), Color(4, 5, 6)};
  ColorRefList view;
  // A wrapped array gets no counter. Neither the view nor its copy may delete it, which matters
  // here because colors lives on the stack.
  view.wrap(colors, 2);
  EXPECT_TRUE(view.isValid());
  EXPECT_EQ(view.item(1)->g, 5.0f);
  ColorRefList copy(view);
  copy.freeMem();
  view.freeMem();
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.counter, nullptr);
  EXPECT_EQ(view.size(), 0);
  EXPECT_EQ(colors[1], Color(4, 5, 6));
}

TEST(StringElement, CopiesShareOneBuffer) {
  StringElement a("hello");
  {
    StringElement b = a;
    EXPECT_EQ(b.get(), a.get());
    EXPECT_EQ(a.shareCount(), 2);
    StringElement c;
    c = b;
    EXPECT_EQ(a.shareCount(), 3);
    // Setting a text on a shared element moves only that element to another buffer: c leaves, the
    // count falls from 3 to 2, and a still reads hello.
    c.set("other");
    EXPECT_STREQ(c.get(), "other");
    EXPECT_EQ(a.shareCount(), 2);
  }
  EXPECT_EQ(a.shareCount(), 1);
  EXPECT_STREQ(a.get(), "hello");
  Table<StringElement> t(100);
  t.append(a);
  t.setCount(300, true); // reallocation copies, then drops the old elements
  // The two holders are a and the table's first slot. The slots added by the growth start out
  // null.
  EXPECT_EQ(a.shareCount(), 2);
  EXPECT_TRUE(t[1].isNull());
}

TEST(TextHelpers, CopyFormatReplace) {
  char buf[16];
  struct CopyCase {
    const char *src;
    int size, result;
    const char *text;
  } copies[] = {{"abcdef", 4, 4, "abc"}, {"ab", 4, 3, "ab"}, {"", 4, 1, ""}, {"abc", 1, 1, ""}};
  for (const CopyCase &c : copies) {
    memset(buf, 'X', sizeof buf);
    // The result counts the closing zero: a size of 4 leaves room for three characters of abcdef
    // and returns 4, while ab returns 3.
    EXPECT_EQ(copyString(buf, c.src, c.size), c.result) << c.src;
    EXPECT_STREQ(buf, c.text);
  }
  memset(buf, 'X', sizeof buf);
  EXPECT_EQ(copyString(buf, "abc", 0), 0);
  EXPECT_EQ(buf[0], 'X');

  // A cut text returns -1, yet the buffer still holds the part that fits, closed with a zero.
  EXPECT_EQ(safeSnprintf(buf, 4, "%s%d", "abcd", 12), -1);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(safeSnprintf(buf, 10, "%s%d", "abcd", 12), 6);
  EXPECT_STREQ(buf, "abcd12");
  EXPECT_EQ(safeSnprintf(buf, 7, "%s%d", "abcd", 12), 6); // exactly fits with its zero
  EXPECT_EQ(safeSnprintf(buf, 6, "%s%d", "abcd", 12), -1);
  EXPECT_STREQ(buf, "abcd1");
  EXPECT_EQ(safeSnprintf(buf, 10, "%.2f", 1.5), 4);
  EXPECT_STREQ(buf, "1.50");
  buf[0] = 'X';
  EXPECT_EQ(safeSnprintf(buf, 0, "abc"), 0);
  EXPECT_EQ(buf[0], 'X');

  struct ReplaceCase {
    const char *src, *pattern, *replacement;
    // Puts a dot before the replacement unless one is already there or the match starts the text.
    bool dot;
    // It is 1 when the output differs from the source, through a replacement or merely through
    // being cut.
    int size, result;
    const char *text;
  } replaces[] = {
      {"a%xb", "%x", "png", false, 16, 1, "apngb"},    {"a%xb", "%x", "png", true, 16, 1, "a.pngb"},
      {"a.%xb", "%x", "png", true, 16, 1, "a.pngb"},   {"%xb", "%x", "png", true, 16, 1, "pngb"},
      {"abcdef", "xy", "png", false, 16, 0, "abcdef"}, {"abcdef", "", "png", false, 16, 0, "abcdef"},
      {"a%x%x", "%x", "", false, 16, 1, "a"},          {"abcdef", "ef", "Z", false, 16, 1, "abcdZ"},
      {"abcdef", "xy", "png", false, 4, 1, "abc"}, // cut
      {"abc", "xy", "png", false, 4, 0, "abc"},    // fits exactly
      {"a%xb", "%x", "png", false, 4, 1, "apn"},
  };
  for (const ReplaceCase &c : replaces) {
    EXPECT_EQ(replaceString(buf, c.size, c.src, c.pattern, c.replacement, c.dot), c.result) << c.src << " " << c.size;
    EXPECT_STREQ(buf, c.text) << c.src << " " << c.size;
  }
}

class FileListTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / ("filelist_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Created out of order so that sorting shows. The name starting with dots fits *.so too, but
    // must be left out of the list.
    for (const char *n : {"b.so", "a.so", "c.txt", "..odd.so"}) std::ofstream(dir / n) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(FileListTest, PathsKeepTheMaskFolderAndAreSorted) {
  for (std::string sep : {"/", "\\"}) {
    std::string folder = dir.string() + sep;
    FileList list((folder + "*.so").c_str());
    ASSERT_EQ(list.count(), 2) << sep;
    EXPECT_EQ(std::string(list.next()), folder + "a.so");
    EXPECT_EQ(std::string(list.next()), folder + "b.so");
    EXPECT_EQ(list.next(), nullptr);
    list.rewind();
    EXPECT_EQ(std::string(list.next()), folder + "a.so");
    EXPECT_EQ(list.item(2), nullptr);
    EXPECT_EQ(list.item(-1), nullptr);
  }
}

TEST_F(FileListTest, BareMaskNoMatchAndMissingFolder) {
  std::filesystem::path old = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back before the first assertion
  // can leave the test early.
  std::filesystem::current_path(dir);
  FileList bare("*.txt");
  std::filesystem::current_path(old);
  ASSERT_EQ(bare.count(), 1);
  EXPECT_STREQ(bare.item(0), "c.txt");

  FileList none;
  EXPECT_EQ(none.init((dir.string() + "/*.none").c_str()), 0);
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.next(), nullptr);
  EXPECT_EQ(none.init((dir.string() + "/missing/*").c_str()), 0);
  // Only the dot entries match: the search ran, the list is empty.
  EXPECT_EQ(none.init((dir.string() + "/.*").c_str()), 1);
  EXPECT_TRUE(none.isEmpty());
}
