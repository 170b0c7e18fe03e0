// Stages with bars, percentages and estimates, and messages once each, on a
// console stream.
#include "frontend/progress/console_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace TmkLumoCore {

using namespace LUtils;

namespace {

// Turns stage titles, totals and counts into status lines, and warnings and errors into lines
// shown once, all on one stream. begin resets the stage, SetTotal and SetProgress store the
// counts, and show decides whether anything is drawn. A message is given its scene place, checked
// against the texts already printed, and written after the bar is erased; the bar is then redrawn.
// begin, show and clearBar expect lock_ to be held already and must not take it, since the mutex
// is not recursive.
constexpr int kBarWidth = 24;
// A terminal line is redrawn at most this often.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// Distinct texts remembered for "once each"; past it new texts are counted,
// not shown, so a scene of a million faulty faces cannot fill the memory.
constexpr size_t kMaxRemembered = 1000;

// The text without white space at its ends, its line breaks made blanks.
std::string oneLine(const char *text) {
  std::string line(text ? text : "");
  for (char &c : line)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  const size_t first = line.find_first_not_of(' ');
  // Blank text becomes an empty string, which message counts but does not print.
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

} // namespace

ConsoleProgressCallback::ConsoleProgressCallback(const Options &options)
    : options_(options), stageStart_(Clock::now()), lastDraw_(Clock::now()) {}

std::string ConsoleProgressCallback::clockText(double seconds) {
  // The negated test catches NaN as well as negative times.
  if (!(seconds >= 0.0)) seconds = 0.0;
  // The cap, 99:59:59, keeps a huge estimate within the range of long. Adding 0.5 rounds to the
  // nearest second, so 59.6 shows as 1:00.
  const long s = long(std::min(seconds, 359999.0) + 0.5);
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string ConsoleProgressCallback::stageLine(const std::string &title, int done, int total, double elapsed,
                                               bool bar) {
  std::string line = title;
  if (total > 0) {
    // The clamp keeps both bar lengths below from going negative when the count overshoots the
    // total.
    const double share = std::min(1.0, std::max(0.0, double(done) / double(total)));
    if (bar) {
      // Truncation leaves the bar short until the stage is complete: 40% of 24 cells is 9.6, drawn
      // as 9 filled and 15 empty.
      const int filled = int(share * kBarWidth);
      line += " [" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.') + "]";
    }
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", int(share * 100.0));
    line += percent;
    line += "  " + clockText(elapsed) + " elapsed";
    // This assumes a steady pace: 2 seconds at 40% leaves 2 * 0.6 / 0.4 = 3 seconds. A share of 0
    // would divide by zero, and at 1 nothing is left.
    if (share > 0.0 && share < 1.0) line += ", " + clockText(elapsed * (1.0 - share) / share) + " left";
  } else {
    line += "  " + clockText(elapsed) + " elapsed";
  }
  return line;
}

double ConsoleProgressCallback::elapsed() const {
  return std::chrono::duration<double>(Clock::now() - stageStart_).count();
}

void ConsoleProgressCallback::clearBar() {
  if (!barShown_) return;
  // Returns to the first column and erases the line, so the next text does not mix with the bar.
  std::fputs("\r\033[K", options_.stream);
  barShown_ = false;
}

void ConsoleProgressCallback::show(bool force) {
  if (!options_.showProgress || !inStage_) return;
  const Clock::time_point now = Clock::now();
  if (options_.terminal) {
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    // There is no newline, so the next redraw overwrites this line; the erase at the end removes
    // the tail of a longer one.
    std::fprintf(options_.stream, "\r%s\033[K", stageLine(title_, progress, total, elapsed(), true).c_str());
    barShown_ = true;
  } else {
    // The stage's first line, then one as each tenth is reached.
    const int tenth = total > 0 ? int(std::min(10.0, std::floor(10.0 * progress / total))) : 0;
    // force has no effect here. 37 of 80 is tenth 4, printed only if no tenth from 4 up was shown;
    // a jump from 1 to 4 prints one line.
    if (tenth <= shownTenth_) return;
    shownTenth_ = tenth;
    std::fprintf(options_.stream, "%s\n", stageLine(title_, progress, total, elapsed(), false).c_str());
  }
  std::fflush(options_.stream);
}

void ConsoleProgressCallback::begin(const std::string &title) {
  // A repeated title continues the stage with its counts and clock intact.
  if (inStage_ && title == title_) return;
  // The old stage's bar is left standing and the new one starts below it.
  if (barShown_) std::fputc('\n', options_.stream);
  barShown_ = false;
  title_ = title;
  inStage_ = !title.empty();
  total = progress = 0;
  // Below tenth 0, so that the stage's first line is printed.
  shownTenth_ = -1;
  stageStart_ = Clock::now();
  show(true);
}

void ConsoleProgressCallback::SetProgTitle(const char *title) {
  std::lock_guard<std::mutex> guard(lock_);
  begin(title ? title : "");
}

void ConsoleProgressCallback::beginStage(const char *title) { SetProgTitle(title); }

void ConsoleProgressCallback::endStage() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!inStage_) return;
  // A stage that was counted ends at its total.
  if (total > 0 && progress < total) progress = total;
  if (options_.terminal) {
    show(true);
    if (barShown_) std::fputc('\n', options_.stream);
    barShown_ = false;
  } else if (total > 0) {
    // Prints the 100% line, unless tenth 10 has been shown already.
    show(true);
  }
  std::fflush(options_.stream);
  inStage_ = false;
  title_.clear();
}

int ConsoleProgressCallback::SetTotal(int n) {
  std::lock_guard<std::mutex> guard(lock_);
  total = n;
  show(true);
  return n;
}

int ConsoleProgressCallback::SetProgress(int n) {
  std::lock_guard<std::mutex> guard(lock_);
  progress = n;
  // Reaching the total is forced, so the redraw interval cannot swallow the full bar.
  show(total > 0 && n >= total);
  return n;
}

void ConsoleProgressCallback::message(int level, const char *text) {
  const bool error = level <= MSG_ERROR, warning = !error && level <= MSG_WARNING;
  if (!error && !warning) return;
  std::lock_guard<std::mutex> guard(lock_);
  // Counted before empty and repeated texts are dropped, so the totals include every repeat.
  ++(error ? errors_ : warnings_);
  // The place is added before the duplicate check, so the same words about two places are two
  // messages.
  const std::string line = places_.locate(oneLine(text));
  if (line.empty()) return;
  if (!printed_.count(line)) {
    // Only texts not remembered get here, so one that keeps coming after the limit adds to the
    // count each time.
    if (printed_.size() >= kMaxRemembered) {
      ++suppressed_;
      return;
    }
    printed_.insert(line);
    clearBar();
    std::fprintf(options_.stream, "%s\n", line.c_str());
    show(true);
    std::fflush(options_.stream);
  }
}

void ConsoleProgressCallback::addScenePlace(const ScenePlaces::Place &place, const std::vector<std::string> &names) {
  std::lock_guard<std::mutex> guard(lock_);
  places_.add(place, names);
}

void ConsoleProgressCallback::DumpMsg(int, int level, const char *format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  // Longer text is cut to 1023 characters and still terminated. On a negative result the buffer
  // cannot be relied on, so it is emptied below.
  const int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", ap);
  va_end(ap);
  if (n < 0) buffer[0] = '\0';
  message(level, buffer);
}

// Lines that come without a level (a caller's WriteLine) are information.
void ConsoleProgressCallback::WriteLine(const char *) {}

void ConsoleProgressCallback::printLine(const char *text) {
  std::lock_guard<std::mutex> guard(lock_);
  clearBar();
  if (suppressed_ > 0) {
    std::fprintf(options_.stream, "(%d more messages not shown)\n", suppressed_);
    suppressed_ = 0;
  }
  std::fprintf(options_.stream, "%s\n", text ? text : "");
  std::fflush(options_.stream);
}

int ConsoleProgressCallback::errorCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return errors_;
}

int ConsoleProgressCallback::warningCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return warnings_;
}

std::pair<std::string, double> ConsoleProgressCallback::stage() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!inStage_) return {std::string(), 0.0};
  return {title_, elapsed()};
}

} // namespace TmkLumoCore
