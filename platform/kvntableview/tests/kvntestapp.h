#pragma once
// The application of the table-view tests: widgets offscreen unless a display is asked for.
#include "ktestsupport.h"

#include <QApplication>

namespace kvntestapp {
inline QApplication &app() { return ktest::application<QApplication>("kvntableview_tests"); }
} // namespace kvntestapp
