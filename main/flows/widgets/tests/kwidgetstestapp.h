#pragma once
// The application of the widget tests: offscreen, the message centre and the shell's images.
#include <QString>

class QWidget;

namespace kwidgettest {
void ensureApp();
// Shows the window and waits until it is active, so focus and keys reach its widgets.
bool showActive(QWidget *window);
// Answers every modal window with 0 and records its texts ("title|text").
QStringList &answeredModals();
} // namespace kwidgettest
