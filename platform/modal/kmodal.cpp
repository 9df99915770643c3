#include "kmodal.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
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
    if (!window || !window->isWindow() || window->parentWidget() || window->isVisible() ||
        window->testAttribute(Qt::WA_Moved))
        return;
    QWidget *asker = QApplication::activeWindow();
    if (!asker || asker == window)
        return;
    window->ensurePolished();
    const QSize size = window->testAttribute(Qt::WA_Resized) ? window->size()
                                                               : window->sizeHint().expandedTo(window->minimumSize());
    window->move(asker->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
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
