// The console progress: the stage line's form, a line per tenth without a
// terminal, redraws in place on one, messages once each, the cap on what is
// remembered and the stage under way, as a caller times it.
#include "frontend/progress/console_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using TmkLumoCore::ConsoleProgressCallback;

namespace {

// What a callback wrote, through a stream into memory.
class Captured {
public:
  // open_memstream keeps the two addresses and updates the buffer and its length when the stream
  // is flushed or closed.
  Captured() : stream(open_memstream(&buffer, &size)) {}
  // The stream is closed first because closing still writes to the buffer. The buffer comes from
  // malloc and is the caller's to free.
  ~Captured() {
    if (stream) std::fclose(stream);
    std::free(buffer);
  }
  std::string text() {
    // Without the flush, buffer and size could lag behind what has been written.
    std::fflush(stream);
    return std::string(buffer, size);
  }
  // A line feed ends a line and does not start another, so "a\n\nb\n" gives "a", an empty line and
  // "b". A last line without one is kept too.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string all = text();
    for (size_t start = 0, end; start < all.size(); start = end + 1) {
      end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      out.push_back(all.substr(start, end - start));
    }
    return out;
  }
  // The callback writes to this object's stream, so the Captured has to be declared before it and
  // outlive it.
  ConsoleProgressCallback::Options options(bool progress, bool terminal) {
    ConsoleProgressCallback::Options o;
    o.stream = stream;
    o.showProgress = progress;
    o.terminal = terminal;
    return o;
  }
  char *buffer = nullptr;
  size_t size = 0;
  // Declared last so that the initialisers of buffer and size have run before open_memstream is
  // given their addresses.
  FILE *stream;
};

// The time left scales the elapsed time by the work still to do: 40 of 100 in 2 s leaves 2 * 60 /
// 40 = 3 s. It is left out at 0% and at 100%. The bar has 24 cells and rounds down, so 40% fills 9
// of them. Progress beyond the total is held at 100%, and a total of 0 gives neither percentage
// nor bar.
TEST(ConsoleProgress, StageLineAndClock) {
  const struct {
    const char *title;
    int done, total;
    double elapsed;
    bool bar;
    const char *line;
  } cases[] = {
      {"Rendering image", 40, 100, 2.0, false, "Rendering image  40%  0:02 elapsed, 0:03 left"},
      {"Rendering image", 40, 100, 2.0, true,
       "Rendering image [#########...............]  40%  0:02 elapsed, 0:03 left"},
      {"Rendering image", 0, 100, 0.4, false, "Rendering image   0%  0:00 elapsed"},
      {"Rendering image", 100, 100, 75.0, true, "Rendering image [########################] 100%  1:15 elapsed"},
      {"Rendering image", 150, 100, 5.0, false, "Rendering image 100%  0:05 elapsed"},
      {"Building geometry", 3, 0, 4000.0, true, "Building geometry  1:06:40 elapsed"},
      {"Irradiance map prepass", 1, 3, 10.0, false, "Irradiance map prepass  33%  0:10 elapsed, 0:20 left"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ConsoleProgressCallback::stageLine(c.title, c.done, c.total, c.elapsed, c.bar), c.line);
  // Seconds are rounded to the nearest, so 59.6 carries over into "1:00". Hours appear from 3600 s
  // on, negative times read as zero and huge ones stop at 99:59:59.
  const struct {
    double seconds;
    const char *text;
  } clocks[] = {{0.0, "0:00"}, {59.4, "0:59"}, {59.6, "1:00"}, {3599.0, "59:59"}, {3600.0, "1:00:00"},
                {-3.0, "0:00"}, {1e300, "99:59:59"}};
  for (const auto &c : clocks) EXPECT_EQ(ConsoleProgressCallback::clockText(c.seconds), c.text) << c.seconds;
}

TEST(ConsoleProgress, ALinePerTenthWithoutATerminal) {
  Captured out;
  ConsoleProgressCallback p(out.options(true, false));
  p.beginStage("Loading");
  p.SetProgTitle("Rendering image");
  p.SetTotal(200);
  // A tenth of 200 is 20 steps, so these 201 calls may print only ten lines.
  for (int i = 0; i <= 200; ++i) p.SetProgress(i);
  p.endStage();
  p.printLine("done");
  const std::vector<std::string> lines = out.lines();
  // One line for "Loading", one for the start of the rendering stage, ten for the tenths and one
  // for "done". The assertion also guards the indexing below.
  ASSERT_EQ(lines.size(), 13u) << out.text();
  // rfind with position 0 matches only at the start of the line, which leaves the part that
  // depends on timing unchecked.
  EXPECT_EQ(lines[0].rfind("Loading  0:00 elapsed", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Rendering image  0:00 elapsed", 0), 0u);
  for (int tenth = 1; tenth <= 10; ++tenth) {
    char start[32];
    std::snprintf(start, sizeof start, "Rendering image %3d%%", 10 * tenth);
    EXPECT_EQ(lines[size_t(tenth) + 1].rfind(start, 0), 0u) << lines[size_t(tenth) + 1];
  }
  EXPECT_EQ(lines[12], "done");
  // Without a terminal nothing is redrawn, so no carriage return may appear.
  EXPECT_EQ(out.text().find('\r'), std::string::npos);
}

TEST(ConsoleProgress, ATerminalLineIsRedrawnInPlace) {
  Captured out;
  ConsoleProgressCallback p(out.options(true, true));
  p.SetProgTitle("Rendering image");
  p.SetTotal(10);
  p.SetProgress(5);
  p.DumpMsg(0, LUtils::MSG_WARNING, "Cannot find the file \"%s\"\n", "x.png");
  p.SetProgress(10);
  p.endStage();
  const std::string text = out.text();
  // The warning clears the bar's line, and the bar comes back after it.
  const size_t warning = text.find("\r\033[KCannot find the file \"x.png\"\n");
  // The next search starts from this position, so the test cannot go on without it.
  ASSERT_NE(warning, std::string::npos) << text;
  // Searching from the warning onwards keeps the bar drawn before it from passing for the redrawn
  // one.
  EXPECT_NE(text.find("\rRendering image [", warning), std::string::npos) << text;
  EXPECT_NE(text.find("] 100%"), std::string::npos) << text;
  // Ending the stage finishes the bar's line, so that later output starts on a fresh one.
  EXPECT_EQ(text.back(), '\n');
}

TEST(ConsoleProgress, MessagesOnceEachAndNoProgressWhenQuiet) {
  Captured out;
  ConsoleProgressCallback p(out.options(false, false));
  p.SetProgTitle("Rendering image");
  p.SetTotal(4);
  p.SetProgress(4);
  p.DumpMsg(0, LUtils::MSG_WARNING, "  twice\n");
  p.DumpMsg(0, LUtils::MSG_WARNING, "twice");
  p.msgError("render: %s", "failed");
  p.msgInfo("information");
  p.DumpMsg(0, LUtils::MSG_THREADS, "Setting up 1 thread(s)\n");
  p.WriteLine("a line");
  p.endStage();
  // The two warnings differ only in surrounding white space and are printed once. The information,
  // the thread message, the plain line and the stage leave no trace when progress is off.
  EXPECT_EQ(out.text(), "twice\nrender: failed\n");
  // The count covers repeats that were not printed.
  EXPECT_EQ(p.warningCount(), 2);
  EXPECT_EQ(p.errorCount(), 1);
}

TEST(ConsoleProgress, TheStageUnderWayAndItsClockEvenWhenQuiet) {
  Captured out;
  ConsoleProgressCallback p(out.options(false, false));
  // With no stage under way the name is empty and the time is exactly 0, and the same holds again
  // after endStage.
  EXPECT_EQ(p.stage(), std::make_pair(std::string(), 0.0));
  p.SetProgTitle("Rendering image");
  const std::pair<std::string, double> begun = p.stage();
  EXPECT_EQ(begun.first, "Rendering image");
  EXPECT_GE(begun.second, 0.0);
  // The core names the stage again when it sets its total: the clock goes on.
  p.SetProgTitle("Rendering image");
  p.SetTotal(4);
  const std::pair<std::string, double> again = p.stage();
  EXPECT_EQ(again.first, "Rendering image");
  // Not strictly greater, since two readings this close together may be equal.
  EXPECT_GE(again.second, begun.second);
  p.endStage();
  EXPECT_EQ(p.stage(), std::make_pair(std::string(), 0.0));
  EXPECT_EQ(out.text(), "");
}

TEST(ConsoleProgress, RemembersABoundedNumberOfTexts) {
  Captured out;
  ConsoleProgressCallback p(out.options(false, false));
  // The number makes each text different, as a repeated one would be dropped before it could count
  // towards the limit.
  for (int i = 0; i < 1010; ++i) p.msgWarning("face %d has no material", i);
  p.printLine("end");
  const std::vector<std::string> lines = out.lines();
  // The first 1000 texts are shown, the other 10 are only counted, and the note giving that count
  // comes ahead of "end": 1000 + 1 + 1 = 1002.
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_EQ(lines[999], "face 999 has no material");
  EXPECT_EQ(lines[1000], "(10 more messages not shown)");
  EXPECT_EQ(lines[1001], "end");
  EXPECT_EQ(p.warningCount(), 1010);
}

} // namespace
