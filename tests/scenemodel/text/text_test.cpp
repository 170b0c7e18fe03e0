// Text conversions, buffer copies and system texts.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "scenemodel/text/char_buffers.h"
#include "scenemodel/text/system_text.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/values/color_compare.h"
#include "scenemodel/values/float_functions.h"

using namespace TmkLumoCore;

// Each input is decoded as UTF-8 if it is valid as a whole, and otherwise byte by byte as
// Windows-1252. So ED A0 80, a surrogate in UTF-8 form, gives the three characters U+00ED, U+00A0
// and U+20AC.
TEST(Text, Utf8OrAnsiToWide) {
  struct Case {
    const char *what;
    std::string in;
    std::wstring out;
  };
  // The case with the zero passes its length of 5 explicitly. Without it the string would be built
  // as plain "ab" and the bytes after the zero would not be tested.
  const std::vector<Case> cases = {
      {"utf-8 e-acute", "\xC3\xA9", L"\u00e9"},
      {"lone E9 falls back", "\xE9", L"\u00e9"},
      {"empty", "", L""},
      {"cut at zero", std::string("ab\0\xC3\xA9", 5), L"ab"},
      {"overlong slash is not utf-8", "\xC0\xAF", L"\u00c0\u00af"},
      {"encoded surrogate is not utf-8", "\xED\xA0\x80", L"\u00ed\u00a0\u20ac"},
      {"above U+10FFFF is not utf-8", "\xF4\x90\x80\x80", L"\u00f4\u0090\u20ac\u20ac"},
      {"four-byte utf-8", "\xF0\x90\x80\xA6", L"\U00010026"},
      {"euro sign in cp1252", "\x80", L"\u20ac"},
  };
  for (const Case &c : cases) EXPECT_EQ(Utf8OrAnsiToWide(c.in), c.out) << c.what;
  // The old text shows that the result replaces the content of the output string and is not
  // appended to it.
  std::wstring out = L"old";
  ToWideString("x", out);
  EXPECT_EQ(out, L"x");
}

TEST(Text, WideToUtf8) {
  struct Case {
    const char *what;
    std::wstring in;
    std::string out;
  };
  // One character that cannot be encoded empties the whole result: the "a" after the lone
  // surrogate is lost too. The value 0x110000 needs a 32-bit wchar_t; in 16 bits it would become
  // 0.
  const std::vector<Case> cases = {
      {"euro", L"\u20ac", "\xE2\x82\xAC"},
      {"non-BMP", L"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone surrogate", std::wstring(1, wchar_t(0xD800)) + L"a", ""},
      {"beyond unicode", std::wstring(1, wchar_t(0x110000)), ""},
      {"empty", L"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(WideToUtf8(c.in), c.out) << c.what;
}

TEST(Text, AnsiAndAsciiForms) {
  struct Case {
    std::wstring in;
    bool canAnsi, plain;
    std::string ansi, ascii;
  };
  // The two flags part ways for U+00E4 and U+20AC, which have a Windows-1252 byte but are not
  // ASCII. U+4E2D has neither form and becomes one underscore in both outputs.
  const std::vector<Case> cases = {
      {L"", true, true, "", ""},
      {L"abc", true, true, "abc", "abc"},
      {L"\u00e4", true, false, "\xE4", "_"},
      {L"\u20ac", true, false, "\x80", "_"},
      {L"\u4e2d", false, false, "_", "_"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CanEncodeAnsi(c.in), c.canAnsi);
    EXPECT_EQ(IsPlainAscii(c.in), c.plain);
    EXPECT_EQ(WideToAnsi(c.in), c.ansi);
    EXPECT_EQ(ToPlainAscii(c.in), c.ascii);
  }
  EXPECT_EQ(WideToAnsi(std::string("\xC3\xA9")), "\xE9"); // narrow forms decode first
  EXPECT_FALSE(IsPlainAscii(std::string("\xC3\xA4")));
  std::string replaced;
  // The literal is split because b is a hex digit: written together, the escape would take it in
  // as part of the number. The result is false when a character had to be replaced, yet the output
  // is still filled.
  EXPECT_FALSE(ReplaceNonAscii("a\xFF"
                               "b",
                               replaced));
  EXPECT_EQ(replaced, "a_b");
}

TEST(Text, DigitsAndCaseFolding) {
  EXPECT_TRUE(IsDigitChar(L'7'));
  EXPECT_FALSE(IsDigitChar(L'\u0663')); // Arabic-Indic three
  struct Case {
    std::wstring a, b;
    int sign;
  };
  const std::vector<Case> cases = {
      {L"Wood", L"wOOD", 0}, {L"a", L"B", -1},           {L"b", L"A", 1},
      {L"ab", L"a", 1},      {L"\u00c4", L"\u00e4", -1}, // non-ASCII letters are not folded
  };
  for (const Case &c : cases) {
    const int r = CompareNoCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, so that the test fixes the order but not the size of the
    // number. A result of -32 gives 0 - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST(CharBuffers, BoundedTerminatedAndReportingTruncation) {
  // Room for three characters and the terminator: "abc" fits exactly, while "abcd" is cut to "abc"
  // and reported as false.
  char narrow[4];
  EXPECT_TRUE(CopyToCharBuffer("abc", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "abc");
  EXPECT_FALSE(CopyToCharBuffer("abcd", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "abc");
  // With size 0 there is no room even for a terminator, so the copy has to report failure.
  EXPECT_FALSE(CopyToCharBuffer("a", narrow, 0));

  // U+00E9 takes two bytes: a cut never splits them.
  EXPECT_FALSE(WideToCharBuffer(L"ab\u00e9", narrow, sizeof narrow));
  // The full text needs 2 + 2 + 1 = 5 bytes and there are 4. One byte of the last character would
  // still fit, but the character is dropped whole. The next call needs 1 + 2 + 1 = 4 and succeeds.
  EXPECT_STREQ(narrow, "ab");
  EXPECT_TRUE(WideToCharBuffer(L"a\u00e9", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "a\xC3\xA9");

  wchar_t wide[3];
  // The size of a wide buffer is counted in characters, so it is 3 here and not sizeof.
  EXPECT_TRUE(CopyToWideBuffer(L"xy", wide, 3));
  EXPECT_EQ(std::wstring(wide), L"xy");
  EXPECT_FALSE(CopyToWideBuffer(L"xyz", wide, 3));
  EXPECT_EQ(std::wstring(wide), L"xy");

  // Two UTF-8 bytes decode to one character, padded with zeros.
  wchar_t decoded[4] = {L'q', L'q', L'q', L'q'};
  EXPECT_TRUE(DecodeToWideBuffer("\xC3\xA9", decoded, 4));
  EXPECT_EQ(decoded[0], L'\u00e9');
  EXPECT_EQ(decoded[1], L'\0');
  EXPECT_EQ(decoded[2], L'\0');
  // The padding stops before this slot: the zeros do not run to the end of the buffer, and what
  // the caller had there stays.
  EXPECT_EQ(decoded[3], L'q');
  EXPECT_FALSE(DecodeToWideBuffer("abcd", decoded, 4));
  EXPECT_EQ(std::wstring(decoded), L"abc");

  wchar_t fixed[4] = {L'q', L'q', L'q', L'q'};
  // The count is the width of a fixed field. Shorter text is filled up with zeros, and longer text
  // takes all four slots and leaves no terminator.
  CopyWideChars(fixed, L"ab", 4);
  EXPECT_EQ(fixed[1], L'b');
  EXPECT_EQ(fixed[3], L'\0');
  CopyWideChars(fixed, L"wxyz!", 4);
  // The length is given because the field has no terminator now; without it the constructor would
  // read past the array.
  EXPECT_EQ(std::wstring(fixed, 4), L"wxyz");
}

TEST(SystemText, MessagesComeFromTheSystem) {
  // The expected text is taken from strerror and not spelled out, because its wording depends on
  // the platform.
  EXPECT_EQ(FormatSystemMessage(ENOENT), Utf8OrAnsiToWide(std::strerror(ENOENT)));
  errno = EACCES;
  EXPECT_EQ(LastErrorMessage(), Utf8OrAnsiToWide(std::strerror(EACCES)));
  EXPECT_TRUE(EmptyWideString().empty());
}

TEST(SmallValues, ColorsAndTrigonometry) {
  EXPECT_TRUE(ColorsEqual(LUtils::Color(1, 2, 3), LUtils::Color(1, 2, 3)));
  // A change of 0.0001 in one channel already counts as a difference.
  EXPECT_TRUE(ColorsDiffer(LUtils::Color(1, 2, 3), LUtils::Color(1, 2, 3.0001f)));
  EXPECT_NE(LUtils::AColor(1, 2, 3, 0.5f), LUtils::AColor(1, 2, 3, 1));
  LUtils::Vector v(4, 5, 6);
  *FloatAt(v, 2) = 9;
  EXPECT_EQ(v.z, 9);
  // The cosine is expected to be computed in double and then narrowed. The comparison is exact, so
  // a single-precision cosine that differs in its last bit would fail.
  EXPECT_EQ(CosF(1.0f), static_cast<float>(std::cos(1.0)));
  EXPECT_EQ(SinF(1.0f), static_cast<float>(std::sin(1.0)));
}
