// The engine's process-wide camera and timing values: their starting values,
// the refresh interval's floor, and the camera read and written as one unit
// by several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plugins/rtengine/RTEngine/rt_engine_state.h"

using namespace LUtils;

namespace {

TEST(RTEngineState, StartsWithTheLibraryCameraAndTiming) {
  const RTCamera c = RTEngineState::instance().camera();
  EXPECT_EQ(c.eye, Vector(0.0f, -500.0f, 30.0f));
  EXPECT_EQ(c.target, Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(c.up, Vector(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(RTEngineState::instance().pollDelay(), 33);
  EXPECT_EQ(RTEngineState::instance().refreshInterval(), 100u);
  EXPECT_EQ(RTEngineState::instance().moveSpeed(), 1.0f);
}

TEST(RTEngineState, RefreshIntervalNeverBelowTen) {
  RTEngineState &s = RTEngineState::instance();
  const struct { uint32_t set, got; } cases[] = {{0, 10}, {9, 10}, {10, 10}, {11, 11}, {250, 250}};
  for (const auto &c : cases) {
    s.setRefreshInterval(c.set);
    EXPECT_EQ(s.refreshInterval(), c.got) << c.set;
  }
  s.setRefreshInterval(100);
}

// Writers set cameras whose nine values are all one number; readers must
// never see a mixture of two cameras. Run in the sanitizer tree as well.
TEST(RTEngineState, CameraIsCopiedAsOneUnitAcrossEightThreads) {
  RTEngineState &s = RTEngineState::instance();
  const RTCamera saved = s.camera();
  RTCamera start;
  start.eye = start.target = start.up = Vector(-1.0f, -1.0f, -1.0f);
  s.setCamera(start);
  std::atomic<int> mixed{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w)
    threads.emplace_back([&, w] {
      for (int i = 0; i < 2000; ++i) {
        const float v = float(w * 10000 + i);
        RTCamera c;
        c.eye = c.target = c.up = Vector(v, v, v);
        s.setCamera(c);
        s.setRefreshInterval(uint32_t(i));
        s.setMoveSpeed(v);
      }
    });
  for (int r = 0; r < 4; ++r)
    threads.emplace_back([&] {
      while (!stop.load()) {
        const RTCamera c = s.camera();
        const float v = c.eye.x;
        for (const Vector *p : {&c.eye, &c.target, &c.up})
          if (p->x != v || p->y != v || p->z != v) mixed++;
        if (s.refreshInterval() < RTEngineState::kMinRefreshInterval) mixed++;
      }
    });
  for (int w = 0; w < 4; ++w) threads[size_t(w)].join();
  stop.store(true);
  for (size_t r = 4; r < threads.size(); ++r) threads[r].join();
  EXPECT_EQ(mixed.load(), 0);
  s.setCamera(saved);
  s.setRefreshInterval(100);
  s.setMoveSpeed(1.0f);
}

} // namespace
