#pragma once
// Helpers shared by the test programs.
#include <QByteArray>
#include <QString>

namespace ktest {
// Bytes written as hex pairs, optionally separated by blanks: "03 61 62".
QByteArray hex(const char *text);
// A fresh temporary folder path that lives for the process.
QString tempDir();
} // namespace ktest
