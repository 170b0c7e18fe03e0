// ConsoleProgressCallback: a render's progress and messages on a console
// stream (standard error). Each stage (the caller's own, such as loading, and
// the core's: geometry, prepasses, buckets) shows its title, a bar, the
// percentage, the time since it began and an estimate of the time left:
// redrawn in place at most five times a second on a terminal, and as a line
// per tenth otherwise. Warnings and errors are printed, each text once.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontend/progress/scene_places.h"
#include "frontend/progress/simplified_progress_callback.h"

namespace TmkLumoCore {

// Called from the caller's, the sequence's and the render threads at once:
// every operation takes one lock. The stream is not owned.
class ConsoleProgressCallback : public SimplifiedProgressCallback {
public:
  struct Options {
    FILE *stream = stderr;
    // false: no stages, bars or percentages; messages still show.
    bool showProgress = true;
    // Redraws one line in place (a terminal) instead of a line per tenth.
    bool terminal = false;
  };
  explicit ConsoleProgressCallback(const Options &options);

  // A core stage begins with its title; an empty title ends the stage.
  void SetProgTitle(const char *title) override;
  int SetTotal(int total) override;
  int SetProgress(int done) override;
  // Warnings and errors (levels up to MSG_WARNING) are printed once each;
  // other levels are counted as lines and dropped.
  void DumpMsg(int unused, int level, const char *format, ...) override __attribute__((format(printf, 4, 5)));
  void WriteLine(const char *text) override;

  // The caller's own stage, as a core title would begin one.
  void beginStage(const char *title);
  // Ends the current stage, completing its line.
  void endStage();
  // A line of the caller's (the end line) after the stage's line; shown
  // whatever showProgress says: the caller decides.
  void printLine(const char *text);

  // Where a loaded instance stands in its scene: messages that name it
  // without a file are shown at its place (ScenePlaces).
  void addScenePlace(const ScenePlaces::Place &place, const std::vector<std::string> &names);

  int errorCount();
  int warningCount();
  // The stage under way and the seconds since it began ("" and 0 between
  // stages): how a caller times what a stage does, such as an engine's run.
  std::pair<std::string, double> stage();

  // The stage's line: "TITLE [####......]  40%  0:02 elapsed, 0:03 left",
  // the bar left out without a terminal, the counts and estimate without a
  // total, the estimate before any progress. Seconds as M:SS or H:MM:SS.
  static std::string stageLine(const std::string &title, int done, int total, double elapsed, bool bar);
  static std::string clockText(double seconds);

private:
  using Clock = std::chrono::steady_clock;
  void message(int level, const char *text);
  void begin(const std::string &title);
  void show(bool force);
  void clearBar();
  double elapsed() const;

  const Options options_;
  std::mutex lock_;
  std::string title_;
  bool inStage_ = false;
  bool barShown_ = false;
  int shownTenth_ = -1;
  Clock::time_point stageStart_, lastDraw_;
  std::set<std::string> printed_;
  ScenePlaces places_;
  int suppressed_ = 0;
  int errors_ = 0, warnings_ = 0;
};

} // namespace TmkLumoCore
