// The procedural-shader kit: component registration, the shader reader's
// refusals, channel defaults, tweaks, per-channel counters and parallel
// evaluation of one instance.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <thread>

#include "standins/dtkit/dte_kit.h"
#include "tests/scenemodel/comma_locale.h"

namespace {

namespace fs = std::filesystem;

// Runs each test against a newly reset engine and a temporary folder of its own. SetUp writes a
// component file with five node kinds and registers its folder, which must happen before a shader
// that uses them is loaded. Tests then write shader text to a file, load it into an instance and
// read channels through the free function eval. The engine's registrations are shared by the whole
// process, so they are reset both before and after a test.
struct DteKitTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("dte_kit_" + std::to_string(::getpid()));
    fs::create_directories(dir / "comp");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // folder is registered.
    std::ofstream(dir / "comp" / "all.dtc") << "dtc 1\nnode constant\nnode tweak\nnode input\nnode checker\nnode mix\n";
    dte::resetEngineForTests();
    // If one of these fatal checks fails, the test body is skipped, but TearDown still runs and
    // removes the folder.
    ASSERT_TRUE(dte::initEngine());
    ASSERT_TRUE(dte::addComponentFolder((dir / "comp").string().c_str()));
  }
  void TearDown() override {
    dte::resetEngineForTests();
    fs::remove_all(dir);
  }
  std::string write(const std::string &name, const std::string &text) {
    const fs::path p = dir / name;
    // Binary mode writes line ends and zero bytes as given, and an existing file of that name is
    // replaced.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
};

dte::EvalInput inputFor(int channel) {
  dte::EvalInput in;
  // Word i holds i / 4, a value that a float represents exactly, so input(7) must give exactly
  // 1.75.
  for (int i = 0; i < 16; ++i) in.words[i] = 0.25f * float(i);
  in.setChannel(channel);
  return in;
}

std::array<float, 3> eval(const dte::DTE_Instance &inst, int channel, const dte::TweakValue *t = nullptr, int n = 0) {
  std::array<float, 3> out{};
  dte::EvalInput in = inputFor(channel);
  inst.Evaluate(in, t, n, out.data());
  return out;
}

TEST_F(DteKitTest, FolderWithoutComponentFileFailsAndUnregisteredKindDoesNotLoad) {
  fs::create_directories(dir / "empty");
  EXPECT_FALSE(dte::addComponentFolder((dir / "empty").string().c_str()));
  EXPECT_FALSE(dte::addComponentFolder((dir / "missing").string().c_str()));
  // Drops the five kinds that SetUp registered. Without this, mix would still be known and the
  // second shader would load.
  dte::resetEngineForTests();
  ASSERT_TRUE(dte::initEngine());
  fs::create_directories(dir / "few");
  std::ofstream(dir / "few" / "c.dtc") << "dtc 1\nnode constant\n";
  ASSERT_TRUE(dte::addComponentFolder((dir / "few").string().c_str()));
  dte::DTE_Instance inst(1);
  inst.Load(write("a.dsts", "dsts 1\nkind shader\nchannel 0 constant(1)\n").c_str());
  EXPECT_EQ(inst.status(), dte::statusShader);
  // The same instance has just loaded a good shader, so this also shows that a failed load
  // replaces the earlier status.
  inst.Load(write("b.dsts", "dsts 1\nkind shader\nchannel 0 mix(0, 1, 0.5)\n").c_str());
  EXPECT_EQ(inst.status(), dte::statusFailed);
}

TEST_F(DteKitTest, MalformedShadersLoadWithStatusZero) {
  // 300 nested calls with matching brackets: the text is well formed and only its depth is
  // refused.
  std::string deep = "dsts 1\nkind shader\nchannel 0 ";
  for (int i = 0; i < 300; ++i) deep += "mix(0, 1, ";
  deep += "1";
  for (int i = 0; i < 300; ++i) deep += ")";
  std::string manyTweaks = "dsts 1\nkind shader\n";
  for (int i = 0; i < 100; ++i) manyTweaks += "tweak t" + std::to_string(i) + " 1 0\n";
  // Each text has one fault. 1e99 is beyond the range of a float, and input(16) is one past the
  // last of the 16 words. The text with the zero byte gives its length, 32, because a string built
  // from the literal alone would end at that byte.
  const struct {
    const char *what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no header", "kind shader\nchannel 0 1\n"},
      {"wrong version", "dsts 2\nkind shader\n"},
      {"no kind", "dsts 1\nchannel 0 1\n"},
      {"truncated expression", "dsts 1\nkind shader\nchannel 0 mix(0, 1,"},
      {"unbalanced", "dsts 1\nkind shader\nchannel 0 constant(1))\n"},
      {"bad number", "dsts 1\nkind shader\nchannel 0 1.5x\n"},
      {"comma decimal", "dsts 1\nkind shader\nchannel 0 1,5\n"},
      {"infinite number", "dsts 1\nkind shader\nchannel 0 1e99\n"},
      {"channel out of range", "dsts 1\nkind shader\nchannel 32 1\n"},
      {"channel twice", "dsts 1\nkind shader\nchannel 3 1\nchannel 3 1\n"},
      {"unknown tweak", "dsts 1\nkind shader\nchannel 0 tweak(x)\n"},
      {"bad tweak code", "dsts 1\nkind shader\ntweak x 9 0\n"},
      {"colour tweak short", "dsts 1\nkind shader\ntweak x 5 1 2\n"},
      {"input past the block", "dsts 1\nkind shader\nchannel 0 input(16)\n"},
      {"unknown keyword", "dsts 1\nkind shader\nlayer 0\n"},
      {"nul byte", std::string("dsts 1\nkind shader\nchannel 0 1\0\n", 32)},
      {"oversized line", "dsts 1\nkind shader\nchannel 0 " + std::string(5000, '1') + "\n"},
      {"nesting past 256", deep},
      {"oversized tweak count", manyTweaks},
  };
  // One instance takes all the rows, so a refused file must also leave it fit for the next load.
  dte::DTE_Instance inst(1);
  for (const auto &c : cases) {
    inst.Load(write("bad.dsts", c.text).c_str());
    EXPECT_EQ(inst.status(), dte::statusFailed) << c.what;
    // A failed instance can still be evaluated, and its channel 0 reads 0.
    EXPECT_EQ(eval(inst, 0)[0], 0.0f) << c.what;
  }
  inst.Load((dir / "absent.dsts").string().c_str());
  EXPECT_EQ(inst.status(), dte::statusFailed);
  inst.Load("");
  EXPECT_EQ(inst.status(), dte::statusFailed);
}

TEST_F(DteKitTest, NestingOf256LoadsAndAnotherKindHasStatusTwo) {
  std::string deep = "dsts 1\nkind shader\nchannel 0 ";
  // 255 calls around one number make 256 levels. Each mix(0, x, 1) returns x, so the 0.5 in the
  // middle must come out unchanged.
  for (int i = 0; i < 255; ++i) deep += "mix(0, ";
  deep += "0.5";
  for (int i = 0; i < 255; ++i) deep += ", 1)";
  dte::DTE_Instance inst(1);
  inst.Load(write("deep.dsts", deep).c_str());
  EXPECT_EQ(inst.status(), dte::statusShader);
  EXPECT_EQ(eval(inst, 0)[0], 0.5f);
  inst.Load(write("tex.dsts", "dsts 1\nkind texture\n").c_str());
  EXPECT_EQ(inst.status(), dte::statusOtherKind);
}

TEST_F(DteKitTest, DefaultsExpressionsAndTweaks) {
  dte::DTE_Instance inst(1);
  // The text opens with a UTF-8 byte order mark and mixes both kinds of line end. The mark is a
  // literal of its own because the d of dsts is a hexadecimal digit and would be read as part of
  // the last escape.
  inst.Load(write("s.dsts", "\xEF\xBB\xBF"
                            "dsts 1\r\nkind shader\r\n# a comment\r\n"
                            "tweak amount 1 0.25\ntweak tint 5 0.1 0.2 0.3\ntweak count 2 3\ntweak label 4 x\n"
                            "channel 0 mix(tweak(tint), constant(1, 0, 0), tweak(amount))\n"
                            "channel 3 input(7)\nchannel 5 tweak(count)\n"
                            "channel 6 checker(1, constant(0.125), constant(0.75))\n").c_str());
  ASSERT_EQ(inst.status(), dte::statusShader);
  // The tag is the tweak's position in the file, counted from 0, and -1 means that there is none.
  // Type codes are those of the tweak lines, with 0 for an unknown name.
  EXPECT_EQ(inst.Tweak_AccessTag("amount"), 0);
  EXPECT_EQ(inst.Tweak_AccessTag("absent"), -1);
  EXPECT_EQ(inst.Tweak_Type("tint"), 5);
  EXPECT_EQ(inst.Tweak_Type("label"), 4);
  EXPECT_EQ(inst.Tweak_Type("absent"), 0);
  // 0.1 + (1 - 0.1) * 0.25 and so on.
  const auto c = eval(inst, 0);
  EXPECT_FLOAT_EQ(c[0], 0.325f);
  EXPECT_FLOAT_EQ(c[1], 0.15f);
  EXPECT_FLOAT_EQ(c[2], 0.225f);
  EXPECT_EQ(eval(inst, 3)[0], 1.75f);
  EXPECT_EQ(eval(inst, 5)[0], 3.0f);
  // Point (0, 0.25, 0.5): floor sums to 0, the even square.
  EXPECT_EQ(eval(inst, 6)[0], 0.125f);
  const float one = 1.0f;
  const int32_t seven = 7;
  // Each entry pairs a tag with the address of a value, which is why the two values are named
  // variables. Tag 0 is amount: at 1 the mix gives its second colour, whose red is 1. Tag 2 is
  // count, an integer.
  const dte::TweakValue list[] = {{0, &one}, {2, &seven}};
  EXPECT_EQ(eval(inst, 0, list, 2)[0], 1.0f);
  EXPECT_EQ(eval(inst, 5, list, 2)[0], 7.0f);
  // The shader sets none of these channels, so each must give its own default.
  const struct {
    int channel;
    float value;
  } defaults[] = {{21, 0.75f}, {22, 1.0f}, {9, 1.0f}, {16, 1.55f}, {13, 0.0f}, {31, 0.0f}};
  for (const auto &d : defaults) EXPECT_EQ(eval(inst, d.channel)[0], d.value) << d.channel;
  // Each evaluation adds one to its channel's count: channel 0 was read with and without the tweak
  // list, channel 21 once in the loop, and channel 1 not at all.
  EXPECT_EQ(inst.callCount(0), 2u);
  EXPECT_EQ(inst.callCount(21), 1u);
  EXPECT_EQ(inst.callCount(1), 0u);
}

TEST_F(DteKitTest, DecimalsReadTheSameUnderACommaLocale) {
  const std::string path = write("d.dsts", "dsts 1\nkind shader\ntweak g 1 0.375\nchannel 0 constant(0.5, 1.25, 2.5e-1)\n");
  dte::DTE_Instance plain(1), comma(1);
  plain.Load(path.c_str());
  UnderCommaLocale([&] {
    comma.Load(path.c_str());
    // UnderCommaLocale passes on the result of the call, so the lambda returns a value that nobody
    // reads.
    return 0;
  });
  ASSERT_EQ(comma.status(), dte::statusShader);
  EXPECT_EQ(eval(plain, 0), eval(comma, 0));
  // Equal results alone could both be wrong, so one decimal is also checked against its known
  // value.
  EXPECT_EQ(eval(comma, 0)[2], 0.25f);
}

TEST_F(DteKitTest, EightThreadsEvaluateOneInstanceAsOneDoes) {
  dte::DTE_Instance inst(8);
  inst.Load(write("c.dsts", "dsts 1\nkind shader\nchannel 0 checker(4, constant(1, 0, 0), mix(input(0), 1, 0.5))\n").c_str());
  ASSERT_EQ(inst.status(), dte::statusShader);
  constexpr int points = 512;
  // Handles every step-th point from first on and writes only the three floats of those points.
  // With a step of 8 and starts 0 to 7 the threads never write to the same element, so the output
  // needs no lock.
  auto run = [&](int first, int step, std::vector<float> &out) {
    for (int i = first; i < points; i += step) {
      dte::EvalInput in;
      in.words[0] = 0.01f * float(i);
      in.words[1] = 0.003f * float(i);
      in.setChannel(0);
      inst.Evaluate(in, nullptr, 0, &out[size_t(3 * i)]);
    }
  };
  std::vector<float> one(3 * points), many(3 * points);
  run(0, 1, one);
  std::vector<std::thread> threads;
  // A thread copies its arguments, so the shared output has to be passed by std::ref.
  for (int t = 0; t < 8; ++t) threads.emplace_back(run, t, 8, std::ref(many));
  for (auto &t : threads) t.join();
  // Compared exactly and not within a tolerance: the threads must give the same floats as the
  // single run.
  EXPECT_EQ(one, many);
  // The single run and the threads make 512 calls each, so the count must be 1024. An increment
  // lost between threads would leave it lower.
  EXPECT_EQ(inst.callCount(0), uint64_t(2 * points));
}

} // namespace
