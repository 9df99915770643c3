#pragma once
// In-place editing of a line edit: it takes the mouse, and the first press outside it ends the
// edit (that press goes no further). Keys end nothing: Return, Enter and Escape are kept from
// the window.
#include <QObject>
#include <QString>

class QLineEdit;

class KCompareEditHandle : public QObject {
    Q_OBJECT
public:
    KCompareEditHandle() = default;

    void beginEdit(QLineEdit *edit);
    bool isEditing() const { return m_editing; }

Q_SIGNALS:
    void editClosed(QString strText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endEdit();

    QLineEdit *m_edit = nullptr;
    bool m_editing = false;
};
