// The main of the test programs; one that needs its own calls
// LumoTest::initTests and LumoTest::runTests as this does.
#include "tests/support/gtest_run.h"

int main(int argc, char** argv) {
  LumoTest::initTests(&argc, argv);
  return LumoTest::runTests();
}
