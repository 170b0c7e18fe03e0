// How the test programs run their cases: all that GoogleTest's flags ask for
// or, given --lumo_batch=<folder>, a batch of them in this one process, each
// case's output and outcome left in a file for its CTest test
// (cmake/LumoGtestDiscover.cmake, gtest_case.c).
#pragma once

namespace LumoTest {

// Takes the batch's and GoogleTest's arguments, as testing::InitGoogleTest.
void initTests(int* argc, char** argv);
// Runs the cases; in a batch, returns 0 unless the batch cannot run.
int runTests();

} // namespace LumoTest
