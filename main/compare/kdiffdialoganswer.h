#pragma once
// Every modal question of the comparison views runs through here, so that a test can answer in
// place of the user without a modal loop.
#include <QDialog>

#include <functional>

namespace kdiff {
// Given the dialog, set up and not shown, returns its result. Empty: the user answers.
using AnswerHook = std::function<int(QDialog *dialog)>;
void setAnswerHook(AnswerHook hook);
int exec(QDialog *dialog);
} // namespace kdiff
