#pragma once
// Line editors with an ellipsis button, as the grids' cell editors. The button reports the
// cell the editor was opened on; copy and paste of the editor itself can be switched off (the
// caller then handles those keys). Callers include "kvnwidget/kvnbuttonedit.h".
#include "kvnwidgetexport.h"

#include <QModelIndex>
#include <QWidget>

class QLineEdit;
class QToolButton;

class KVNWIDGET_EXPORT KVNAbstractButtonEdit : public QWidget {
    Q_OBJECT
public:
    explicit KVNAbstractButtonEdit(QWidget *parent = nullptr);
    ~KVNAbstractButtonEdit() override;

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const;
    QToolButton *ellipsisButton() const;

    // The cell the button reports.
    QModelIndex index() const;
    void setIndex(const QModelIndex &index);

    // Switch off the editor's own copy (and cut) and paste: keys and context menu.
    void closeCopy();
    void closePaste();
    bool isCopyClosed() const { return m_copyClosed; }
    bool isPasteClosed() const { return m_pasteClosed; }

    // What the view's editor operations do, whatever the switches above say.
    void copy();
    void paste();
    void del();

Q_SIGNALS:
    void ellipsisButtonClicked(const QModelIndex &index);
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QPersistentModelIndex m_index;
    bool m_copyClosed = false;
    bool m_pasteClosed = false;
};

// The plain line editor with an ellipsis button.
class KVNWIDGET_EXPORT KVNLineButtonEdit : public KVNAbstractButtonEdit {
    Q_OBJECT
public:
    explicit KVNLineButtonEdit(QWidget *parent = nullptr);
};

// The design grid's line editor with an ellipsis button.
class KVNWIDGET_EXPORT KVNLineButtonEditEx : public KVNLineButtonEdit {
    Q_OBJECT
public:
    explicit KVNLineButtonEditEx(QWidget *parent = nullptr);
};
