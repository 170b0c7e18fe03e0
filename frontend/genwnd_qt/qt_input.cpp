// Key, button and modifier translation for the Qt back end; the codes are the
// wxWidgets key codes of the same keys.
#include "frontend/genwnd_qt/qt_input.h"

#include <cstddef>

namespace {

constexpr int32_t kKeypadModifier = 0x20000000;
constexpr int32_t kShiftModifier = 0x02000000;
constexpr int32_t kControlModifier = 0x04000000;

struct KeyRow {
  int32_t qtKey;
  int32_t code;
  int32_t keypadCode;
};

const KeyRow kPrintableKeys[] = {
    {0x20, 32, 32},   // space
    {0x2B, 337, 392}, // plus
    {0x2D, 339, 394}, // minus
    {0xD7, 336, 391}, // multiply sign
    {0xF7, 341, 396}, // division sign
};

const KeyRow kSpecialKeys[] = {
    {0x01000001, 9, 9},     // tab
    {0x01000003, 8, 8},     // backspace
    {0x01000004, 13, 13},   // return
    {0x01000007, 127, 127}, // delete
    {0x01000010, 315, 377}, // home
    {0x01000011, 314, 386}, // end
    {0x01000012, 316, 378}, // left
    {0x01000013, 317, 379}, // up
    {0x01000014, 318, 380}, // right
    {0x01000015, 319, 381}, // down
    {0x01000016, 312, 383}, // page up
    {0x01000017, 313, 385}, // page down
    {0x01000020, 306, 306}, // shift
    {0x01000021, 308, 308}, // control
    {0x01000023, 307, 307}, // alt
};

template <std::size_t N> bool lookUp(const KeyRow (&rows)[N], int32_t qtKey, int32_t *code, int32_t modifiers) {
  for (const KeyRow &row : rows) {
    if (row.qtKey != qtKey) continue;
    *code = (modifiers & kKeypadModifier) ? row.keypadCode : row.code;
    return true;
  }
  return false;
}

} // namespace

bool translateQtKey(int32_t qtKey, int32_t *code, int32_t modifiers) {
  if (qtKey == 0x01000000) { // escape
    *code = 27;
    return true;
  }
  if (qtKey < 0x01000000) {
    return qtKey >= 0x20 && qtKey <= 0xF7 && lookUp(kPrintableKeys, qtKey, code, modifiers);
  }
  return qtKey <= 0x01000023 && lookUp(kSpecialKeys, qtKey, code, modifiers);
}

MouseModifiers translateQtModifiers(int32_t modifiers) {
  return {(modifiers & kControlModifier) != 0, (modifiers & kShiftModifier) != 0};
}

MouseSide translateQtButton(int32_t qtButton) {
  switch (qtButton) {
  case 1: return MouseSide::Left;
  case 4: return MouseSide::Middle;
  case 2: return MouseSide::Right;
  default: return MouseSide::None;
  }
}
