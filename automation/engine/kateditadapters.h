#pragma once
// Control adapters of widgets that hold one editable value. Values are written through the
// widget's own API, checked against its range first, so a refused value changes nothing.
#include "katfindadapters.h"
#include "katinterfaces.h"

class QLineEdit;

class KATQLineEditAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQLineEditAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override;
    void dbClick() override;
    void active() override;

protected:
    QLineEdit *lineEdit() const;
    // What follows writing the text when no Enter key is pressed.
    virtual void afterPlainSet(const QString &text);
};

class KATQPipeMaxDevNumLineEditAdapter : public KATQLineEditAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQPipeMaxDevNumLineEditAdapter(QObject *pControl) : KATQLineEditAdapter(pControl) {}

protected:
    void afterPlainSet(const QString &text) override;
};

class KATKHBLineEditAdapter : public KATQLineEditAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBLineEditAdapter(QObject *pControl) : KATQLineEditAdapter(pControl) {}
    void active() override;
};

class KATKWBExprLineEditAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBExprLineEditAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override;
    void active() override;

protected:
    QLineEdit *lineEdit() const;
    virtual void beforeSet(QLineEdit *) {}
};

class KATKWBInternationalExpLineEditAdapter : public KATKWBExprLineEditAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBInternationalExpLineEditAdapter(QObject *pControl) : KATKWBExprLineEditAdapter(pControl) {}

protected:
    void beforeSet(QLineEdit *edit) override;
};

class KATQTextEditAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTextEditAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override;
    void dbClick() override;
    void rightClick() override;
};

class KATQPlainTextEditAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQPlainTextEditAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override;
};

class KATQSpinBoxAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQSpinBoxAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override { return isReadOnly(); }
};

class KATQDoubleSpinBoxAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQDoubleSpinBoxAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override { return isReadOnly(); }
};

class KATQDateTimeEditAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQDateTimeEditAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override { return isReadOnly(); }

private:
    bool m_isDateTime = true;
    QString m_format;
};

class KATQAbstractSliderAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQAbstractSliderAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override { return isReadOnly(); }
};

class KATQCalendarAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQCalendarAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    // The grid flag, which is what the calendar has in place of a read-only state.
    bool readOnly() override;
};

class KATQSpinBoxFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQSpinBoxFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

// Graphics text items: plain text in and out, nothing else.
class KATQGraphicsTextItemAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQGraphicsTextItemAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override { return isReadOnly(); }
};

class KATKHBNMWallBarEditorTextGraphicAdapter : public KATQGraphicsTextItemAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBNMWallBarEditorTextGraphicAdapter(QObject *pControl) : KATQGraphicsTextItemAdapter(pControl) {}
};

class KATKHBGJFColumnTextGraphicAdapter : public KATQGraphicsTextItemAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBGJFColumnTextGraphicAdapter(QObject *pControl) : KATQGraphicsTextItemAdapter(pControl) {}
};

class KATKHBKDRColumnTextGraphicAdapter : public KATQGraphicsTextItemAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBKDRColumnTextGraphicAdapter(QObject *pControl) : KATQGraphicsTextItemAdapter(pControl) {}
};
