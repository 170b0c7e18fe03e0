/* What the batch main of the test programs (gtest_main.cpp) and the runner
 * of their CTest tests (gtest_case.c) agree on. C, for the runner. */
#ifndef LUMO_TESTS_SUPPORT_GTEST_BATCH_H
#define LUMO_TESTS_SUPPORT_GTEST_BATCH_H

#include <stddef.h>

/* The last line of a case's result file: this prefix and the outcome. */
#define LUMO_CASE_OUTCOME "[lumo case] "
#define LUMO_CASE_PASSED "passed"
#define LUMO_CASE_FAILED "failed"
#define LUMO_CASE_SKIPPED "skipped"

/* Left in a batch's results folder when its process ended badly. */
#define LUMO_BATCH_ABNORMAL ".abnormal"

/* A case's result file is named after the case, with the slashes of
 * value-parameterised names turned to '@', which no case name has. */
static inline void lumo_case_file_name(const char* name, char* out, size_t size) {
  size_t i = 0;
  for (; name[i] != '\0' && i + 1 < size; i++) out[i] = name[i] == '/' ? '@' : name[i];
  out[i] = '\0';
}

#endif
