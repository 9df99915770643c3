#include "kmodal.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace kmodal {

namespace {

ModalAnswerer &answerer()
{
    static ModalAnswerer instance;
    return instance;
}

// A dialog of ours: not native (tests and the offscreen platform see the same widget), kept
// alive by the caller until its answer is read.
QFileDialog *makeFileDialog(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                            QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, const QString *selectedFilter)
{
    auto *dialog = new QFileDialog(parent, caption, dir, filter);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    return dialog;
}

// Runs the dialog; the chosen files, or none when it was not accepted.
QStringList runFileDialog(QFileDialog *dialog, QString *selectedFilter)
{
    QPointer<QFileDialog> guard(dialog);
    const int result = runModal(dialog);
    QStringList files;
    if (guard && result == QDialog::Accepted) {
        files = guard->selectedFiles();
        if (selectedFilter)
            *selectedFilter = guard->selectedNameFilter();
    }
    delete guard.data();
    return files;
}

} // namespace

void placeOverTheAsker(QWidget *window)
{
    if (!window || !window->isWindow() || window->isVisible() || window->testAttribute(Qt::WA_Moved))
        return;
    // Qt centres a dialog on its parent by the frame of some other window, and without one (the
    // suite's frameless windows, a display without a window manager) it guesses 10 by 40
    // pixels, so the dialog opens left of and above the middle: it is placed here instead.
    QWidget *asker = window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
    if (!asker || asker == window || !asker->isVisible())
        return;
    window->ensurePolished();
    // Its frame is not known before it shows: the asker's frame around it stands in.
    const QRect frame = asker->frameGeometry();
    const QSize size = (window->testAttribute(Qt::WA_Resized) ? window->size()
                                                                : window->sizeHint().expandedTo(window->minimumSize()))
                       + (frame.size() - asker->size());
    QPoint place = frame.topLeft() + QPoint((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2);
    // Whole on the asker's screen, its title bar first, where the asker stands at an edge.
    if (const QScreen *screen = asker->screen()) {
        const QRect room = screen->availableGeometry();
        place.setX(qMax(room.left(), qMin(place.x(), room.right() + 1 - size.width())));
        place.setY(qMax(room.top(), qMin(place.y(), room.bottom() + 1 - size.height())));
    }
    window->move(place);
}

void setModalAnswerer(ModalAnswerer fresh) { answerer() = std::move(fresh); }

bool hasModalAnswerer() { return bool(answerer()); }

int runModal(QWidget *window)
{
    if (!window)
        return 0;
    if (answerer()) {
        // A copy: the answerer may replace itself while it runs.
        const ModalAnswerer answer = answerer();
        return answer(window);
    }
    placeOverTheAsker(window);
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return dialog->exec();
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QEventLoop loop;
    while (guard && guard->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

int messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    box->setObjectName(QStringLiteral("kmodalMessageBox"));
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const int answer = runModal(box);
    delete box.data();
    return answer;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        QString *selectedFilter)
{
    return runFileDialog(makeFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile,
                                        QFileDialog::AcceptOpen, selectedFilter),
                         selectedFilter)
        .value(0);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                             QString *selectedFilter)
{
    return runFileDialog(makeFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFiles,
                                        QFileDialog::AcceptOpen, selectedFilter),
                         selectedFilter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        QString *selectedFilter)
{
    return runFileDialog(makeFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile,
                                        QFileDialog::AcceptSave, selectedFilter),
                         selectedFilter)
        .value(0);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return runFileDialog(makeFileDialog(parent, caption, dir, QString(), QFileDialog::Directory,
                                        QFileDialog::AcceptOpen, nullptr),
                         nullptr)
        .value(0);
}

} // namespace kmodal
