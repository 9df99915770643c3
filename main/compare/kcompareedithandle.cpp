#include "kcompareedithandle.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

void KCompareEditHandle::beginEdit(QLineEdit *edit)
{
    if (!edit)
        return;
    m_edit = edit;
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);
    edit->setStyleSheet(QStringLiteral("color: rgb(102,102,102);font: 12px \"微软雅黑\";"));
    edit->installEventFilter(this);
    edit->setEnabled(true);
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
