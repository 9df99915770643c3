#pragma once
// Widgets of the maker's programs that the engine knows by class name only; several test files
// drive them, so their one definition lives here.
#include <QPushButton>

class KorvanPushButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// A subclass of a class the engine names: name comparisons do not reach it.
class FancyKorvanPushButton : public KorvanPushButton {
    Q_OBJECT
public:
    using KorvanPushButton::KorvanPushButton;
};
