#include "kcompareedithandle.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

void KCompareEditHandle::beginEdit(QLineEdit *edit)
{
    if (!edit)
        return;
    m_edit = edit;
    // Enabled before it takes the focus: a disabled widget refuses it, and the keys typed would
    // reach whatever held it last (the card's delete button, which Return presses).
    edit->setEnabled(true);
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);
    edit->setStyleSheet(QStringLiteral("color: rgb(102,102,102);font: 12px \"微软雅黑\";"));
    edit->installEventFilter(this);
    m_editing = true;
    // Every press of the application now reaches the line edit.
    edit->grabMouse();
}

bool KCompareEditHandle::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_editing)
        return QObject::eventFilter(watched, event);
    if (watched == m_edit && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (!m_edit->rect().contains(m_edit->mapFromGlobal(press->globalPos()))) {
            endEdit();
            return true;
        }
    }
    // Return, Enter and Escape end nothing, and go no further: the line edit passes them on to
    // its window, whose default button or rejection would act while the edit holds the mouse,
    // leaving a box no press can reach.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            return true;
    }
    return false;
}

void KCompareEditHandle::endEdit()
{
    QLineEdit *edit = m_edit;
    edit->releaseMouse();
    edit->removeEventFilter(this);
    m_editing = false;
    edit->setStyleSheet(QStringLiteral("border:0px;color: rgb(102,102,102);font: 12px \"微软雅黑\";"));
    edit->setCursorPosition(0);
    edit->setEnabled(false);
    m_edit = nullptr;
    Q_EMIT editClosed(edit->text());
}
