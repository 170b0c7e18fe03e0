// The one-line form of messages about a scene and the closest-name choice.
#include "lumo/scene_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace LUtils;

namespace {

// A null part of the place is left out of the expected line, and so is a null or empty suggestion.
struct FormatCase {
  MessagePlace where;
  const char *text;
  const char *suggestion;
  const char *expected;
};

TEST(SceneMessage, PartsPresentOrLeftOut) {
  const std::vector<FormatCase> cases = {
      {{"scene.xml", 195, "LightOmnii", "4", nullptr}, "no such plug-in type", "LightOmni",
       "scene.xml:195: LightOmnii (instance 4): no such plug-in type; did you mean LightOmni?"},
      {{"a/s.xml", 12, "SettingsOutput", "1", "img_widht"}, "no such parameter", "img_width",
       "a/s.xml:12: SettingsOutput (instance 1), parameter img_widht: no such parameter; did you mean img_width?"},
      {{"s.xml", 0, nullptr, nullptr, nullptr}, "not well-formed (line 3, column 7)", nullptr,
       "s.xml: not well-formed (line 3, column 7)"},
      {{nullptr, 7, "BitmapBuffer", "BitmapBuffer@3", "file"}, "cannot open \"x.png\"", "",
       "BitmapBuffer (instance BitmapBuffer@3), parameter file: cannot open \"x.png\""},
      {{"", 0, nullptr, "9", nullptr}, "no such instance", nullptr, "instance 9: no such instance"},
      {{nullptr, 0, nullptr, nullptr, "ior"}, "refused", nullptr, "parameter ior: refused"},
      {{}, "bare text", nullptr, "bare text"},
      {{}, nullptr, nullptr, ""},
      // One line whatever the parts hold.
      {{"two\nlines.xml", 2, "Type\r", "1", "p\tq"}, "text\nmore", "x\x7fy",
       "two lines.xml:2: Type  (instance 1), parameter p q: text more; did you mean x y?"},
  };
  for (const FormatCase &c : cases) {
    EXPECT_EQ(sceneMessage(c.where, c.text, c.suggestion), c.expected);
    // Larger than the longest expected text, so nothing is cut here and the string and buffer
    // forms must agree.
    char buffer[256];
    const int n = formatSceneMessage(buffer, int(sizeof buffer), c.where, c.text, c.suggestion);
    EXPECT_EQ(n, int(std::strlen(c.expected)));
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(SceneMessage, ShortBuffersAreCutAndTheWholeLengthAnswered) {
  const MessagePlace where{"scene.xml", 195, "LightOmnii", "4", nullptr};
  const std::string whole = sceneMessage(where, "no such plug-in type", "LightOmni");
  // Size 1 has room for the terminator alone, whole.size() loses just the last character, and one
  // more fits the message exactly.
  for (int size : {1, 2, 10, int(whole.size()), int(whole.size()) + 1}) {
    // One byte more than the function is told of, filled with a marker that shows a write past the
    // end.
    std::vector<char> buffer(size_t(size) + 1, '#');
    EXPECT_EQ(formatSceneMessage(buffer.data(), size, where, "no such plug-in type", "LightOmni"), int(whole.size()));
    // A cut message keeps size - 1 characters and its terminator: size 10 leaves "scene.xml".
    EXPECT_EQ(std::string(buffer.data()), whole.substr(0, size_t(size - 1))) << size;
    EXPECT_EQ(buffer[size_t(size)], '#') << "written past the buffer of " << size;
  }
  // A null buffer of size 0 only measures, which lets a caller learn the length first.
  EXPECT_EQ(formatSceneMessage(nullptr, 0, where, "x"), int(sceneMessage(where, "x").size()));
}

// The expected value is an index into names, or -1 where none is close enough.
struct ClosestCase {
  const char *given;
  std::vector<const char *> names;
  int expected;
};

// The limit is a third of the given name's length, at least 1 and at most 3. "LightOmnii" has 10
// characters and may be 3 edits off; "Omni" may be 1 off, but needs 5 insertions to become
// "LightOmni".
TEST(ClosestName, WithinOneEditInThree) {
  const std::vector<const char *> lights = {"LightDirect", "LightOmni", "LightSpot", "LightSphere"};
  // A null entry is skipped yet keeps its place, so "nme" is still index 1.
  const std::vector<ClosestCase> cases = {
      {"LightOmnii", lights, 1},                                 // one inserted
      {"LigthOmni", lights, 1},                                  // two neighbours swapped
      {"lightomni", lights, 1},                                  // case alone
      {"LightSpto", lights, 2},                                  // swapped at the end
      {"LightSphear", lights, 3},                                // two replaced
      {"Omni", lights, -1},                                      // too far
      {"GeomSphere", lights, -1},                                // three in ten, but five edits away
      {"img_widht", {"img_width", "img_height", "img_file"}, 0},
      {"img_heigth", {"img_width", "img_height", "img_file"}, 1},
      {"ior", {"iors", "color", "ior2"}, 0},                     // the first of equally close
      {"x", {"y", "xx"}, 0},                                     // one edit even for one character
      {"ab", {"ba"}, 0},
      {"abc", {"xyz"}, -1},
      {"", {"a", "ab"}, 0},
      {"name", {nullptr, "nme"}, 1},
      {"name", {}, -1},
      {"Color", {"colour", "Colr", "color"}, 2},                 // exact but for case beats one edit
  };
  for (const ClosestCase &c : cases)
    EXPECT_EQ(closestName(c.given, c.names.data(), int(c.names.size())), c.expected) << c.given;
  EXPECT_EQ(closestName(nullptr, lights.data(), int(lights.size())), -1);
  EXPECT_EQ(closestName("a", nullptr, 3), -1);
}

// The whole table of the optimal string alignment distance, case folded.
int referenceDistance(std::string a, std::string b) {
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char &c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char &c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
  // d[i][j] is the distance between the first i characters of a and the first j of b; the extra
  // row and column stand for empty prefixes.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = int(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = int(j);
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      // The three choices are dropping a character of a, inserting one of b, and replacing, which
      // is free where the characters match.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Swapped neighbours cost one edit: "ab" to "ba" takes d[0][0] + 1 = 1, where two
      // replacements would cost 2. The bounds on i and j keep the indices from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

TEST(ClosestName, AgreesWithTheWholeTable) {
  // A fixed seed repeats the same words on every run, so a failure can be reproduced.
  std::mt19937 random(93);
  auto word = [&random] {
    // Lengths run from 0 to 12 over a tiny alphabet with both cases, so that close pairs, swaps
    // and case differences come up often.
    std::string s(random() % 13, ' ');
    for (char &c : s) c = "abAB_"[random() % 5];
    return s;
  };
  for (int n = 0; n < 3000; ++n) {
    const std::string given = word(), name = word();
    // Length 0 gives 1, length 7 gives 2, and length 12 gives 4, held to 3.
    const int limit = int(std::clamp<size_t>(given.size() / 3, 1, 3));
    const char *names[] = {name.c_str()};
    // With a single name the answer is 0 exactly when it lies within the limit, so the two sides
    // must agree both ways.
    EXPECT_EQ(closestName(given.c_str(), names, 1) == 0, referenceDistance(given, name) <= limit)
        << '"' << given << "\" \"" << name << '"';
  }
}

TEST(ClosestName, AHugeNameIsComparedByLengthFirst) {
  const std::string huge(1 << 16, 'L');
  // The second name points into huge and is two characters shorter, so it is 2 edits away and
  // within the limit of 3; huge must outlive the list.
  const std::vector<const char *> names = {"LightOmni", huge.c_str() + 2};
  EXPECT_EQ(closestName(huge.c_str(), names.data(), 2), 1);
  // The lengths differ by 65,525, already far past the limit of 3 before any character is
  // compared.
  EXPECT_EQ(closestName("LightOmni", names.data() + 1, 1), -1);
}

} // namespace
