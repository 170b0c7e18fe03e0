// Translation of Qt keys, mouse buttons and modifiers into the toolkit's key
// codes and mouse-handler arguments.
#pragma once

#include <cstdint>

// Stores the toolkit key code of a Qt key value and returns true for the
// navigation, editing and modifier keys, space and the four arithmetic keys;
// returns false and stores nothing for every other key. modifiers is the Qt
// modifier mask: its keypad bit picks the keypad codes. Stateless; serves
// presses and releases alike.
bool translateQtKey(int32_t qtKey, int32_t *code, int32_t modifiers);

// Control and Shift states of a Qt modifier mask; Alt and Meta are not
// reported.
struct MouseModifiers {
  bool control;
  bool shift;
};
MouseModifiers translateQtModifiers(int32_t modifiers);

// Which of the toolkit's button handlers a Qt mouse button reaches.
enum class MouseSide { Left, Middle, Right, None };
MouseSide translateQtButton(int32_t qtButton);
