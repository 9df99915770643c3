#pragma once
// Shared set-up of the kit's widget tests: one application on the offscreen platform with the
// style factories registered, and themes written for one test.
#include <QApplication>
#include <QString>

#include <memory>

class QMouseEvent;
class QWidget;

namespace uiextendstestsupport {

// The application, created once; the kit's factories are registered and the theme is "Blue".
QApplication &app();

// A theme written to a temporary program folder: its look-values and sheet files are the given texts by
// class key. Active from construction until destruction, when the earlier theme comes back.
class ScratchTheme {
public:
    explicit ScratchTheme(const QList<QPair<QString, QString>> &files);
    ~ScratchTheme();
    ScratchTheme(const ScratchTheme &) = delete;
    ScratchTheme &operator=(const ScratchTheme &) = delete;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Sends a mouse event at pos (widget coordinates) with the buttons held.
void sendMouse(QWidget *widget, int type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons);

} // namespace uiextendstestsupport
