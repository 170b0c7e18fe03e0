// Key, button and modifier translation of the Qt back end.
#include <Qt>

#include <gtest/gtest.h>

#include "frontend/genwnd_qt/qt_input.h"

namespace {

struct KeyCase {
  int key;
  int32_t code;
  int32_t keypadCode;
};

// The Qt side is named by Qt's own constants; the codes are the wxWidgets
// codes of the same keys.
const KeyCase kTranslatedKeys[] = {
    {Qt::Key_Escape, 27, 27},     {Qt::Key_Tab, 9, 9},       {Qt::Key_Backspace, 8, 8},   {Qt::Key_Return, 13, 13},
    {Qt::Key_Delete, 127, 127},   {Qt::Key_Home, 315, 377},  {Qt::Key_End, 314, 386},     {Qt::Key_Left, 316, 378},
    {Qt::Key_Up, 317, 379},       {Qt::Key_Right, 318, 380}, {Qt::Key_Down, 319, 381},    {Qt::Key_PageUp, 312, 383},
    {Qt::Key_PageDown, 313, 385}, {Qt::Key_Shift, 306, 306}, {Qt::Key_Control, 308, 308}, {Qt::Key_Alt, 307, 307},
    {Qt::Key_Space, 32, 32},      {Qt::Key_Plus, 337, 392},  {Qt::Key_Minus, 339, 394},   {Qt::Key_multiply, 336, 391},
    {Qt::Key_division, 341, 396},
};

TEST(QtKeyTranslation, EveryRowWithAndWithoutTheKeypadBit) {
  for (const KeyCase &c : kTranslatedKeys) {
    SCOPED_TRACE(c.key);
    int32_t code = -7;
    ASSERT_TRUE(translateQtKey(c.key, &code, 0));
    EXPECT_EQ(code, c.code);
    // Other modifiers do not change the code.
    ASSERT_TRUE(translateQtKey(c.key, &code, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_EQ(code, c.code);
    ASSERT_TRUE(translateQtKey(c.key, &code, Qt::KeypadModifier));
    EXPECT_EQ(code, c.keypadCode);
  }
}

TEST(QtKeyTranslation, KeysWithoutACodeStoreNothing) {
  // Letters, digits, function keys, Insert and the keypad's Enter, and keys
  // inside the table's ranges that are not in it.
  const int keys[] = {Qt::Key_A,        Qt::Key_0,       Qt::Key_F1, Qt::Key_Insert, Qt::Key_Enter, Qt::Key_Meta,
                      Qt::Key_CapsLock, Qt::Key_Backtab, 0x1F,       0x2C,           0xF8,          Qt::Key_unknown};
  for (int key : keys) {
    for (int modifiers : {0, int(Qt::KeypadModifier), int(Qt::ShiftModifier)}) {
      SCOPED_TRACE(testing::Message() << std::hex << key << " " << modifiers);
      int32_t code = -7;
      EXPECT_FALSE(translateQtKey(key, &code, modifiers));
      EXPECT_EQ(code, -7);
    }
  }
}

TEST(QtMouseTranslation, ControlAndShiftOnlyAreReported) {
  struct Case {
    int modifiers;
    bool control, shift;
  } cases[] = {
      {Qt::ControlModifier | Qt::ShiftModifier, true, true},
      {Qt::AltModifier, false, false},
      {Qt::MetaModifier, false, false},
      {Qt::ControlModifier | Qt::AltModifier, true, false},
      {Qt::ShiftModifier | Qt::KeypadModifier, false, true},
      {0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.modifiers);
    MouseModifiers m = translateQtModifiers(c.modifiers);
    EXPECT_EQ(m.control, c.control);
    EXPECT_EQ(m.shift, c.shift);
  }
}

TEST(QtMouseTranslation, ButtonsPickTheirHandlers) {
  EXPECT_EQ(translateQtButton(Qt::LeftButton), MouseSide::Left);
  EXPECT_EQ(translateQtButton(Qt::MiddleButton), MouseSide::Middle);
  EXPECT_EQ(translateQtButton(Qt::RightButton), MouseSide::Right);
  EXPECT_EQ(translateQtButton(Qt::BackButton), MouseSide::None);
  EXPECT_EQ(translateQtButton(Qt::NoButton), MouseSide::None);
}

} // namespace
