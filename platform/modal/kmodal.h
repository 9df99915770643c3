#pragma once
// Modal runs of the platform's libraries in one place, so that tests can answer them: the
// window goes to the installed answerer instead of a local event loop. Message boxes and file
// dialogs are built as QMessageBox and QFileDialog windows and run through the same seam.
// Callers include "modal/kmodal.h".
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

#define KMODAL_EXPORT __attribute__((visibility("default")))

namespace kmodal {

// Gets the window instead of a modal run; must not block, and returns the result to report
// (QDialog::Accepted with a file chosen by selectFile, a QMessageBox::StandardButton, ...).
using ModalAnswerer = std::function<int(QWidget *window)>;
// An empty answerer restores the real modal runs.
KMODAL_EXPORT void setModalAnswerer(ModalAnswerer answerer);
KMODAL_EXPORT bool hasModalAnswerer();

// A window that nobody placed opens centred over the window that asked for it: its parent's
// window, or the active window for one without a parent (which Qt would centre on the screen),
// kept whole on that window's screen.
KMODAL_EXPORT void placeOverTheAsker(QWidget *window);

// Runs the window modally (exec() for a dialog, a local loop until it is hidden or destroyed
// otherwise), placed over the window that asked, and returns its result; 0 for a null window
// or a plain window.
KMODAL_EXPORT int runModal(QWidget *window);

// The program's message box over parent: title, text and buttons; returns the standard button
// chosen (or what the answerer returns).
KMODAL_EXPORT int messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// File dialogs; an empty result (or list) when the user cancels. selectedFilter, when given,
// preselects a filter and receives the one chosen.
KMODAL_EXPORT QString getOpenFileName(QWidget *parent, const QString &caption = QString(), const QString &dir = QString(),
                                      const QString &filter = QString(), QString *selectedFilter = nullptr);
KMODAL_EXPORT QStringList getOpenFileNames(QWidget *parent, const QString &caption = QString(), const QString &dir = QString(),
                                           const QString &filter = QString(), QString *selectedFilter = nullptr);
KMODAL_EXPORT QString getSaveFileName(QWidget *parent, const QString &caption = QString(), const QString &dir = QString(),
                                      const QString &filter = QString(), QString *selectedFilter = nullptr);
KMODAL_EXPORT QString getExistingDirectory(QWidget *parent, const QString &caption = QString(), const QString &dir = QString());

} // namespace kmodal
