// A plug-in library built with the exported environment operation answers as
// the front end's own sequence data does, slot by slot and flag by flag.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "frontend/renderer/sequence_data.h"
#include "tests/support/build_paths.h"

using namespace LUtils;

namespace {

// The operation as the library exports it: the object first, then the context.
using ExportedEnvironment = Color (*)(const TmkLumoCore::KelSequenceDataEnvironment *, const LumoContext &);
constexpr const char *kSymbol =
    "_ZNK11TmkLumoCore26KelSequenceDataEnvironment18computeEnvironmentERKN6LUtils11LumoContextE";

} // namespace

TEST(ExportedEnvironment, AnswersLikeTheFrontEnd) {
  void *lib = dlopen(LumoTest::inBuild(ENVIRONMENT_FIXTURE).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(lib) << dlerror();
  auto exported = reinterpret_cast<ExportedEnvironment>(dlsym(lib, kSymbol));
  ASSERT_TRUE(exported);

  TmkLumoCore::SequenceData sd(nullptr);
  const EnvironmentSlot slots[4] = {{Color(0.2f, 0.4f, 0.6f), nullptr, 2.0f},
                                    {Color(1.0f, 0.5f, 0.25f), nullptr, 0.5f},
                                    {Color(0.0f, 1.0f, 0.0f), nullptr, 3.0f},
                                    {Color(0.1f, 0.1f, 0.9f), nullptr, 1.0f}};
  for (int i = 0; i < 4; ++i) sd.slots[i] = slots[i];
  const TmkLumoCore::KelSequenceDataEnvironment &env = sd;
  for (int flags : {0, 0x2, 0x4, 0x10, 0x12, 0x6, 0x8000}) {
    LumoContext rc;
    rc.rayFlags = flags;
    const Color mine = env.computeEnvironment(rc), theirs = exported(&env, rc);
    EXPECT_EQ(mine.r, theirs.r) << flags;
    EXPECT_EQ(mine.g, theirs.g) << flags;
    EXPECT_EQ(mine.b, theirs.b) << flags;
  }
  LumoContext plain;
  const Color bg = exported(&env, plain);
  EXPECT_FLOAT_EQ(bg.r, 0.4f);
  EXPECT_FLOAT_EQ(bg.g, 0.8f);
  EXPECT_FLOAT_EQ(bg.b, 1.2f);
  dlclose(lib);
}
