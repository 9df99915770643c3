#pragma once
// The shell's windows that other parts of the program provide, and the two outside effects of
// the windows (modal runs and browser links), each in one place so that tests can answer them.
#include <QString>

#include <functional>

class QPoint;
class QUrl;
class QWidget;

namespace kshell {

// Registers the images of every area of the program under ":/images/Resources/" (once).
void initResources();

// Runs the window modally (exec() for a dialog, a local loop until it closes otherwise) and
// returns its result. Tests install an answerer that gets the window instead; it must not
// block and returns the result to report.
int runModal(QWidget *window);
using ModalAnswerer = std::function<int(QWidget *window)>;
void setModalAnswerer(ModalAnswerer answerer);

// Opens the address in the system browser; false when nothing took it.
bool openInBrowser(const QUrl &url);
using UrlOpener = std::function<bool(const QUrl &url)>;
void setUrlOpener(UrlOpener opener);

// The windows made elsewhere. Each returns null (after reporting it) while its part of the
// program is missing; the callers then go on without it.
// The centre widget with its page stack, made without parent.
QWidget *createCentreWidget();
// The account pop-up under the avatar, a child of parent, hidden.
QWidget *createAccountPopup(QWidget *parent);
// The login window, without parent.
QWidget *createLoginWindow();
// The drop-down settings menu of the gear button, a child of parent; its sig_closeDlg() closes it.
QWidget *createSettingsMenu(QWidget *parent);
// Modal windows made without parent and deleted after their run: settings, feedback, contact,
// about, logged in elsewhere.
void runSettingsWindow();
void runFeedbackDialog();
void runContactDialog();
void runAboutDialog();
void runOfflineDialog(int source);
// The civil-works flow window brought to the front (the tray's double click in that mode).
void raiseFlowWindow(const QString &kind);

// The modal network-down notice over owner, its two buttons placed from buttonsAt.
void showNetworkDownNotice(QWidget *owner, const QPoint &buttonsAt);

// The program's message box over owner (centred on the screen without one): the title, up to
// two lines and one "确定" button; modal. Returns the box's answer.
int showMessage(QWidget *owner, const QString &title, const QStringList &lines);
// The same box saying where a file went: the title, then the file's name and its folder, each
// shortened in the middle when it is wider than the box (the whole path is both lines' tip).
int showSavedFile(QWidget *owner, const QString &title, const QString &path);
// Why the file at path cannot be written, in words a user reads: its folder missing, the folder or
// the file not writable, or else what the system said (systemError) when it is given.
QString fileWriteReason(const QString &path, const QString &systemError = QString());
// The same box saying a file was not written: the title, the headline with the file's name, then
// the reason, each shortened in the middle when wider than the box (the whole path and reason as
// tips).
int showUnsavedFile(QWidget *owner, const QString &title, const QString &headline, const QString &path,
                    const QString &reason);

} // namespace kshell
