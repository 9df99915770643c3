#pragma once
// XTest behind a header free of X's macros. Each call is flushed to the server before it returns.
namespace kinputx11 {
// Opens the display named by DISPLAY once; false without an X server or without XTest.
bool available();
// A key by its X key symbol; a symbol without a key code on this server is dropped.
void key(unsigned long keySym, bool down);
// X buttons: 1 left, 2 middle, 3 right.
void button(int xButton, bool down);
void movePointer(int x, int y);
} // namespace kinputx11
