// How every test program runs its cases (gtest_run.h). Run as usual it is as
// GoogleTest's own main. Given --lumo_batch=<folder>, it runs the cases that
// <folder>/cases names, one a line, in this one process, and leaves each
// case's output and outcome in a file of its own under <folder>/results,
// which that case's CTest test reads (gtest_case.c). Starting a test program
// costs far more than most of its cases, the more so under the sanitizers, so
// a test program starts once for a batch of its cases instead of once for each.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/gtest_batch.h"
#include "tests/support/gtest_run.h"

namespace {

// Sends what a case prints, GoogleTest's reports of its failures among it,
// to the case's result file, and ends the file with the case's outcome.
class CaseResultWriter : public testing::EmptyTestEventListener {
public:
  explicit CaseResultWriter(std::string results) : results_(std::move(results)) {}

  void OnTestStart(const testing::TestInfo& info) override {
    char file[1024];
    lumo_case_file_name(fullName(info).c_str(), file, sizeof file);
    path_ = results_ + "/" + file;
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = ::open((path_ + ".part").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::fprintf(stderr, "cannot write %s.part: %s\n", path_.c_str(), std::strerror(errno));
      return;
    }
    savedOut_ = ::dup(1);
    savedErr_ = ::dup(2);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    if (savedOut_ < 0) return;
    const testing::TestResult& result = *info.result();
    const char* outcome = result.Failed()    ? LUMO_CASE_FAILED
                          : result.Skipped() ? LUMO_CASE_SKIPPED
                                             : LUMO_CASE_PASSED;
    std::fprintf(stdout, "\n" LUMO_CASE_OUTCOME "%s %lld ms\n", outcome,
                 static_cast<long long>(result.elapsed_time()));
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut_, 1);
    ::dup2(savedErr_, 2);
    ::close(savedOut_);
    ::close(savedErr_);
    savedOut_ = savedErr_ = -1;
    // Renamed only once complete: a case that brings the process down leaves
    // no result, and its test runs it on its own.
    std::rename((path_ + ".part").c_str(), path_.c_str());
  }

private:
  static std::string fullName(const testing::TestInfo& info) {
    return std::string(info.test_suite_name()) + "." + info.name();
  }

  std::string results_;
  std::string path_;
  int savedOut_ = -1;
  int savedErr_ = -1;
};

// Takes --lumo_batch=<folder> out of the arguments.
std::string takeBatchFolder(int& argc, char** argv) {
  static const char kFlag[] = "--lumo_batch=";
  std::string folder;
  int kept = 1;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
      folder = argv[i] + sizeof kFlag - 1;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return folder;
}

std::string batchFolder;

} // namespace

namespace LumoTest {

void initTests(int* argc, char** argv) {
  batchFolder = takeBatchFolder(*argc, argv);
  testing::InitGoogleTest(argc, argv);
}

int runTests() {
  if (batchFolder.empty()) return RUN_ALL_TESTS();
  std::ifstream list(batchFolder + "/cases");
  std::string filter, line;
  while (std::getline(list, line))
    if (!line.empty()) filter += (filter.empty() ? "" : ":") + line;
  if (filter.empty()) {
    std::fprintf(stderr, "no cases in %s/cases\n", batchFolder.c_str());
    return 1;
  }
  GTEST_FLAG_SET(filter, filter);
  testing::UnitTest::GetInstance()->listeners().Append(new CaseResultWriter(batchFolder + "/results"));
  // A failed case is reported by its own test; the batch fails only when it
  // cannot run, or when the process ends badly (a crash, a leak found at
  // exit), which makes every case of the batch run again on its own.
  const int failedCases = RUN_ALL_TESTS();
  static_cast<void>(failedCases);
  return 0;
}

} // namespace LumoTest

