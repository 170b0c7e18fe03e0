// The front end's progress callbacks: one-line formatting, indents, the
// message buffers' limits, texts that look like formats, buffered progress.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontend/progress/simplified_progress_callback.h"

using TmkLumoCore::BufferedUIProgressCallback;
using TmkLumoCore::OStreamProgressCallback;
using TmkLumoCore::SimplifiedProgressCallback;

namespace {

// Keeps each finished line as the base class hands it over, so the tests can check its exact text.
class Lines : public SimplifiedProgressCallback {
public:
  void WriteLine(const char *text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Records which totals and which progress values the base class lets through. Message lines are of
// no interest here and are dropped.
class Buffered : public BufferedUIProgressCallback {
public:
  void WriteLine(const char *) override {}
  void OnProgressTotalChanged(int n) override { totals.push_back(n); }
  void OnProgressUpdate(int n) override { reports.push_back(n); }
  std::vector<int> totals, reports;
};

} // namespace

// Of a run of leading white space only the last character stays, so "\v\fq" keeps the form feed,
// but a leading line feed turns into a space. Later line breaks become one space per character, as
// in "a\r\nb", and one line feed is added at the end. Text of blanks alone gives an empty string,
// and the bytes 0xA0 and 0x85 do not count as white space.
TEST(ProgressCallback, FormatLineKeepsOneLeadingSpaceAndEndsWithOneLineFeed) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"abc", "abc\n"}, {"  abc", " abc\n"},   {"\nabc", " abc\n"},  {"a\r\nb", "a  b\n"}, {"   ", ""},
      {"", ""},         {"\t\tx\n", "\tx \n"}, {"\xA0x", "\xA0x\n"}, {" \x85", " \x85\n"}, {"\v\fq", "\fq\n"},
  };
  Lines cb;
  for (const auto &c : cases) EXPECT_EQ(cb.FormatLine(c.in), c.out) << '"' << c.in << '"';
}

TEST(ProgressCallback, StreamLinesAreIndentedOneTabPerLevel) {
  std::ostringstream out;
  OStreamProgressCallback cb(&out);
  cb.IncMsgIndent();
  cb.IncMsgIndent();
  cb.msgInfo("Loading %d plug-ins", 3);
  // Blank text writes nothing, not even an indented empty line.
  cb.msgText("   ");
  cb.DecMsgIndent();
  cb.DecMsgIndent();
  // One decrement more than there were increments. MakeIndent still gives an empty string
  // afterwards.
  cb.DecMsgIndent();
  cb.msgWarning("level %s", "gone");
  EXPECT_EQ(out.str(), "\t\tLoading 3 plug-ins\n\t\tlevel gone\n");
  EXPECT_EQ(cb.MakeIndent(), "");
}

// The same 3000 characters are cut to 1023 through DumpMsg and to 511 through msgInfo and
// msgError. The exclamation mark lies beyond the cut and is lost.
TEST(ProgressCallback, MessagesAreCutAtTheirBuffers) {
  Lines cb;
  const std::string longText(3000, 'x');
  cb.DumpMsg(0, 20000, "%s", longText.c_str());
  cb.msgInfo("%s", longText.c_str());
  cb.msgError("%s!", longText.c_str());
  ASSERT_EQ(cb.lines.size(), 3u);
  EXPECT_EQ(cb.lines[0], std::string(1023, 'x'));
  EXPECT_EQ(cb.lines[1], std::string(511, 'x'));
  EXPECT_EQ(cb.lines[2], std::string(511, 'x'));
}

TEST(ProgressCallback, CallerTextIsNeverAFormat) {
  Lines cb;
  // Read as a format, this text would make the conversions fetch arguments that were never passed.
  // It has to come out unchanged.
  cb.dumpText(0, 20000, "%n%s%x");
  // A null text is accepted and gives an empty line.
  cb.dumpText(0, 9998, nullptr);
  EXPECT_EQ(cb.lines, (std::vector<std::string>{"%n%s%x", ""}));
}

TEST(ProgressCallback, CountersAndFlags) {
  Lines cb;
  EXPECT_EQ(cb.Init(), 1);
  EXPECT_EQ(cb.CheckForAbort(), 0);
  cb.SetAbort(1);
  EXPECT_EQ(cb.CheckForAbort(), 1);
  EXPECT_EQ(cb.CheckForAbort(), 1); // nothing clears it but the owner
  cb.SetTotal(7);
  cb.SetProgress(3);
  cb.SetDone(1);
  EXPECT_EQ(cb.GetTotal(), 7);
  EXPECT_EQ(cb.GetProgress(), 3);
  EXPECT_EQ(cb.GetDone(), 1);
  EXPECT_EQ(cb.GetPause(), 0);
  EXPECT_EQ(cb.DoesMessageProcessing(), 0);
}

TEST(ProgressCallback, BufferedReportsEveryFivePercentAndTheEnd) {
  Buffered cb;
  cb.SetTotal(100);
  // A report needs an advance of at least 5% of the total since the last one, here 5 steps, so 100
  // calls give 20 reports.
  for (int i = 1; i <= 100; ++i) cb.SetProgress(i);
  std::vector<int> want;
  for (int i = 5; i <= 100; i += 5) want.push_back(i);
  EXPECT_EQ(cb.reports, want);
  EXPECT_EQ(cb.totals, std::vector<int>{100});

  // With a total of 100, 9 is only 4 past the report at 5 and is skipped, while 10 goes through.
  // With a total of 40 the step is 2, so 1 and 3 are skipped.
  const struct {
    int total;
    std::vector<int> feed, reported;
  } cases[] = {
      {100, {3, 5, 9, 10, 100}, {5, 10, 100}},
      {0, {0, 2, 1, 1, 5}, {0, 2, 5}}, // step 0: anything not below the last report
      {7, {1, 2, 7}, {1, 2, 7}},       // step 0.35
      {40, {1, 2, 3, 40}, {2, 40}},
  };
  for (const auto &c : cases) {
    Buffered b;
    b.SetTotal(c.total);
    for (int n : c.feed) b.SetProgress(n);
    EXPECT_EQ(b.reports, c.reported) << "total " << c.total;
  }
  // A new total starts over from 0.
  Buffered b;
  b.SetTotal(100);
  b.SetProgress(50);
  b.SetTotal(100);
  // Too small a step from 0, so it is not reported, but the 5 after it is. Had the earlier 50 been
  // kept as the last report, 5 would lie below it and be lost as well.
  b.SetProgress(4);
  b.SetProgress(5);
  EXPECT_EQ(b.reports, (std::vector<int>{50, 5}));
}
