// Progress callback defaults, error chains and the debug sink.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/recording_progress.h"
#include "utils/messages/debug.h"
#include "utils/messages/error_code.h"

using namespace LUtils;

// Checks how messages travel from formatting calls to a recording callback, how error records
// chain up, and how debug text reaches a capture. The callback tests compare the level, format and
// text of what was recorded. The error tests add records and read them back newest first, watching
// the reference count while chains are shared. Debug text is seen only while a capture object is
// alive, so the scopes in that test matter.
TEST(ProgressCallback, DefaultsFormatOnceAndPassTheTextAsArgument) {
  RecordingProgress p;
  // The formatted text itself contains percent signs. It is passed on as the argument of a plain
  // %s, so it is not formatted a second time.
  p.msgInfo("%d%% done %s", 50, "%s%n");
  p.msgDebug("d");
  p.msgWarning("w");
  p.msgError("e");
  p.msgText("100%");
  ErrorCode chain(nullptr, 1, "A");
  p.msgErrorRecord(&chain);
  p.msgErrorRecord(nullptr);
  struct Expected {
    int level;
    const char *text;
  } expected[] = {{20000, "50% done %s%n"}, {39998, "d"}, {19998, "w"},   {9998, "e"},
                  {20000, "100%"},          {0, "A"},     {0, "No error"}};
  ASSERT_EQ(p.messages.size(), std::size(expected));
  for (size_t i = 0; i < p.messages.size(); i++) {
    EXPECT_EQ(p.messages[i].first, 0);
    EXPECT_EQ(p.messages[i].level, expected[i].level) << i;
    EXPECT_EQ(p.messages[i].format, "%s") << i;
    EXPECT_EQ(p.messages[i].text, expected[i].text) << i;
  }
}

TEST(ProgressCallback, LongMessagesAreCutAndEmptyOperationsDoNothing) {
  RecordingProgress p;
  std::string longText(600, 'x');
  p.msgWarning("%s", longText.c_str());
  ASSERT_EQ(p.messages.size(), 1u);
  // Of the 600 characters 511 remain.
  EXPECT_EQ(p.messages[0].text, std::string(511, 'x'));
  p.msgNone();
  p.reserved1();
  p.reserved2();
  p.reserved3(5);
  p.reserved4();
  EXPECT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.calls, 0);
}

TEST(ErrorCode, ChainTextAndCodes) {
  ErrorCode none;
  EXPECT_FALSE(none.error());
  char small[4];
  none.getText(small, sizeof small);
  EXPECT_STREQ(small, "No ");

  ErrorCode e(nullptr, 1, "A");
  e.addError("S", 2, "B%d", 7);
  char buf[64];
  e.getText(buf, sizeof buf);
  EXPECT_STREQ(buf, "[S] B7\nA");
  EXPECT_TRUE(e.error());
  EXPECT_EQ(e.getCode(0), 2);
  EXPECT_EQ(e.getCode(1), 1);
  // Asking past the end of the chain gives 0, the same as no error.
  EXPECT_EQ(e.getCode(2), 0);
  e.getText(buf, 5);
  EXPECT_STREQ(buf, "[S] ");

  // The chaining constructor takes the previous chain over.
  ErrorCode outer(e, "Outer", 3, nullptr);
  EXPECT_FALSE(e.error());
  outer.getText(buf, sizeof buf);
  // A null format leaves the text of the record empty, but its prefix and line break stay.
  EXPECT_STREQ(buf, "[Outer] \n[S] B7\nA");

  std::string longText(600, 'y');
  ErrorCode cut(nullptr, 4, "%s", longText.c_str());
  EXPECT_EQ(std::string(cut.records()->text), std::string(511, 'y'));
  // A cut text is reported by a negative result, otherwise the result is the text length, 2 for
  // ok.
  EXPECT_LT(cut.addError(nullptr, 5, "%s", longText.c_str()), 0);
  EXPECT_EQ(cut.addError(nullptr, 5, "ok"), 2);
}

TEST(ErrorCode, CopiesShareTheChainSafely) {
  ErrorCode original(nullptr, 1, "old");
  {
    ErrorCode copy = original;
    EXPECT_EQ(copy.records(), original.records());
    EXPECT_EQ(original.records()->refCount, 2);
    // A record added to the copy keeps the shared tail alive for both.
    copy.addError("S", 2, "new");
    char buf[32];
    copy.getText(buf, sizeof buf);
    EXPECT_STREQ(buf, "[S] new\nold");
  }
  EXPECT_EQ(original.records()->refCount, 1);
  EXPECT_EQ(original.getCode(0), 1);
  char buf[32];
  original.getText(buf, sizeof buf);
  EXPECT_STREQ(buf, "old");
  ErrorCode assigned;
  assigned = original;
  // Clearing one holder must leave the chain intact for the other.
  original.clear();
  EXPECT_EQ(assigned.getCode(0), 1);
}

TEST(Debug, SilentUntilCapturedAndCutAt511) {
  debugPrintf("nobody hears this %d\n", 1);
  {
    DebugCapture capture;
    debugPrintf("[Thing] Constructor %.1f.\n", 2.5);
    // Joined before the text is read, so the line from the other thread is complete and comes
    // second.
    std::thread([] { debugPrintf("%s", "from a thread\n"); }).join();
    EXPECT_EQ(capture.text(), "[Thing] Constructor 2.5.\nfrom a thread\n");
    capture.clear();
    debugPrintf("%s", std::string(600, 'z').c_str());
    EXPECT_EQ(capture.text(), std::string(511, 'z'));
  }
  DebugCapture later;
  debugOutput("plain %s");
  EXPECT_EQ(later.text(), "plain %s");
}
