/* Runs the CTest tests of a GoogleTest program whose cases run in batches
 * (cmake/LumoGtestDiscover.cmake). A batch's test runs the program once for
 * its cases; each case's own test then reports what its batch left for it.
 * A case without a result it can trust, because its batch ended badly, did
 * not run, or ran an older program, is run on its own, as it would be
 * without batches. Small, C and unsanitised, since it starts once a case.
 *
 *   lumo_gtest_case batch <folder> <program> [arguments...]
 *   lumo_gtest_case case <folder> <case> <program> [arguments...]
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/gtest_batch.h"

enum { kPathSize = 4096 };

/* A path that does not fit is no path of ours: the run ends, not a cut file name. */
static void joinPath(char* out, const char* folder, const char* name) {
  const int n = snprintf(out, kPathSize, "%s/%s", folder, name);
  if (n < 0 || n >= kPathSize) {
    fprintf(stderr, "path too long: %s/%s\n", folder, name);
    exit(2);
  }
}

/* argv of the program: its arguments, up to two more, then a null. */
static char** programArguments(char** args, int count, const char* extra1, const char* extra2) {
  char** out = calloc((size_t)count + 3, sizeof *out);
  if (out == NULL) return NULL;
  int n = 0;
  for (int i = 0; i < count; i++) out[n++] = args[i];
  if (extra1 != NULL) out[n++] = (char*)extra1;
  if (extra2 != NULL) out[n++] = (char*)extra2;
  out[n] = NULL;
  return out;
}

/* Empties (or makes) a batch's results folder. */
static int clearResults(const char* results) {
  if (mkdir(results, 0755) != 0 && errno != EEXIST) return -1;
  DIR* dir = opendir(results);
  if (dir == NULL) return -1;
  struct dirent* entry;
  char path[kPathSize];
  while ((entry = readdir(dir)) != NULL) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    joinPath(path, results, entry->d_name);
    unlink(path);
  }
  closedir(dir);
  return 0;
}

static int runBatch(const char* folder, char** program, int count) {
  char results[kPathSize], flag[kPathSize + 16];
  joinPath(results, folder, "results");
  if (clearResults(results) != 0) {
    fprintf(stderr, "cannot clear %s: %s\n", results, strerror(errno));
    return 1;
  }
  snprintf(flag, sizeof flag, "--lumo_batch=%s", folder);
  char** argv = programArguments(program, count, flag, NULL);
  fflush(stdout);
  const pid_t child = argv == NULL ? -1 : fork();
  if (child < 0) {
    fprintf(stderr, "cannot start %s: %s\n", program[0], strerror(errno));
    return 1;
  }
  if (child == 0) {
    execv(argv[0], argv);
    fprintf(stderr, "cannot run %s: %s\n", argv[0], strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return 1;
  free(argv);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  /* A crash, or an error found at exit (a leak), belongs to no one case: every
   * case of the batch runs again on its own, and those to blame fail there. */
  char marker[kPathSize];
  joinPath(marker, results, LUMO_BATCH_ABNORMAL);
  FILE* f = fopen(marker, "w");
  if (f != NULL) fclose(f);
  if (WIFSIGNALED(status))
    printf("[lumo batch] the program died of signal %d; its cases run on their own\n", WTERMSIG(status));
  else
    printf("[lumo batch] the program exited with %d; its cases run on their own\n", WEXITSTATUS(status));
  return 0;
}

/* Reads a whole file; NULL if it cannot. */
static char* readFile(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  size_t capacity = 1 << 14, used = 0;
  char* data = malloc(capacity + 1);
  size_t got;
  while (data != NULL && (got = fread(data + used, 1, capacity - used, f)) > 0) {
    used += got;
    if (used == capacity) {
      char* grown = realloc(data, 2 * capacity + 1);
      if (grown == NULL) free(data);
      data = grown;
      capacity *= 2;
    }
  }
  fclose(f);
  if (data != NULL) data[used] = '\0';
  *size = used;
  return data;
}

static int newer(const struct stat* a, const struct stat* b) {
  if (a->st_mtim.tv_sec != b->st_mtim.tv_sec) return a->st_mtim.tv_sec > b->st_mtim.tv_sec;
  return a->st_mtim.tv_nsec > b->st_mtim.tv_nsec;
}

/* Reports the case's result from its batch; returns -1, with the reason, when
 * there is none to trust. */
static int reportCase(const char* folder, const char* name, const char* program, const char** why) {
  char results[kPathSize], path[kPathSize], file[1024];
  joinPath(results, folder, "results");
  joinPath(path, results, LUMO_BATCH_ABNORMAL);
  struct stat programStat, resultStat;
  if (access(path, F_OK) == 0) {
    *why = "its batch ended badly";
    return -1;
  }
  lumo_case_file_name(name, file, sizeof file);
  joinPath(path, results, file);
  if (stat(path, &resultStat) != 0) {
    *why = "its batch left no result";
    return -1;
  }
  if (stat(program, &programStat) == 0 && newer(&programStat, &resultStat)) {
    *why = "the program is newer than its batch's result";
    return -1;
  }
  size_t size = 0;
  char* text = readFile(path, &size);
  if (text == NULL) {
    *why = "its result cannot be read";
    return -1;
  }
  while (size > 0 && text[size - 1] == '\n') text[--size] = '\0';
  char* last = strrchr(text, '\n');
  last = last == NULL ? text : last + 1;
  const size_t prefix = strlen(LUMO_CASE_OUTCOME);
  int code = -1;
  const char* outcome = last + prefix;
  if (strncmp(last, LUMO_CASE_OUTCOME, prefix) != 0) {
    *why = "its result has no outcome";
  } else {
    *last = '\0';
    printf("[ RUN      ] %s\n", name);
    fputs(text, stdout);
    if (strncmp(outcome, LUMO_CASE_PASSED, strlen(LUMO_CASE_PASSED)) == 0) {
      printf("[       OK ] %s (%s)\n", name, outcome + strlen(LUMO_CASE_PASSED) + 1);
      code = 0;
    } else if (strncmp(outcome, LUMO_CASE_SKIPPED, strlen(LUMO_CASE_SKIPPED)) == 0) {
      printf("[  SKIPPED ] %s\n", name);
      code = 0;
    } else {
      printf("[  FAILED  ] %s\n", name);
      code = 1;
    }
  }
  free(text);
  return code;
}

static int runCase(const char* folder, const char* name, char** program, int count) {
  const char* why = "";
  const int code = reportCase(folder, name, program[0], &why);
  if (code >= 0) return code;
  char filter[2048];
  snprintf(filter, sizeof filter, "--gtest_filter=%s", name);
  char** argv = programArguments(program, count, filter, "--gtest_also_run_disabled_tests");
  printf("[lumo case] %s runs on its own: %s\n", name, why);
  fflush(stdout);
  if (argv != NULL) execv(argv[0], argv);
  fprintf(stderr, "cannot run %s: %s\n", program[0], strerror(errno));
  return 127;
}

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "batch") == 0) return runBatch(argv[2], argv + 3, argc - 3);
  if (argc >= 5 && strcmp(argv[1], "case") == 0) return runCase(argv[2], argv[3], argv + 4, argc - 4);
  fprintf(stderr,
          "usage: %s batch <folder> <program> [arguments...]\n"
          "       %s case <folder> <case> <program> [arguments...]\n",
          argv[0], argv[0]);
  return 2;
}
