// The environment operation: slot choice by ray flags and the multiplier on
// every slot, textured or not.
#include <gtest/gtest.h>

#include "lumo/lumo_context.h"
#include "lumo/sequence_environment.h"

using LUtils::AColor;
using LUtils::Color;
using LUtils::LumoContext;
using TmkLumoCore::KelSequenceDataEnvironment;

namespace {

// A texture that answers one colour and remembers the context it was asked with.
class FlatTexture : public LUtils::TextureInterface {
public:
  explicit FlatTexture(AColor c) : colour(c) {}
  AColor getTexColor(const LumoContext &rc) override {
    // Only the address is kept, so it may be compared but not relied on after the caller's context
    // is gone.
    asked = &rc;
    return colour;
  }
  void getTexColorBounds(AColor &min, AColor &max) override { min = max = colour; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }

  AColor colour;
  const LumoContext *asked = nullptr;
};

// The checks are not fatal, so a loop over cases goes on; the flags in the message tell which case
// failed.
void ExpectColor(const Color &got, const Color &want, int flags) {
  EXPECT_FLOAT_EQ(got.r, want.r) << "flags " << flags;
  EXPECT_FLOAT_EQ(got.g, want.g) << "flags " << flags;
  EXPECT_FLOAT_EQ(got.b, want.b) << "flags " << flags;
}

} // namespace

// When several bits are set, 0x10 wins over 0x2, and 0x2 over 0x4. Other bits do not count: 0x9002
// still picks slot 2, and 0x1 | 0x8 falls back to slot 0. The multipliers keep their defaults,
// which must therefore leave a colour unchanged.
TEST(SequenceEnvironment, RayFlagsPickTheSlot) {
  KelSequenceDataEnvironment env;
  const Color colours[4] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 0)};
  for (int i = 0; i < 4; ++i) env.slots[i].color = colours[i];
  struct Case {
    int flags;
    int slot;
  } cases[] = {{0, 0},         {0x10, 1},       {0x2, 2},       {0x4, 3},    {0x10 | 0x2, 1},
               {0x2 | 0x4, 2}, {0x10 | 0x4, 1}, {0x1 | 0x8, 0}, {0x9002, 2}, {0x8004, 3}};
  for (const Case &c : cases) {
    LumoContext rc;
    rc.rayFlags = c.flags;
    ExpectColor(env.computeEnvironment(rc), colours[c.slot], c.flags);
  }
}

TEST(SequenceEnvironment, EverySlotIsMultiplied) {
  KelSequenceDataEnvironment env;
  env.slots[KelSequenceDataEnvironment::GI].color = Color(0.2f, 0.4f, 0.6f);
  env.slots[KelSequenceDataEnvironment::GI].multiplier = 2.0f;
  FlatTexture texture(AColor(0.5f, 0.25f, 1.0f, 0.5f));
  env.slots[KelSequenceDataEnvironment::Reflection].texture = &texture;
  // Must not show in the result: a texture replaces the slot's colour, so red is 0.5 * 3 = 1.5 and
  // not 27. The texture's alpha of 0.5 does not scale it either.
  env.slots[KelSequenceDataEnvironment::Reflection].color = Color(9, 9, 9);
  env.slots[KelSequenceDataEnvironment::Reflection].multiplier = 3.0f;

  LumoContext gi;
  gi.rayFlags = 0x10;
  ExpectColor(env.computeEnvironment(gi), Color(0.4f, 0.8f, 1.2f), gi.rayFlags);
  LumoContext reflection;
  reflection.rayFlags = 0x2;
  ExpectColor(env.computeEnvironment(reflection), Color(1.5f, 0.75f, 3.0f), reflection.rayFlags);
  // The texture must be asked with the caller's own context, not with a copy.
  EXPECT_EQ(texture.asked, &reflection);

  // Asked through the base type, as code that knows only the interface would do it.
  LUtils::SequenceDataBgMap &base = env;
  EXPECT_EQ(base.getInterfaceID(), LUtils::EXT_KEL_SEQUENCE_ENV);
  EXPECT_EQ(LUtils::EXT_KEL_SEQUENCE_ENV, 200701291038ull);
  EXPECT_STREQ(base.getInterfaceName(), "EXT_KEL_SEQUENCE_ENV");
}
